#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/KevraDMUAccess.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/support/DataModuleSession.h"

namespace {

struct LoginAs {
    QString previous = CurrentLoginName;
    explicit LoginAs(const QString& login) { CurrentLoginName = login; }
    ~LoginAs() { CurrentLoginName = previous; }
};

struct OnlineAs {
    explicit OnlineAs(bool on)
    {
        OnlineStateHook = [on] { return on; };
    }
    ~OnlineAs() { OnlineStateHook = nullptr; }
};

}  // namespace

TEST(ShellRights, SubstringCaseAndBracketedAdminTable)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    struct Case {
        const char* login;
        const char* right;
        bool granted;
    } cases[] = {
        {"nurse1", "ICNP_CONFIG", true},
        {"nurse1", "icnp_config", true},  // case does not matter
        {"nurse1", "ICNP", true},         // part of a granted name is granted too
        {"nurse1", "PATIENT_ALLERGY_LIST", true},
        {"nurse1", "ADMIN", false},
        {"nurse1", "DELETE_HEALTHCHECK", false},
        {"boss", "DELETE_HEALTHCHECK", true},  // "[admin]" in lower case holds every right
        {"pabx", "ICNP", false},               // PABX_ADMIN is not the administrator
        {"pabx", "DELETE_HEALTHCHECK", false},
        {"pabx", "ADMIN", false},                // nor does it pass a check of ADMIN itself
        {"pabx", "PATIENT_ALLERGY_LIST", true},  // inside ONLINE_PATIENT_ALLERGY_LIST
        {"pabx", "PABX_ADMIN", true},
        {"old1", "STOCK", true},  // older comma/blank separated list
        {"old1", "BOOK", true},
        {"old1", "ICN", true},
        {"old1", "ADMIN", false},
        {"ward1", "VIEW_WARD_อายุรกรรม ชาย", true},
        {"ward1", "VIEW_WARD_อายุรกรรม", true},  // part of the ward right that holds it
        {"ward1", "VIEW_WARD_ศัลยกรรม", false},
        {"ward2", "VIEW_WARD_ศัลยกรรม หญิง", true},
        {"adminish", "ICNP", false},          // ADMIN without its brackets is not the administrator
        {"empty1", "ICNP", false},            // no rights text at all
        {"ghost", "ICNP", false},             // login without an opduser row
        {"nurse1'--", "ICNP_CONFIG", false},  // a hostile login name is only a value
    };
    m.db.exec("INSERT INTO opduser (loginname, name, accessright) VALUES ('ward1', 'หอ', "
              "'[][VIEW_WARD_อายุรกรรม ชาย][ICNP]'), ('ward2', 'หอ', 'ICNP, VIEW_WARD_ศัลยกรรม หญิง'), "
              "('adminish', 'ไอที', '[][SYSADMIN_REPORT]')");
    for (const Case& c : cases) {
        LoginAs as(QString::fromUtf8(c.login));
        EXPECT_EQ(CheckAccessRight(QString::fromUtf8(c.right)), c.granted) << c.login << " / " << c.right;
        EXPECT_EQ(LastRightName, QString::fromUtf8(c.right));
    }
}

TEST(ShellRights, UnknownRightIsRegisteredOnceAndEmptyUserTableGrantsAll)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    LoginAs as(QStringLiteral("nurse1"));
    EXPECT_FALSE(CheckAccessRight(QStringLiteral("NEW_RIGHT")));
    EXPECT_EQ(m.scalar("select accessname from accessoperation where rightname='NEW_RIGHT'"), "Access_NEW_RIGHT");
    EXPECT_FALSE(CheckAccessRight(QStringLiteral("NEW_RIGHT")));
    EXPECT_EQ(m.scalar("select count(*) from accessoperation"), "2");  // ICNP and NEW_RIGHT once

    m.db.exec("delete from opduser");
    LoginAs nobody(QStringLiteral("whoever"));
    EXPECT_TRUE(CheckAccessRight(QStringLiteral("ADMIN")));
    EXPECT_EQ(m.scalar("select count(*) from accessoperation"), "3");
}

