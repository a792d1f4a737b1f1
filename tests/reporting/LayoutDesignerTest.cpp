// The layout designer window on an appointment-list template like the demo's: selecting,
// dragging and nudging with mouse and keys, placing from the palette, dropping a field,
// undo, the preview with the query's data, and keeping or dropping the changes.
#include "platform/report/LayoutCanvas.h"
#include "platform/report/LayoutPropertyGrid.h"
#include "platform/text/Cp874.h"
#include "platform/text/IniFile.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reporting/LayoutDesigner.h"
#include "reporting/LayoutDesignerU.h"
#include "reporting/RBuilderDMU.h"
#include "reporting/ReportCode.h"
#include "tests/support/DataFolderScope.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>

namespace {

const char* const kTemplate = R"(object ppReport1: TppReport
  AutoStop = False
  DataPipeline = ppDBPipeline
  PrinterSetup.DocumentName = 'Report'
  PrinterSetup.PaperName = 'A4'
  PrinterSetup.PrinterName = 'Default'
  PrinterSetup.mmMarginBottom = 6350
  PrinterSetup.mmMarginLeft = 6350
  PrinterSetup.mmMarginRight = 6350
  PrinterSetup.mmMarginTop = 6350
  PrinterSetup.mmPaperHeight = 296863
  PrinterSetup.mmPaperWidth = 210079
  PrinterSetup.PaperSize = 9
  Units = utMillimeters
  Version = '7.02'
  DataPipelineName = 'ppDBPipeline'
  object ppHeaderBand1: TppHeaderBand
    mmHeight = 30000
    object ppLabel1: TppLabel
      UserName = 'HospitalLabel'
      Caption = 'โรงพยาบาลนอร์เวน'
      Alignment = taCenter
      Font.Name = 'Angsana New'
      Font.Size = 16
      Font.Style = [fsBold]
      mmHeight = 8000
      mmLeft = 0
      mmTop = 1000
      mmWidth = 197000
    end
    object ppLabel2: TppLabel
      UserName = 'TitleLabel'
      Caption = 'รายชื่อผู้ป่วยนัด'
      Alignment = taCenter
      Font.Name = 'Tahoma'
      Font.Size = 12
      mmHeight = 7000
      mmLeft = 0
      mmTop = 10000
      mmWidth = 197000
    end
    object ppLabel3: TppLabel
      UserName = 'HHN'
      Caption = 'HN'
      Font.Name = 'Tahoma'
      Font.Size = 10
      Font.Style = [fsBold]
      mmHeight = 6000
      mmLeft = 2000
      mmTop = 22000
      mmWidth = 20000
    end
    object ppLabel4: TppLabel
      UserName = 'HName'
      Caption = 'ชื่อ-สกุล'
      Font.Name = 'Tahoma'
      Font.Size = 10
      Font.Style = [fsBold]
      mmHeight = 6000
      mmLeft = 30000
      mmTop = 22000
      mmWidth = 60000
    end
    object ppLine1: TppLine
      UserName = 'HeaderLine'
      Weight = 0.75
      mmHeight = 1000
      mmLeft = 0
      mmTop = 28500
      mmWidth = 197000
    end
  end
  object ppDetailBand1: TppDetailBand
    mmHeight = 6000
    object ppDBText1: TppDBText
      UserName = 'HN'
      DataField = 'hn'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 2000
      mmTop = 500
      mmWidth = 20000
      DataPipelineName = 'ppDBPipeline'
    end
    object ppDBText2: TppDBText
      UserName = 'PatientName'
      DataField = 'ptname'
      DataPipeline = ppDBPipeline
      Font.Name = 'Tahoma'
      Font.Size = 10
      mmHeight = 5000
      mmLeft = 30000
      mmTop = 500
      mmWidth = 60000
      DataPipelineName = 'ppDBPipeline'
    end
  end
  object ppFooterBand1: TppFooterBand
    mmHeight = 10000
    object ppSystemVariable1: TppSystemVariable
      UserName = 'PageNo'
      VarType = vtPageSetDesc
      Font.Name = 'Tahoma'
      Font.Size = 8
      mmHeight = 4000
      mmLeft = 150000
      mmTop = 3000
      mmWidth = 40000
    end
  end
end
)";

