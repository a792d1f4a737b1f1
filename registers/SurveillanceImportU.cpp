/*
 * Builds the surveillance window on top of SurveillanceImportLogic, which does all reading and
 * writing. There are three tabs: export settings and log, one sub-tab per mapping table, and the
 * online send. The logic's log and sourceRows callbacks are wired once to the memo and the monitor
 * window; progress is rebound per job to that page's bar. The log and progress calls pump events,
 * so clicks arrive while a job runs, and m_busy makes the export, connect and send handlers ignore
 * them until the job ends.
 */
#include "registers/SurveillanceImportU.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RowBuilder.h"
#include "registers/CodeNameDelegate.h"
#include "registers/ConvertMonitorU.h"
#include "reporting/ReportDialogParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
using M = SurveillanceImportLogic;
// Alignment shared by every mapping-grid column.
constexpr auto kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Clears a flag when the job ends, however it ends.
struct BusyFlag {
    // Holds a reference, so the flag must outlive the guard; here it is the form's m_busy.
    bool& flag;
    explicit BusyFlag(bool& f) : flag(f) { flag = true; }
    ~BusyFlag() { flag = false; }
};
}  // namespace

// The logic works through the global KevraDM data module.
TSurveillanceImportForm::TSurveillanceImportForm(QWidget* parent) : FormBase(parent), m_logic(*KevraDM)
{
    setObjectName(QStringLiteral("SurveillanceImportForm"));
    setCaption(QStringLiteral("Kevra Export to Serveillance"));
    setMinimumSize(760, 560);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ReportDialogHeader(QStringLiteral(":: Export to Surveillance :: ส่งออกข้อมูลผู้ป่วยโรคเรื้อรัง"), this));
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    v->addWidget(PageControl, 1);
    PageControl->addTab(buildExportPage(), QStringLiteral("ส่งออกข้อมูล"));
    PageControl->addTab(buildMappingPage(), QStringLiteral("ตั้งค่า เชื่อมโยง ตาราง"));
    PageControl->addTab(buildOnlinePage(), QStringLiteral("ส่งข้อมูล Online ให้ สถานีอนามัย"));
    // Set once here; progress is set per job instead, because the export and the send update
    // different bars.
    m_logic.log = [this](const QString& line) { addLog(line); };
    m_logic.sourceRows = [this](const QString& step, const DataPacket& rows) { showProcessData(step, rows); };
    // Opening the mapping tab quietly fills the Clinic drop-down when the code database is already
    // connected; the other drop-downs wait for a connect or a Refresh.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) refreshDropDowns(M::Clinic, true);
    });
}

