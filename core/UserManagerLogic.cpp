/*
 * Backs the user manager: it reads the access-right catalogue into m_access, keeps the user list
 * in m_list, and loads, validates and saves users and groups in opduser and opdgroup. A rights
 * text is a run of bracketed right names; ticks on screen are access names mapped through
 * m_access, and bracketed names that m_access does not list survive each user and group save. load
 * must run before any rights conversion, since with an empty m_access no stored right maps to a
 * tick. saveUser, saveGroup and removeUser count enabled accounts whose rights hold [ADMIN] and
 * refuse certain changes when that count would reach zero.
 */
#include "core/UserManagerLogic.h"

#include "core/KevraDMU.h"
#include "core/KevraDMUText.h"
#include "platform/text/AppPaths.h"
#include "platform/text/Cp874.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The left outer join keeps users whose doctor code matches no doctor; their doctor_name is null.
const QString kListSql = QStringLiteral(
    "select o.loginname,o.name,o.password,o.groupname,o.lab_staff,o.viewallmenu,o.entryposition,o.accessright,"
    "o.drug_access_level,d.name as doctor_name from opduser o   left outer join doctor d  on d.code = o.doctorcode ");
// LIKE pattern for any rights text holding the [ADMIN] token anywhere; each admin count pairs it
// with kEnabled.
const QString kAdminLike = QStringLiteral("%[ADMIN]%");
// Only accounts that can log in count as the administrator who must always remain.
const QString kEnabled = QStringLiteral("coalesce(account_disable,'N')<>'Y'");

QString yn(bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); }

// A null field reads as an empty text, so callers compare with "Y" or "N" without a null check.
QString text(const DataPacket& p, int row, const char* field)
{
    const QVariant v = p.value(row, QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}

// Rounds to the nearest whole number, e.g. 7.6 gives 8; a value that does not convert to a number
// gives 0.
int number(const QVariant& v)
{
    bool ok = false;
    const int n = qRound(v.toDouble(&ok));
    return ok ? n : 0;
}

// Applies the dataset's changes; a failed row is an error naming the first failure.
void applyOrThrow(TKevraDM& dm, ClientDataSet& ds, const QString& sql)
{
    // Kevra_UpdateDelta returns the number of rows that failed; on any failure the pending changes
    // are dropped before the error is raised.
    if (dm.Kevra_UpdateDelta(ds, sql) > 0) {
        ds.cancelUpdates();
        throw DataError(QStringLiteral("Save failed: ") + RecordChangedMessage());
    }
}

// One transaction on the main connection, rolled back unless committed.
class Transaction {
public:
    // The transaction begins on construction; leaving scope without commit, for example when a
    // DataError is thrown mid-save, rolls it back.
    explicit Transaction(Connection& c) : m_c(c) { m_c.begin(); }
    ~Transaction()
    {
        // A destructor that throws while an exception unwinds ends the program, so rollback errors
        // are swallowed.
        if (m_open) try {
                m_c.rollback();
            } catch (...) {}
    }
    // If commit throws, m_open stays true and the destructor still tries a rollback.
    void commit()
    {
        m_c.commit();
        m_open = false;
    }

private:
    Connection& m_c;
    bool m_open = true;
};

}  // namespace

UserManagerLogic::UserManagerLogic(TKevraDM& dm) : m_dm(dm) {}

// Rows with an empty accessname are skipped; the list keeps the query's accessname order, which is
// the order rightsText writes rights in.
void UserManagerLogic::load()
{
    m_access.clear();
    const DataPacket p =
        m_dm.Kevra_GetDataSet(QStringLiteral("select rightname,accessname from accessoperation order by accessname"));
    for (int r = 0; r < p.rowCount(); ++r) {
        const QString access = text(p, r, "accessname");
        if (!access.isEmpty()) m_access.append({access, text(p, r, "rightname")});
    }
    reloadList();
}

// The text always starts with "[]". For ticks {"Admin"} and an entry with accessName "Admin" and
// rightName "ADMIN", the result is "[][ADMIN]". Rights follow m_access order, not tick order, and
// ticked names that m_access does not hold are dropped; no ticks give "[]" alone.
QString UserManagerLogic::rightsText(const QSet<QString>& ticked) const
{
    QString out = QStringLiteral("[]");
    for (const AccessItem& a : m_access)
        if (ticked.contains(a.accessName)) out += QLatin1Char('[') + a.rightName + QLatin1Char(']');
    return out;
}

