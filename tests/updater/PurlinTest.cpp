// Purlin against real HTTP servers on 127.0.0.1: retries, time limits, abort, the signed
// manifest in front of the installer's start, and attacks on the download's name.
#include "tests/support/CannedHttpServer.h"
#include "tests/support/UpdatePublisher.h"

#include "platform/text/SiteSettings.h"
#include "platform/text/UpdateManifest.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProcessLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "updater/DownloadController.h"
#include "updater/HttpStream.h"
#include "updater/mainu.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

const QString kInstalled = QStringLiteral("1.0.0.1");
const QString kNewer = QStringLiteral("1.0.0.2");

// Runs the event loop until pred holds or timeoutMs has passed, then asks pred once more, so a
// condition that turns true right at the deadline still counts as met.
template <class Pred>
bool waitFor(Pred pred, int timeoutMs = 15000)
{
    // WaitForMoreEvents blocks while nothing is queued; this repeating 5 ms timer wakes the loop,
    // so the elapsed time and a pred that depends on another thread are rechecked even when no
    // other event arrives.
    QTimer wake;
    wake.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!pred() && elapsed.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

// Keeps the event loop turning for ms milliseconds, so timers and network replies due within that
// span are handled; the predicate turns true at ms, and the extra 1000 ms only bounds the wait
// itself.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// Repeatable filler that depends on seed and position: seed 'a' gives 'a' at i=0 and 'h' (a+7) at
// i=1, and the i>>9 term adds one more to every byte of each later 512-byte block. Bodies of the
// same size built with different seeds therefore differ, which the tests that put another
// same-size file at the download name rely on.
QByteArray pattern(int size, char seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char(seed + i * 7 + (i >> 9));
    return out;
}

// An unopenable file reads as the text "<missing>" rather than as nothing, so a missing file is
// told apart from an empty one in recorded launches.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// ASSERT_TRUE here returns only from this helper; the calling test keeps running, and its later
// checks are what fail.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// lstat describes a symbolic link itself, not its target, and a missing entry gives -1; only the
// permission bits are kept, so results compare directly with values such as 0700 or 0500.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// Records each start together with what the started file held and its mode at that moment:
// what an exec at that instant would have run.
class SnapshotLauncher : public ProcessLauncher {
public:
    struct Launch {
        QString program;
        QStringList args;
        QString workingDir;
        QByteArray content;
        int mode = -1;
    };
    // Installs itself as the process-wide launcher and restores the previous one on destruction;
    // as a fixture member it is in place for every start made during a test.
    SnapshotLauncher() : m_previous(&ProcessLauncher::instance()) { ProcessLauncher::setInstance(this); }
    ~SnapshotLauncher() override { ProcessLauncher::setInstance(m_previous); }
    // Reads the program's bytes and mode at the moment of the call, so nothing done to the file
    // afterwards changes what is recorded. Returns result, which a test sets to false to make the
    // start fail.
    bool startDetached(const QString& program, const QStringList& args, const QString& workingDir) override
    {
        launches.push_back({program, args, workingDir, readFile(program), modeOf(program)});
        return result;
    }
    QList<Launch> launches;
    bool result = true;

private:
    ProcessLauncher* m_previous;
};

// Each test gets a new temporary data folder named in the environment, the installed version
// kInstalled, and the publisher's public key in the site settings, so only manifests signed by
// publisher verify.
class PurlinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid());
        // The previous value is kept so TearDown can put it back for the rest of the process.
        oldDataDir = qgetenv("RAVELLE_DATA_DIR");
        qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
        QCoreApplication::setApplicationVersion(kInstalled);
        SiteSettings::setValue(QStringLiteral("UPDATE_PUBLISHER_KEY"), publisher.publicKeyHex());
        // Only the path is chosen here; tests that need the folder to exist beforehand create it
        // themselves, and the others leave creation to the controller.
        downloadDir = dataDir.filePath(QStringLiteral("purlin"));
    }
    void TearDown() override
    {
        qputenv("RAVELLE_DATA_DIR", oldDataDir);
        // Clearing the version stops later tests in the same process from seeing kInstalled.
        QCoreApplication::setApplicationVersion({});
    }

    std::unique_ptr<DownloadController> controller(const QString& path)
    {
        // Each controller fetches server.url(path) into downloadDir through the shared
        // QtHttpStream.
        auto c = std::make_unique<DownloadController>(server.url(path), downloadDir, &http);
        DownloadController::Limits limits;
        // Short retry delays and ticks keep retrying tests fast; the 3 s stall limit is lowered
        // further by tests that expect a stalled attempt.
        limits.retryDelayMs = 60;
        limits.tickMs = 5;
        limits.stallTimeoutMs = 3000;
        c->setLimits(limits);
        // statuses and closes accumulate across every controller made in one test; tests with
        // several cases clear them at the start of each case.
        QObject::connect(c.get(), &DownloadController::statusChanged, [this](const QString& s) { statuses << s; });
        QObject::connect(c.get(), &DownloadController::closeRequested, [this] { ++closes; });
        return c;
    }
    // The installer at `path` answering `replies`, and its manifest signed for `body`.
    void serve(const QString& path, const QList<CannedReply>& replies, const QByteArray& body,
               const QString& version = kNewer)
    {
        // The manifest lives at path + ".manifest" with a single good reply; version lets a test
        // sign a version other than kNewer.
        server.script(path, replies);
        server.script(path + ".manifest", {CannedReply::ok(publisher.manifest(body, version))});
    }
    static bool finished(const DownloadController& c)
    {
        using S = DownloadController::State;
        // The four end states. Waiting is left out on purpose, so waitFor keeps going through the
        // pauses between attempts.
        return c.state() == S::Started || c.state() == S::Rejected || c.state() == S::StartFailed ||
               c.state() == S::Aborted;
    }
    // The fixed name the download is written under before a separate copy is started.
    QString downloadFile() const { return downloadDir + QStringLiteral("/Upgrade.exe"); }
    // Whatever is left in the download folder, besides the copy that was started.
    QStringList leftovers(const QString& started = {}) const
    {
        // Hidden and system entries are included, so temporary files left behind also count as
        // leftovers.
        QStringList out;
        for (const QFileInfo& fi :
             QDir(downloadDir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // The folder holding the started copy is skipped: with started
            // "/d/purlin/k1/Upgrade.exe", the entry "/d/purlin/k1" is skipped because
            // "/d/purlin/k1/" prefixes it, while "/d/purlin/k" is listed. With no argument every
            // entry is listed.
            if (!started.isEmpty() && started.startsWith(fi.filePath() + u'/')) continue;
            out << fi.fileName();
        }
        return out;
    }

    // Declared first, so it is constructed before, and destroyed after, every member that uses its
    // path.
    QTemporaryDir dataDir;
    QString downloadDir;
    QByteArray oldDataDir;
    UpdatePublisher publisher;
    // As a member, the snapshot launcher replaces the process launcher for the whole test,
    // including starts made through TForm1.
    SnapshotLauncher launcher;
    CannedHttpServer server;
    QtHttpStream http;
    QStringList statuses;
    int closes = 0;
};

