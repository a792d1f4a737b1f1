/*
 * Builds the shared pieces of the clinical windows: a titled group box, laid out by RowBuilder,
 * holding a DataGrid bound to a data set with an optional button row under it, and two item
 * delegates for grid columns. MoneyText turns a numeric value into grouped whole-number text, and
 * the money delegate uses it as the cell's display text. The mark delegate paints the normal item
 * background and then a coloured disc in place of any text.
 */
#include "clinical/ClinicalWidgets.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QApplication>
#include <QGridLayout>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <cmath>
#include <QGroupBox>
#include <QPushButton>

GridBox MakeGridBox(const QString& objectName, const QString& title, ClientDataSet* ds,
                    const QList<ColumnSpec>& columns, const QList<std::pair<QString, QString>>& buttons, bool editable)
{
    GridBox g;
    g.box = new QGroupBox(title);
    g.box->setObjectName(objectName + QStringLiteral("Box"));
    RowBuilder rows(new QGridLayout(g.box));
    g.grid = rows.addWide(new DataGrid, objectName);
    g.grid->setColumns(columns);
    g.grid->setDataSet(ds);
    // Editing needs both parts: the model must accept edits, and the view needs triggers, so a
    // double click, the edit key or typing any key starts editing a cell.
    if (editable) {
        g.grid->dataModel()->setEditable(true);
        g.grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    }
    if (!buttons.isEmpty()) g.buttons = rows.addButtons(buttons);
    return g;
}

QString MoneyText(const QVariant& value)
{
    // Null, empty and blank-only values show as an empty cell.
    if (value.isNull() || value.toString().trimmed().isEmpty()) return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Text that does not parse as a number is shown unchanged.
    if (!ok) return value.toString();
    // The magnitude is rounded rather than the signed value, so the sign is added separately
    // below; for example -1234.6 gives whole 1235.
    const qlonglong whole = qRound64(std::fabs(v));
    QString digits = QString::number(whole);
    // A comma goes in every three digits counted from the right: "1234567" gets one at index 4 and
    // then at index 1, giving "1,234,567".
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    // A negative amount that rounds to zero, such as -0.3, shows as " 0" without the minus.
    return (v < 0 && whole != 0 ? QStringLiteral("- ") : QStringLiteral(" ")) + digits;
}

namespace {
class ValueMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The text is cleared so the style draws only the background, selection and focus, and the
        // disc then goes on top.
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const QString v = index.data(Qt::EditRole).toString().trimmed();
        if (v.isEmpty() || v == QLatin1String("0") || v.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) return;
        // "Y" counts as 1, while any other non-numeric text converts to 0 through toInt and is
        // drawn green, because n <= 1.
        const int n = v.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ? 1 : v.toInt();
        const QColor colour = n <= 1 ? QColor(0x2e, 0x9d, 0x3a) : n == 2 ? QColor(0xf0, 0x8c, 0x00) : QColor(0xd0, 0x21, 0x21);
        // The diameter is the smaller side of the cell minus 8, but never below 6; a 20-pixel-high
        // cell gives 12.
        const int d = qMax(6, qMin(option.rect.width(), option.rect.height()) - 8);
        const QRect mark(option.rect.center().x() - d / 2, option.rect.center().y() - d / 2, d, d);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(colour.darker(130));
        painter->setBrush(colour);
        painter->drawEllipse(mark);
        painter->restore();
    }
    QString displayText(const QVariant&, const QLocale&) const override { return {}; }
};

class MoneyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override { return MoneyText(value); }
};
}  // namespace

QAbstractItemDelegate* MakeValueMarkDelegate(QObject* parent) { return new ValueMarkDelegate(parent); }
QAbstractItemDelegate* MakeMoneyDelegate(QObject* parent) { return new MoneyDelegate(parent); }