// Entries with an empty right name are skipped: "[]" opens every text rightsText writes, so they
// would tick for every user. The match is a case-insensitive substring test.
QSet<QString> UserManagerLogic::ticksOf(const QString& rightsText) const
{
    QSet<QString> out;
    for (const AccessItem& a : m_access)
        if (!a.rightName.isEmpty() &&
            rightsText.contains(QLatin1Char('[') + a.rightName + QLatin1Char(']'), Qt::CaseInsensitive))
            out.insert(a.accessName);
    return out;
}

// The pattern needs at least one character between brackets, so "[]" is never returned. Duplicates
// are dropped case-insensitively, keeping the first spelling: with ADMIN listed,
// "[][ADMIN][OLD][old]" gives "[OLD]".
QString UserManagerLogic::unlistedRights(const QString& stored) const
{
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    QSet<QString> seen;
    for (auto it = bracketed.globalMatch(stored); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        const QString key = name.toUpper();
        if (seen.contains(key)) continue;
        seen.insert(key);
        bool listed = false;
        for (const AccessItem& a : m_access)
            if (a.rightName.compare(name, Qt::CaseInsensitive) == 0) {
                listed = true;
                break;
            }
        if (!listed) out += m.captured(0);
    }
    return out;
}

// Listed rights come from the ticks and unlisted ones from the stored text; an unlisted name
// cannot repeat a ticked one, since ticks only produce listed names.
QString UserManagerLogic::rightsTextKeeping(const QSet<QString>& ticked, const QString& stored) const
{
    return rightsText(ticked) + unlistedRights(stored);
}

// Record numbers start at 1; a position of 0 or an empty list leaves setData's own position. A
// former row 7 with five rows now gives row 5.
void UserManagerLogic::reloadList()
{
    const int at = m_list.recNo();
    m_list.setData(m_dm.Kevra_GetDataSet(kListSql));
    if (at > 0 && !m_list.isEmpty()) m_list.setRecNo(qMin(at, m_list.recordCount()));
}

// Returns a 1-based record number, or 0 when no login sorts at or after the text, the field is
// absent or the list is empty. With logins "ann", "bob" and "carl", typing "b" gives bob's row and
// "z" gives 0.
int UserManagerLogic::nearestLogin(const QString& typed) const
{
    const int login = m_list.fieldIndex(QStringLiteral("loginname"));
    if (login < 0 || m_list.isEmpty()) return 0;
    // The smallest login name at or after the typed text, as a list sorted by login shows it.
    int best = 0;
    QString bestName;
    for (int r = 0; r < m_list.recordCount(); ++r) {
        const QString name = m_list.valueAt(r, login).toString();
        if (QString::compare(name, typed, Qt::CaseInsensitive) < 0) continue;
        // best is 0 only before the first candidate, because record numbers start at 1.
        if (best == 0 || QString::compare(name, bestName, Qt::CaseInsensitive) < 0) {
            best = r + 1;
            bestName = name;
        }
    }
    return best;
}

// fromRecNo is a 1-based record number used as a 0-based start index, so the search begins on the
// row after the current one and wraps. With five rows and fromRecNo 2, it tests rows 3, 4, 5, 1
// and 2; fromRecNo at or beyond the count, or negative, starts from row 1. Both login and name
// match as case-insensitive substrings.
int UserManagerLogic::searchNext(int fromRecNo, const QString& typed) const
{
    const int n = m_list.recordCount();
    if (n == 0 || typed.isEmpty()) return 0;
    const int login = m_list.fieldIndex(QStringLiteral("loginname"));
    const int name = m_list.fieldIndex(QStringLiteral("name"));
    const int start = fromRecNo >= n ? 0 : qMax(0, fromRecNo);
    for (int i = 0; i < n; ++i) {
        const int r = (start + i) % n;
        if (m_list.valueAt(r, login).toString().contains(typed, Qt::CaseInsensitive) ||
            m_list.valueAt(r, name).toString().contains(typed, Qt::CaseInsensitive))
            return r + 1;
    }
    return 0;
}