TEST(ShellRights, OnlineCheckUsesTheDwServerAndRefusesOffline)
{
    REQUIRE_TEST_SERVER();
    ShellModule m(true);
    ScriptedDialogService dialogs;
    {
        OnlineAs online(true);
        LoginAs as(QStringLiteral("nurse1"));
        EXPECT_TRUE(CheckOnlineAccessRight(QStringLiteral("ONLINE_REFER_CENTRAL")));
        // nurse1's local rights do not count on the DW server.
        EXPECT_FALSE(CheckOnlineAccessRight(QStringLiteral("PATIENT_ALLERGY_LIST")));
        EXPECT_EQ(QString::fromUtf8(m.dw->scalar("select count(*) from accessoperation")), "2");
        EXPECT_EQ(m.scalar("select count(*) from accessoperation"), "1");  // hospital side untouched
        LoginAs pabx(QStringLiteral("pabx"));
        EXPECT_FALSE(CheckOnlineAccessRight(QStringLiteral("ADMIN")));
        LoginAs ghost(QStringLiteral("ghost"));
        EXPECT_FALSE(CheckOnlineAccessRight(QStringLiteral("ONLINE_REFER_CENTRAL")));
        EXPECT_TRUE(dialogs.calls().isEmpty());
        ShowOnlineAccessDenied();
        EXPECT_EQ(
            dialogs.texts(ScriptedDialogService::Error),
            QStringList{QStringLiteral("Access denied\rONLINE_REFER_CENTRAL\r ขอใช้ระบบบได้ที่เมนู Online -->ตั้งค่าระบบ ")});
    }
    {
        OnlineAs offline(false);
        dialogs.clear();
        LoginAs as(QStringLiteral("nurse1"));
        EXPECT_FALSE(CheckOnlineAccessRight(QStringLiteral("ONLINE_REFER_CENTRAL")));
        EXPECT_EQ(LastRightName, QStringLiteral("ONLINE_REFER_CENTRAL"));
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Message),
                  QStringList{QStringLiteral("Cannot Connect Online Server \r Check Your Internet Connecttion ")});
    }
    // An empty DW user table grants every online right.
    m.dw->exec("delete from opduser");
    OnlineAs online(true);
    EXPECT_TRUE(CheckOnlineAccessRight(QStringLiteral("ONLINE_ANYTHING")));
}

TEST(ShellRights, AccessRightNameAndSmallRoutines)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    EXPECT_EQ(GetAccessRightName(QStringLiteral("Access_ICNP")), QStringLiteral("[ICNP]"));
    EXPECT_EQ(GetAccessRightName(QStringLiteral("Access_NOPE\"")), QStringLiteral("[]"));
    EXPECT_EQ(BoolToYN(true), QStringLiteral("Y"));
    EXPECT_EQ(BoolToYN(false), QStringLiteral("N"));
    const QString g = GetNewGUID();
    EXPECT_EQ(g.size(), 38);
    EXPECT_TRUE(g.startsWith('{') && g.endsWith('}'));
    EXPECT_EQ(g, g.toUpper());
    EXPECT_NE(g, GetNewGUID());

    QString resynced;
    ResyncVNHook = [&](const QString& vn) { resynced = vn; };
    ResyncVN(QStringLiteral("671231080000"));
    ResyncVNHook = nullptr;
    EXPECT_EQ(resynced, QStringLiteral("671231080000"));
    ResyncVN(QStringLiteral("x"));  // without the tools folder nothing happens
}

