/*
 * Builds a report template as text, object by object, and previews it over a dataset. component
 * emits one label or data-bound text block, and prop quotes its values. ListReportLayout nests
 * these blocks into a header band and a detail band inside one report object. All positions and
 * sizes are in thousandths of a millimetre. PreviewListReport only writes the given bytes to a
 * temporary file and loads that file as the template.
 */
#include "registers/ListReportLayout.h"

#include "core/KevraDMU.h"
#include "platform/text/Cp874.h"
#include "reporting/RBuilderDMU.h"

#include <QFile>
#include <QStringList>

namespace {

QString prop(const QString& name, QString value)
{
    // Single quotes inside the value are doubled, so a caption O'Neil comes out as Caption =
    // 'O''Neil'.
    return name + QStringLiteral(" = '") + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QStringList component(const QString& kind, const QString& name, int left, int top, int width, int height,
                      const QString& caption, const QString& field, bool bold)
{
    QStringList l{QStringLiteral("object ") + name + QStringLiteral(": ") + kind, prop("UserName", name)};
    if (!caption.isEmpty()) l << prop("Caption", caption);
    // Only a data-bound component gets a pipeline, and it uses the same pipeline name the report
    // declares.
    if (!field.isEmpty()) l << prop("DataField", field) << QStringLiteral("DataPipeline = ppDBPipeline");
    l << prop("Font.Name", "Tahoma") << QStringLiteral("Font.Size = 9")
      << (bold ? QStringLiteral("Font.Style = [fsBold]") : QStringLiteral("Font.Style = []"))
      << QStringLiteral("Transparent = True") << QStringLiteral("mmHeight = %1").arg(height)
      << QStringLiteral("mmLeft = %1").arg(left) << QStringLiteral("mmTop = %1").arg(top)
      << QStringLiteral("mmWidth = %1").arg(width) << QStringLiteral("end");
    return l;
}

}  // namespace

QByteArray ListReportLayout(const QString& title, const QList<ListReportColumn>& columns)
{
    // A4 landscape is 297000 by 210000 in these units, with 6350 (6.35 mm) margins on every side.
    QStringList l{QStringLiteral("object ppReport: TppReport"),
                  QStringLiteral("DataPipeline = ppDBPipeline"),
                  prop("PrinterSetup.DocumentName", title),
                  prop("PrinterSetup.PaperName", "A4"),
                  QStringLiteral("PrinterSetup.Orientation = poLandscape"),
                  QStringLiteral("PrinterSetup.mmMarginBottom = 6350"),
                  QStringLiteral("PrinterSetup.mmMarginLeft = 6350"),
                  QStringLiteral("PrinterSetup.mmMarginRight = 6350"),
                  QStringLiteral("PrinterSetup.mmMarginTop = 6350"),
                  QStringLiteral("PrinterSetup.mmPaperHeight = 210000"),
                  QStringLiteral("PrinterSetup.mmPaperWidth = 297000"),
                  QStringLiteral("Units = utMillimeters"),
                  prop("DataPipelineName", "ppDBPipeline")};
    l << QStringLiteral("object ppHeaderBand1: TppHeaderBand") << prop("UserName", "Header")
      << QStringLiteral("mmHeight = 18000");
    l << component("TppLabel", "TitleLabel", 0, 0, 280000, 7000, title, {}, true);
    int left = 0, n = 0;
    for (const ListReportColumn& c : columns) {
        // A column of 30 mm gives a 29000-wide caption at left 0 and moves the next column to
        // 30000, leaving a 1 mm gap between columns.
        l << component("TppLabel", QStringLiteral("H%1").arg(++n), left, 10000, c.widthMm * 1000 - 1000, 6000,
                       c.caption, {}, true);
        left += c.widthMm * 1000;
    }
    l << QStringLiteral("end") << QStringLiteral("object ppDetailBand1: TppDetailBand") << prop("UserName", "Detail")
      << QStringLiteral("mmHeight = 6000");
    // Restarted so each detail text lines up under its caption and D numbers match the H numbers.
    left = n = 0;
    for (const ListReportColumn& c : columns) {
        l << component("TppDBText", QStringLiteral("D%1").arg(++n), left, 0, c.widthMm * 1000 - 1000, 5500, {}, c.field,
                       false);
        left += c.widthMm * 1000;
    }
    // The first end closes the detail band, the second closes the report object.
    l << QStringLiteral("end") << QStringLiteral("end");
    // The whole stream, captions included, uses CRLF line ends and the Thai code page.
    return Cp874::encode(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void PreviewListReport(const QByteArray& layout, ClientDataSet& rows)
{
    // The same temporary file name is used on every call and overwritten.
    const QString file = GetTempDir() + QStringLiteral("list-report.rtm");
    QFile f(file);
    // A short write counts as a failure too, so a truncated template is never loaded.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(layout) != layout.size())
        throw DataError(QStringLiteral("Cannot write ") + file);
    f.close();
    TRBuilderDM dm;
    dm.loadTemplate(file);
    dm.bindMain(&rows);
    dm.preview();
}