UserRecord UserManagerLogic::loadUser(const QString& loginName) const
{
    const DataPacket p =
        m_dm.Kevra_GetDataSet(QStringLiteral("select * from opduser where loginname=?"), QVariantList{loginName});
    // Zero rows and more than one row are both errors.
    if (p.rowCount() != 1)
        throw DataError(QStringLiteral("Fatal Error : User ") + loginName + QStringLiteral(" Not Found !"));
    UserRecord u;
    u.loginName = text(p, 0, "loginname");
    u.name = text(p, 0, "name");
    u.entryPosition = text(p, 0, "entryposition");
    u.drugAccessLevel = number(p.value(0, QStringLiteral("drug_access_level")));
    u.groupName = text(p, 0, "groupname");
    u.departmentId = p.value(0, QStringLiteral("hospital_department_id"));
    u.doctorCode = text(p, 0, "doctorcode");
    u.maxStation = number(p.value(0, QStringLiteral("max_station")));
    u.passwordRecheckDays = number(p.value(0, QStringLiteral("password_recheck_date")));
    // Only "Y" disables or sets a flag here, while viewallmenu is on for anything but "N", null
    // included.
    u.accountDisabled = text(p, 0, "account_disable") == QLatin1String("Y");
    u.restrictWard = text(p, 0, "restrict_ward_access") == QLatin1String("Y");
    u.viewAllMenu = text(p, 0, "viewallmenu") != QLatin1String("N");
    u.labStaff = text(p, 0, "lab_staff") == QLatin1String("Y");
    // Only listed rights become ticks; saveUser puts the unlisted ones back from the stored text.
    u.rights = ticksOf(text(p, 0, "accessright"));
    const QByteArray picture = p.value(0, QStringLiteral("picture")).toByteArray();
    // Fewer than 11 bytes cannot be a picture: the placeholder shows instead.
    if (picture.size() >= 11) u.picture = picture;
    // Takes the scan of the lowest template id when a login has several.
    u.fingerScan = m_dm.GetSQLData(QStringLiteral("select s.scan_image from user_finger_template t join "
                                                  "user_finger_scan s on s.id=t.id where t.loginname=? "
                                                  "order by t.id limit 1"),
                                   QVariantList{loginName})
                       .toByteArray();
    return u;
}

QSet<QString> UserManagerLogic::rightsOfUser(const QString& loginName) const
{
    return ticksOf(
        m_dm.GetSQLData(QStringLiteral("select accessright from opduser where loginname=?"), QVariantList{loginName})
            .toString());
}

bool UserManagerLogic::LoginCharAllowed(QChar c)
{
    return !c.isSpace() && c != u'%' && c != u'/' && c != u'?' && c != u'^';
}

// Counts enabled accounts other than exceptLogin holding [ADMIN]; a login that does not exist yet
// makes it the count of all of them.
int UserManagerLogic::otherAdminCount(const QString& exceptLogin) const
{
    return m_dm
        .GetSQLData(QStringLiteral("select count(*) as cc from opduser where loginname<>? and accessright like ? and ") +
                        kEnabled,
                    QVariantList{exceptLogin, kAdminLike})
        .toInt();
}

// coalesce lets users with a null group count as outside; a plain comparison with null would leave
// them out.
int UserManagerLogic::adminCountOutsideGroup(const QString& groupName) const
{
    return m_dm
        .GetSQLData(QStringLiteral("select count(*) as cc from opduser where coalesce(groupname,'')<>? and "
                                   "accessright like ? and ") +
                        kEnabled,
                    QVariantList{groupName, kAdminLike})
        .toInt();
}

