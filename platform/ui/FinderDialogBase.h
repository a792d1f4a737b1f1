#pragma once
// Base of finder dialogs: a search edit above a grid, OK and Cancel below. Every change of
// the search text calls search(), which loads the matching rows into the grid's dataset.
// Up and Down in the edit move the grid's row while the focus stays in the edit; Enter (in
// the edit or on a row), OK or a double-click on a row closes accepted with the dataset's
// cursor on the chosen row; Esc or Cancel closes rejected.
//
//   class TWardFinder : public FinderDialogBase {
//   public:
//       explicit TWardFinder(TWardLogic& logic) : m_logic(logic) { grid()->setDataSet(&logic.rows()); }
//   protected:
//       void search(const QString& text) override { m_logic.search(text); }
//   };
//   if (finder.exec() == QDialog::Accepted && !logic.rows().isEmpty()) ... logic.rows().value("ward")
#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

class FinderDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit FinderDialogBase(QWidget* parent = nullptr);

    QLineEdit* searchEdit() const { return m_search; }
    DataGrid* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The label before the search edit ("ค้นหา" until a finder says what it looks up).
    QLabel* searchLabel() const { return m_searchLabel; }

protected:
    // Loads the rows for the text; an exception shows in the error box.
    virtual void search(const QString& text) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_search;
    QLabel* m_searchLabel = nullptr;
    DataGrid* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
