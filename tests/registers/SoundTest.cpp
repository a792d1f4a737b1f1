// Stored sounds, schedule entries and the schedule's clock.
#include "platform/ui/Clock.h"
#include "registers/FormPlaySoundLogic.h"
#include "registers/SoundEditLogic.h"
#include "registers/SoundPlayEditLogic.h"
#include "tests/registers/OfficeRegisters2Session.h"
#include "tests/support/DataFolderScope.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

// A random sound of just over a megabyte goes in through the editor, is checked byte for byte on
// the server, comes back out to a play file, and is removed.
TEST(Sounds, AMegabyteSoundIsStoredWholeAndPlayedFromAPrivateFile)
{
    REQUIRE_TEST_SERVER();
    DataFolderScope data;
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    // 1048576 + 7 = 1048583 bytes, so the size is not a whole number of megabytes; the seeded
    // generator makes the same bytes on every run.
    QByteArray bytes(1024 * 1024 + 7, '\0');
    QRandomGenerator gen(7);
    for (char& c : bytes) c = char(gen.bounded(256));
    const QString path = dir.filePath("bell.mp3");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Code 00001 is taken beforehand, so the save must skip it.
    s.db.exec("INSERT INTO sound (sid, sname) VALUES ('00001', 'เดิม')");
    SoundEditLogic edit;
    // An empty key starts a new record.
    edit.load(QString());
    ASSERT_TRUE(edit.isNew());
    // loadFile returns the number of bytes it read from the file.
    EXPECT_EQ(edit.loadFile(path), bytes.size());
    edit.row().edit();
    edit.row().setValue("sname", "เสียงระฆัง");
    edit.save();
    // The counter's first number is taken already: the next free code is used.
    EXPECT_EQ(edit.row().value("sid").toString(), "00002");
    // Length and MD5 are computed by the server and compared with the local bytes, so any
    // truncation or change in transit is caught.
    EXPECT_EQ(s.scalar("select length(sfile) from sound where sid = '00002'"), QString::number(bytes.size()));
    EXPECT_EQ(s.scalar("select md5(sfile) from sound where sid = '00002'"),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));

    SoundEditLogic again;
    again.load("00002");
    ASSERT_FALSE(again.isNew());
    EXPECT_EQ(again.soundSize(), bytes.size());
    // The play file must hold the same bytes and must not be readable by group or others.
    const QString play = again.writePlayFile();
    QFile played(play);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_EQ(played.readAll(), bytes);
    EXPECT_EQ(played.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile::remove(play);

    // Only the row inserted beforehand is left afterwards.
    again.removeCurrent();
    EXPECT_EQ(s.scalar("select count(*) from sound"), "1");
}

// A file one byte over the server's packet limit must be refused, and nothing of it may be kept.
TEST(Sounds, ASoundTooLargeToStoreIsRefusedWhole)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    QTemporaryDir dir;
    const QString path = dir.filePath("long.mp3");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The limit is the server's own.
        ASSERT_EQ(SoundEditLogic::maxSoundBytes(), GetSQLData("select @@max_allowed_packet").toLongLong());
        // Resizing sets the file's length without the test writing its contents.
        ASSERT_TRUE(f.resize(SoundEditLogic::maxSoundBytes() + 1));
    }
    SoundEditLogic edit;
    edit.load(QString());
    EXPECT_THROW(edit.loadFile(path), DataError);
    // After the refusal the editor still holds no sound.
    EXPECT_EQ(edit.soundSize(), 0);
    EXPECT_THROW(edit.loadFile(dir.filePath("missing.mp3")), DataError);
}