QWidget* TSurveillanceImportForm::buildExportPage()
{
    auto* page = new QWidget;
    RowBuilder rows(new QGridLayout(page));
    UnavailableLabel = rows.addWide(new QLabel(SurveillanceImportLogic::exportUnavailableMessage()),
                                    QStringLiteral("UnavailableLabel"), 0);
    UnavailableLabel->setWordWrap(true);
    UnavailableLabel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    // Without a writer hook the warning shows and the start button is disabled; connect stays
    // usable because reading the code database needs no writer.
    UnavailableLabel->setVisible(!SurveillanceImportLogic::exportAvailable());
    JvFilenameEdit1 = rows.add(new QLineEdit, QStringLiteral("JvFilenameEdit1"), QStringLiteral("ฐานข้อมูล Surveillance"));
    JvFilenameEdit2 = rows.add(new QLineEdit, QStringLiteral("JvFilenameEdit2"), QStringLiteral("ฐานข้อมูลรหัส"));
    mdbpassword = rows.add(new QLineEdit, QStringLiteral("mdbpassword"), QStringLiteral("รหัสผ่านฐานข้อมูล"));
    mdbpassword->setEchoMode(QLineEdit::Password);
    ExportFolderEdit = rows.add(new QLineEdit, QStringLiteral("ExportFolderEdit"), QStringLiteral("โฟลเดอร์สำรองข้อมูล"));
    BackUpCheck = rows.add(new QCheckBox(QStringLiteral("Backup SVL")), QStringLiteral("BackUpCheck"));
    ShowDataProcess = rows.add(new QCheckBox(QStringLiteral("Show Process Data")), QStringLiteral("ShowDataProcess"));
    // "0" means no row limit, as recordProblem accepts.
    recnum = rows.add(new QLineEdit(QStringLiteral("0")), QStringLiteral("recnum"), QStringLiteral("Record"));
    cxTextEdit1 = rows.add(new QLineEdit, QStringLiteral("cxTextEdit1"), QStringLiteral("ส่งออกเฉพาะ HN นี้"));
    VisitOnlyCheck = rows.add(new QCheckBox(QStringLiteral("ส่งออกเฉพาะคนที่มี Visit จากห้องบัตรเท่านั้น")),
                              QStringLiteral("VisitOnlyCheck"));
    const auto buttons = rows.addButtons(
        {{QStringLiteral("cxButton6"), QStringLiteral("เชื่อมต่อ")}, {QStringLiteral("cxButton4"), QStringLiteral("เริ่มส่งออก")}});
    cxButton6 = buttons[0];
    cxButton4 = buttons[1];
    cxButton4->setEnabled(SurveillanceImportLogic::exportAvailable());
    cxMemo1 = rows.addWide(new QPlainTextEdit, QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    pg1 = rows.addWide(new QProgressBar, QStringLiteral("pg1"), 0);
    StatusLabel = rows.addWide(new QLabel, QStringLiteral("StatusLabel"), 0);

    // Fields, the password included, are filled from the site settings once at construction.
    const SurveillanceFiles f = SurveillanceImportLogic::defaultFiles();
    JvFilenameEdit1->setText(f.surveillanceDb);
    JvFilenameEdit2->setText(f.codeDb);
    mdbpassword->setText(f.password);
    ExportFolderEdit->setText(f.exportFolder);
    connect(cxButton6, &QPushButton::clicked, this, &TSurveillanceImportForm::cxButton6Click);
    connect(cxButton4, &QPushButton::clicked, this, &TSurveillanceImportForm::cxButton4Click);
    return page;
}

QWidget* TSurveillanceImportForm::mappingTab(SurveillanceImportLogic::Mapping which, DataGrid*& grid,
                                             const QList<ColumnSpec>& columns, bool withRefresh)
{
    auto* page = new QWidget;
    RowBuilder rows(new QGridLayout(page));
    // Names carry the enum value, so for example the Lab grid is "MappingGrid1".
    grid = rows.addWide(new DataGrid, QStringLiteral("MappingGrid%1").arg(int(which)));
    QList<std::pair<QString, QString>> specs{{QStringLiteral("SaveButton%1").arg(int(which)), QStringLiteral("บันทึก")}};
    if (withRefresh) specs.append({QStringLiteral("RefreshButton%1").arg(int(which)), QStringLiteral("Refresh ")});
    const auto buttons = rows.addButtons(specs);
    grid->setColumns(columns);
    // The grid edits the logic's dataset directly, so saveMapping sees what was typed.
    grid->setDataSet(&m_logic.mapping(which));
    grid->dataModel()->setEditable(true);
    // AnyKeyPressed lets typing start an edit without a double click.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    connect(grid->dataModel(), &DataSetModel::editFailed, grid,
            [](const QString& m) { DialogService::instance().showError(m); });
    // A failed save shows the error and leaves the edits in the grid for another try.
    connect(buttons[0], &QPushButton::clicked, this, [this, which] {
        try {
            BusyCursor busy;
            m_logic.saveMapping(which);
        } catch (const std::exception& e) {
            DialogService::instance().showException(e);
        }
    });
    // refreshDropDowns treats anything other than Clinic and Occupation as Cormobidity, so the Lab
    // tab is built without a Refresh button.
    if (withRefresh)
        connect(buttons[1], &QPushButton::clicked, this, [this, which] { refreshDropDowns(which, false); });
    return page;
}

QWidget* TSurveillanceImportForm::buildMappingPage()
{
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("MappingTabs"));
    // ro and rw differ only in ColumnSpec's last value; each tab uses rw only for its surveillance
    // column, the one that gets a drop-down.
    const auto ro = [](const char* f, const char* caption, int width) {
        return ColumnSpec{QLatin1String(f), QString::fromUtf8(caption), width, kLeft, true, true};
    };
    const auto rw = [](const char* f, const char* caption, int width) {
        return ColumnSpec{QLatin1String(f), QString::fromUtf8(caption), width, kLeft, true, false};
    };
    tabs->addTab(mappingTab(M::Clinic, ClinicGrid,
                            {ro("clinic", "รหัส", 6), ro("name", "คลินิก", 30), rw("surveillance_chornic_id", "โรคเรื้อรัง (Surveillance)", 30)},
                            true),
                 QStringLiteral("คลินิก"));
    tabs->addTab(mappingTab(M::Lab, LabGrid,
                            {ro("lab_items_code", "รหัส", 6), ro("lab_items_name", "รายการ Lab", 30),
                             rw("surveillance_lab", "คอลัมน์ใน Visit", 20)},
                            false),
                 QStringLiteral("Lab"));
    tabs->addTab(mappingTab(M::Occupation, OccupationGrid,
                            {ro("occupation", "รหัส", 6), ro("name", "อาชีพ", 30),
                             rw("surveillance_occupation_id", "อาชีพ (Surveillance)", 30)},
                            true),
                 QStringLiteral("อาชีพ"));
    tabs->addTab(mappingTab(M::Cormobidity, CormobidityGrid,
                            {ro("clinic", "คลินิก", 6), ro("cormobidity", "รหัส", 6), ro("name", "โรคร่วม", 30),
                             rw("idcode", "รหัส Surveillance", 36)},
                            true),
                 QStringLiteral("โรคร่วม"));
    return tabs;
}

