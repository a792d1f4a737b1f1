#pragma once
// The drop-down item finder: its borderless search edit covers the anchor edit and the list
// of matching names drops below it; Enter or a double click puts the chosen name into the
// anchor. Kind 9 lists doctors.
#include "core/FindAllItemLogic.h"

#include <QDialog>
#include <QPointer>

class DataGrid;
class QLabel;
class QLineEdit;
class QTimer;

class TFindAllItemDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindAllItemDialog(QWidget* parent = nullptr);

    // Set by the caller before showing.
    int Kind() const { return m_logic.Kind; }
    void setKind(int kind) { m_logic.Kind = kind; }
    QString PresetText;
    QPointer<QWidget> Anchor;
    int RowCount = 50;
    int FormWidth = 0;  // overrides the anchor's width when above 0
    // The chosen name after OK.
    QString ResultText;

    FindAllItemLogic& logic() { return m_logic; }
    void SearchTimerTimer();

    QLineEdit* SearchEdit;
    DataGrid* DBGrid;
    QLabel* StatusLabel;  // a search that failed says so here
    QTimer* SearchTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose(bool trimmed);
    void place();
    void fitColumn();

    FindAllItemLogic m_logic;
    QString m_lastSearched;
    bool m_searched = false;
};
