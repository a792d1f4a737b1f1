/*
 * Builds the widgets the backup tool windows share and fills the archive list, either from an
 * archive listing or from a finished backup. Both fillers write nine cells per row in the header's
 * column order. SelectedIds reads the eighth cell, the ID, back from the selected rows.
 */
#include "dbtools/BackupWindowParts.h"

#include "platform/text/DateFormat.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

namespace BackupWindowParts {

QTreeWidget* MakeArchiveList()
{
    auto* list = new QTreeWidget;
    list->setObjectName(QStringLiteral("ListView1"));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Dir"), QStringLiteral("Attr"),
                           QStringLiteral("FS Packed"), QStringLiteral("FS Unpacked"), QStringLiteral("CRC"),
                           QStringLiteral("Method"), QStringLiteral("ID"), QStringLiteral("Date-Time")});
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->setColumnWidth(0, 200);
    return list;
}

namespace {
// A negative size, such as the -1 that ShowBackup uses for a missing dump size, shows as an empty
// cell. Other sizes get English digit grouping, so 1234567 becomes 1,234,567.
QString number(qint64 n) { return n < 0 ? QString() : QLocale(QLocale::English).toString(n); }
}  // namespace

void ShowListing(QTreeWidget* list, const MySQLBackup::Listing& listing)
{
    list->clear();
    for (const auto& f : listing.files) {
        // The packed-size cell is left empty. The CRC is eight uppercase hex digits with zero
        // padding, so 0xabc shows as 00000ABC.
        auto* item = new QTreeWidgetItem(
            {f.entry.fileName, f.entry.dir, QString::number(f.entry.attributes), QString(), number(f.size),
             QStringLiteral("%1").arg(f.crc, 8, 16, QLatin1Char('0')).toUpper(), listing.method,
             QString::number(f.entry.id),
             f.entry.modified.isValid() ? DateFormat::format(QStringLiteral("dd/mm/eeee hh:nn:ss"), f.entry.modified)
                                        : QString()});
        list->addTopLevelItem(item);
    }
}

void ShowBackup(QTreeWidget* list, const MySQLBackup::BackupResult& result)
{
    list->clear();
    for (int i = 0; i < result.tables.size(); ++i) {
        // One row per dumped table, with the table's index as its ID. dumpSizes.value(i, -1) gives
        // -1, and so an empty size cell, for any table beyond the end of the size list.
        auto* item = new QTreeWidgetItem({result.tables[i] + QStringLiteral(".sql"), QString(), QStringLiteral("32"),
                                          QString(), number(result.dumpSizes.value(i, -1)), QString(),
                                          QStringLiteral("LZMA2"), QString::number(i), QString()});
        list->addTopLevelItem(item);
    }
}

QList<int> SelectedIds(QTreeWidget* list)
{
    QList<int> ids;
    // toInt gives 0 for an ID cell that is not a number.
    for (QTreeWidgetItem* item : list->selectedItems()) ids << item->text(7).toInt();
    return ids;
}

QLabel* MakeHeader(const QString& text)
{
    auto* header = new QLabel(text);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    QFont f = header->font();
    // The header text is four points larger than the label's default font, and bold.
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    header->setFont(f);
    header->setStyleSheet(QStringLiteral("background:#2f5d8a; color:white; padding:6px;"));
    return header;
}

}  // namespace BackupWindowParts