TEST_F(PurlinTest, StartsAPrivateCopyOfExactlyTheVerifiedBytes)
{
    struct Case {
        const char* name;
        int size;
        int earlierFileSize;  // an Upgrade.exe already in the download folder, -1 none
    } cases[] = {
        {"short reply", 17, -1},
        {"long reply", 3 * 1024 * 1024 + 5, -1},
        {"short reply over a longer earlier file", 100, 2 * 1024 * 1024},
    };
    // The third case writes a 2 MiB file at the download name first; the 100-byte copy that starts
    // must hold exactly body, with no tail left over from the earlier file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        closes = 0;
        if (c.earlierFileSize >= 0) writeFile(downloadFile(), pattern(c.earlierFileSize, 'x'));
        const QByteArray body = pattern(c.size, 'a');
        // Each case uses its own path, so its scripted replies and request counts do not mix with
        // the other cases.
        const QString path = QStringLiteral("/setup-%1.exe").arg(c.size);
        serve(path, {CannedReply::ok(body)}, body);
        auto ctl = controller(path);
        ASSERT_TRUE(ctl->start());
        ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
        EXPECT_EQ(ctl->state(), DownloadController::State::Started) << ctl->status().toStdString();
        EXPECT_EQ(ctl->bytesReceived(), c.size);
        ASSERT_EQ(launcher.launches.size(), 1);
        const auto& launch = launcher.launches[0];
        EXPECT_EQ(launch.content, body);
        EXPECT_EQ(launch.mode, 0500);  // nobody, not even its owner, writes it any more
        EXPECT_EQ(launch.program, ctl->startedPath());
        EXPECT_TRUE(launch.program.startsWith(downloadDir + u'/'));
        EXPECT_TRUE(launch.program.endsWith(QStringLiteral("/Upgrade.exe")));
        // What starts is a copy at a different path, inside its own subfolder of the download
        // folder with mode 0700, not the file at the download name.
        EXPECT_NE(launch.program, downloadFile());
        EXPECT_EQ(modeOf(QFileInfo(launch.program).path()), 0700);
        EXPECT_TRUE(launch.args.isEmpty());
        EXPECT_EQ(launch.workingDir, QFileInfo(launch.program).path());
        EXPECT_EQ(modeOf(downloadDir), 0700);
        EXPECT_EQ(leftovers(launch.program), QStringList{});  // the download itself is gone
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(statuses.contains(QStringLiteral("Download Done. starting installer")));
    }
}