// Checks run before any write: login text, rights, the admin rule, the password of a new user,
// then whether the login exists. The login is stored trimmed.
void UserManagerLogic::saveUser(const UserRecord& user, bool isNew)
{
    const QString login = user.loginName.trimmed();
    if (login.isEmpty()) throw DataError(QStringLiteral("Login Name is empty !"));
    for (QChar c : login)
        if (!LoginCharAllowed(c)) throw DataError(QStringLiteral("Login Name may not hold blanks, %, /, ? or ^ !"));
    if (user.rights.isEmpty()) throw DataError(QStringLiteral("No Right Selected !"));
    // The same select text goes to applyOrThrow, which applies the dataset's changes against it.
    const QString select = QStringLiteral("select * from opduser where loginname=") + QLatin1Char('"') +
                           m_dm.EscapeSQLString(login) + QLatin1Char('"');
    ClientDataSet ds;
    ds.setData(m_dm.Kevra_GetDataSet(select));
    // An edit keeps the rights the list does not show; a new user has none stored.
    const QString rights =
        rightsTextKeeping(user.rights, isNew || ds.isEmpty() ? QString() : ds.value(QStringLiteral("accessright")).toString());
    // A disabled account cannot log in: it keeps no administrator.
    const bool admin =
        rights.contains(QStringLiteral("[ADMIN]"), Qt::CaseInsensitive) && (isNew || !user.accountDisabled);
    // A new non-admin user when no enabled admin exists yet, or an edit that takes the last
    // admin's right or disables that account, is refused.
    if (!admin && otherAdminCount(login) == 0) {
        // The first user must be an administrator, and the last one stays one.
        throw DataError(isNew ? QStringLiteral("Please define use with admin right first !!!!")
                              : QStringLiteral("The last user with the ADMIN right must keep it !"));
    }
    if (isNew && user.newPassword.isEmpty()) throw DataError(QStringLiteral("Password is empty !"));

    if (isNew) {
        if (!ds.isEmpty()) throw DataError(QStringLiteral("Login Name ") + login + QStringLiteral(" already exists !"));
        ds.append();
        ds.setValue(QStringLiteral("loginname"), login);
    } else {
        if (ds.isEmpty())
            throw DataError(QStringLiteral("Fatal Error : User ") + login + QStringLiteral(" Not Found !"));
        ds.edit();
    }
    ds.setValue(QStringLiteral("name"), user.name);
    ds.setValue(QStringLiteral("entryposition"), user.entryPosition);
    // Out-of-range values are clamped: a level of 150 is stored as 99 and -3 as 0; the same holds
    // for max_station, and recheck days never go below 0.
    ds.setValue(QStringLiteral("drug_access_level"), qBound(0, user.drugAccessLevel, 99));
    ds.setValue(QStringLiteral("groupname"), user.groupName);
    ds.setValue(QStringLiteral("hospital_department_id"), user.departmentId);
    ds.setValue(QStringLiteral("doctorcode"), user.doctorCode);
    ds.setValue(QStringLiteral("max_station"), qBound(0, user.maxStation, 99));
    ds.setValue(QStringLiteral("password_recheck_date"), qMax(0, user.passwordRecheckDays));
    ds.setValue(QStringLiteral("restrict_ward_access"), yn(user.restrictWard));
    ds.setValue(QStringLiteral("lab_staff"), yn(user.labStaff));
    ds.setValue(QStringLiteral("accessright"), rights);
    // A new row gets no account_disable, viewallmenu or picture value here.
    if (!isNew) {
        ds.setValue(QStringLiteral("account_disable"), yn(user.accountDisabled));
        ds.setValue(QStringLiteral("viewallmenu"), yn(user.viewAllMenu));
        // Clearing wins over a loaded picture, and a loaded but empty picture leaves the stored
        // one.
        if (user.pictureCleared)
            ds.fieldByName(QStringLiteral("picture")).clear();
        else if (user.pictureLoaded && !user.picture.isEmpty())
            ds.setValue(QStringLiteral("picture"), user.picture);
    }
    // A new password stores both the encrypted text and the web digest.
    if (!user.newPassword.isEmpty()) {
        ds.setValue(QStringLiteral("password"), KevraDMU::EncryptString(user.newPassword));
        ds.setValue(QStringLiteral("passweb"), WebPasswordDigest(user.newPassword));
    } else {
        // The web digest follows the stored password, when the site's pass phrase opens it.
        QString plain;
        // With no new password, a stored password that cannot be opened keeps its digest, or gets
        // "---" only when none is stored.
        if (TryDecryptPassword(ds.value(QStringLiteral("password")).toString(), &plain))
            ds.setValue(QStringLiteral("passweb"), WebPasswordDigest(plain));
        else if (ds.value(QStringLiteral("passweb")).toString().isEmpty())
            ds.setValue(QStringLiteral("passweb"), QStringLiteral("---"));
    }
    ds.post();
    applyOrThrow(m_dm, ds, select);
}

