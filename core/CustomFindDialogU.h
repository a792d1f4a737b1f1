#pragma once
// The generic code look-up as a light-yellow speech balloon (the shared TBalloonPopup, stuck
// to the control it fills, with its opening effect): a search edit, the result grid
// (at most 50 rows), "Special Search" (contains rather than starts-with) and OK/Cancel. The
// search runs on every change of the text; a failing search empties the grid and says why
// in one line inside the balloon, and the next keystroke searches again.
//
// Keys in the search edit: a double quote, an apostrophe or a backslash typed becomes a
// blank; the Thai digit four in an empty edit becomes "%" (search anywhere); Up and Down
// move the grid's row; Enter is OK; Esc is Cancel.
#include "core/CustomFindLogic.h"
#include "platform/ui/BalloonPopup.h"
#include "platform/ui/FinderDialogBase.h"

#include <QPointer>
#include <optional>

class QCheckBox;
class QLabel;

class TCustomFindDialog : public FinderDialogBase, public TBalloonPopup {
    Q_OBJECT
public:
    explicit TCustomFindDialog(QWidget* parent = nullptr);
    ~TCustomFindDialog() override;

    // The caller's look-up column list (a copy); nullopt: the CODE/NAME defaults.
    std::optional<QStringList> ColumnList;
    // The caller's SQL with "%name".
    void setSearchSQL(const QString& sql) { m_logic.setSearchSql(sql); }
    QString SearchSQL() const { return m_logic.searchSql(); }

    // Shows the balloon modally stuck to the anchor, its tail pointing at it; returns the
    // dialog's result.
    int ShowModalAt(QWidget* anchor);
    QWidget* Anchor() const { return m_anchor; }

    ClientDataSet& SearchQuery() { return m_logic.rows(); }
    CustomFindLogic& logic() { return m_logic; }

    QLineEdit* SearChEdit;
    DataGrid* DBGrid;
    QCheckBox* CheckBox1;
    QPushButton* Office97Button1;
    QPushButton* Office97Button2;
    QLabel* StatusLabel;

protected:
    void search(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CustomFindLogic m_logic;
    QPointer<QWidget> m_anchor;
    QPoint m_dragOffset;
};