TEST_F(PurlinTest, RetriesAfterServerErrorsSayingWhyAndCountsAttempts)
{
    const QByteArray body = pattern(5000, 'b');
    // Attempt 1 stops at the 503 manifest without asking for the installer, attempt 2 gets the
    // manifest and then the installer's 500, attempt 3 succeeds; this gives three manifest
    // requests, two installer requests and two failure reasons.
    server.script("/i.exe", {CannedReply::error(500), CannedReply::ok(body)});
    server.script("/i.exe.manifest", {CannedReply::error(503), CannedReply::ok(publisher.manifest(body, kNewer))});
    auto ctl = controller("/i.exe");
    QStringList reasons;
    QObject::connect(ctl.get(), &DownloadController::attemptFailed,
                     [&](int, const QString& reason) { reasons << reason; });
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->state(), DownloadController::State::Started);
    EXPECT_EQ(ctl->attempt(), 3);
    EXPECT_EQ(server.count("/i.exe.manifest"), 3);
    EXPECT_EQ(server.count("/i.exe"), 2);
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_TRUE(reasons[0].startsWith("signed manifest: ")) << reasons[0].toStdString();
    EXPECT_EQ(statuses.filter(QRegularExpression("^Download Fail\\.\\.\\. .+")).size(), 2);
    // The number at the end of this status is the attempt counter, 3 here.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Waiting Kevra Shutdown...3")));
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].content, body);  // no error page anywhere in it
}

TEST_F(PurlinTest, AnIncompleteTransferIsDeletedAndTriedAgain)
{
    const QByteArray body = pattern(100000, 's');
    const QByteArray manifest = publisher.manifest(body, kNewer);
    // Each truncated reply announces the full length but sends only the first part: the manifest
    // fails on attempt 1, the installer, after 30000 of 100000 bytes, on attempt 2.
    server.script("/t.exe", {CannedReply::truncated(body.left(30000), body.size()), CannedReply::ok(body)});
    server.script("/t.exe.manifest",
                  {CannedReply::truncated(manifest.left(60), manifest.size()), CannedReply::ok(manifest)});
    auto ctl = controller("/t.exe");
    QList<bool> fileAfterFailure;
    QObject::connect(ctl.get(), &DownloadController::attemptFailed,
                     [&] { fileAfterFailure << QFile::exists(downloadFile()); });
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->attempt(), 3);
    EXPECT_EQ(fileAfterFailure, (QList<bool>{false, false}));
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].content, body);
}

TEST_F(PurlinTest, AnAttemptThatHangsTimesOutAndTheNextOneRuns)
{
    const QByteArray body = pattern(64, 'h');
    serve("/h.exe", {CannedReply::hang(), CannedReply::ok(body)}, body);
    auto ctl = controller("/h.exe");
    auto limits = ctl->limits();
    // The hanging first reply sends nothing, so after 300 ms without bytes the attempt fails with
    // "timed out" and the single scripted manifest serves the second attempt as well.
    limits.stallTimeoutMs = 300;
    ctl->setLimits(limits);
    QStringList reasons;
    QObject::connect(ctl.get(), &DownloadController::attemptFailed,
                     [&](int, const QString& reason) { reasons << reason; });
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("timed out")});
    EXPECT_EQ(ctl->state(), DownloadController::State::Started);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].content, body);
}