// The own-login test ignores case. A login that does not exist counts as no admin and then returns
// without error.
void UserManagerLogic::removeUser(const QString& loginName, const QString& currentLogin)
{
    if (loginName.compare(currentLogin, Qt::CaseInsensitive) == 0)
        throw DataError(QStringLiteral("You cannot delete your own login !"));
    const bool admin = m_dm.GetSQLData(QStringLiteral("select count(*) from opduser where loginname=? and "
                                                      "accessright like ? and ") +
                                           kEnabled,
                                       QVariantList{loginName, kAdminLike})
                           .toInt() > 0;
    if (admin && otherAdminCount(loginName) == 0)
        throw DataError(QStringLiteral("The last user with the ADMIN right cannot be deleted !"));
    const QString select = QStringLiteral("select * from opduser where loginname=") + QLatin1Char('"') +
                           m_dm.EscapeSQLString(loginName) + QLatin1Char('"');
    ClientDataSet ds;
    ds.setData(m_dm.Kevra_GetDataSet(select));
    if (ds.isEmpty()) return;
    ds.remove();
    applyOrThrow(m_dm, ds, select);
}

QStringList UserManagerLogic::groupNames() const
{
    return m_dm.GetListFromQuery(QStringLiteral("select groupname from opdgroup order by groupname"));
}

// An empty name gives a blank record without querying. A group with no opdgroup row returns only
// its members, with no rights or menus.
GroupRecord UserManagerLogic::loadGroup(const QString& groupName) const
{
    GroupRecord g;
    g.groupName = groupName;
    if (groupName.isEmpty()) return g;
    g.members = m_dm.GetListFromQuery(QStringLiteral("select loginname from opduser where groupname=") +
                                      QLatin1Char('"') + m_dm.EscapeSQLString(groupName) + QLatin1Char('"'));
    const DataPacket p =
        m_dm.Kevra_GetDataSet(QStringLiteral("select * from opdgroup where groupname=?"), QVariantList{groupName});
    if (p.rowCount() == 0) return g;
    g.rights = ticksOf(text(p, 0, "accessright"));
    g.drugAccessLevel = number(p.value(0, QStringLiteral("drug_access_level")));
    g.viewAllMenu = text(p, 0, "viewallmenu") != QLatin1String("N");
    const QString visible = text(p, 0, "visible_menu");
    // Only menus still listed in access_menu appear; other names in visible_menu are left out.
    for (const QString& item : menuItems(true))
        if (MenuItemTicked(visible, item)) g.visibleMenus << item;
    return g;
}

