/*
 * Holds every main-window command as one static table, keeps a registry of window factories and
 * actions that other folders fill at start, and runs a command by its handler name. RunCommand
 * finds the entry in the table and checks the local or online right it names. It then either calls
 * the action registered under the command's name, or builds the window through the factory
 * registered under the entry's form class, opening it modeless, modal or embedded as the entry's
 * CommandOpen says. available applies the same registry lookups without running anything, and each
 * registration emits changed so listeners can place the commands that have become available.
 */
#include "core/CommandTable.h"

#include "core/KevraDMUAccess.h"
#include "platform/ui/FormRegistry.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>

namespace {

using R = CommandRight;
using O = CommandOpen;

// Tab captions shared by the entries, so every entry of one tab carries an identical string; the
// Thai captions pass through QStringLiteral, which keeps them intact.
const QString kSystem = QStringLiteral("System");
const QString kAppointment = QStringLiteral("AppointMent");
const QString kClinical = QStringLiteral("ระบบงาน");
const QString kOnline = QStringLiteral("Online");
const QString kRegisters = QStringLiteral("ทะเบียน");
const QString kReports = QStringLiteral("รายงาน");

// Builds one table entry. Handler name, right and form class go through fromLatin1, while caption,
// group and sub-menu go through fromUtf8, because only the latter carry Thai text; a non-ASCII
// literal passed as name, right or form would come out garbled. The trailing parameters default to
// no tab, no group, no sub-menu and not shipped, which is how the unplaced twin commands at the
// end of the table are written.
CommandInfo C(const char* name, const char* caption, R kind, const char* right, const char* form, O how,
              const QString& tab = {}, const char* group = "", const char* sub = "", bool shipped = false)
{
    CommandInfo c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromUtf8(caption);
    c.rightKind = kind;
    c.right = QString::fromLatin1(right);
    c.formClass = QString::fromLatin1(form);
    c.how = how;
    c.tab = tab;
    c.group = QString::fromUtf8(group);
    c.subMenu = QString::fromUtf8(sub);
    c.shipped = shipped;
    return c;
}

// Builds the list in the order CommandTable hands it out. FindCommand returns the first entry with
// a matching name, so a handler name repeated later in the list would never be found; each name
// appears once.
QList<CommandInfo> buildTable()
{
    // Group captions shared by several System entries; as const char* they pass through C's
    // fromUtf8 like the other group literals.
    const char* setting = "ตั้งค่าระบบ";
    const char* tools = "เครื่องมือช่วย";
    return {
        // ---- the ribbon as shipped
        C("dxBarButton115Click", "&System Setting", R::Local, "ADMIN", "TfrmSystemSetting", O::Embedded, kSystem,
          setting, "", true),
        C("dxBarButton66Click", "SQL Trace", R::Local, "ADMIN", "TDebugSQLForm", O::Show, kSystem, tools, "TOOL", true),
        C("dxBarButton76Click", "Check New Version", R::Local, "ADMIN", "TCheckNewVersionForm", O::Show, kSystem, tools,
          "TOOL", true),
        C("dxBarButton67Click", "Run script", R::None, "", "", O::Action, kSystem, tools, "TOOL", true),
        C("dxBarButton112Click", "S&QL Query", R::Local, "QA", "", O::CheckOnly, kSystem, tools, "TOOL", true),
        C("dxBarButton113Click", "Backup", R::Local, "ADMIN", "TMySQLBackupForm", O::Modal, kSystem, tools, "TOOL",
          true),
        C("dxBarButton114Click", "Restore", R::Local, "ADMIN", "TMySQLRestoreForm", O::Modal, kSystem, tools, "TOOL",
          true),
        C("dxBarButton106Click", "Check DB", R::Local, "ADMIN", "TUpgradeStructureForm", O::Show, kSystem, tools, "",
          true),
        C("dxBarButton7Click", "รายการนัดพบแพทย์", R::Local, "APPOINTMENT_ONLINE", "TWebAppointmentRequestForm", O::Show,
          kAppointment, "ระบบนัด", "ระบบนัดแพทย์", true),
        C("dxBarButton97Click", "ระบบรายงาน End user report", R::None, "", "TReportMainForm", O::Show),

        // ---- further tabs, grouped as the form's own sub-menus suggest
        C("dxBarButton45Click", "SETTING", R::Local, "ADMIN", "TOpdUserForm", O::Show, kSystem, "ผู้ใช้งาน"),
        C("dxBarButton133Click", "รายการนัดผู้ป่วย", R::Local, "OPD2", "TAppointmentViewForm", O::Show, kAppointment,
          "นัดหมาย"),

        // The look-up windows on their own, for a code or patient wanted outside a form.
        C("FindOPDPatientClick", "ค้นหาผู้ป่วย", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("FindICD10CodeClick", "ค้นหารหัส ICD10", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("FindDoctorClick", "ค้นหาแพทย์", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("FindWardClick", "ค้นหาหอผู้ป่วย", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("FindHospCodeClick", "ค้นหาสถานพยาบาล", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("FindProductClick", "ค้นหาสินค้า", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("FindDoctorNameClick", "รายชื่อแพทย์", R::None, "", "", O::Action, kClinical, "ค้นหา"),
        C("dxBarButton108Click", "ICNP", R::Local, "ICNP", "TICNPListForm", O::Show, kClinical, "ICNP"),
        C("dxBarButton109Click", "ตั้งค่า", R::Local, "ICNP_CONFIG", "TICNPConfigForm", O::Show, kClinical, "ICNP"),
        C("dxBarButton111Click", "ตั้งค่า ICNP (ใหม่)", R::Local, "ICNP_CONFIG", "TICNPConfigNewForm", O::Show, kClinical,
          "ICNP"),
        C("dxBarButton124Click", "รหัสแผนการพยาบาล", R::Local, "ICNP_CONFIG", "TICNPPlanCodeListForm", O::Show,
          kClinical, "ICNP"),
        C("dxBarButton110Click", "ผู้ป่วยใน", R::Local, "IPT2", "TIPtDiag2Form", O::ShowHourglass, kClinical, "ผู้ป่วยใน"),
        C("dxBarButton144Click", "พิมพ์สติ๊กเกอร์ OPD", R::Local, "PRINT_OPD_STRICKER", "TLabPrinOpdStrickerForm", O::Show,
          kClinical, "ผู้ป่วยใน"),
        C("dxBarButton146Click", "ผู้ป่วยแพ้ยา", R::Local, "PATIENT_ALLERGY_LIST", "TPatientAllergyListForm", O::Show,
          kClinical, "ยา"),
        C("dxBarButton120Click", "ให้คำปรึกษาด้านยา", R::Local, "DRUG_COUNSELING", "TDrugCounselingList2Form", O::Show,
          kClinical, "ยา"),
        C("dxBarButton121Click", "ข้อมูลยา", R::Local, "DRUG_INFORMATION", "TDrugInformationListForm", O::Show, kClinical,
          "ยา"),
        C("dxBarButton126Click", "รายงานความเสี่ยง", R::None, "", "TRiskReportForm", O::Show, kClinical, "ความเสี่ยง"),
        C("dxBarButton127Click", "บันทึก CPR", R::Local, "CPR_EDIT", "TCPRCodeListForm", O::Show, kClinical, "ความเสี่ยง"),
        C("dxBarButton202Click", "1. แบบฟอร์มการตรวจสุขภาพประชาชนทั่วไป", R::Local, "HEALTHCHECK_LIST",
          "THealthCheckPersonListForm", O::Show, kClinical, "แบบบันทึก         "),
        C("dxBarButton116Click", "บริการแพทย์แผนไทย", R::Local, "HELTH_MED_LIST", "THealthMedServiceListForm",
          O::ShowHourglass, kClinical, "แพทย์แผนไทย"),
        C("dxBarButton51Click", "บันทึกแพทย์แผนไทย", R::Local, "TTM", "TTTMEntrUForm", O::Show, kClinical, "แพทย์แผนไทย"),
        C("dxBarButton89Click", "นำเข้าแพทย์แผนไทย", R::Local, "ADMIN", "TTMImportForm", O::Show, kClinical,
          "แพทย์แผนไทย"),
        C("dxBarButton90Click", "ส่งออกแพทย์แผนไทย", R::Local, "ADMIN", "TExportTTMForm", O::Show, kClinical,
          "แพทย์แผนไทย"),
        C("dxBarButton154Click", "คัดกรอง Surveillance", R::Local, "SCREEN", "TSurveillanceScreenForm", O::Show,
          kClinical, "งานคลีนิคพิเศษ"),
        C("dxBarButton155Click", "Family Folder Print System", R::Local, "FAMILY_FOLDER", "TFamilyFolderPrintForm",
          O::Show, kClinical, "ระบบงานเชิงรุก                  "),
        C("dxBarButton4Click", "Map Code หัตการ 7 หลัก", R::Local, "ADMIN", "TX_SCRIPT_ER1Form", O::Show, kClinical,
          "ข้อมูลพื้นฐานส่วนกลาง                        "),
        C("dxBarButton46Click", "รหัส ICD10", R::Local, "ADMIN", "TIcd101ListForm", O::Show, kClinical,
          "ข้อมูลพื้นฐานส่วนกลาง                        "),
        C("dxBarButton170Click", "ปรับปรุงน้ำหนักส่วนสูง", R::None, "", "TNutriUpdateForm", O::Show, kClinical,
          "Utility                   "),

        C("dxBarButton150Click", "Login Online", R::None, "", "TOnlineLoginForm", O::Action, kOnline,
          "ระบบงาน Online              "),
        C("dxBarButton151Click", "Logout Online", R::None, "", "", O::Action, kOnline, "ระบบงาน Online              "),
        C("dxBarButton149Click", "ตั้งค่าระบบ Online", R::None, "", "TOnlineSystemSettingForm", O::Action, kOnline,
          "ระบบงาน Online              "),
        C("dxBarButton153Click", "ระบบ Refer Online ", R::Online, "ONLINE_REFER_CENTRAL", "TDwReferListForm", O::Show,
          kOnline, "ระบบงาน Online              ", "ส่งต่อผู้ป่วย"),
        C("dxBarButton145Click", "ตรวจสอบการแพ้ยา Online", R::Online, "ONLINE_PATIENT_ALLERGY_LIST",
          "TPatientAllergyCheckOnlineForm", O::Show, kOnline, "ข้อมูลในเครือข่าย"),
        C("dxBarButton147Click", "ตรวจสอบนัด Online", R::Online, "ONLINE_APPOINTMENT_ONLINE",
          "TAppointmentCheckOnlineForm", O::Show, kOnline, "ข้อมูลในเครือข่าย"),
        C("dxBarButton148Click", "Surveillance Online", R::Online, "ONLINE_SURVEILLANCE_LIST",
          "TSurveillanceOnlineListForm", O::Show, kOnline, "ข้อมูลในเครือข่าย"),
        C("dxBarButton152Click", "Kevra Export to Serveillance", R::Online, "ONLINE_SURVEILLANCE",
          "TSurveillanceImportForm", O::Show, kOnline, "งานคลีนิคพิเศษ"),
        C("dxBarButton139Click", "DW Test", R::None, "", "TDWGetDatasetForm", O::Show, kOnline, "ทดสอบ"),

        C("dxBarButton167Click", "ผู้ป่วยนอก", R::Local, "FINANCE_PATIENT_OPD", "TFinancePatientOPDListForm", O::Show,
          kRegisters, "ทะเบียนคุม                ", "ทะเบียนคุมลูกหนี้ค่ารักษาพยาบาล"),
        C("dxBarButton41Click", "ทะเบียนการตาย", R::Local, "Death_Form", "TPatientDeathForm", O::Show, kRegisters,
          "ทะเบียนคุม                "),
        C("dxBarButton40Click", "Dischange Plan", R::Local, "DCPLAN", "TDcPlanForm", O::Show, kRegisters,
          "ทะเบียนคุม                "),
        C("dxBarButton39Click", "Discharge Plan SQL", R::Local, "ADMIN", "TFormDcpan2SQL", O::Show, kRegisters,
          "ทะเบียนคุม                "),
        C("dxBarButton156Click", "ทะเบียนหนังสือ", R::Local, "BOOK", "TBookForm", O::Show, kRegisters, "หนังสือ"),
        C("dxBarButton157Click", "พิมพ์หนังสือ", R::Local, "BOOK", "TLetterPrintForm", O::Show, kRegisters, "หนังสือ"),
        C("dxBarButton159Click", "รับเข้าสินค้า", R::Local, "STOCK", "TProductStockInListForm", O::Show, kRegisters, "พัสดุ"),
        C("dxBarButton160Click", "เบิกสินค้า", R::Local, "STOCK", "TProductStockOutListForm", O::Show, kRegisters, "พัสดุ"),
        C("dxBarButton37Click", "ใบสั่งซื้อพัสดุ", R::Local, "PATSADU", "TProductOrderListForm", O::Show, kRegisters, "พัสดุ"),
        C("dxBarButton161Click", "พิมพ์ Slip เงินเดือน", R::Local, "SALARY_SLIP", "TSalarySlipListForm", O::Show,
          kRegisters, "ระบบงานการเงิน                       "),
        C("dxBarButton128Click", "แจ้งซ่อมคอมพิวเตอร์", R::Local, "COM_SERVIE", "TComServiceListForm", O::Show, kRegisters,
          "บริการ"),
        C("dxBarButton129Click", "ขอใช้รถ", R::Local, "CAR_SERVICE", "TCarServiceListForm", O::Show, kRegisters,
          "บริการ"),
        C("dxBarButton143Click", "บันทึกโทรศัพท์", R::Local, "PABX_LIST", "TPabxMainListForm", O::Show, kRegisters,
          "บริการ"),
        C("dxBarButton158Click", "งานฝึกอบรม Dev From Prosgress", R::Local, "DEV", "TDevToolForm", O::Show, kRegisters,
          "บุคลากร"),
        C("dxBarButton59Click", "นักศึกษา", R::Local, "SCHOOL", "TStudentForm", O::Show, kRegisters, "บุคลากร"),
        C("dxBarButton60Click", "กลุ่มสินค้า", R::Local, "SCHOOL", "TProductGroupForm", O::Show, kRegisters, "บุคลากร"),
        C("dxBarButton42Click", "เปิดระบบควบคุมเสียง", R::None, "", "TFormPlaySound", O::Show, kRegisters, "เสียง"),
        C("dxBarButton43Click", "ตั้งเวลาเสียง", R::None, "", "TSoundPlayEditForm", O::Show, kRegisters, "เสียง"),
        C("dxBarButton44Click", "รายการเสียง", R::None, "", "TSoundForm", O::Show, kRegisters, "เสียง"),
        C("dxBarButton118Click", "นำเข้าข้อมูล มท.", R::Local, "MOI_IMPORT", "TImportMOIForm", O::Show, kRegisters,
          "นำเข้าข้อมูล"),
        C("dxBarButton117Click", "นำเข้าแฟ้มข้อความ", R::Local, "MOI_IMPORT", "", O::Action, kRegisters, "นำเข้าข้อมูล"),

        C("dxBarButton53Click", "รายงานหลัก", R::None, "", "TReportMainForm", O::Show, kReports, "Report"),
        C("dxBarButton72Click", "Report Designer", R::None, "", "TReportDesignForm", O::Show, kReports, "Report"),
        C("dxBarButton119Click", "Refer Custom Report  ", R::Local, "SYS_REPORT", "TCustomReportReferForm", O::Show,
          kReports, "รายงาน Custom Form"),
        C("dxBarButton199Click", "จัดการรายงานในระบบ", R::Local, "REPORT_CENTER_LIST", "TReportCenterAddListForm",
          O::Show, kReports, "รายงานกลาง", "สำหรับผู้ต้องการรายงาน"),
        C("dxBarButton200Click", "ติดตามการส่งรายงาน", R::Local, "REPORT_RECEIVE_LIST", "TReportCenterReceiveListForm",
          O::Show, kReports, "รายงานกลาง", "สำหรับผู้ต้องการรายงาน"),
        C("dxBarButton201Click", "ส่งรายงาน", R::Local, "REPORT_SEND_LIST", "TReportCenterSendListForm", O::Show,
          kReports, "รายงานกลาง", "สำหรับผู้ส่งรายงาน"),
        C("dxBarButton1Click", "จัดการ Script Center", R::Local, "SCRIPT_CENTER_LIST", "TScriptCenterListForm", O::Show,
          kReports, "Script Center            "),

        // ---- commands the form defines but no bar places (twins of the placed ones)
        C("dxBarButton34Click", "Upgrade structure", R::Local, "ADMIN", "TUpgradeStructureForm", O::Modal),
        C("dxBarButton13Click", "SQL Trace", R::None, "", "TDebugSQLForm", O::Show),
        C("dxBarButton35Click", "Backup", R::Local, "ADMIN", "TMySQLBackupForm", O::Modal),
        C("dxBarButton36Click", "Restore", R::Local, "ADMIN", "TMySQLRestoreForm", O::Modal),
        C("dxBarButton135Click", "Kevra Export to Serveillance", R::Online, "ONLINE_SURVEILLANCE",
          "TSurveillanceImportForm", O::Show),
        C("dxBarButton203Click", "Family Folder Print System", R::Local, "FAMILY_FOLDER", "TFamilyFolderPrintForm",
          O::Show),
        C("dxBarButton79Click", "Family Folder Print System", R::Local, "PCU", "TFamilyFolderPrintForm", O::Show),
        C("dxBarButton78Click", "", R::Local, "BOOK", "TBookForm", O::Show),
        C("dxBarButton62Click", "", R::Local, "DEV", "TLetterPrintForm", O::Show),
        C("dxBarButton54Click", "", R::Local, "DEV", "TDevToolForm", O::Show),
        C("dxBarButton80Click", "", R::Local, "PATSADU", "TProductOrderListForm", O::Show),
        C("dxBarButton38Click", "New Button", R::Local, "Death_Form", "TPatientDeathForm", O::Show),
        C("dxBarButton75Click", "ระบบรายงาน End user report", R::None, "", "TReportMainForm", O::Show),
        C("dxBarButton16Click", "Test", R::None, "", "", O::Nothing),
        C("dxBarButton123Click", "", R::None, "", "", O::Nothing),
    };
}

}  // namespace

// The table is built on the first call and then kept for the life of the program. Initialising a
// function-local static is thread-safe in C++11 and later. Because the list is never modified
// afterwards, the references and pointers into it, such as those FindCommand returns, stay valid.
const QList<CommandInfo>& CommandTable()
{
    static const QList<CommandInfo> table = buildTable();
    return table;
}

// Linear search by exact, case-sensitive handler name, returning a pointer into the static table.
// For example, "dxBarButton106Click" yields the Check DB entry, while "dxbarbutton106click" or a
// name missing from the table yields nullptr.
const CommandInfo* FindCommand(const QString& name)
{
    for (const CommandInfo& c : CommandTable())
        if (c.name == name) return &c;
    return nullptr;
}

// Allocated once and never deleted, and created without a parent, so the registry stays usable
// until the process exits whatever order other statics are destroyed in.
CommandRegistry& CommandRegistry::instance()
{
    static CommandRegistry* registry = new CommandRegistry;
    return *registry;
}

// QMap::insert overwrites, so registering the same class name twice keeps only the latest meta
// object and factory. Only the meta object's address is stored, which is why the template overload
// passes T::staticMetaObject, an object that lasts for the whole program. changed is emitted on
// every call, even when nothing new was added.
void CommandRegistry::registerFormClass(const QString& className, const QMetaObject& meta, FormFactory make)
{
    m_forms.insert(className, FormClassEntry{&meta, std::move(make)});
    Q_EMIT changed();
}

// Actions are keyed by the command's handler name, not by a form class; a second registration
// under the same name replaces the first and still emits changed.
void CommandRegistry::registerAction(const QString& commandName, std::function<void()> action)
{
    m_actions.insert(commandName, std::move(action));
    Q_EMIT changed();
}

// Empties both maps and emits changed once, so listeners can take back everything they placed.
void CommandRegistry::unregisterAll()
{
    m_forms.clear();
    m_actions.clear();
    Q_EMIT changed();
}

// Returns a pointer into the map, or nullptr for a name that was never registered, including an
// empty name. It should not be kept across a later registration or unregisterAll.
const FormClassEntry* CommandRegistry::formClass(const QString& className) const
{
    auto it = m_forms.constFind(className);
    return it == m_forms.constEnd() ? nullptr : &it.value();
}

// QMap::value returns an empty std::function for a missing name, and an empty function converts to
// false; callers rely on that to test whether an action exists.
std::function<void()> CommandRegistry::action(const QString& commandName) const { return m_actions.value(commandName); }

// CheckOnly and Nothing need nothing registered. An Action needs its action under the command's
// name and, when the entry also names a form class, as Login Online does, that class's factory as
// well. Every other kind needs its form class's factory; an empty formClass finds no entry, so
// such a command counts as unavailable.
bool CommandRegistry::available(const CommandInfo& command) const
{
    switch (command.how) {
    case CommandOpen::CheckOnly:
    case CommandOpen::Nothing:
        return true;
    case CommandOpen::Action:
        return bool(m_actions.value(command.name)) &&
               (command.formClass.isEmpty() || formClass(command.formClass) != nullptr);
    default:
        return formClass(command.formClass) != nullptr;
    }
}

namespace {

// Sets the wait cursor only when asked to and only when the application object is a
// QGuiApplication, so it does nothing under a plain QCoreApplication. The destructor restores only
// what the constructor set, which keeps the set and restore calls paired even if window creation
// throws.
struct HourglassCursor {
    bool on;
    explicit HourglassCursor(bool want) : on(want && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~HourglassCursor()
    {
        if (on) QGuiApplication::restoreOverrideCursor();
    }
};

// Runs a window modally and frees it: a dialog through exec(), any other window as an
// application-modal window until it closes.
void runModal(QWidget* w)
{
    // WA_DeleteOnClose is turned off so that exec returns with the dialog still alive, making the
    // explicit delete the only one.
    if (auto* dlg = qobject_cast<QDialog*>(w)) {
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        dlg->exec();
        delete dlg;
        return;
    }
    // Here WA_DeleteOnClose is turned on, so closing the window deletes it. The guard becomes null
    // once the window is gone, and the final delete runs only if the window still exists when the
    // loop returns.
    QPointer<QWidget> guard(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    // The local loop blocks runModal until the window emits destroyed, which in this path follows
    // the close thanks to WA_DeleteOnClose; other events keep being processed meanwhile.
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
    if (guard) delete guard.data();
}

}  // namespace

// *opened is cleared first, so every early return leaves it null. Rights are checked before the
// registry is consulted, so a user without the right sees the denied box even for a command whose
// window is not registered yet.
CommandResult RunCommand(const QString& name, QWidget** opened, const std::function<void(QWidget*)>& embed)
{
    if (opened) *opened = nullptr;
    const CommandInfo* c = FindCommand(name);
    if (!c) return CommandResult::Unknown;

    // Only the right kind decides which check runs. None skips both checks, and the right string
    // is then ignored.
    if (c->rightKind == CommandRight::Local && !CheckAccessRight(c->right)) {
        ShowAccessDenied();
        return CommandResult::Denied;
    }
    if (c->rightKind == CommandRight::Online && !CheckOnlineAccessRight(c->right)) {
        ShowOnlineAccessDenied();
        return CommandResult::Denied;
    }

    const CommandRegistry& reg = CommandRegistry::instance();
    switch (c->how) {
    // CheckOnly and Nothing stop here; for CheckOnly, Ran means the right check passed.
    case CommandOpen::CheckOnly:
    case CommandOpen::Nothing:
        return CommandResult::Ran;
    // The action is looked up by command name. A missing action returns Unavailable without
    // showing the user anything, while any exception thrown by the action reaches the caller.
    case CommandOpen::Action: {
        auto action = reg.action(c->name);
        if (!action) return CommandResult::Unavailable;
        action();
        return CommandResult::Ran;
    }
    default:
        break;
    }

    // A form class with no factory, including an empty one, gives Unavailable. The cursor object
    // lives until the function returns, so the wait cursor covers window creation and is restored
    // on every path out.
    const FormClassEntry* entry = reg.formClass(c->formClass);
    if (!entry) return CommandResult::Unavailable;
    HourglassCursor cursor(c->how == CommandOpen::ShowHourglass);
    QWidget* w = nullptr;
    switch (c->how) {
    // ShowForm gets the meta object together with the factory, and whatever window it returns
    // becomes the result.
    case CommandOpen::Show:
    case CommandOpen::ShowHourglass:
        w = ShowForm(*entry->meta, entry->make);
        break;
    // *opened is filled before runModal, which frees the window before it returns; this case
    // reports Ran rather than Opened.
    case CommandOpen::Modal:
        w = entry->make();
        if (opened) *opened = w;
        runModal(w);
        return CommandResult::Ran;
    // Each call creates a fresh window from the factory. Without an embed callback the window is
    // created but placed nowhere, and reaches the caller only through *opened.
    case CommandOpen::Embedded:
        w = entry->make();
        if (embed) embed(w);
        break;
    default:
        break;
    }
    // Show, ShowHourglass and Embedded end here with Opened. Action, CheckOnly and Nothing have
    // all returned earlier, so the default of the switch is not reached with a created window.
    if (opened) *opened = w;
    return CommandResult::Opened;
}
