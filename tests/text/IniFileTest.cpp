/*
 * Tests an INI file reader and writer, a site settings store and the application folder helpers
 * against real files in temporary folders. The IniFile tests write through one object and then
 * check the raw bytes, or read back through a second object on the same path. They cover Thai text
 * stored as CP874 with CRLF line ends, section and key names matched in any case, and comments and
 * unknown lines kept on a rewrite. They also check that changes made by another object are picked
 * up. The SiteSettings and AppPaths tests run inside a DataFolderScope, so every file they touch
 * lands in its temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/DataFolderScope.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"
#include "platform/text/SiteSettings.h"

namespace {
// Source literals are UTF-8, so Thai text has to be decoded with fromUtf8 to compare equal with
// what IniFile returns.
QString u8(const char* s) { return QString::fromUtf8(s); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // EXPECT rather than ASSERT because this helper returns a value; a failed open records the
    // failure and yields empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(IniFile, ThaiValuesRoundTripAsCp874WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kevra.ini");
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(u8("ตั้งค่า"), "Name", u8("โรงพยาบาล")));
    ASSERT_TRUE(ini.writeInteger("Main", "Port", 3306));
    ASSERT_TRUE(ini.writeBool("Main", "Auto", true));

    // The whole file is compared byte for byte: every line ends in CRLF, and the boolean is
    // written as 1.
    EXPECT_EQ(readAll(path), QByteArray("[\xB5\xD1\xE9\xA7\xA4\xE8\xD2]\r\n"
                                        "Name=\xE2\xC3\xA7\xBE\xC2\xD2\xBA\xD2\xC5\r\n"
                                        "[Main]\r\nPort=3306\r\nAuto=1\r\n"));
    // A second object on the same file (and the first one) read it back, names in any case.
    IniFile other(path);
    EXPECT_EQ(other.readString(u8("ตั้งค่า"), "NAME"), u8("โรงพยาบาล"));
    EXPECT_EQ(other.readInteger("main", "port", 0), 3306);
    EXPECT_TRUE(other.readBool("MAIN", "auto", false));
    // A missing key and a missing section both give the default passed in.
    EXPECT_EQ(ini.readString("Main", "Missing", "def"), "def");
    EXPECT_EQ(ini.readString("NoSuch", "Name", "def"), "def");
}

TEST(IniFile, KeepsCommentsUnknownLinesAndSpellingOnRewrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // LF line ends, spaces around '=', a quoted value, a line with no '=' and a duplicated key,
    // all of which must survive a rewrite.
    writeAll(path, "; top comment\n[Server]\nHost = db1 \nPassword=\"  secret \"\njunk line\n\n"
                   "[Other]\nx=1\nx=2\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("server", "host"), "db1");
    EXPECT_EQ(ini.readString("Server", "Password"), "  secret ");  // quotes stripped, inside kept
    EXPECT_EQ(ini.readInteger("Other", "x", 0), 1);                // first duplicate wins
    EXPECT_EQ(ini.keys("OTHER"), QStringList{"x"});
    EXPECT_EQ(ini.sections(), (QStringList{"Server", "Other"}));

    // The existing line keeps its own spelling "Host", not "HOST"; the new key goes after the
    // section's last line and before its blank line.
    ASSERT_TRUE(ini.writeString("SERVER", "HOST", "db2"));
    ASSERT_TRUE(ini.writeString("Server", "Port", "3307"));
    EXPECT_EQ(readAll(path), QByteArray("; top comment\r\n[Server]\r\nHost=db2\r\nPassword=\"  secret \"\r\n"
                                        "junk line\r\nPort=3307\r\n\r\n[Other]\r\nx=1\r\nx=2\r\n"));

    // Deleting a key drops only its line; erasing a section drops its header and every line under
    // it.
    ASSERT_TRUE(ini.deleteKey("server", "password"));
    EXPECT_FALSE(ini.valueExists("Server", "Password"));
    ASSERT_TRUE(ini.eraseSection("other"));
    EXPECT_FALSE(ini.sectionExists("Other"));
    EXPECT_TRUE(ini.sectionExists("server"));
    EXPECT_EQ(readAll(path), QByteArray("; top comment\r\n[Server]\r\nHost=db2\r\njunk line\r\nPort=3307\r\n\r\n"));
}

TEST(IniFile, IntegersAndBooleans)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("n.ini");
    writeAll(path, "[N]\na=42\nb=-7\nc=$1F\nd=0x10\ne=12abc\nf=\ng=FFFFFFFF\nh=$FFFFFFFF\ni=99999999999\n"
                   "t=1\nu=0\nv=yes\nw=-1\n");
    IniFile ini(path);
    // Worked cases with default 5: "$1F" reads as hex 31, "0x10" as 16. "12abc", an empty value, a
    // bare "FFFFFFFF" and a value past int range all give the default. "$FFFFFFFF" wraps to -1.
    const struct {
        const char* key;
        int expected;
    } ints[] = {{"a", 42}, {"b", -7}, {"c", 31}, {"d", 16}, {"e", 5},
                {"f", 5},  {"g", 5},  {"h", -1}, {"i", 5},  {"missing", 5}};
    for (const auto& c : ints) EXPECT_EQ(ini.readInteger("N", c.key, 5), c.expected) << c.key;
    EXPECT_TRUE(ini.readBool("N", "t", false));
    EXPECT_FALSE(ini.readBool("N", "u", true));
    // readBool reads an integer, so a non-number like "yes" returns whichever default is given,
    // and any nonzero value such as -1 is true.
    EXPECT_TRUE(ini.readBool("N", "v", true));  // not a number: the default
    EXPECT_FALSE(ini.readBool("N", "v", false));
    EXPECT_TRUE(ini.readBool("N", "w", false));
}

TEST(IniFile, NoticesChangesMadeByAnotherWriter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    IniFile a(path), b(path);
    // `a` reads before the file exists and must not keep that empty view.
    EXPECT_EQ(a.readString("S", "k", "none"), "none");
    ASSERT_TRUE(b.writeString("S", "k", "v1"));
    EXPECT_EQ(a.readString("S", "k"), "v1");
    // Writing through `a` has to reload b's change first, or the rewrite would drop key k.
    ASSERT_TRUE(a.writeString("S", "j", "v2"));  // must not lose b's key
    EXPECT_EQ(b.readString("S", "k"), "v1");
    EXPECT_EQ(b.readString("S", "j"), "v2");
}

TEST(IniFile, WriteToMissingFolderFails)
{
    // The folder does not exist, so the write fails and reading falls back to the default.
    IniFile ini("/nonexistent-folder-ravelle/x.ini");
    EXPECT_FALSE(ini.writeString("S", "k", "v"));
    EXPECT_EQ(ini.readString("S", "k", "d"), "d");
}

TEST(SiteSettings, ValuesLiveInAnOwnerOnlyFile)
{
    DataFolderScope scope;
    EXPECT_EQ(SiteSettings::path(), scope.dir.path() + "/ravelle-site.ini");
    // With no file yet, an unset setting is empty unless it has a built-in value; the second
    // argument is used only when neither exists.
    EXPECT_EQ(SiteSettings::value("CIPHER_PASSPHRASE"), "");
    EXPECT_EQ(SiteSettings::value("DW_DATABASE"), "movelan_db");
    EXPECT_EQ(SiteSettings::value("DW_USER"), "movelan_user");
    EXPECT_EQ(SiteSettings::value("DW_HOST", "fallback"), "fallback");

    SiteSettings::setValue("DW_PASSWORD", u8("รหัส"));
    SiteSettings::setValue("DW_DATABASE", "dw2");
    EXPECT_EQ(SiteSettings::value("DW_PASSWORD"), u8("รหัส"));
    EXPECT_EQ(SiteSettings::value("dw_database"), "dw2");
    const auto perms = QFileInfo(SiteSettings::path()).permissions();
    EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
    // 0x0077 covers every group and other permission bit in QFileDevice's layout.
    EXPECT_EQ(int(perms & 0x0077), 0) << "group or others may read the site secrets";
    // The settings are stored under section SITE of an ordinary INI file.
    EXPECT_EQ(IniFile(SiteSettings::path()).readString("SITE", "DW_PASSWORD"), u8("รหัส"));
    EXPECT_TRUE(SiteSettings::missingMessage("CIPHER_PASSPHRASE").contains("CIPHER_PASSPHRASE"));
}

// As ssh treats a key others can read: the secrets may be known already, so the file is not
// used until its owner has made it private again, and every missing-setting message says why.
TEST(SiteSettings, AFileOthersCanReadIsRefusedUntilMadePrivate)
{
    DataFolderScope scope;
    EXPECT_EQ(SiteSettings::refusal(), "");  // no file yet
    SiteSettings::setValue("DW_PASSWORD", "pw");
    EXPECT_EQ(SiteSettings::refusal(), "");
    // The last widening is group read plus write, which is why the message checked after the loop
    // reports mode 0660.
    const QFileDevice::Permissions widenings[] = {QFileDevice::ReadOther, QFileDevice::ReadGroup,
                                                  QFileDevice::WriteGroup | QFileDevice::ReadGroup};
    for (const QFileDevice::Permissions extra : widenings) {
        ASSERT_TRUE(QFile::setPermissions(SiteSettings::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                                    extra));
        // While the file is refused, values from it read as empty, but built-in values are still
        // returned.
        EXPECT_EQ(SiteSettings::value("DW_PASSWORD"), "");
        EXPECT_EQ(SiteSettings::value("DW_USER"), "movelan_user");  // built-in values still hold
        const QString why = SiteSettings::missingMessage("DW_PASSWORD");
        EXPECT_TRUE(why.contains("can be read by other users")) << why.toStdString();
        EXPECT_TRUE(why.contains("chmod 600 " + SiteSettings::path())) << why.toStdString();
        EXPECT_EQ(SiteSettings::refusal(), why);
    }
    EXPECT_TRUE(SiteSettings::missingMessage("DW_PASSWORD").contains("(mode 0660)"));
    ASSERT_TRUE(QFile::setPermissions(SiteSettings::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(SiteSettings::value("DW_PASSWORD"), "pw");
    EXPECT_TRUE(SiteSettings::missingMessage("DW_HOST").contains("DW_HOST"));

    // Writing a setting makes the file private again.
    ASSERT_TRUE(
        QFile::setPermissions(SiteSettings::path(), QFile::permissions(SiteSettings::path()) | QFileDevice::ReadOther));
    // setValue sets the mode back to owner-only, so the file is read again.
    SiteSettings::setValue("DW_HOST", "h");
    EXPECT_EQ(SiteSettings::value("DW_PASSWORD"), "pw");
}

TEST(AppPaths, FoldersExistAndTempIsPrivate)
{
    DataFolderScope scope;
    EXPECT_EQ(AppPaths::dataDir(), scope.dir.path());
    // Points the data folder at a subfolder that does not exist; dataDir is expected to create it.
    qputenv("RAVELLE_DATA_DIR", (scope.dir.path() + "/sub/dir").toUtf8());
    EXPECT_TRUE(QFileInfo(AppPaths::dataDir()).isDir());

    const QString tmp = AppPaths::tempDir();
    ASSERT_TRUE(tmp.endsWith('/'));
    // tempDir ends in '/', so the slash is removed before the folder is inspected.
    const QFileInfo info(tmp.chopped(1));
    EXPECT_TRUE(info.isDir());
    EXPECT_FALSE(info.isSymLink());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    // A second call returns the same folder rather than making a new one.
    EXPECT_EQ(AppPaths::tempDir(), tmp);
    EXPECT_TRUE(QFileInfo(AppPaths::programDir()).isDir());
    EXPECT_FALSE(AppPaths::shareDir().isEmpty());
}