QWidget* TSurveillanceImportForm::buildOnlinePage()
{
    auto* page = new QWidget;
    RowBuilder rows(new QGridLayout(page));
    ClinicCombo = rows.add(new QComboBox, QStringLiteral("ClinicCombo"), QStringLiteral("คลินิก"));
    const auto buttons = rows.addButtons({{QStringLiteral("SendKeyPatientButton"), QStringLiteral("ส่ง KeyPatient")},
                                          {QStringLiteral("SendVisitButton"), QStringLiteral("ส่งข้อมูล Visit+LAB")},
                                          {QStringLiteral("ShowDataButton"), QStringLiteral("แสดงข้อมูล")}});
    SendKeyPatientButton = buttons[0];
    // These two buttons stay disabled and are never connected.
    buttons[1]->setEnabled(false);
    buttons[2]->setEnabled(false);
    PatientGrid = rows.addWide(new DataGrid, QStringLiteral("PatientGrid"));
    pg2 = rows.addWide(new QProgressBar, QStringLiteral("pg2"), 0);
    StatusLabel2 = rows.addWide(new QLabel, QStringLiteral("StatusLabel2"), 0);
    // Field names match the column aliases of sendToDW's query.
    PatientGrid->setColumns({{"cid", "เลขบัตรประชาชน", 18},
                             {"hn", "HN", 12},
                             {"ptname", "ชื่อ (ปิดบัง)", 26},
                             {"clinic_name", "คลินิก", 18},
                             {"surveillance_chornic_id", "Chornic", 9, Qt::AlignRight | Qt::AlignVCenter},
                             {"chwpart", "จ.", 3},
                             {"amppart", "อ.", 3},
                             {"tmbpart", "ต.", 3},
                             {"DateDiag", "วันลงทะเบียน", 14},
                             {"next_app_date", "นัดครั้งต่อไป", 14}});
    PatientGrid->setDataSet(&m_logic.sent());
    connect(SendKeyPatientButton, &QPushButton::clicked, this, &TSurveillanceImportForm::SendKeyPatientClick);
    return page;
}

void TSurveillanceImportForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Clinic names and mappings load on the first show only, so reopening the window keeps the
    // grids' state.
    if (m_shown) return;
    m_shown = true;
    try {
        ClinicCombo->addItems(m_logic.chronicClinics());
        // A failure stops the remaining loads and shows one message.
        for (auto which : {M::Clinic, M::Lab, M::Occupation, M::Cormobidity}) m_logic.loadMapping(which);
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

SurveillanceFiles TSurveillanceImportForm::files() const
{
    SurveillanceFiles f;
    f.surveillanceDb = JvFilenameEdit1->text().trimmed();
    f.codeDb = JvFilenameEdit2->text().trimmed();
    // The password is taken untrimmed, so spaces stay part of it.
    f.password = mdbpassword->text();
    f.exportFolder = ExportFolderEdit->text().trimmed();
    f.createBackupFolder = BackUpCheck->isChecked();
    return f;
}

void TSurveillanceImportForm::addLog(const QString& line)
{
    cxMemo1->appendPlainText(line);
    // Lets the memo repaint during a long job; this is also what lets clicks through while m_busy
    // is set.
    QApplication::processEvents();
}

void TSurveillanceImportForm::showProgress(QProgressBar* bar, QLabel* label, int row, int count)
{
    // The maximum is set on every call, because steps differ in size; row 3 of 10 shows
    // "Processing ... 3/10".
    bar->setMaximum(count);
    bar->setValue(row);
    label->setText(QStringLiteral("Processing ... %1/%2").arg(row).arg(count));
    QApplication::processEvents();
}

void TSurveillanceImportForm::refreshDropDowns(SurveillanceImportLogic::Mapping which, bool quiet)
{
    // quiet is true for automatic refreshes, which stay silent when the code database is not
    // connected.
    if (!m_logic.codeDatabaseOpen()) {
        if (!quiet) DialogService::instance().showMessage(SurveillanceImportLogic::notConnectedMessage());
        return;
    }
    // Lab would fall into CormobidityGrid here, which is why no Lab refresh is wired.
    DataGrid* grid = which == M::Clinic ? ClinicGrid : which == M::Occupation ? OccupationGrid : CormobidityGrid;
    const QString field = which == M::Clinic       ? QStringLiteral("surveillance_chornic_id")
                          : which == M::Occupation ? QStringLiteral("surveillance_occupation_id")
                                                   : QStringLiteral("idcode");
    try {
        const auto items = which == M::Clinic       ? m_logic.chronicItems()
                           : which == M::Occupation ? m_logic.occupationItems()
                                                    : m_logic.codeItems();
        // A new delegate per refresh, owned by the grid. The column's old delegate is deleted
        // first; on the first refresh there is none, and deleting null does nothing.
        auto* delegate = new CodeNameDelegate(grid);
        for (const auto& [code, name] : items) delegate->addItem(code, name);
        // Found by field name, so the column's position does not matter.
        const int column = grid->dataModel()->columnOfField(field);
        delete grid->itemDelegateForColumn(column);
        grid->setItemDelegateForColumn(column, delegate);
        grid->viewport()->update();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TSurveillanceImportForm::cxButton6Click()
{
    // Ignored while an export or send is running.
    if (m_busy) return;
    addLog(QStringLiteral(" Connecting ..."));
    try {
        BusyCursor busy;
        m_logic.connectCodeDatabase(JvFilenameEdit2->text().trimmed());
        // Paths are stored only after a successful connect.
        SurveillanceImportLogic::storeFiles(files());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    for (auto which : {M::Clinic, M::Occupation, M::Cormobidity}) refreshDropDowns(which, true);
    addLog(QStringLiteral(" Connected: ") + JvFilenameEdit2->text().trimmed());
}

void TSurveillanceImportForm::cxButton4Click()
{
    if (m_busy) return;
    // The limit is checked before m_busy is set, so a bad value leaves the form idle.
    if (const QString problem = SurveillanceImportLogic::recordProblem(recnum->text()); !problem.isEmpty()) {
        DialogService::instance().showError(problem);
        recnum->setFocus();
        return;
    }
    // From here until return or throw, m_busy is set.
    BusyFlag flag(m_busy);
    SurveillanceOptions options;
    options.hn = cxTextEdit1->text().trimmed();
    options.visitOnly = VisitOnlyCheck->isChecked();
    // Already validated, so toInt cannot fail; blank gives 0.
    options.recnum = recnum->text().trimmed().toInt();
    m_logic.progress = [this](int row, int count) { showProgress(pg1, StatusLabel, row, count); };
    try {
        BusyCursor busy;
        m_logic.runExport(files(), options, Clock::instance().today());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    DialogService::instance().showMessage(QStringLiteral("Done"));
}

void TSurveillanceImportForm::SendKeyPatientClick()
{
    if (m_busy) return;
    // The send requires the online access right before anything else is checked.
    if (!CheckOnlineAccessRight(SurveillanceImportLogic::sendRight())) {
        ShowAccessDenied();
        return;
    }
    // The send shares the record limit field with the export page.
    if (const QString problem = SurveillanceImportLogic::recordProblem(recnum->text()); !problem.isEmpty()) {
        DialogService::instance().showError(problem);
        return;
    }
    BusyFlag flag(m_busy);
    m_logic.progress = [this](int row, int count) { showProgress(pg2, StatusLabel2, row, count); };
    try {
        BusyCursor busy;
        m_logic.sendToDW(ClinicCombo->currentText(), recnum->text().trimmed().toInt());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
        return;
    }
    DialogService::instance().showMessage(QStringLiteral("Done"));
}

void TSurveillanceImportForm::showProcessData(const QString& step, const DataPacket& rows)
{
    // Rows are shown only while "Show Process Data" is checked.
    if (!ShowDataProcess->isChecked()) return;
    if (!m_monitor) {
        // Created on first use, owned by the form and shown as its own window; later calls reuse
        // it.
        m_monitor = new TConvertMonitorForm(this);
        m_monitor->setWindowFlag(Qt::Window);
    }
    m_monitor->showRows(step, rows);
    m_monitor->show();
    m_monitor->raise();
    // Lets the monitor paint before the export goes on.
    QApplication::processEvents();
}
