#pragma once
// Bands, groups and the report itself (TppReport, and TppChildReport inside a
// subreport), read from a template's object tree.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/ReportComponent.h"

namespace report {

enum class BandKind { Title, Header, ColumnHeader, GroupHeader, Detail, GroupFooter, ColumnFooter, Summary, Footer };

class ReportBand {
public:
    BandKind kind = BandKind::Detail;
    QString className;
    QString name;
    QString userName;           // what code and event handler names use
    int height = 13229;         // mmHeight
    int bottomOffset = 0;       // mmBottomOffset: room kept below stretched content
    bool dynamicHeight = true;  // PrintHeight = phDynamic (the default) lets it grow
    bool visible = true;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool newPage = false;  // title: page break after it; summary: on a page of its own
    StreamObject* node = nullptr;
    std::vector<std::unique_ptr<ReportComponent>> components;

    void load(StreamObject& node);
    void save() const;
    // The user name a band of this class has when none is stored ("Header", "Detail" ...;
    // "" for group bands).
    QString defaultUserName() const;
    // Depth-first search by name or user name (case-insensitive).
    ReportComponent* find(const QString& name) const;
};

class ReportGroup {
public:
    QString name;
    QString userName;
    QString breakName;  // field name (or component name with btCustomField)
    bool breakOnComponent = false;
    QString dataPipelineName;
    bool newPage = false;
    bool newColumn = false;  // multi-column reports: each group starts a new column
    bool reprintOnSubsequentPage = true;
    bool resetPageNo = false;
    StreamObject* node = nullptr;
    std::unique_ptr<ReportBand> header;
    std::unique_ptr<ReportBand> footer;

    void load(StreamObject& node);
    void save() const;
};

struct PrinterSetup {
    QString printerName = QStringLiteral("Default");
    QString paperName = QStringLiteral("A4");
    int paperSize = 9;         // the workstation's paper number (9 = A4)
    int paperWidth = 210079;   // thousandths of a millimetre, in the orientation's order
    int paperHeight = 296863;  // (a landscape template stores the longer side as width)
    bool landscape = false;
    int marginLeft = 6350, marginTop = 6350, marginRight = 6350, marginBottom = 6350;
    int copies = 1;
    QString documentName = QStringLiteral("Report");
    QString binName = QStringLiteral("Default");

    // Paper size as printed: the stored sides, the longer one across for landscape.
    QSize pageSize() const
    {
        if (!landscape) return QSize(paperWidth, paperHeight);
        return QSize(qMax(paperWidth, paperHeight), qMin(paperWidth, paperHeight));
    }
    void load(const StreamObject& node);
    void save(StreamObject& node) const;
};

class ReportDefinition {
public:
    QString className;  // TppReport or TppChildReport
    QString name;
    // The unit code reads and sets sizes and positions in: utMillimeters, utMMThousandths,
    // utScreenPixels, utPrinterPixels, utPrinterPoints; none stored means inches.
    QString units;
    // PassSetting = psTwoPass: a first pass counts the pages and completes the look-ahead
    // values, a second draws with them.
    bool twoPass = false;
    // The report's parameters by name (TppParameterList): their stored values, replaced by
    // the values the print hands the report (setParameter; never written to the template).
    QList<QPair<QString, QVariant>> parameters;
    QString dataPipelineName;
    PrinterSetup printerSetup;
    StreamObject* node = nullptr;
    // Columns: detail, group and column bands print in `columns` columns side by side, each
    // filled top to bottom. Widths and positions in thousandths of a millimetre; positions
    // are the columns' left edges from the paper's left edge (empty: evenly spread).
    int columns = 1;
    int columnWidth = 0;  // 0: the printable width shared evenly
    QList<int> columnPositions;

    std::unique_ptr<ReportBand> title, header, columnHeader, detail, columnFooter, summary, footer;
    std::vector<std::unique_ptr<ReportGroup>> groups;  // outermost first

    void load(StreamObject& node);
    void save() const;
    // Every band in print order of the layout (for searches and the designer).
    QList<ReportBand*> bands() const;
    ReportComponent* findComponent(const QString& name) const;
    ReportGroup* findGroup(const QString& name) const;

    // Thousandths of a millimetre in the report's units, and back.
    double toUnits(qint64 microns) const;
    int fromUnits(double v) const;

    // A parameter's value (invalid when the report has none of that name).
    QVariant parameter(const QString& name) const;
    bool hasParameter(const QString& name) const;
    void setParameter(const QString& name, const QVariant& value);
};

// Creates an empty object tree of a new report with the standard bands
// (header, detail, footer, each 13.229 mm high) and A4 page setup.
StreamObject newReportTree(const QString& name = QStringLiteral("ppReport"));

}  // namespace report
