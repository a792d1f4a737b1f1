/*
 * Builds the script centre list window and drives it through the form's own TScriptCenterListLogic
 * member, whose WWWScriptCDS dataset feeds the grid. Show asks the logic to refresh that dataset.
 * Run loads the selected row by its id, copies the loaded PAS and DFM texts into the read-only
 * tabs, and for a script that is not yet approved asks the user before approving and running it.
 * Add opens the edit dialog modally and then refreshes the list. Errors from the logic reach the
 * user through DialogService, and the window is maximised on its first showing only.
 */
#include "reporting/ScriptCenterListU.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/ScriptCenterEditU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The TypeWriter style hint lets Qt fall back to a fixed-pitch family when no font named
// "Monospace" exists; the editor is returned unparented, and addTab later gives it a parent.
QPlainTextEdit* sourceEditor(const QString& name)
{
    auto* e = new QPlainTextEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    e->setFont(f);
    return e;
}
}  // namespace

TScriptCenterListForm::TScriptCenterListForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("ScriptCenterListForm"));
    setCaption(QStringLiteral(":: ข้อมูล Script Center ในระบบกลาง :: "));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral(":: ข้อมูล Script Center ในระบบกลาง :: "));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    layout->addWidget(header);

    auto* bar = new QHBoxLayout;
    // The pointer is taken by reference so the member field itself is set, which the connect calls
    // below rely on; the call order sets the left-to-right order of the bar.
    auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
    };
    button(ShowButton, "ShowButton", QStringLiteral("แสดง"));
    ShowAllCheck = new QCheckBox(QStringLiteral("แสดงทั้งหมด"));
    ShowAllCheck->setObjectName(QStringLiteral("ShowAllCheck"));
    bar->addWidget(ShowAllCheck);
    button(RunButton, "RunButton", QStringLiteral("Run Script"));
    button(AddButton, "AddButton", QStringLiteral("เพิ่มรายการ"));
    button(RightsButton, "RightsButton", QStringLiteral("กำหนดผู้มีสิทธิ์ใช้งาน"));
    button(DeleteButton, "DeleteButton", QStringLiteral("ลบ"));
    DeleteButton->setEnabled(false);
    // The stretch pushes everything added after it, here only the close button, to the right end
    // of the bar.
    bar->addStretch(1);
    button(CloseButton, "CloseButton", QStringLiteral("ปิด"));
    layout->addLayout(bar);

    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    Grid = new DataGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    // The dataset's own row-number column replaces the vertical header hidden on the next line.
    Grid->dataModel()->setRowNumberColumn(true);
    Grid->verticalHeader()->hide();  // the "ลำดับ" column numbers the rows
    Grid->setColumns({{QStringLiteral("name"), QStringLiteral("Script Name"), 30},
                      {QStringLiteral("comment"), QStringLiteral("Comment"), 40},
                      {QStringLiteral("hcode"), QStringLiteral("หน่วยงานที่ส่ง"), 14},
                      {QStringLiteral("staff"), QStringLiteral("ผู้ส่ง"), 15},
                      {QStringLiteral("last_update"), QStringLiteral("อัพเดทล่าสุด"), 18}});
    // The dataset belongs to m_logic, a member of this form, so it lives as long as the grid that
    // shows it.
    Grid->setDataSet(&m_logic.WWWScriptCDS);
    ScriptEditor = sourceEditor(QStringLiteral("ScriptEditor"));
    DFMEditor = sourceEditor(QStringLiteral("DFMEditor"));
    PageControl->addTab(Grid, QStringLiteral("Script List"));
    PageControl->addTab(ScriptEditor, QStringLiteral("PAS"));
    PageControl->addTab(DFMEditor, QStringLiteral("DFM"));
    layout->addWidget(PageControl, 1);

    connect(ShowButton, &QPushButton::clicked, this, &TScriptCenterListForm::ShowButtonClick);
    connect(RunButton, &QPushButton::clicked, this, &TScriptCenterListForm::RunButtonClick);
    connect(AddButton, &QPushButton::clicked, this, &TScriptCenterListForm::AddButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TScriptCenterListForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // showEvent runs on every show, after a hide as well; the flag keeps the maximising to the
    // first one, so a size the user set later is kept.
    if (m_maximised) return;
    m_maximised = true;
    // The list takes the whole work area (its frame, when it has one).
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->showMaximized();
    else if (!parentWidget())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TScriptCenterListForm::ShowButtonClick()
{
    try {
        // The busy cursor lives inside the try block, so it is restored while the exception
        // unwinds, before the error dialog appears.
        BusyCursor busy;
        // Ticked: this hospital's scripts only.
        m_logic.show(ShowAllCheck->isChecked());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TScriptCenterListForm::RunButtonClick()
{
    ClientDataSet& list = m_logic.WWWScriptCDS;
    // With an inactive or empty list there is no current row to take an id from, so the click does
    // nothing.
    if (!list.active() || list.recordCount() == 0) return;
    try {
        // The old texts are cleared first, so a failing load leaves both tabs empty rather than
        // showing another script's source.
        ScriptEditor->clear();
        DFMEditor->clear();
        // The id comes from the dataset's current record, which is the row selected in the grid.
        m_logic.load(list.value(QStringLiteral("id")).toInt());
        ScriptEditor->setPlainText(m_logic.pas());
        DFMEditor->setPlainText(m_logic.dfm());
        if (!m_logic.approved()) {
            // Code of another hospital runs only after the user has read it.
            PageControl->setCurrentWidget(ScriptEditor);
            // Answering no returns before approve and run; the texts stay on the tabs for further
            // reading.
            if (!DialogService::instance().askYesNo(
                    QStringLiteral("Script \"%1\" ของหน่วยงาน %2 แสดงอยู่ที่หน้า PAS และ DFM\r\n"
                                   "ตรวจสอบแล้ว ต้องการ Run Script นี้ ?")
                        .arg(m_logic.name(), m_logic.hcode())))
                return;
            // Approval is recorded only after a yes, and run follows in the same try block, so an
            // error from either one reaches the same dialog.
            m_logic.approve();
        }
        m_logic.run();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TScriptCenterListForm::AddButtonClick()
{
    {
        // The inner block destroys the edit dialog before the list is refreshed.
        TScriptCenterEditForm edit(this);
        edit.exec();
    }
    // The refresh runs whatever the dialog returned and uses the current state of ShowAllCheck.
    ShowButtonClick();
}
