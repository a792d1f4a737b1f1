// The layout designer's model without a window: edits as undoable commands over the
// template's tree, written back into the same stream the engine prints from.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QPainter>

#include "platform/report/BuilderControls.h"
#include "platform/report/LayoutEditor.h"
#include "platform/report/Report.h"
#include "tests/report/ReportFixture.h"

using namespace report;

namespace {

// The list template with objects the engine does not know: a report property, a band
// property and a whole component with a child of its own.
QByteArray templateWithUnknowns()
{
    QString text = QString::fromUtf8(reporttest::listTemplate());
    text.replace(QStringLiteral("      BandType = 8\n    end\n"),
                 QStringLiteral("      BandType = 8\n    end\n"
                                "    object ppCrossTab1: TppCrossTab\n"
                                "      Matrix = 'keep me'\n"
                                "      mmHeight = 5000\n"
                                "      mmLeft = 1000\n"
                                "      mmTop = 1000\n"
                                "      mmWidth = 20000\n"
                                "      object ppCrossTabCell1: TppCrossTabCell\n"
                                "        Width = 7\n"
                                "      end\n"
                                "    end\n"));
    return Cp874::encode(text);
}

struct Designed {
    ClientDataSet ds;
    Report report;
    LayoutEditor editor{report};

    explicit Designed(const QByteArray& bytes = reporttest::listTemplateBytes())
    {
        reporttest::fillVisits(ds, 5);
        EXPECT_TRUE(report.loadFromBytes(bytes)) << report.errorString().toStdString();
        report.bindDataSet(QStringLiteral("DBPipeline"), &ds);
    }
};

// Saves, reads back into a fresh report over the same rows and prints on the recording device.
struct Printed {
    ClientDataSet ds;
    Report report;
    RecordingDevice device;
    explicit Printed(const QByteArray& bytes)
    {
        reporttest::fillVisits(ds, 5);
        EXPECT_TRUE(report.loadFromBytes(bytes)) << report.errorString().toStdString();
        report.bindDataSet(QStringLiteral("DBPipeline"), &ds);
        report.printDateTime = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        EXPECT_TRUE(report.printTo(device)) << report.errorString().toStdString();
    }
    const DrawCommand* find(const QString& component) const { return device.find(component, 1); }
};

}  // namespace

TEST(LayoutEditor, EditsSaveReadBackAndPrint)
{
    for (bool textForm : {false, true}) {
        SCOPED_TRACE(textForm ? "text form" : "binary form");
        Designed d(templateWithUnknowns());
        LayoutEditor& ed = d.editor;
        // New objects are named the way the engine names them.
        const QString label = ed.addComponent("TppLabel", "ppHeaderBand1", QRect(40200, 9800, 50000, 5000));
        EXPECT_EQ(label, "ppLabel2");
        ASSERT_TRUE(ed.setProperty(label, "Caption", QStringLiteral("ผู้ป่วยนอก")));
        ASSERT_TRUE(ed.setProperty(label, "UserName", "Subtitle"));
        // Snapped to the 1 mm grid; moved and resized by the mouse's deltas.
        ed.moveBy({"ppDBText1"}, 3300, 0);
        ed.resizeBy({"ppDBText1"}, 1800, 0);
        ed.align({"ppDBText2", "ppDBText3"}, LayoutAlign::Tops);
        ed.moveBy({"ppCrossTab1"}, 5000, 0);
        EXPECT_EQ(ed.component(label)->left, 40000);
        EXPECT_EQ(ed.component(label)->top, 10000);

        const QByteArray saved = d.report.saveToBytes(textForm);
        EXPECT_EQ(ObjectStream::isBinary(saved), !textForm);
        Printed p(saved);
        // Margin 6.35 mm + the component's own place on the band.
        const DrawCommand* sub = p.find("Subtitle");
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->text, QStringLiteral("ผู้ป่วยนอก"));
        EXPECT_EQ(sub->rect, QRect(6350 + 40000, 6350 + 10000, 50000, 5000));
        const DrawCommand* hn = p.find("HN");
        ASSERT_NE(hn, nullptr);
        EXPECT_EQ(hn->rect.left(), 6350 + 5000);  // 2 mm + 3.3 mm, snapped to 5 mm
        EXPECT_EQ(hn->rect.width(), 27000);
        EXPECT_EQ(hn->text, "0000001");

        // What the engine does not know stays as stored, moved only where moved.
        const StreamObject& root = p.report.tree();
        EXPECT_FALSE(root.boolProp(u"AutoStop", true));
        EXPECT_EQ(root.stringProp(u"Version"), "7.02");
        const StreamObject* cross = root.findDescendant(u"ppCrossTab1");
        ASSERT_NE(cross, nullptr);
        EXPECT_EQ(cross->stringProp(u"Matrix"), "keep me");
        EXPECT_EQ(cross->intProp(u"mmLeft"), 6000);
        ASSERT_EQ(cross->children.size(), 1u);
        EXPECT_EQ(cross->children[0].intProp(u"Width"), 7);
        EXPECT_NE(root.findDescendant(u"ppParameterList1"), nullptr);
        EXPECT_EQ(root.findDescendant(u"ppGroup1")->intProp(u"mmNewPageThreshold", -1), 0);
    }
}

