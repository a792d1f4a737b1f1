#pragma once
// The DW user login (table `web_user` of the central service): the check runs on the
// service, so no stored password ever travels to this workstation.
#include <QString>

class DWLoginLogic {
public:
    // The user name as it is looked up: single quotes and backslashes removed.
    static QString CleanUserName(const QString& name);
    // The statement sent to the service: it counts the user's rows whose password equals
    // the typed one exactly (byte for byte, so case and trailing blanks matter; an empty
    // password matches only an empty stored one). Both values go as hex, never as quoted text.
    static QString CheckSql(const QString& userName, const QString& password);
    // Asks the service; sets DWLoggedIn on success. Errors of the call reach the caller.
    static bool Login(const QString& userName, const QString& password);
};