QByteArray templateBytes() { return Cp874::encode(QString::fromUtf8(kTemplate)); }

FieldDef fieldDef(const QString& name, int size)
{
    FieldDef d;
    d.name = name;
    d.type = FieldType::String;
    d.size = size;
    return d;
}

void fillAppointments(ClientDataSet& ds)
{
    ds.createDataSet({fieldDef("hn", 9), fieldDef("ptname", 60), fieldDef("clinicname", 40)});
    ds.appendRecord({QStringLiteral("000012345"), QStringLiteral("นายสมชาย ใจดี"), QStringLiteral("อายุรกรรม")});
    ds.appendRecord({QStringLiteral("000067890"), QStringLiteral("นางสาวมาลี สุขใจ"), QStringLiteral("ศัลยกรรม")});
    ds.first();
}

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void mouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, const QPoint& from, const QPoint& to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, (from + to) / 2);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

QAction* action(QToolBar* bar, const QString& text)
{
    for (QAction* a : bar->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QRect geometry(report::LayoutEditor& ed, const QString& name)
{
    const report::ReportComponent* c = ed.component(name);
    return c ? QRect(c->left, c->top, c->width, c->height) : QRect();
}

// With RAVELLE_SCREENSHOT_DIR set, the window as drawn goes there as <name>.png.
void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

struct Designer : ::testing::Test {
    DataFolderScope dataFolder;
    ScriptedDialogService dialogs;
    TRBuilderDM dm;
    QByteArray original = templateBytes();

    void SetUp() override
    {
        ASSERT_TRUE(dm.ppReport.loadFromBytes(original)) << dm.ppReport.errorString().toStdString();
        fillAppointments(dm.ReportCDS);
    }
    void TearDown() override
    {
        TRBuilderDM::PreviewHook = nullptr;
        for (const QString& p : dialogs.problems()) ADD_FAILURE() << "unanswered: " << p.toStdString();
    }
};

}  // namespace

TEST_F(Designer, MouseAndKeysEditTheLayoutThatIsKept)
{
    TLayoutDesignerForm form(dm);
    form.resize(1400, 900);
    form.show();
    settle();
    EXPECT_EQ(form.windowTitle(), "ZNB ReportBuilder");
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    // The offscreen screen is small: a set size gives a screenshot worth looking at.
    form.setWindowState(Qt::WindowNoState);
    form.resize(1400, 900);
    settle();
    report::LayoutCanvas* canvas = form.Canvas;
    report::LayoutEditor& ed = form.logic().editor();

    // The query's fields are listed from the bound pipeline.
    ASSERT_EQ(form.FieldList->topLevelItemCount(), 1);
    EXPECT_EQ(form.FieldList->topLevelItem(0)->childCount(), 3);

    // Click selects; the property grid follows.
    const QRect hn = canvas->componentRect("ppDBText1");
    ASSERT_FALSE(hn.isNull());
    mouse(canvas, QEvent::MouseButtonPress, hn.center());
    mouse(canvas, QEvent::MouseButtonRelease, hn.center());
    EXPECT_EQ(canvas->selection(), QStringList{"ppDBText1"});
    EXPECT_EQ(form.PropertyGrid->object(), "ppDBText1");

    // Dragged about 10 mm to the right, snapped to the millimetre grid.
    const int tenMm = qRound(10 * canvas->logicalDpiY() / 25.4 * canvas->zoom());
    drag(canvas, hn.center(), hn.center() + QPoint(tenMm, 0));
    EXPECT_EQ(geometry(ed, "ppDBText1"), QRect(12000, 500, 20000, 5000));
    // A grid step right with the arrow key; Shift+Down makes it a step taller.
    key(canvas, Qt::Key_Right);
    key(canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(geometry(ed, "ppDBText1"), QRect(13000, 500, 20000, 6000));
    // A handle drag resizes: the right middle handle, 5 mm further.
    const QRect now = canvas->componentRect("ppDBText1");
    drag(canvas, QPoint(now.left() + now.width(), now.center().y()),
         QPoint(now.left() + now.width() + tenMm / 2, now.center().y()));
    EXPECT_EQ(geometry(ed, "ppDBText1").width(), 25000);

    // A frame dragged over the column captions selects both; the first is the reference.
    const QRect h1 = canvas->componentRect("ppLabel3"), h2 = canvas->componentRect("ppLabel4");
    drag(canvas, h1.topLeft() - QPoint(5, 5), QPoint(h2.left() + h2.width() + 5, h2.bottom() - 2));
    EXPECT_EQ(canvas->selection(), (QStringList{"ppLabel3", "ppLabel4"}));
    action(form.ToolBar, "Same Width")->trigger();
    EXPECT_EQ(geometry(ed, "ppLabel4").width(), 20000);

    // A label from the palette, placed on the footer with a click, captioned in the grid.
    QAction* labelTool = action(form.Palette, "Label");
    ASSERT_NE(labelTool, nullptr);
    labelTool->trigger();
    const QRect footer = canvas->bandRect("ppFooterBand1");
    mouse(canvas, QEvent::MouseButtonPress, footer.topLeft() + QPoint(10, 10));
    mouse(canvas, QEvent::MouseButtonRelease, footer.topLeft() + QPoint(10, 10));
    ASSERT_EQ(canvas->selection(), QStringList{"ppLabel5"});
    EXPECT_FALSE(labelTool->isChecked());
    auto* caption = qobject_cast<QLineEdit*>(form.PropertyGrid->editorFor("Caption"));
    ASSERT_NE(caption, nullptr);
    caption->setText(QStringLiteral("พิมพ์โดย Ravelle"));
    caption->setModified(true);
    // Enter in a property box finishes the value and leaves the editor open.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(caption, &enter);
    settle();
    EXPECT_EQ(dynamic_cast<report::ReportLabel*>(ed.component("ppLabel5"))->caption, QStringLiteral("พิมพ์โดย Ravelle"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);

    // A field dropped on the detail band becomes a DB text of that field; undo takes it away.
    const QPoint at = canvas->bandRect("ppDetailBand1").topLeft() + QPoint(400, 4);
    EXPECT_EQ(canvas->dropField(at, "ppDBPipeline", "clinicname"), "ppDBText3");
    EXPECT_EQ(canvas->selection(), QStringList{"ppDBText3"});
    auto* dropped = dynamic_cast<report::ReportDBText*>(ed.component("ppDBText3"));
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->dataField, "clinicname");
    form.UndoAction->trigger();
    EXPECT_EQ(ed.component("ppDBText3"), nullptr);
    form.RedoAction->trigger();
    ASSERT_NE(ed.component("ppDBText3"), nullptr);

    // The preview prints the design with the query's rows.
    QList<report::ReportPage> previewed;
    TRBuilderDM::PreviewHook = [&](report::Report&, const QList<report::ReportPage>& pages) { previewed = pages; };
    form.PreviewAction->trigger();
    ASSERT_EQ(previewed.size(), 1);
    QStringList clinics;
    for (const auto& c : previewed[0].commands)
        if (c.component == "DBText3") clinics << c.text;
    EXPECT_EQ(clinics, (QStringList{QStringLiteral("อายุรกรรม"), QStringLiteral("ศัลยกรรม")}));

    canvas->setSelection({"ppDBText1", "ppDBText2", "ppDBText3"});
    settle();
    screenshot(&form, QStringLiteral("LayoutDesignerForm"));

    form.accept();
    // The data module's report holds the design; saved and read back it is the same.
    report::Report back;
    ASSERT_TRUE(back.loadFromBytes(dm.ppReport.saveToBytes()));
    const report::ReportComponent* moved = back.definition().findComponent("HN");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(QRect(moved->left, moved->top, moved->width, moved->height), QRect(13000, 500, 25000, 6000));
    EXPECT_NE(back.definition().findComponent("ppLabel5"), nullptr);
    EXPECT_FALSE(back.tree().boolProp(u"AutoStop", true));
    // The designer's settings are kept in RBuilder.ini in the data folder.
    EXPECT_TRUE(QFile::exists(QDir(dataFolder.path()).filePath("RBuilder.ini")));
}

TEST_F(Designer, CancelPutsTheReportBackAsItWas)
{
    IniFile(QDir(dataFolder.path()).filePath("RBuilder.ini")).writeInteger("Designer", "GridSize", 2500);
    {
        TLayoutDesignerForm form(dm);
        form.show();
        settle();
        EXPECT_EQ(form.logic().editor().gridSize, 2500);
        form.logic().editor().moveBy({"ppLabel3"}, 5000, 0);
        form.logic().editor().remove({"ppDBText2"});
        dialogs.answerNo();  // "Keep the changes ...?" No
        form.reject();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    EXPECT_EQ(dm.ppReport.saveToBytes(true), original);
    EXPECT_NE(dm.ppReport.definition().findComponent("PatientName"), nullptr);

    // Through the entry point: closed at once, nothing changed, false.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(ShowLayoutDesigner(nullptr, dm));
    EXPECT_EQ(dm.ppReport.saveToBytes(true), original);
}

TEST_F(Designer, ControllerLoadsPicturesAndRemovesGroupsByTheirBands)
{
    TLayoutDesignerLogic logic(dm);
    report::LayoutEditor& ed = logic.editor();
    const QString image = ed.addComponent("TppImage", "ppHeaderBand1", QRect(170000, 0, 20000, 20000));
    QString error;
    const QString missing = QDir(dataFolder.path()).filePath("logo.png");
    EXPECT_FALSE(logic.loadPicture(image, missing, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(missing));
    EXPECT_TRUE(logic.loadPicture(image, missing, &error));
    EXPECT_EQ(dynamic_cast<report::ReportImage*>(ed.component(image))->picture.size(), QSize(16, 8));
    EXPECT_FALSE(logic.loadPicture("ppLabel1", missing, &error));  // not an image

    EXPECT_FALSE(logic.removeGroupOf("ppDetailBand1"));
    const QString group = ed.addGroup("hn");
    ASSERT_NE(ed.group(group), nullptr);
    EXPECT_TRUE(logic.removeGroupOf(ed.group(group)->footer->name));
    EXPECT_EQ(ed.group(group), nullptr);

    EXPECT_TRUE(logic.isModified());
    logic.keep();
    EXPECT_FALSE(logic.isModified());
    // Kept: the picture is in the stream the caller saves.
    report::Report back;
    ASSERT_TRUE(back.loadFromBytes(dm.ppReport.saveToBytes()));
    auto* kept = dynamic_cast<report::ReportImage*>(back.definition().findComponent(image));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->picture.pixelColor(0, 0), QColor(Qt::darkGreen));
}

// The code tab's controller on a template whose code module holds two programs and whose
// footer band names its handler itself.
TEST_F(Designer, CodeTabReadsEditsChecksAndStoresTheTemplateCode)
{
    QString text = QString::fromUtf8(kTemplate);
    text.replace("  object ppFooterBand1: TppFooterBand\n",
                 "  object ppFooterBand1: TppFooterBand\n    BeforePrint = FooterCheck\n");
    text.chop(QStringLiteral("end\n").size());
    text += "  object raCodeModule1: TraCodeModule\n"
            "    object raProgramInfo1: TraProgramInfo\n"
            "      SourceCode = 'var Seen: Integer;'\n"
            "    end\n"
            "    object raProgramInfo2: TraProgramInfo\n"
            "      SourceCode = 'procedure HNOnGetText(var Text: String);'#13#10'begin'#13#10'  Text := Text;'#13#10'end;'\n"
            "    end\n"
            "  end\n"
            "end\n";
    ASSERT_TRUE(dm.ppReport.loadFromBytes(Cp874::encode(text)));
    {
        TLayoutDesignerLogic logic(dm);
        LayoutCodeLogic& code = logic.code();
        // The programs read as one text, in stored order, with plain line breaks.
        EXPECT_EQ(code.source(), "var Seen: Integer;\nprocedure HNOnGetText(var Text: String);\nbegin\n  Text := Text;\nend;");
        EXPECT_FALSE(logic.isModified());

        struct Case {
            const char* object;
            QStringList events;
            const char* event;
            const char* heading;
            bool declared;
        };
        for (const Case& c : {
                 Case{"ppDBText1", {"BeforePrint", "BeforeGenerate", "OnGetText", "OnPrint"}, "OnGetText",
                      "procedure HNOnGetText(var Text: String);", true},
                 Case{"ppSystemVariable1", {"BeforePrint", "BeforeGenerate", "OnGetText", "OnPrint"}, "BeforePrint",
                      "procedure PageNoBeforePrint;", false},
                 Case{"ppFooterBand1", {"BeforePrint", "BeforeGenerate", "AfterGenerate", "AfterPrint"}, "BeforePrint",
                      "procedure FooterCheck;", false},
                 // Stored without a user name: the engine calls it by its class's.
                 Case{"ppHeaderBand1", {"BeforePrint", "BeforeGenerate", "AfterGenerate", "AfterPrint"},
                      "BeforeGenerate", "procedure HeaderBeforeGenerate;", false},
                 Case{"Report",
                      {"BeforePrint", "OnStartFirstPass", "OnStartPage", "OnEndPage", "OnNoData", "OnEndFirstPass",
                       "AfterPrint"},
                      "OnStartPage", "procedure ReportOnStartPage;", false},
                 Case{"NoSuchObject", {}, "BeforePrint", "", false},
             }) {
            EXPECT_EQ(code.events(c.object), c.events) << c.object;
            EXPECT_EQ(code.handlerHeading(c.object, c.event), c.heading) << c.object;
            EXPECT_EQ(code.declares(code.handlerName(c.object, c.event)), c.declared) << c.object;
        }
        // The report, then the bands, each followed by its components.
        const auto objects = code.objects();
        ASSERT_GE(objects.size(), 4);
        EXPECT_EQ(objects[0].name, "Report");
        EXPECT_EQ(objects[1].name, "ppHeaderBand1");
        EXPECT_EQ(objects[2].caption, "HospitalLabel");
        EXPECT_EQ(objects[2].depth, 1);

        // An existing handler opens at its body; a missing one is added at the end.
        const int inside = code.openHandler("ppDBText1", "OnGetText");
        EXPECT_EQ(code.source().mid(inside, 14), "  Text := Text");
        const int added = code.openHandler("ppFooterBand1", "BeforePrint");
        EXPECT_TRUE(code.source().endsWith("\n\nprocedure FooterCheck;\nbegin\n  \nend;\n"));
        EXPECT_EQ(added, code.source().size() - QStringLiteral("\nend;\n").size());
        EXPECT_TRUE(logic.isModified());

        // The check gives the place in the text as shown, the first line included.
        struct Check {
            QString source;
            int line, column;
        };
        for (const Check& c : {Check{"var x: Integer", 1, 15}, Check{"procedure A;\nbegin\n  x := ;\nend;", 3, 8},
                               Check{"procedure A;\nbegin\n  x := 1;", 3, 10}}) {
            code.setSource(c.source);
            const auto r = code.compile();
            EXPECT_FALSE(r.ok) << c.source.toStdString();
            EXPECT_EQ(r.line, c.line) << c.source.toStdString() << " " << r.text().toStdString();
            EXPECT_EQ(r.column, c.column) << c.source.toStdString() << " " << r.text().toStdString();
        }
        // The module's variables as the designer stores them are the unit's globals: the
        // handler after them compiles, and a fault after them is placed on its own line.
        const QString variables = "procedure Variables;\nvar\n  Total: Currency;\nbegin\nend;\n";
        code.setSource(variables + "procedure A;\nbegin\n  Total := Total + 1;\nend;");
        EXPECT_TRUE(code.compile().ok) << code.compile().text().toStdString();
        code.setSource(variables + "procedure A;\nbegin\n  Total := ;\nend;");
        EXPECT_EQ(code.compile().text(), "Line 8, column 12: " + code.compile().message);
        code.setSource(QString::fromUtf8("procedure FooterCheck;\nbegin\n  PageNo.Visible := GetCurrentUser <> 'ผู้ดูแล';\nend;"));
        EXPECT_TRUE(code.compile().ok) << code.compile().text().toStdString();
        logic.keep();
        EXPECT_FALSE(logic.isModified());
    }
    // The whole text replaced: it goes into the first program, the other is emptied, both in
    // their places; CR LF and Thai as they were.
    report::Report back;
    ASSERT_TRUE(back.loadFromBytes(dm.ppReport.saveToBytes()));
    const StreamObject* module = back.fileRoot().findDescendant(u"raCodeModule1");
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->children.size(), 2u);
    EXPECT_EQ(module->children[0].stringProp(u"SourceCode"),
              QString::fromUtf8("procedure FooterCheck;\r\nbegin\r\n  PageNo.Visible := GetCurrentUser <> 'ผู้ดูแล';\r\nend;"));
    EXPECT_EQ(module->children[1].stringProp(u"SourceCode"), "");
    ASSERT_NE(dm.code(), nullptr);
    EXPECT_TRUE(dm.code()->hasCode());
    EXPECT_TRUE(dm.code()->problems().isEmpty());

    // A template without a module gets one; emptied code leaves no program behind; Cancel
    // puts the code back.
    ASSERT_TRUE(dm.ppReport.loadFromBytes(original));
    {
        TLayoutDesignerLogic logic(dm);
        EXPECT_TRUE(logic.code().source().isEmpty());
        logic.code().openHandler("ppDetailBand1", "BeforePrint");
        logic.keep();
    }
    EXPECT_TRUE(ReportCode::codeModuleSource(dm.ppReport.fileRoot()).contains("procedure DetailBeforePrint;"));
    ASSERT_NE(dm.ppReport.definition().findComponent("PatientName"), nullptr);  // the layout is whole
    {
        TLayoutDesignerLogic logic(dm);
        logic.code().setSource({});
        logic.discard();
        EXPECT_FALSE(logic.code().source().isEmpty());
        logic.code().setSource("  ");
        logic.keep();
    }
    EXPECT_TRUE(ReportCode::codeModuleSource(dm.ppReport.fileRoot()).isEmpty());
}

// A program of the module's binary program list edited in the tab is rewritten in that
// list: the old text does not run beside the new one.
TEST_F(Designer, CodeTabRewritesAProgramOfABinaryListInPlace)
{
    auto shortText = [](const QByteArray& v) { return char(v.size()) + v; };
    auto text = [&](const QByteArray& v) { return "\x06" + shortText(v); };
    const QByteArray source = "procedure OldHandler;\r\nbegin\r\nend;";
    const QByteArray stream = "\x01" + text("TraEventHandler") + shortText("ProgramName") + text("OldHandler") +
                              shortText("ProgramType") + "\x07" + shortText("ttProcedure") + shortText("Source") +
                              text(source) + QByteArray(2, '\0');
    QString tmpl = QString::fromUtf8(kTemplate);
    tmpl.chop(QStringLiteral("end\n").size());
    tmpl += "  object raCodeModule1: TraCodeModule\n    ProgramStream = {" +
            QString::fromLatin1(stream.toHex().toUpper()) + "}\n  end\nend\n";
    ASSERT_TRUE(dm.ppReport.loadFromBytes(Cp874::encode(tmpl)));
    {
        TLayoutDesignerLogic logic(dm);
        ASSERT_TRUE(logic.code().source().contains("procedure OldHandler;")) << logic.code().source().toStdString();
        logic.code().setSource("procedure NewHandler;\nbegin\nend;");
        logic.keep();
    }
    report::Report back;
    ASSERT_TRUE(back.loadFromBytes(dm.ppReport.saveToBytes()));
    const StreamObject* module = back.fileRoot().findDescendant(u"raCodeModule1");
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->find(u"ProgramStream"), nullptr);
    EXPECT_TRUE(module->children.empty());
    EXPECT_EQ(ReportCode::codeModuleSource(back.fileRoot()), "procedure NewHandler;\r\nbegin\r\nend;");
}