TEST_F(PurlinTest, TheWholeAttemptHasALimitEvenWhileBytesKeepComing)
{
    const QByteArray body = pattern(64 * 1024, 'w');
    // trickle keeps bytes arriving, so the 300 ms stall limit never fires; only the 800 ms limit
    // on the whole attempt can end it.
    serve("/w.exe", {CannedReply::trickle(), CannedReply::ok(body)}, body);
    auto ctl = controller("/w.exe");
    auto limits = ctl->limits();
    limits.stallTimeoutMs = 300;
    limits.attemptLimitMs = 800;
    ctl->setLimits(limits);
    QStringList reasons;
    qint64 bytesAtFailure = 0;
    QObject::connect(ctl.get(), &DownloadController::attemptFailed, [&](int, const QString& reason) {
        reasons << reason;
        bytesAtFailure = ctl->bytesReceived();
    });
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("timed out")});
    EXPECT_GT(bytesAtFailure, 10);  // it never stalled
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].content, body);
}

// Everything that cannot be verified is final: nothing starts, nothing is tried again,
// nothing is left in the folder, the window stays and says why.
TEST_F(PurlinTest, AnUpdateThatCannotBeVerifiedIsRefusedForGoodAndSaysWhy)
{
    const QByteArray body = pattern(4096, 'g');
    UpdatePublisher stranger;
    const QByteArray good = publisher.manifest(body, kNewer);
    QByteArray altered = good;
    // Changes the version text inside a validly signed manifest, so the signature no longer covers
    // what is read.
    altered.replace("version=" + kNewer.toLatin1(), "version=9.0.0.0");
    QByteArray otherBody = body;
    // Same length as body, with one byte changed, so only a comparison of content can catch it.
    otherBody[100] = 'X';
    struct Case {
        const char* name;
        QList<CannedReply> manifest;
        QByteArray installer;  // what the server sends
        QString key;           // "<publisher>" for the right key
        bool starts;
        const char* statusPart;
        int installerRequests;
    } cases[] = {
        {"valid", {CannedReply::ok(good)}, body, "<publisher>", true, "", 1},
        {"no manifest", {CannedReply::error(404)}, body, "<publisher>", false, "no signed manifest", 0},
        {"signed by another key",
         {CannedReply::ok(stranger.manifest(body, kNewer))},
         body,
         "<publisher>",
         false,
         "signature of its manifest",
         0},
        {"changed after signing",
         {CannedReply::ok(altered)},
         body,
         "<publisher>",
         false,
         "signature of its manifest",
         0},
        {"cut inside the signature",
         {CannedReply::ok(good.left(good.size() - 20))},
         body,
         "<publisher>",
         false,
         "incomplete",
         0},
        {"cut before the signature",
         {CannedReply::ok(UpdatePublisher::body(body, kNewer))},
         body,
         "<publisher>",
         false,
         "incomplete",
         0},
        {"not a manifest", {CannedReply::ok("hello")}, body, "<publisher>", false, "incomplete", 0},
        {"a detached signature of the installer",
         {CannedReply::ok(publisher.sign(body))},
         body,
         "<publisher>",
         false,
         "incomplete",
         0},
        {"older version, validly signed",
         {CannedReply::ok(publisher.manifest(body, "0.9.9.9"))},
         body,
         "<publisher>",
         false,
         "not newer than the installed version 1.0.0.1",
         0},
        {"same version",
         {CannedReply::ok(publisher.manifest(body, kInstalled))},
         body,
         "<publisher>",
         false,
         "not newer",
         0},
        {"another product",
         {CannedReply::ok(publisher.manifest(body, kNewer, "Kevra"))},
         body,
         "<publisher>",
         false,
         "not Ravelle",
         0},
        {"no key", {CannedReply::ok(good)}, body, "", false, "UPDATE_PUBLISHER_KEY", 0},
        {"malformed key", {CannedReply::ok(good)}, body, "12zz", false, "not 64 hex digits", 0},
        {"installer differs", {CannedReply::ok(good)}, otherBody, "<publisher>", false, "does not match", 1},
        {"installer longer", {CannedReply::ok(good)}, body + "tail", "<publisher>", false, "longer", 1},
        {"installer shorter", {CannedReply::ok(good)}, body.left(4000), "<publisher>", false, "does not match", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        statuses.clear();
        closes = 0;
        // "<publisher>" selects the right key; any other value, the empty one included, is stored
        // as written.
        SiteSettings::setValue(QStringLiteral("UPDATE_PUBLISHER_KEY"),
                               c.key == u"<publisher>" ? publisher.publicKeyHex() : c.key);
        // Each case gets a path from its name with spaces replaced, so its replies and counters
        // are its own.
        const QString path = QStringLiteral("/v-%1.exe").arg(QString::fromLatin1(c.name).replace(' ', '-'));
        server.script(path, {CannedReply::ok(c.installer)});
        server.script(path + ".manifest", c.manifest);
        auto ctl = controller(path);
        ctl->start();
        ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
        // Four retry delays, 240 ms with the fixture's 60, give any scheduled retry time to send
        // its request, so the single manifest request below shows that none was made.
        settle(4 * ctl->limits().retryDelayMs);  // time enough for a retry, were there one
        EXPECT_EQ(server.count(path + ".manifest"), 1);
        EXPECT_EQ(server.count(path), c.installerRequests);
        EXPECT_EQ(launcher.launches.size(), c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(launcher.launches.value(0).content, body);
            continue;
        }
        EXPECT_EQ(ctl->state(), DownloadController::State::Rejected);
        EXPECT_TRUE(ctl->status().startsWith("Installer not started: ")) << ctl->status().toStdString();
        EXPECT_TRUE(ctl->status().contains(QLatin1String(c.statusPart))) << ctl->status().toStdString();
        // With no argument every entry counts, so a refused update must leave the download folder
        // empty.
        EXPECT_EQ(leftovers(), QStringList{});
        EXPECT_EQ(closes, 0);
    }
}

TEST_F(PurlinTest, ALinkAtTheDownloadNameIsNotWrittenThrough)
{
    const QString victim = dataDir.filePath("precious.txt");
    writeFile(victim, "keep me");
    // The folder is created here so the link can be placed at the download name before the
    // controller runs.
    ASSERT_TRUE(QDir().mkdir(downloadDir));
    ASSERT_TRUE(QFile::link(victim, downloadFile()));
    const QByteArray body = pattern(2000, 'l');
    serve("/l.exe", {CannedReply::ok(body)}, body);
    auto ctl = controller("/l.exe");
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_EQ(ctl->state(), DownloadController::State::Started);
    ASSERT_EQ(launcher.launches.size(), 1);
    EXPECT_EQ(launcher.launches[0].content, body);
    // lstat reports -1 only when not even the link remains at the name.
    EXPECT_EQ(modeOf(downloadFile()), -1);  // the link is gone with the download
}

TEST_F(PurlinTest, TheDownloadFolderIsPrivate)
{
    const QByteArray body = pattern(300, 'p');
    serve("/p.exe", {CannedReply::ok(body)}, body);

    // A folder others may enter is tightened before anything goes into it.
    ASSERT_TRUE(QDir().mkdir(downloadDir));
    // Opened up to 0755 so the test can check that the controller tightens it back to 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(downloadDir).constData(), 0755), 0);
    {
        // The first controller is scoped so it is gone before the folder is replaced by a link.
        auto ctl = controller("/p.exe");
        ctl->start();
        ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
        EXPECT_EQ(ctl->state(), DownloadController::State::Started);
        EXPECT_EQ(modeOf(downloadDir), 0700);
    }

    // A link in place of the folder is refused; nothing is written where it points.
    QTemporaryDir elsewhere;
    // The folder from the first phase is removed so a link to elsewhere can take its name.
    ASSERT_TRUE(QDir(downloadDir).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), downloadDir));
    launcher.launches.clear();
    auto ctl = controller("/p.exe");
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->state(), DownloadController::State::Rejected);
    EXPECT_TRUE(ctl->status().contains("download folder is not safe")) << ctl->status().toStdString();
    // The link's target must stay empty: the controller is refused without writing through it.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(launcher.launches.isEmpty());
}

