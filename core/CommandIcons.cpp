#include "core/CommandIcons.h"

#include <QHash>

namespace {

struct Entry {
    const char* key;
    const char* icon;
};

// Twins of a placed command (the same window) show the same picture.
const Entry kCommands[] = {
    // System
    {"dxBarButton115Click", "preferences-system"},        // system setting
    {"dxBarButton66Click", "utilities-terminal"},         // SQL trace
    {"dxBarButton13Click", "utilities-terminal"},         //
    {"dxBarButton76Click", "software-update-available"},  // check new version
    {"dxBarButton67Click", "system-run"},                 // run script
    {"dxBarButton112Click", "system-search"},             // SQL query
    {"dxBarButton113Click", "document-save-as"},          // backup
    {"dxBarButton35Click", "document-save-as"},           //
    {"dxBarButton114Click", "document-revert"},           // restore
    {"dxBarButton36Click", "document-revert"},            //
    {"dxBarButton106Click", "server-database"},           // check database structure
    {"dxBarButton34Click", "server-database"},            //
    {"dxBarButton45Click", "system-users"},               // users
    // Appointments
    {"dxBarButton7Click", "appointment-new"},      // appointment requests
    {"dxBarButton133Click", "x-office-calendar"},  // patients' appointments
    // Clinical work
    {"dxBarButton108Click", "accessories-dictionary"},      // ICNP list
    {"dxBarButton109Click", "preferences-other"},           // ICNP settings
    {"dxBarButton111Click", "document-properties"},         // ICNP settings (new)
    {"dxBarButton124Click", "x-office-document-template"},  // nursing plan codes
    {"dxBarButton110Click", "avatar-default"},              // in-patients
    {"dxBarButton144Click", "printer"},                     // OPD stickers
    {"dxBarButton146Click", "dialog-warning"},              // drug allergies
    {"dxBarButton120Click", "help-faq"},                    // drug counselling
    {"dxBarButton121Click", "dialog-information"},          // drug information
    {"dxBarButton126Click", "emblem-important"},            // risk report
    {"dxBarButton127Click", "emote-love"},                  // CPR record
    {"dxBarButton202Click", "accessories-text-editor"},     // health check form
    {"dxBarButton116Click", "applications-science"},        // Thai traditional medicine
    {"dxBarButton51Click", "document-new"},                 // its records
    {"dxBarButton89Click", "document-open"},                // its import
    {"dxBarButton90Click", "document-send"},                // its export
    {"dxBarButton154Click", "edit-find"},                   // surveillance screening
    {"dxBarButton155Click", "folder-open"},                 // family folders
    {"dxBarButton203Click", "folder-open"},                 //
    {"dxBarButton79Click", "folder-open"},                  //
    {"dxBarButton4Click", "insert-link"},                   // procedure code map
    {"dxBarButton46Click", "x-office-address-book"},        // ICD-10 codes
    {"dxBarButton170Click", "view-refresh"},                // weight and height update
    // Online
    {"dxBarButton150Click", "dialog-password"},             // online login
    {"dxBarButton151Click", "system-log-out"},              // online logout
    {"dxBarButton149Click", "preferences-system-network"},  // online settings
    {"dxBarButton153Click", "mail-forward"},                // referrals
    {"dxBarButton145Click", "security-medium"},             // allergy check online
    {"dxBarButton147Click", "appointment-soon"},            // appointment check online
    {"dxBarButton148Click", "network-workgroup"},           // surveillance online
    {"dxBarButton152Click", "network-transmit"},            // surveillance export
    {"dxBarButton135Click", "network-transmit"},            //
    {"dxBarButton139Click", "network-server"},              // DW test
    // Registers
    {"dxBarButton167Click", "x-office-spreadsheet"},      // out-patient debtors
    {"dxBarButton41Click", "x-office-document"},          // death register
    {"dxBarButton38Click", "x-office-document"},          //
    {"dxBarButton40Click", "go-home"},                    // discharge plan
    {"dxBarButton39Click", "text-x-script"},              // discharge plan SQL
    {"dxBarButton156Click", "folder-documents"},          // letters register
    {"dxBarButton78Click", "folder-documents"},           //
    {"dxBarButton157Click", "document-print"},            // letter printing
    {"dxBarButton62Click", "document-print"},             //
    {"dxBarButton159Click", "list-add"},                  // stock in
    {"dxBarButton160Click", "list-remove"},               // stock out
    {"dxBarButton37Click", "package-x-generic"},          // purchase orders
    {"dxBarButton80Click", "package-x-generic"},          //
    {"dxBarButton161Click", "mail-read"},                 // salary slips
    {"dxBarButton128Click", "computer-fail"},             // computer repairs
    {"dxBarButton129Click", "mark-location"},             // vehicle requests
    {"dxBarButton143Click", "call-start"},                // telephone log
    {"dxBarButton158Click", "applications-development"},  // training
    {"dxBarButton54Click", "applications-development"},   //
    {"dxBarButton59Click", "contact-new"},                // students
    {"dxBarButton60Click", "folder"},                     // product groups
    {"dxBarButton42Click", "multimedia-volume-control"},  // sound control
    {"dxBarButton43Click", "task-due"},                   // sound times
    {"dxBarButton44Click", "audio-x-generic"},            // sounds
    {"dxBarButton118Click", "folder-download"},           // interior ministry import
    {"dxBarButton117Click", "text-x-generic"},            // text file import
    // Look-ups
    {"FindOPDPatientClick", "system-search"},  // patient search
    {"FindICD10CodeClick", "edit-find"},       // ICD-10 codes
    {"FindDoctorClick", "edit-find"},          // doctors
    {"FindWardClick", "edit-find"},            // wards
    {"FindHospCodeClick", "edit-find"},        // hospitals
    {"FindProductClick", "edit-find"},         // products
    {"FindDoctorNameClick", "edit-find"},      // doctors by name
    // Reports
    {"dxBarButton53Click", "x-office-presentation"},            // main reports
    {"dxBarButton97Click", "x-office-presentation"},            // end-user reports
    {"dxBarButton75Click", "x-office-presentation"},            //
    {"dxBarButton72Click", "x-office-drawing"},                 // report designer
    {"dxBarButton119Click", "x-office-presentation-template"},  // referral custom report
    {"dxBarButton199Click", "document-properties"},             // report centre
    {"dxBarButton200Click", "mail-send-receive"},               // report tracking
    {"dxBarButton201Click", "mail-send"},                       // report sending
    {"dxBarButton1Click", "text-x-script"},                     // script centre
};

const Entry kSubMenus[] = {
    {"TOOL", "applications-utilities"},
    {"ระบบนัดแพทย์", "x-office-calendar"},
    {"ทะเบียนคุมลูกหนี้ค่ารักษาพยาบาล", "x-office-spreadsheet"},
    {"ส่งต่อผู้ป่วย", "mail-forward"},
    {"สำหรับผู้ต้องการรายงาน", "mail-send-receive"},
    {"สำหรับผู้ส่งรายงาน", "mail-send"},
};

QString lookUp(const Entry* begin, const Entry* end, const QString& key)
{
    for (const Entry* e = begin; e != end; ++e)
        if (key == QString::fromUtf8(e->key)) return QString::fromLatin1(e->icon);
    return {};
}

}  // namespace

QString CommandIconName(const QString& commandName)
{
    return lookUp(std::begin(kCommands), std::end(kCommands), commandName);
}

QString SubMenuIconName(const QString& caption)
{
    return lookUp(std::begin(kSubMenus), std::end(kSubMenus), caption.trimmed());
}