// The transaction starts before the group row is read, so the read, the group write and every
// member update commit or roll back together; a DataError after begin rolls back all of them.
void UserManagerLogic::saveGroup(const GroupRecord& group)
{
    if (group.groupName.trimmed().isEmpty()) throw DataError(QStringLiteral("No group selected !"));
    if (group.rights.isEmpty()) throw DataError(QStringLiteral("No Right Selected !"));
    const QString select = QStringLiteral("select * from opdgroup where groupname=") + QLatin1Char('"') +
                           m_dm.EscapeSQLString(group.groupName) + QLatin1Char('"');
    const QString menus = VisibleMenuText(group.visibleMenus);
    Transaction tx(m_dm.GetMainConnection());
    ClientDataSet ds;
    ds.setData(m_dm.Kevra_GetDataSet(select));
    // The group keeps the rights the list does not show, and hands them on with the rest.
    const QString rights = rightsTextKeeping(
        group.rights, ds.isEmpty() ? QString() : ds.value(QStringLiteral("accessright")).toString());
    // The rights text includes unlisted rights kept from the stored row, so an [ADMIN] held that
    // way still counts.
    const bool admin = rights.contains(QStringLiteral("[ADMIN]"), Qt::CaseInsensitive);
    // Refused only when the new rights lack [ADMIN], no enabled admin is outside the group and the
    // group has enabled members: removing the right from a group holding every admin fails.
    if (!admin && adminCountOutsideGroup(group.groupName) == 0 &&
        m_dm.GetSQLData(QStringLiteral("select count(*) from opduser where groupname=? and ") + kEnabled,
                        QVariantList{group.groupName})
                .toInt() > 0)
        throw DataError(QStringLiteral("The last user with the ADMIN right must keep it !"));
    if (ds.isEmpty()) {
        ds.append();
        ds.setValue(QStringLiteral("groupname"), group.groupName);
    } else {
        ds.edit();
    }
    ds.setValue(QStringLiteral("accessright"), rights);
    // The drug access level is stored on the group row only; members receive rights, viewallmenu
    // and visible_menu.
    ds.setValue(QStringLiteral("drug_access_level"), group.drugAccessLevel);
    ds.setValue(QStringLiteral("viewallmenu"), yn(group.viewAllMenu));
    ds.setValue(QStringLiteral("visible_menu"), menus);
    ds.post();
    applyOrThrow(m_dm, ds, select);
    // Every member takes the group's rights and menus with it, and keeps the unlisted rights
    // it held of its own.
    const DataPacket members = m_dm.Kevra_GetDataSet(
        QStringLiteral("select loginname,accessright from opduser where groupname=?"), QVariantList{group.groupName});
    for (int r = 0; r < members.rowCount(); ++r) {
        const QString own = unlistedRights(text(members, r, "accessright"));
        QString memberRights = rights;
        // A member's own unlisted tokens are appended unless the group text already holds them,
        // compared case-insensitively.
        for (auto it = QRegularExpression(QStringLiteral("\\[[^\\[\\]]+\\]")).globalMatch(own); it.hasNext();) {
            const QString token = it.next().captured(0);
            if (!memberRights.contains(token, Qt::CaseInsensitive)) memberRights += token;
        }
        // groupname is repeated in the where clause so only rows still in this group change.
        m_dm.Kevra_GetDataSet(QStringLiteral("update opduser set accessright=?, viewallmenu=?, visible_menu=? "
                                             "where loginname=? and groupname=?"),
                              QVariantList{memberRights, yn(group.viewAllMenu), menus, text(members, r, "loginname"),
                                           group.groupName});
    }
    tx.commit();
}

// The duplicate test compares case-insensitively against the current group names; returns false
// without writing for an empty or existing name.
bool UserManagerLogic::addGroup(const QString& groupName)
{
    const QString name = groupName.trimmed();
    if (name.isEmpty() || groupNames().contains(name, Qt::CaseInsensitive)) return false;
    m_dm.Kevra_GetDataSet(QStringLiteral("insert into opdgroup (groupname) values (?)"), QVariantList{name});
    return true;
}

// Members stay on their rights text; only their group name is set to an empty text, which
// adminCountOutsideGroup treats like null.
void UserManagerLogic::removeGroup(const QString& groupName)
{
    if (groupName.isEmpty()) return;
    Transaction tx(m_dm.GetMainConnection());
    m_dm.Kevra_GetDataSet(QStringLiteral("delete from opdgroup where groupname=?"), QVariantList{groupName});
    m_dm.Kevra_GetDataSet(QStringLiteral("update opduser set groupname='' where groupname=?"), QVariantList{groupName});
    tx.commit();
}

// Items read "name : caption", the form VisibleMenuText and MenuItemTicked split at the first
// colon. showAll takes every menu type ordered by type then caption; otherwise only type 1.
QStringList UserManagerLogic::menuItems(bool showAll) const
{
    const DataPacket p = m_dm.Kevra_GetDataSet(
        showAll ? QStringLiteral("select name,caption from access_menu order by menutype,caption")
                : QStringLiteral("select name,caption from access_menu where menutype=1 order by caption"));
    QStringList out;
    for (int r = 0; r < p.rowCount(); ++r) out << text(p, r, "name") + QStringLiteral(" : ") + text(p, r, "caption");
    return out;
}

QStringList UserManagerLogic::moduleNames() const
{
    return m_dm.GetListFromQuery(QStringLiteral("select distinct module_name from access_menu"));
}

QStringList UserManagerLogic::menuDescriptions(const QString& moduleName) const
{
    return m_dm.GetListFromQuery(QStringLiteral("select distinct description from access_menu where module_name=") +
                                 QLatin1Char('"') + m_dm.EscapeSQLString(moduleName) +
                                 QStringLiteral("\" and description is not null and description <> \"\" order by "
                                                "menu_level"));
}