TEST(ShellVisitLock, TwoWorkstations)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    auto other = m.secondWorkstation();
    const QString vn = QStringLiteral("671225093000");

    EXPECT_TRUE(LockVN(*m.dm, "WARD1", vn));
    EXPECT_FALSE(LockVN(*other, "WARD2", vn));  // a fresh foreign lock blocks
    EXPECT_TRUE(LockVN(*m.dm, "WARD1", vn));    // our own lock never blocks
    EXPECT_EQ(m.scalar("select count(*) from vn_lock"), "1");
    EXPECT_TRUE(LockVN(*other, "WARD2", "671225093001"));  // another visit is free

    // A foreign lock older than VNLockAge minutes (on the server's clock) is replaced.
    m.db.exec("update vn_lock set lock_date_time = now() - interval 4 minute where lock_computer='WARD1'");
    EXPECT_TRUE(LockVN(*other, "WARD2", vn));
    EXPECT_EQ(m.scalar("select lock_computer from vn_lock where vn='671225093000'"), "WARD2");
    EXPECT_EQ(m.scalar("select count(*) from vn_lock where vn='671225093000'"), "1");
    // The lock time is the server's: it is within a minute of the server's now().
    EXPECT_EQ(m.scalar("select abs(timestampdiff(second, lock_date_time, now())) < 60 from vn_lock "
                       "where vn='671225093000'"),
              "1");
    // Still 2 minutes young: blocks.
    m.db.exec("update vn_lock set lock_date_time = now() - interval 2 minute");
    EXPECT_FALSE(LockVN(*m.dm, "WARD1", vn));
}

TEST(ShellVisitLock, SimultaneousTakersCannotBothWin)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    auto other = m.secondWorkstation();
    // The second workstation is half-way through LockVN: it holds the server's lock-taking
    // lock and writes its visit lock only a moment later. The first must wait for it and
    // then see that lock; without the server-side lock it would see no lock and take the
    // visit too.
    other->GetMainConnection().query("select get_lock('ravelle.vn_lock', 5)");
    std::thread second([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other->GetMainConnection().execute(
            "insert into vn_lock (vn,lock_date_time,lock_computer) values ('671225093000', now(), 'WARD2')");
        other->GetMainConnection().query("select release_lock('ravelle.vn_lock')");
    });
    EXPECT_FALSE(LockVN(*m.dm, "WARD1", "671225093000"));
    second.join();
    EXPECT_EQ(m.scalar("select group_concat(lock_computer) from vn_lock"), "WARD2");
}

TEST(ShellVisitLock, WaitingTooLongIsNotLockedByAnotherUser)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    auto other = m.secondWorkstation();
    other->GetMainConnection().query("select get_lock('ravelle.vn_lock', 5)");
    const int saved = VNLockWaitSeconds;
    VNLockWaitSeconds = 1;
    EXPECT_THROW(LockVN(*m.dm, "WARD1", "671225093000"), VNLockBusy);
    VNLockWaitSeconds = saved;
    EXPECT_EQ(m.scalar("select count(*) from vn_lock"), "0");
    other->GetMainConnection().query("select release_lock('ravelle.vn_lock')");
    EXPECT_TRUE(LockVN(*m.dm, "WARD1", "671225093000"));
}

TEST(ShellVisitLock, UnlockDropsOwnLocksAndPurgesStaleOnesHourly)
{
    REQUIRE_TEST_SERVER();
    ShellModule m;
    FixedClock clock;
    LastLockPurgeTick = -1;
    m.db.exec("insert into vn_lock values ('1', now(), 'WARD1'), ('2', now(), 'WARD2'), "
              "('3', now() - interval 20 minute, 'WARD3')");
    UnlockVN(*m.dm, "WARD1");
    EXPECT_EQ(m.scalar("select group_concat(vn order by vn) from vn_lock"), "2");  // own + stale gone

    m.db.exec("insert into vn_lock values ('4', now() - interval 20 minute, 'WARD4')");
    clock.advance(30 * 60 * 1000);
    UnlockVN(*m.dm, "WARD1");
    EXPECT_EQ(m.scalar("select group_concat(vn order by vn) from vn_lock"), "2,4");  // not within the hour
    clock.advance(31 * 60 * 1000);
    UnlockVN(*m.dm, "WARD1");
    EXPECT_EQ(m.scalar("select group_concat(vn order by vn) from vn_lock"), "2");
    LastLockPurgeTick = -1;
}