// Another process that can reach the download's name swaps files under it the whole time:
// what starts is still exactly the signed installer.
TEST_F(PurlinTest, FilesSwappedAtTheDownloadNameAreNeverStarted)
{
    const QByteArray body = pattern(256 * 1024, 'k');
    const QByteArray evil = pattern(body.size(), 'E');
    serve("/k.exe", {CannedReply::ok(body)}, body);
    ASSERT_TRUE(QDir().mkdir(downloadDir));
    ::chmod(QFile::encodeName(downloadDir).constData(), 0700);

    // Five rounds, because the timing between the two threads differs from run to run.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        launcher.launches.clear();
        // Atomic, because the swapping thread reads it on every loop while this thread sets it.
        std::atomic<bool> stop{false};
        // The attacker holds the genuine installer too (it is public) and alternates it with
        // its own under the name, so a check by name passes as often as a start by name
        // picks up its file.
        std::thread attacker([&] {
            const QByteArray name = QFile::encodeName(downloadFile());
            const QByteArray goodTmp = QFile::encodeName(downloadDir + "/.good"),
                             evilTmp = QFile::encodeName(downloadDir + "/.evil");
            // Even passes write the genuine body to .good, odd passes write the other body to
            // .evil, and each renames its file over the download name.
            for (unsigned i = 0; !stop; ++i) {
                const bool bad = i % 2;
                {
                    // The inner scope closes the file before the rename, so the file that takes
                    // the name already holds all its bytes.
                    QFile f(QFile::decodeName(bad ? evilTmp : goodTmp));
                    // A temporary that cannot be opened just skips to the next pass.
                    if (!f.open(QIODevice::WriteOnly)) continue;
                    f.write(bad ? evil : body);
                }
                ::rename(bad ? evilTmp.constData() : goodTmp.constData(), name.constData());
            }
        });
        auto ctl = controller("/k.exe");
        ctl->start();
        // The result is kept and checked only after join: an ASSERT that returned while the thread
        // was still joinable would destroy a joinable std::thread, which calls std::terminate.
        const bool done = waitFor([&] { return finished(*ctl); });
        stop = true;
        attacker.join();
        ASSERT_TRUE(done);
        EXPECT_EQ(ctl->state(), DownloadController::State::Started) << ctl->status().toStdString();
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_TRUE(launcher.launches[0].content == body) << "a swapped file was started";
        // Removes temporaries the last rename did not consume, so the next round starts from a
        // folder holding only what the controller left.
        QFile::remove(downloadDir + "/.good");
        QFile::remove(downloadDir + "/.evil");
    }
}