TEST(LayoutEditor, UndoAndRedoWalkTheCommands)
{
    Designed d;
    LayoutEditor& ed = d.editor;
    const QByteArray original = d.report.saveToBytes();
    const StreamObject start = d.report.tree();
    int notified = 0;
    ed.changed = [&] { ++notified; };

    ed.moveBy({"ppDBText2"}, 2000, 1000);
    const QString grid = ed.addComponent("TSimpleGrid", "ppDetailBand1", QRect(0, 0, 20000, 5000));
    EXPECT_EQ(grid, "SimpleGrid1");
    ed.setProperty(grid, "ColCount", 4);
    ed.remove({"ppDBCalc1"});
    ed.setBandHeight("ppDetailBand1", 8000);
    const StreamObject end = d.report.tree();
    EXPECT_EQ(notified, 5);
    EXPECT_TRUE(ed.isModified());
    EXPECT_EQ(ed.undoText(), "Band height");

    // A value that does not fit changes nothing and records nothing.
    EXPECT_FALSE(ed.setProperty(grid, "Pen.Style", "psZigzag"));
    EXPECT_FALSE(ed.setProperty("ppLabel1", "Font.Size", "large"));
    EXPECT_FALSE(ed.setProperty("nothing", "Left", 1));

    while (ed.canUndo()) ed.undo();
    EXPECT_EQ(d.report.tree(), start);
    EXPECT_FALSE(ed.isModified());
    EXPECT_EQ(ed.component("ppDBText2")->left, 30000);
    EXPECT_EQ(ed.component(grid), nullptr);
    // Everything undone: the template is written back byte for byte.
    EXPECT_EQ(d.report.saveToBytes(), original);

    while (ed.canRedo()) ed.redo();
    EXPECT_EQ(d.report.tree(), end);
    EXPECT_EQ(ed.component("ppDBCalc1"), nullptr);
    EXPECT_EQ(ed.band("ppDetailBand1")->height, 8000);
    EXPECT_EQ(dynamic_cast<TSimpleGrid*>(ed.component(grid))->ColCount(), 4);

    // A new edit after an undo drops what could be redone.
    ed.undo();
    ed.moveBy({"ppDBText3"}, 1000, 0);
    EXPECT_FALSE(ed.canRedo());
    EXPECT_EQ(ed.band("ppDetailBand1")->height, 6000);
}

TEST(LayoutEditor, AlignsToTheFirstAndSnapsToTheGrid)
{
    struct Case {
        LayoutAlign how;
        QRect expected;  // ppDBText3 after aligning to ppDBText1 (2,0.5 25x5 mm)
    };
    const Case cases[] = {
        {LayoutAlign::Lefts, QRect(2000, 500, 30000, 5000)},
        {LayoutAlign::Rights, QRect(0, 500, 30000, 5000)},  // would go left of the band: kept at 0
        {LayoutAlign::Tops, QRect(110000, 500, 30000, 5000)},
        {LayoutAlign::HorizontalCentres, QRect(0, 500, 30000, 5000)},
        {LayoutAlign::SameWidth, QRect(110000, 500, 25000, 5000)},
    };
    for (const Case& c : cases) {
        Designed d;
        d.editor.align({"ppDBText1", "ppDBText3"}, c.how);
        const ReportComponent* r = d.editor.component("ppDBText3");
        EXPECT_EQ(QRect(r->left, r->top, r->width, r->height), c.expected) << int(c.how);
    }

    Designed d;
    LayoutEditor& ed = d.editor;
    ed.gridSize = 2500;
    ed.setGeometry("ppLabel1", QRect(1200, 1300, 30100, 4000));
    const ReportComponent* l = ed.component("ppLabel1");
    EXPECT_EQ(QRect(l->left, l->top, l->width, l->height), QRect(0, 2500, 32500, 2500));
    ed.snapToGrid = false;
    ed.moveBy({"ppLabel1"}, 10, -10);
    l = ed.component("ppLabel1");
    EXPECT_EQ(QPoint(l->left, l->top), QPoint(10, 2490));
}