// "Exit1 : Exit" and "File1 : File" give "[Exit1][File1]"; an item without a colon is used whole.
QString UserManagerLogic::VisibleMenuText(const QStringList& tickedItems)
{
    QString out;
    for (const QString& item : tickedItems)
        out += QLatin1Char('[') + item.section(u':', 0, 0).trimmed() + QLatin1Char(']');
    return out;
}

// The match is case-sensitive, and an item with an empty name is never ticked.
bool UserManagerLogic::MenuItemTicked(const QString& visibleMenu, const QString& item)
{
    const QString name = item.section(u':', 0, 0).trimmed();
    return !name.isEmpty() && visibleMenu.contains(QLatin1Char('[') + name + QLatin1Char(']'));
}

// Built on the first call and handed out by reference for the program's lifetime.
const QStringList& UserManagerLogic::MedicalRecordPreset()
{
    static const QStringList names = {"File1",
                                      "dxBarButton39",
                                      "dxBarButton40",
                                      "Logout1",
                                      "Exit1",
                                      "OPDData1",
                                      "N1",
                                      "N13",
                                      "RxOrderMenu",
                                      "N10",
                                      "dxBarButton163",
                                      "dxBarButton162",
                                      "N101",
                                      "dxBarButton96",
                                      "Help1",
                                      "dxBarButton161",
                                      "About1",
                                      "dxBarButton177",
                                      "dxBarButton122",
                                      "N59",
                                      "N60",
                                      "N62",
                                      "N66",
                                      "N11",
                                      "OPD1",
                                      "dxBarButton179",
                                      "dxBarButton1",
                                      "dxBarSubItem32",
                                      "dxBarButton165",
                                      "dxBarButton166",
                                      "dxBarSubItem5",
                                      "dxBarButton11",
                                      "dxBarButton181"};
    return names;
}

QList<std::pair<QVariant, QString>> UserManagerLogic::departments() const
{
    QList<std::pair<QVariant, QString>> out;
    const DataPacket p = m_dm.Kevra_GetDataSet(QStringLiteral("select id,name from hospital_department order by name"));
    // The id is kept as the column's QVariant, as saveUser writes departmentId back unchanged.
    for (int r = 0; r < p.rowCount(); ++r) out.append({p.value(r, 0), text(p, r, "name")});
    return out;
}

QList<std::pair<QString, QString>> UserManagerLogic::doctors() const
{
    QList<std::pair<QString, QString>> out;
    const DataPacket p = m_dm.Kevra_GetDataSet(QStringLiteral("select code,name from doctor order by name"));
    for (int r = 0; r < p.rowCount(); ++r) out.append({text(p, r, "code"), text(p, r, "name")});
    return out;
}

QStringList UserManagerLogic::loginNames() const
{
    return m_dm.GetListFromQuery(QStringLiteral("select loginname from opduser"));
}

// Returns true and fills *plain, when given, only when the stored text decrypts with the site's
// pass phrase; an empty text is false at once.
bool UserManagerLogic::TryDecryptPassword(const QString& stored, QString* plain)
{
    if (stored.isEmpty()) return false;
    bool ok = false;
    const QByteArray bytes = StringCipher::decrypt(stored.toLatin1(), CipherPassPhrase(), &ok);
    if (!ok) return false;
    for (char ch : bytes)
        if (uchar(ch) < 0x20 || uchar(ch) == 0x7F) return false;  // a wrong phrase gives noise
    const QString text = Cp874::decode(bytes);
    // Only a text that encrypts back to exactly the stored form was opened with this phrase.
    if (KevraDMU::EncryptString(text) != stored) return false;
    if (plain) *plain = text;
    return true;
}

// MD5 over the CP874 bytes of the password, as 32 lowercase hex characters.
QString UserManagerLogic::WebPasswordDigest(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Cp874::encode(password), QCryptographicHash::Md5).toHex().toLower());
}

QString UserManagerLogic::HelpFile() { return AppPaths::shareDir() + QStringLiteral("/help/ravelle-help.html"); }

// Empty when the help file is absent; otherwise a file URL whose fragment is "context-" and the
// number, e.g. 120 gives "#context-120".
QString UserManagerLogic::HelpUrl(int context)
{
    if (!QFileInfo(HelpFile()).isFile()) return {};
    QUrl url = QUrl::fromLocalFile(HelpFile());
    url.setFragment(QStringLiteral("context-%1").arg(context));
    return url.toString();
}