// The same at one chosen moment: after the last byte arrived, before the check.
TEST_F(PurlinTest, TheCheckReadsTheDownloadedFileItselfNotTheName)
{
    const QByteArray body = pattern(50000, 'c');
    const QByteArray evil = pattern(body.size(), 'E');
    struct Case {
        const char* name;
        bool inPlace;  // write into the downloaded file rather than replace the name
        DownloadController::State expected;
    } cases[] = {
        {"another file renamed over the name", false, DownloadController::State::Started},
        {"the downloaded file overwritten", true, DownloadController::State::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        // A separate path per case keeps the two cases' scripted replies apart.
        const QString path = QStringLiteral("/c-%1.exe").arg(c.inPlace);
        serve(path, {CannedReply::ok(body)}, body);
        auto ctl = controller(path);
        // This status comes after the last byte has arrived and before the check, so the change
        // below lands exactly in that gap.
        QObject::connect(ctl.get(), &DownloadController::statusChanged, [&](const QString& s) {
            if (s != QStringLiteral("Download Done. starting installer")) return;
            // Writing into the file under the name changes the very file the controller
            // downloaded, which must end in a rejection with "does not match"; renaming another
            // file over the name leaves the downloaded file untouched, so the genuine body still
            // starts.
            if (c.inPlace) {
                QFile f(downloadFile());
                // An ASSERT inside this lambda returns only from the lambda.
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.write(evil);
            } else {
                writeFile(downloadDir + "/.evil", evil);
                ASSERT_EQ(::rename(QFile::encodeName(downloadDir + "/.evil").constData(),
                                   QFile::encodeName(downloadFile()).constData()),
                          0);
            }
        });
        ctl->start();
        ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
        EXPECT_EQ(ctl->state(), c.expected) << ctl->status().toStdString();
        if (c.expected == DownloadController::State::Started) {
            ASSERT_EQ(launcher.launches.size(), 1);
            EXPECT_TRUE(launcher.launches[0].content == body);
        } else {
            EXPECT_TRUE(launcher.launches.isEmpty());
            EXPECT_TRUE(ctl->status().contains("does not match")) << ctl->status().toStdString();
        }
    }
}

TEST_F(PurlinTest, AFailedStartIsShownAndTheWindowStays)
{
    const QByteArray body = pattern(10, 'f');
    serve("/f.exe", {CannedReply::ok(body)}, body);
    // The launcher reports a failed start; the controller must then end in StartFailed without
    // asking to close.
    launcher.result = false;
    auto ctl = controller("/f.exe");
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->state(), DownloadController::State::StartFailed);
    EXPECT_TRUE(ctl->status().startsWith(QStringLiteral("Installer could not be started")));
    EXPECT_EQ(closes, 0);
}