TEST(LayoutEditor, BandsGroupsAndFieldsFromTheQuery)
{
    Designed d;
    LayoutEditor& ed = d.editor;
    // The field list shows the bound pipelines' fields; a dropped field is a DB text.
    const auto fields = ed.boundFields();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].pipeline, "ppDBPipeline");
    EXPECT_EQ(fields[0].fields, (QStringList{"clinic", "hn", "name", "amount", "note"}));

    EXPECT_EQ(ed.addBand(BandKind::Header), QString());  // one of a kind
    EXPECT_FALSE(ed.removeBand("ppDetailBand1"));
    const QString title = ed.addBand(BandKind::Title);
    EXPECT_EQ(title, "ppTitleBand1");
    const QString text = ed.addField("ppDBPipeline", "name", title, QPoint(0, 1000));
    EXPECT_EQ(ed.undoText(), "Add field name");
    ed.remove({"ppGroup1"});  // not a component: nothing happens
    EXPECT_TRUE(ed.removeGroup("ppGroup1"));
    const QString group = ed.addGroup("clinic");
    EXPECT_EQ(group, "ppGroup1");  // the name is free again
    const ReportGroup* g = ed.group(group);
    ASSERT_TRUE(g && g->header && g->footer);
    const QString clinic = ed.addField("ppDBPipeline", "clinic", g->header->name, QPoint(0, 0));
    EXPECT_EQ(clinic, "ppDBText4");
    EXPECT_TRUE(ed.setProperty(clinic, "UserName", "Clinic"));

    Printed p(d.report.saveToBytes());
    const auto titles = p.device.findAll(ed.component(text)->userName, 0);
    ASSERT_EQ(titles.size(), 1);  // the title prints once, with the first row
    EXPECT_EQ(titles[0]->text, QStringLiteral("ผู้ป่วย 1"));
    QStringList clinics;
    for (const DrawCommand* c : p.device.findAll("Clinic", 0)) clinics << c->text;
    EXPECT_EQ(clinics, QStringList{"ER"});  // five rows, all of clinic ER
    EXPECT_EQ(p.device.findAll("ClinicHeader", 0).size(), 0);  // went with the old group

    while (ed.canUndo()) ed.undo();
    EXPECT_EQ(ed.band("ppTitleBand1"), nullptr);
    ASSERT_NE(ed.group("ppGroup1"), nullptr);
    EXPECT_EQ(ed.group("ppGroup1")->header->components.size(), 1u);  // ClinicHeader again
}