// The counter stands at 5 and entry 5 exists, so the new entry must get 6.
TEST(SoundSchedule, EntriesNameTheirSoundAndTakeKeysFromTheCounter)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    s.db.exec("INSERT INTO sound (sid, sname) VALUES ('00012', 'ตามแพทย์');"
              "INSERT INTO soundplay (soundplay_id, sid, ward, start_time) VALUES (5, '00012', '01', '09:00:00');"
              "INSERT INTO serial (name, serial_no) VALUES ('soundplay_id', 5)");
    SoundPlayEditLogic edit;
    // Each offered item is the sound's code, a colon, and its name.
    EXPECT_EQ(edit.soundItems(), QStringList{"00012: ตามแพทย์"});
    edit.load(" ");
    ASSERT_TRUE(edit.isNew());
    edit.row().setValue("ward", "02");
    edit.row().setValue("start_time", QTime(10, 0));
    // validate returns the first field at fault: first a missing sound, then an unknown one, then
    // day 32, and nothing once day 25 is set.
    ASSERT_TRUE(edit.validate().has_value());
    EXPECT_EQ(edit.validate()->field, "sid");
    edit.row().setValue("sid", "00099");  // no such sound
    EXPECT_EQ(edit.validate()->field, "sid");
    edit.row().setValue("sid", "00012");
    edit.row().setValue("day", "32");
    EXPECT_EQ(edit.validate()->field, "day");
    edit.row().setValue("day", "25");
    EXPECT_FALSE(edit.validate().has_value());
    edit.save();
    EXPECT_EQ(s.scalar("select concat(soundplay_id, ' ', sid, ' ', ward, ' ', day, ' ', start_time) from soundplay "
                       "where soundplay_id <> 5"),
              "6 00012 02 25 10:00:00");

    SoundPlayEditLogic old;
    old.load("5");
    old.removeCurrent();
    // Removing entry 5 leaves only the new entry 6.
    EXPECT_EQ(s.scalar("select group_concat(soundplay_id) from soundplay"), "6");
}

// The clock starts at 09:30 on 25 December; entry 4 has no time, entry 1 plays daily at 09:31,
// entry 2 on day 25 at 10:00, and entry 3 on day 26 at 09:00.
TEST(SoundSchedule, ClockTicksCountDownInSecondsAndPlayWhatIsDue)
{
    REQUIRE_TEST_SERVER();
    OfficeRegisters2Session s;
    s.db.exec("INSERT INTO sound (sid, sname) VALUES ('00001', 'A'), ('00002', 'B'), ('00003', 'C');"
              "INSERT INTO soundplay (soundplay_id, sid, ward, day, start_time) VALUES"
              " (1, '00001', '01', '', '09:31:00'), (2, '00002', '01', '25', '10:00:00'),"
              " (3, '00003', '02', '26', '09:00:00'), (4, '00001', '02', '', NULL)");
    FixedClock clock(QDateTime(QDate(2024, 12, 25), QTime(9, 30)));
    FormPlaySoundLogic logic;
    logic.load();
    ASSERT_EQ(logic.rows().recordCount(), 3);  // an entry without a time never plays
    auto left = [&] {
        QStringList out;
        for (logic.rows().first(); !logic.rows().eof(); logic.rows().next())
            out << logic.rows().value("sid").toString() + "=" + logic.rows().value("lefttime").toString() + "/" +
                       logic.rows().value("left_sec").toString();
        return out;
    };
    // The first tick plays nothing and fills each row's countdown: 00003 is 23:30 = 84600 s away,
    // 00001 is 60 s, and 00002 is 1800 s.
    EXPECT_EQ(logic.tick(Clock::instance().now()), QStringList{});
    EXPECT_EQ(left(), (QStringList{"00003=23:30:00/84600", "00001=00:01:00/60", "00002=00:30:00/1800"}));
    EXPECT_EQ(logic.rows().value("time_now").toString(), "09:30:00");

    // At 09:30:59 entry 1 is still one second away.
    clock.advance(59 * 1000);
    EXPECT_EQ(logic.tick(Clock::instance().now()), QStringList{});
    clock.advance(1000);
    // At 09:31:00 entry 1 plays, and its countdown restarts at a full day.
    EXPECT_EQ(logic.tick(Clock::instance().now()), QStringList{"00001"});
    EXPECT_EQ(left()[1], "00001=24:00:00/86400");
    // A tick that comes late still plays what fell due meanwhile, once.
    clock.advance(45 * 60 * 1000);
    // At 10:16:00 entry 2, due at 10:00, plays on this tick.
    EXPECT_EQ(logic.tick(Clock::instance().now()), QStringList{"00002"});
    clock.advance(1000);
    // At 10:16:01 nothing is played a second time.
    EXPECT_EQ(logic.tick(Clock::instance().now()), QStringList{});
    // Day 25's entry next plays a month later.
    EXPECT_EQ(left()[2], "00002=743:43:59/2677439");
}