TEST_F(PurlinTest, AbortEndsTheAttemptAndLeavesNoDownload)
{
    // A 1 MiB installer, large enough that a trickled reply is still running when abort is called.
    const QByteArray body = pattern(1 << 20, 'a');
    struct Case {
        const char* name;
        QList<CannedReply> manifest, installer;
        int requestsBeforeAbort;  // of the installer
    } cases[] = {
        {"while the manifest hangs", {CannedReply::hang()}, {CannedReply::ok(body)}, 0},
        {"in the middle of the installer",
         {CannedReply::ok(publisher.manifest(body, kNewer))},
         {CannedReply::trickle()},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closes = 0;
        const QString path = QStringLiteral("/a-%1.exe").arg(c.requestsBeforeAbort);
        server.script(path + ".manifest", c.manifest);
        server.script(path, c.installer);
        auto ctl = controller(path);
        ctl->start();
        if (c.requestsBeforeAbort) {
            // Waits until some bytes have arrived, so a partial file exists at the download name
            // for abort to remove.
            ASSERT_TRUE(waitFor([&] { return ctl->bytesReceived() > 3; }));
            EXPECT_TRUE(QFile::exists(downloadFile()));
        } else {
            ASSERT_TRUE(waitFor([&] { return server.count(path + ".manifest") == 1; }));
        }
        // abort takes effect at once: the state, the close request and the empty folder are
        // checked before any more events are run.
        ctl->abort();
        EXPECT_EQ(ctl->state(), DownloadController::State::Aborted);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(leftovers(), QStringList{});
        // After 300 ms the request counts must be unchanged, showing that no retry followed the
        // abort.
        settle(300);
        EXPECT_EQ(server.count(path + ".manifest"), 1);
        EXPECT_EQ(server.count(path), c.requestsBeforeAbort);
        EXPECT_EQ(leftovers(), QStringList{});
        EXPECT_TRUE(launcher.launches.isEmpty());
    }
}

TEST_F(PurlinTest, AbortDuringTheWaitBetweenAttemptsStopsTheRetries)
{
    server.script("/e.exe.manifest", {CannedReply::error(500)});
    auto ctl = controller("/e.exe");
    auto limits = ctl->limits();
    // A 2 s pause keeps the controller in Waiting long enough for abort to land there.
    limits.retryDelayMs = 2000;
    ctl->setLimits(limits);
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return ctl->state() == DownloadController::State::Waiting; }));
    ctl->abort();
    // 2300 ms outlasts the 2000 ms pause, so a retry still scheduled would have made a second
    // manifest request.
    settle(2300);
    EXPECT_EQ(server.count("/e.exe.manifest"), 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(PurlinTest, OnlyHttpAddressesAreAccepted)
{
    struct Case {
        QString address;
        bool valid;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"ftp://127.0.0.1/x.exe", false},
        {"file:///etc/passwd", false},
        {"just text", false},
        {"http://127.0.0.1:8080/setup.exe", true},
        {"https://example.org/a/setup.exe?v=2", true},
    };
    for (const Case& c : cases) {
        DownloadController ctl(c.address, downloadDir, &http);
        EXPECT_EQ(ctl.addressValid(), c.valid) << c.address.toStdString();
        // start gives the same answer as addressValid; abort ends the valid ones right away.
        EXPECT_EQ(ctl.start(), c.valid) << c.address.toStdString();
        ctl.abort();
    }
    settle(50);
    // Neither the refused addresses nor the aborted ones left anything in the download folder.
    EXPECT_EQ(leftovers(), QStringList{});
}