// The properties written back since the designer edits them: each prints as set.
TEST(LayoutEditor, WrittenBackPropertiesPrintAsSet)
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        const char* cls;
        QList<QPair<QString, QVariant>> set;
        std::function<void(const DrawCommand&)> check;
    };
    const QList<Case> cases = {
        {"TppShape",
         {{"Shape", "stEllipse"}, {"Pen.Color", QColor(Qt::blue)}, {"Pen.Width", 3}, {"Pen.Style", "psDash"},
          {"Brush.Color", QColor(255, 255, 0)}, {"Brush.Style", "bsSolid"}},
         [](const DrawCommand& c) {
             EXPECT_EQ(c.shape, ShapeKind::Ellipse);
             EXPECT_EQ(c.pen, (ReportPen{QColor(Qt::blue), 3, PenStyle::Dash}));
             EXPECT_EQ(c.brush.color, QColor(255, 255, 0));
         }},
        {"TppLine",
         {{"Position", "lpLeft"}, {"Weight", 2.5}, {"Style", "lsDouble"}, {"Pen.Color", QColor(Qt::red)}},
         [](const DrawCommand& c) {
             EXPECT_EQ(c.p1.x(), c.p2.x());  // a vertical line on the left edge
             EXPECT_EQ(c.p1.x(), c.rect.left());
             EXPECT_DOUBLE_EQ(c.lineWeight, 2.5);
             EXPECT_TRUE(c.doubleLine);
             EXPECT_EQ(c.pen.color, QColor(Qt::red));
         }},
        {"TppImage",
         {{"Picture", picture}, {"Stretch", true}, {"MaintainAspectRatio", false}, {"Center", true}},
         [&](const DrawCommand& c) {
             EXPECT_EQ(c.image.size(), picture.size());
             EXPECT_EQ(c.image.pixelColor(1, 1), QColor(Qt::red));
             EXPECT_TRUE(c.stretch);
             EXPECT_FALSE(c.maintainAspectRatio);
             EXPECT_TRUE(c.center);
         }},
        {"TppVariable",
         {{"DataType", "dtInteger"}, {"DisplayFormat", "0.00"}, {"Color", QColor(Qt::green)}, {"Transparent", false}},
         [](const DrawCommand& c) {
             EXPECT_EQ(c.text, "0.00");  // an integer variable starts at 0
             EXPECT_FALSE(c.transparent);
             EXPECT_EQ(c.color, QColor(Qt::green));
         }},
        {"TSimpleGrid",
         {{"ColCount", 3}, {"RowCount", 2}, {"Brush.Color", QColor(Qt::cyan)}, {"Brush.Style", "bsClear"},
          {"Pen.Color", QColor(Qt::magenta)}, {"Pen.Width", 2}, {"Transparent", true}},
         [](const DrawCommand& c) {
             EXPECT_EQ(c.colCount, 3);
             EXPECT_EQ(c.rowCount, 2);
             EXPECT_EQ(c.brush, (ReportBrush{QColor(Qt::cyan), BrushStyle::Clear}));
             EXPECT_EQ(c.pen, (ReportPen{QColor(Qt::magenta), 2, PenStyle::Solid}));
             EXPECT_TRUE(c.transparent);
         }},
        {"TppRegion",
         {{"Pen.Style", "psDot"}, {"Brush.Color", QColor(Qt::gray)}},
         [](const DrawCommand& c) {
             EXPECT_EQ(c.pen.style, PenStyle::Dot);
             EXPECT_EQ(c.brush.color, QColor(Qt::gray));
         }},
        {"TppDBCalc",
         {{"DBCalcType", "dcCount"}, {"DataField", "hn"}},
         [](const DrawCommand& c) { EXPECT_EQ(c.text, "5"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        Designed d;
        // In the summary: variables and totals show their final value there.
        const QString name = d.editor.addComponent(c.cls, "ppSummaryBand1", QRect(0, 0, 30000, 6000));
        ASSERT_FALSE(name.isEmpty());
        d.editor.setProperty(name, "UserName", "Probe");
        for (const auto& [property, value] : c.set)
            EXPECT_TRUE(d.editor.setProperty(name, property, value)) << property.toStdString();
        // The property grid shows what was set.
        for (const LayoutProperty& p : d.editor.properties(name))
            for (const auto& [property, value] : c.set)
                if (p.name == property && p.kind != LayoutProperty::Kind::Picture)
                    EXPECT_EQ(p.value.toString(), value.toString()) << property.toStdString();
        Printed p(d.report.saveToBytes(true));
        const DrawCommand* cmd = p.device.find("Probe", p.device.pages.last().number);
        ASSERT_NE(cmd, nullptr);
        c.check(*cmd);
    }
}

TEST(LayoutEditor, NamesAreUniqueInTheReportFile)
{
    Designed d;
    LayoutEditor& ed = d.editor;
    EXPECT_EQ(ed.uniqueName("TppDBText"), "ppDBText5");
    EXPECT_EQ(ed.uniqueName("TppGroup"), "ppGroup2");
    EXPECT_EQ(ed.uniqueName("TRotatedLabel"), "RotatedLabel1");
    EXPECT_EQ(ed.addComponent("TppLabel", "ppFooterBand1", QRect(0, 0, 10000, 4000)), "ppLabel2");
    EXPECT_EQ(ed.addComponent("TppLabel", "ppFooterBand1", QRect(0, 0, 10000, 4000)), "ppLabel3");
    EXPECT_EQ(ed.component("ppLabel3")->userName, "Label3");
    EXPECT_EQ(ed.addComponent("TNoSuchThing", "ppFooterBand1", QRect()), QString());
    EXPECT_EQ(ed.addComponent("TppLabel", "ppNoBand", QRect()), QString());
    // A subreport comes with its own report and detail band.
    const QString sub = ed.addComponent("TppSubReport", "ppSummaryBand1", QRect(0, 0, 50000, 10000));
    auto* s = dynamic_cast<ReportSubReport*>(ed.component(sub));
    ASSERT_TRUE(s && s->child && s->child->detail);
    EXPECT_EQ(s->child->detail->name, "ppDetailBand2");
}
