#pragma once
// The user-information dialog without a widget: a user's own details, the rights they hold
// (shown, not changed), their activity log, and a change of password.
//
// The dialog never shows a stored password: its two password edits start empty and set a
// new password when filled (both the same, never empty); left empty, the stored password
// and its web digest stay as they are. The health-insurance password is kept as stored.
#include "platform/data/DataPacket.h"
#include "platform/data/DataError.h"

#include <QStringList>

class TKevraDM;

struct UserInfo {
    QString loginName;
    QString name;
    QString entryPosition;
    QString department;
    QString departmentPosition;
    bool startFullScreen = false;
    bool showTip = false;
    bool noLabResultDisplay = false;
    bool noDoctorConsultDisplay = false;
    bool noAnnounceDisplay = false;
    QStringList rights;  // access names of the rights held, sorted
};

class ZNBUserInfoDlgLogic {
public:
    explicit ZNBUserInfoDlgLogic(TKevraDM& dm) : m_dm(dm) {}

    // Throws DataError "Fatal Error : User <login> Not Found !" unless exactly one row.
    UserInfo load(const QString& loginName) const;
    DataPacket activityLog(const QString& loginName) const;
    // Checks and stores. Throws DataError with the message to show ("Data not complete !",
    // "New Password Not Match !", ...); nothing is stored then.
    void save(const UserInfo& info, const QString& password, const QString& confirm);

private:
    TKevraDM& m_dm;
};