TEST_F(PurlinTest, WindowWithoutAddressSaysInvalidUrlAndCanStillBeClosed)
{
    ScriptedDialogService dialogs;
    // The first argument is the program name; with no address after it the window reports "Invalid
    // URL" and starts no attempt.
    TForm1 form(QStringList{QStringLiteral("purlin")}, &http, downloadDir);
    form.show();
    EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{QStringLiteral("Invalid URL")});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Purlin"));
    EXPECT_EQ(form.statusText(), QStringLiteral("Status ..."));
    EXPECT_FALSE(form.animating());
    settle(100);
    EXPECT_EQ(form.controller()->attempt(), 0);
    EXPECT_FALSE(QFile::exists(downloadFile()));
    ASSERT_TRUE(form.abortButton()->isVisible());
    // The abort button stays visible and closes the window even though nothing was started.
    form.abortButton()->click();
    EXPECT_FALSE(form.isVisible());
}

// Records the text of a label each time it is painted.
class PaintLog : public QObject {
public:
    QStringList texts;
    // Records the label's text on each paint and returns false, so painting goes on; the log shows
    // which statuses were drawn on screen, not just set. The cast assumes the filter is installed
    // only on the status label.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) texts << static_cast<QLabel*>(watched)->text();
        return false;
    }
};

TEST_F(PurlinTest, WindowPaintsEachStatusAndClosesAfterStartingTheInstaller)
{
    const QByteArray body = pattern(1234567, 'p');
    serve("/win.exe", {CannedReply::ok(body)}, body);
    const QString url = server.url("/win.exe");
    // The second argument is the address, which the window shows and downloads at once.
    TForm1 form(QStringList{QStringLiteral("purlin"), url}, &http, downloadDir);
    PaintLog painted;
    auto* status = form.findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_TRUE(status);
    status->installEventFilter(&painted);
    form.show();
    EXPECT_EQ(form.addressText(), url);
    EXPECT_EQ(form.pos(), QPoint(5, 5));
    // Once attempt 1 has begun, the animation must be running.
    ASSERT_TRUE(waitFor([&] { return form.controller()->attempt() == 1; }));
    EXPECT_TRUE(form.animating());
    // The window hides itself after starting the installer; the byte counter then shows the full
    // size with separators.
    ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.byteCounterText(), QStringLiteral("1,234,567"));
    EXPECT_EQ(launcher.launches.size(), 1);
    const QStringList shown = painted.texts;
    EXPECT_TRUE(shown.contains(QStringLiteral("Waiting Kevra Shutdown...1"))) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Start Downloading..."))) << shown.join(" | ").toStdString();
}

TEST_F(PurlinTest, WindowShowsWhyAnUpdateIsRefusedAndStaysUntilClosed)
{
    // A 404 manifest makes the refusal final, so the window must stay after the 200 ms pause.
    server.script("/none.exe.manifest", {CannedReply::error(404)});
    TForm1 form(QStringList{QStringLiteral("purlin"), server.url("/none.exe")}, &http, downloadDir);
    form.show();
    ASSERT_TRUE(waitFor([&] { return form.controller()->state() == DownloadController::State::Rejected; }));
    settle(200);
    EXPECT_TRUE(form.isVisible());
    // The whole sentence fits in the fixed window.
    const auto* status = form.findChild<QLabel*>(QStringLiteral("status"));
    // Measures the status text wrapped to the label's width in a very tall box; a height or width
    // above the label's means the sentence does not fit in full.
    const QRect needed = status->fontMetrics().boundingRect(QRect(0, 0, status->width(), 10000),
                                                            status->wordWrap() ? Qt::TextWordWrap : 0, status->text());
    EXPECT_LE(needed.width(), status->width());
    EXPECT_LE(needed.height(), status->height());
    EXPECT_TRUE(form.statusText().startsWith("Installer not started: no signed manifest"))
        << form.statusText().toStdString();
    EXPECT_FALSE(form.animating());
    form.abortButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(server.count("/none.exe.manifest"), 1);
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST(PurlinByteCounter, FormatsWithThousandsSeparators)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456789, "123,456,789"}, {-4500, "-4,500"}};
    // Groups by thousands with commas and keeps the minus sign: -4500 gives "-4,500".
    for (const auto& [bytes, text] : cases) EXPECT_EQ(TForm1::formatByteCount(bytes), QLatin1String(text));
}

}  // namespace
