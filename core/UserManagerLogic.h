#pragma once
// User management without a widget: the users of `opduser`, the groups of `opdgroup`, the
// rights text ("[]" then "[NAME]" for each granted right, in the order of the right list)
// and the visible-menu text ("[menu]" for each ticked menu). The user manager window shows
// what this holds and hands it what the user ticked and typed.
//
// Rules kept here, whatever the window does: the system always keeps a user with the ADMIN
// right (none can delete the last one, untick it, or strip it through a group save); nobody
// deletes their own login; a password is never empty and never shown; a stored password
// that the site's pass phrase does not open is left as it is; a group save is one
// transaction.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataError.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

class TKevraDM;

struct AccessItem {
    QString accessName;  // "Access_ICNP", what the check lists show
    QString rightName;   // "ICNP", what the rights text holds
};

// What the edit and add pages show and hand back.
struct UserRecord {
    QString loginName;
    QString name;
    QString entryPosition;
    QString newPassword;  // empty on the edit page: the stored password stays
    int drugAccessLevel = 0;
    QString groupName;
    QVariant departmentId;  // `hospital_department`.`id`, null when none
    QString doctorCode;
    int maxStation = 0;
    int passwordRecheckDays = 0;
    bool accountDisabled = false;
    bool restrictWard = false;
    bool viewAllMenu = true;
    bool labStaff = false;
    QSet<QString> rights;         // ticked access names
    QByteArray picture;           // the stored picture (edit page), shown when not empty
    bool pictureLoaded = false;   // the user loaded `picture` from a file: store it
    bool pictureCleared = false;  // "Clear Image": store no picture
    QByteArray fingerScan;        // the first fingerprint scan's picture (shown only)
};

struct GroupRecord {
    QString groupName;
    int drugAccessLevel = 0;
    bool viewAllMenu = true;
    QSet<QString> rights;      // ticked access names
    QStringList visibleMenus;  // ticked menu items ("name : caption")
    QStringList members;       // login names (read only)
};

class UserManagerLogic {
public:
    explicit UserManagerLogic(TKevraDM& dm);

    // The right list (ordered by access name), the look-ups and the user list.
    void load();
    const QList<AccessItem>& accessItems() const { return m_access; }

    // "[]" + "[right]" of each ticked access name, in the right list's order.
    QString rightsText(const QSet<QString>& tickedAccessNames) const;
    // The access names whose bracketed right name stands in the text.
    QSet<QString> ticksOf(const QString& rightsText) const;
    // The bracketed rights of a stored text that the right list does not show, as stored
    // and in their stored order ("[ICNP_DEL][X]"). A save keeps them: the lists can only
    // tick what `accessoperation` names, and a right granted some other way is not ours to drop.
    QString unlistedRights(const QString& storedText) const;
    // The rights text of the ticks followed by the stored text's unlisted rights.
    QString rightsTextKeeping(const QSet<QString>& tickedAccessNames, const QString& storedText) const;

    // ---- list page
    ClientDataSet& list() { return m_list; }
    // Reloads the list keeping the current record number.
    void reloadList();
    // Row (recNo) of the nearest login name at or after the text, by login name; 0 when empty.
    int nearestLogin(const QString& text) const;
    // The next row after `fromRecNo` (wrapping to the first) whose login or name holds the
    // text; 0 when none.
    int searchNext(int fromRecNo, const QString& text) const;

    // ---- edit and add pages
    UserRecord loadUser(const QString& loginName) const;
    // The add page's "Template": the ticks of another user's rights.
    QSet<QString> rightsOfUser(const QString& loginName) const;
    // Stores the record (a new login when `isNew`). Throws DataError with the message to
    // show; nothing is stored then.
    void saveUser(const UserRecord& user, bool isNew);
    // Throws DataError when the login is the current user's own or the last administrator.
    void removeUser(const QString& loginName, const QString& currentLogin);
    // A login name may hold neither blanks nor "%", "/", "?" or "^".
    static bool LoginCharAllowed(QChar c);

    // ---- groups
    QStringList groupNames() const;
    GroupRecord loadGroup(const QString& groupName) const;
    void saveGroup(const GroupRecord& group);
    // Creates the group when the name is new; false when it exists already.
    bool addGroup(const QString& groupName);
    // Deletes the group; its members keep their rights and lose the group name.
    void removeGroup(const QString& groupName);

    // ---- visible menus
    // "name : caption" of `access_menu`: every item by type and caption, or only the items
    // of type 1 by caption.
    QStringList menuItems(bool showAll) const;
    QStringList moduleNames() const;
    QStringList menuDescriptions(const QString& moduleName) const;
    // The application help at one of its contexts: the help page of the share folder,
    // opened at the context's anchor. Empty when the page is not installed.
    static QString HelpFile();
    static QString HelpUrl(int context);
    static constexpr int HelpContext = 45;

    static QString VisibleMenuText(const QStringList& tickedItems);
    static bool MenuItemTicked(const QString& visibleMenu, const QString& item);
    // The menus the medical-records preset ticks.
    static const QStringList& MedicalRecordPreset();

    // Look-ups: (id, name) of the departments, (code, name) of the doctors.
    QList<std::pair<QVariant, QString>> departments() const;
    QList<std::pair<QString, QString>> doctors() const;
    QStringList loginNames() const;

    // The stored password opened with the site's pass phrase; false when it does not open
    // (another site's phrase, damaged text), so nothing is derived from it.
    static bool TryDecryptPassword(const QString& stored, QString* plain);
    // MD5 of the password's code page 874 bytes, 32 lower-case hexadecimal digits.
    static QString WebPasswordDigest(const QString& password);

private:
    int otherAdminCount(const QString& exceptLogin) const;
    int adminCountOutsideGroup(const QString& groupName) const;

    TKevraDM& m_dm;
    QList<AccessItem> m_access;
    ClientDataSet m_list;
};
