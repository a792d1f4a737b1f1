/*
 * Registers the core folder's form classes and the DW login hook, and binds ribbon command names
 * to look-up actions. Each look-up action runs a finder. When the finder returns a value, it is
 * shown in an info box after a caption. The patient action also appends the patient's name. Every
 * binding is made once, when this function runs at start.
 */
#include "core/CoreModule.h"

#include "core/CheckNewVersionU.h"
#include "core/CommandTable.h"
#include "core/DWLoginU.h"
#include "core/DebugSQLU.h"
#include "core/FindWrappers.h"
#include "core/KevraDMUHelpers.h"
#include "core/OnlineLoginU.h"
#include "core/UserListU.h"
#include "core/UserManagerU.h"
#include "core/frmSystemSettingU.h"
#include "platform/ui/DialogService.h"

#include <QLineEdit>

namespace {

// A look-up run from the ribbon: the finder opens centred and the choice is told.
void runFinder(const std::function<QString(QWidget*)>& finder, const QString& what)
{
    // The finders take a widget argument. A local edit that belongs to no window fills that role
    // and is destroyed when the action returns.
    QLineEdit scratch;
    const QString chosen = finder(&scratch);
    // An empty result (nothing chosen) shows nothing. Choosing "J00" in the ICD10 finder shows
    // "ICD10 : J00".
    if (!chosen.isEmpty()) DialogService::instance().showInfo(what + QStringLiteral(" : ") + chosen);
}

}  // namespace

void RegisterCoreModule()
{
    RegisterFormClass<TDebugSQLForm>();
    RegisterFormClass<TCheckNewVersionForm>();
    RegisterFormClass<TOnlineLoginForm>();
    RegisterFormClass<TfrmSystemSetting>();
    RegisterFormClass<TUserManagerForm>();
    RegisterFormClass<TOpdUserForm>();
    // Each call opens a fresh modal login dialog, which lives only for that call.
    DWLoginDialogHook = [] {
        TDWLoginForm dialog;
        dialog.exec();
    };

    // This finder takes no widget. An empty HN shows nothing; otherwise the box shows the HN, a
    // blank and the patient's name.
    RegisterCommandAction(QStringLiteral("FindOPDPatientClick"), [] {
        const QString hn = SearchOPDPatient();
        if (!hn.isEmpty())
            DialogService::instance().showInfo(QStringLiteral("HN : ") + hn + QStringLiteral(" ") + GetPatientName(hn));
    });
    RegisterCommandAction(QStringLiteral("FindICD10CodeClick"),
                          [] { runFinder([](QWidget* t) { return FindICD10Code(t); }, QStringLiteral("ICD10")); });
    RegisterCommandAction(QStringLiteral("FindDoctorClick"),
                          [] { runFinder([](QWidget* t) { return FindDoctor(t); }, QStringLiteral("รหัสแพทย์")); });
    RegisterCommandAction(QStringLiteral("FindWardClick"),
                          [] { runFinder([](QWidget* t) { return FindWard(t); }, QStringLiteral("รหัสหอผู้ป่วย")); });
    RegisterCommandAction(QStringLiteral("FindHospCodeClick"), [] {
        runFinder([](QWidget* t) { return FindHospCode(t); }, QStringLiteral("รหัสสถานพยาบาล"));
    });
    RegisterCommandAction(QStringLiteral("FindProductClick"),
                          [] { runFinder([](QWidget* t) { return FindProduct(t); }, QStringLiteral("รหัสสินค้า")); });
    RegisterCommandAction(QStringLiteral("FindDoctorNameClick"), [] {
        // This finder takes a second argument, passed here as an empty string.
        runFinder([](QWidget* t) { return FindDoctorName(t, QString()); }, QStringLiteral("แพทย์"));
    });
}
