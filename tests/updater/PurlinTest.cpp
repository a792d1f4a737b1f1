// Purlin against real HTTP servers on 127.0.0.1: retries, file truncation, time limits,
// abort, and the signature check in front of the installer's start.
#include "tests/support/CannedHttpServer.h"

#include "platform/text/SiteSettings.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ProcessLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "updater/DownloadController.h"
#include "updater/HttpStream.h"
#include "updater/InstallerSignature.h"
#include "updater/mainu.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>

namespace {

template <class Pred>
bool waitFor(Pred pred, int timeoutMs = 15000)
{
    QTimer wake;
    wake.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!pred() && elapsed.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return pred();
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
}

struct Publisher {
    CryptoPP::AutoSeededRandomPool rng;
    CryptoPP::ed25519Signer signer;
    Publisher() { signer.AccessPrivateKey().GenerateRandom(rng); }
    QString publicKeyHex()
    {
        CryptoPP::ed25519Verifier verifier(signer);
        const auto& key = dynamic_cast<const CryptoPP::ed25519PublicKey&>(verifier.GetPublicKey());
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(key.GetPublicKeyBytePtr()), 32).toHex());
    }
    QByteArray sign(const QByteArray& data)
    {
        QByteArray sig(static_cast<int>(signer.MaxSignatureLength()), '\0');
        signer.SignMessage(rng, reinterpret_cast<const CryptoPP::byte*>(data.constData()), data.size(),
                           reinterpret_cast<CryptoPP::byte*>(sig.data()));
        return sig;
    }
};

QByteArray pattern(int size, char seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i) out[i] = char(seed + i * 7 + (i >> 9));
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

class PurlinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid() && targetDir.isValid());
        oldDataDir = qgetenv("RAVELLE_DATA_DIR");
        qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
        SiteSettings::setValue(QStringLiteral("UPDATE_PUBLISHER_KEY"), publisher.publicKeyHex());
    }
    void TearDown() override { qputenv("RAVELLE_DATA_DIR", oldDataDir); }

    std::unique_ptr<DownloadController> controller(const QString& path)
    {
        auto c = std::make_unique<DownloadController>(server.url(path), targetDir.path(), &http);
        DownloadController::Limits limits;
        limits.retryDelayMs = 60;
        limits.tickMs = 5;
        limits.stallTimeoutMs = 3000;
        c->setLimits(limits);
        QObject::connect(c.get(), &DownloadController::statusChanged, [this](const QString& s) { statuses << s; });
        QObject::connect(c.get(), &DownloadController::closeRequested, [this] { ++closes; });
        return c;
    }
    void serveSigned(const QString& path, const QList<CannedReply>& replies, const QByteArray& signedBody)
    {
        server.script(path, replies);
        server.script(path + ".sig", {CannedReply::ok(publisher.sign(signedBody))});
    }
    static bool finished(const DownloadController& c)
    {
        using S = DownloadController::State;
        return c.state() == S::Started || c.state() == S::Rejected || c.state() == S::StartFailed ||
               c.state() == S::Aborted;
    }
    QString targetFile() const { return targetDir.filePath(QStringLiteral("Upgrade.exe")); }

    QTemporaryDir dataDir, targetDir;
    QByteArray oldDataDir;
    Publisher publisher;
    RecordingProcessLauncher launcher;
    CannedHttpServer server;
    QtHttpStream http;
    QStringList statuses;
    int closes = 0;
};

TEST_F(PurlinTest, WritesExactlyTheDownloadOverAnyEarlierFileAndStartsItOnce)
{
    struct Case {
        const char* name;
        int size;
        int earlierFileSize;  // an Upgrade.exe already in the folder, -1 none
    } cases[] = {
        {"short reply", 17, -1},
        {"long reply", 3 * 1024 * 1024 + 5, -1},
        {"short reply over a longer earlier file", 100, 2 * 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        closes = 0;
        if (c.earlierFileSize >= 0) {
            QFile f(targetFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pattern(c.earlierFileSize, 'x'));
        }
        const QByteArray body = pattern(c.size, 'a');
        const QString path = QStringLiteral("/setup-%1.exe").arg(c.size);
        serveSigned(path, {CannedReply::ok(body)}, body);
        auto ctl = controller(path);
        ASSERT_TRUE(ctl->start());
        ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
        EXPECT_EQ(ctl->state(), DownloadController::State::Started);
        EXPECT_EQ(readFile(targetFile()), body);
        EXPECT_EQ(ctl->bytesReceived(), c.size);
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_EQ(launcher.launches[0].program, targetFile());
        EXPECT_TRUE(launcher.launches[0].args.isEmpty());
        EXPECT_EQ(launcher.launches[0].workingDir, targetDir.path());
        EXPECT_TRUE(QFileInfo(targetFile()).isExecutable());
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(statuses.contains(QStringLiteral("Download Done. starting installer")));
    }
}

TEST_F(PurlinTest, RetriesAfterServerErrorsAndCountsAttempts)
{
    const QByteArray body = pattern(5000, 'b');
    serveSigned(QStringLiteral("/i.exe"), {CannedReply::error(500), CannedReply::error(503), CannedReply::ok(body)},
                body);
    auto ctl = controller(QStringLiteral("/i.exe"));
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->state(), DownloadController::State::Started);
    EXPECT_EQ(ctl->attempt(), 3);
    EXPECT_EQ(server.count(QStringLiteral("/i.exe")), 3);
    EXPECT_EQ(statuses.count(QStringLiteral("Download Fail... ")), 2);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Waiting Kevra Shutdown...3")));
    EXPECT_EQ(readFile(targetFile()), body);  // no error page anywhere in it
    EXPECT_EQ(launcher.launches.size(), 1);
}

TEST_F(PurlinTest, ShorterDownloadAfterAFailedLongerOneLeavesNoTail)
{
    const QByteArray longPart = pattern(300000, 'l');
    const QByteArray shortBody = pattern(1000, 's');
    serveSigned(QStringLiteral("/t.exe"), {CannedReply::truncated(longPart, 600000), CannedReply::ok(shortBody)},
                shortBody);
    auto ctl = controller(QStringLiteral("/t.exe"));
    QList<qint64> sizesAfterFailure;
    QObject::connect(ctl.get(), &DownloadController::attemptFailed,
                     [&] { sizesAfterFailure << QFileInfo(targetFile()).size(); });
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    ASSERT_EQ(sizesAfterFailure.size(), 1);
    EXPECT_GT(sizesAfterFailure[0], shortBody.size());  // the first attempt did leave a longer file
    EXPECT_EQ(ctl->attempt(), 2);
    EXPECT_EQ(readFile(targetFile()), shortBody);
    EXPECT_EQ(launcher.launches.size(), 1);
}

TEST_F(PurlinTest, AnAttemptThatHangsTimesOutAndTheNextOneRuns)
{
    const QByteArray body = pattern(64, 'h');
    serveSigned(QStringLiteral("/h.exe"), {CannedReply::hang(), CannedReply::ok(body)}, body);
    auto ctl = controller(QStringLiteral("/h.exe"));
    auto limits = ctl->limits();
    limits.stallTimeoutMs = 300;
    ctl->setLimits(limits);
    QStringList reasons;
    QObject::connect(ctl.get(), &DownloadController::attemptFailed,
                     [&](int, const QString& reason) { reasons << reason; });
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("timed out")});
    EXPECT_EQ(ctl->state(), DownloadController::State::Started);
    EXPECT_EQ(readFile(targetFile()), body);
}

TEST_F(PurlinTest, TheWholeAttemptHasALimitEvenWhileBytesKeepComing)
{
    const QByteArray body = pattern(64, 'w');
    serveSigned(QStringLiteral("/w.exe"), {CannedReply::trickle(), CannedReply::ok(body)}, body);
    auto ctl = controller(QStringLiteral("/w.exe"));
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
    EXPECT_EQ(readFile(targetFile()), body);
    EXPECT_EQ(launcher.launches.size(), 1);
}

TEST_F(PurlinTest, OnlyAVerifiedInstallerStartsAndARejectionIsFinal)
{
    const QByteArray body = pattern(4096, 'g');
    Publisher stranger;
    struct Case {
        const char* name;
        QByteArray signature;
        QString key;  // "<publisher>" for the right key
        bool starts;
        const char* statusPart;
    } cases[] = {
        {"raw signature", publisher.sign(body), "<publisher>", true, ""},
        {"hex signature with line end", publisher.sign(body).toHex() + "\r\n", "<publisher>", true, ""},
        {"signature of other bytes", publisher.sign(body + "x"), "<publisher>", false, "signature check failed"},
        {"signature by another key", stranger.sign(body), "<publisher>", false, "signature check failed"},
        {"not a signature", "hello", "<publisher>", false, "not a signature"},
        {"no key", publisher.sign(body), "", false, "no update publisher key"},
        {"malformed key", publisher.sign(body), "12zz", false, "not a valid key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launcher.launches.clear();
        statuses.clear();
        SiteSettings::setValue(QStringLiteral("UPDATE_PUBLISHER_KEY"),
                               c.key == u"<publisher>" ? publisher.publicKeyHex() : c.key);
        const QString path = QStringLiteral("/sig-%1.exe").arg(QString::fromLatin1(c.name).replace(' ', '-'));
        server.script(path, {CannedReply::ok(body)});
        server.script(path + ".sig", {CannedReply::ok(c.signature)});
        auto ctl = controller(path);
        ctl->start();
        ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
        settle(4 * ctl->limits().retryDelayMs);  // time enough for a retry, were there one
        EXPECT_EQ(server.count(path), 1);
        EXPECT_EQ(launcher.launches.size(), c.starts ? 1 : 0);
        if (!c.starts) {
            EXPECT_EQ(ctl->state(), DownloadController::State::Rejected);
            EXPECT_TRUE(ctl->status().contains(QLatin1String(c.statusPart))) << ctl->status().toStdString();
            EXPECT_FALSE(QFile::exists(targetFile()));
            EXPECT_EQ(closes, 0);
        }
        closes = 0;
    }
}

TEST_F(PurlinTest, AMissingSignatureFileIsADownloadFailureThatIsRetried)
{
    const QByteArray body = pattern(300, 'm');
    server.script(QStringLiteral("/m.exe"), {CannedReply::ok(body)});
    server.script(QStringLiteral("/m.exe.sig"), {CannedReply::error(404), CannedReply::ok(publisher.sign(body))});
    auto ctl = controller(QStringLiteral("/m.exe"));
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->attempt(), 2);
    EXPECT_EQ(launcher.launches.size(), 1);
}

TEST_F(PurlinTest, AFailedStartIsShownAndTheWindowStays)
{
    const QByteArray body = pattern(10, 'f');
    serveSigned(QStringLiteral("/f.exe"), {CannedReply::ok(body)}, body);
    launcher.result = false;
    auto ctl = controller(QStringLiteral("/f.exe"));
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return finished(*ctl); }));
    EXPECT_EQ(ctl->state(), DownloadController::State::StartFailed);
    EXPECT_TRUE(ctl->status().startsWith(QStringLiteral("Installer could not be started")));
    EXPECT_EQ(closes, 0);
}

TEST_F(PurlinTest, AbortEndsAHangingAttemptAndNothingFollows)
{
    server.script(QStringLiteral("/a.exe"), {CannedReply::hang()});
    auto ctl = controller(QStringLiteral("/a.exe"));
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return server.count(QStringLiteral("/a.exe")) == 1; }));
    ctl->abort();
    EXPECT_EQ(ctl->state(), DownloadController::State::Aborted);
    EXPECT_EQ(closes, 1);
    settle(300);
    EXPECT_EQ(server.count(QStringLiteral("/a.exe")), 1);
    EXPECT_TRUE(launcher.launches.isEmpty());
    // the file is closed: it can be removed and nothing writes it again
    EXPECT_TRUE(QFile::remove(targetFile()));
    settle(100);
    EXPECT_FALSE(QFile::exists(targetFile()));
}

TEST_F(PurlinTest, AbortDuringTheWaitBetweenAttemptsStopsTheRetries)
{
    server.script(QStringLiteral("/e.exe"), {CannedReply::error(500)});
    auto ctl = controller(QStringLiteral("/e.exe"));
    auto limits = ctl->limits();
    limits.retryDelayMs = 2000;
    ctl->setLimits(limits);
    ctl->start();
    ASSERT_TRUE(waitFor([&] { return ctl->state() == DownloadController::State::Waiting; }));
    ctl->abort();
    settle(2300);
    EXPECT_EQ(server.count(QStringLiteral("/e.exe")), 1);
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
        DownloadController ctl(c.address, targetDir.path(), &http);
        EXPECT_EQ(ctl.addressValid(), c.valid) << c.address.toStdString();
        EXPECT_EQ(ctl.start(), c.valid) << c.address.toStdString();
        ctl.abort();
    }
    settle(50);
    EXPECT_FALSE(QFile::exists(targetFile()));
}

TEST_F(PurlinTest, WindowWithoutAddressSaysInvalidUrlAndCanStillBeClosed)
{
    ScriptedDialogService dialogs;
    {
        TForm1 form(QStringList{QStringLiteral("purlin")}, &http, targetDir.path());
        form.show();
        EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{QStringLiteral("Invalid URL")});
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Purlin"));
        EXPECT_EQ(form.statusText(), QStringLiteral("Status ..."));
        EXPECT_FALSE(form.animating());
        settle(100);
        EXPECT_EQ(form.controller()->attempt(), 0);
        EXPECT_FALSE(QFile::exists(targetFile()));
        ASSERT_TRUE(form.abortButton()->isVisible());
        form.abortButton()->click();
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(PurlinTest, WindowShowsProgressAndClosesAfterStartingTheInstaller)
{
    const QByteArray body = pattern(1234567, 'p');
    serveSigned(QStringLiteral("/win.exe"), {CannedReply::ok(body)}, body);
    const QString url = server.url(QStringLiteral("/win.exe"));
    TForm1 form(QStringList{QStringLiteral("purlin"), url}, &http, targetDir.path());
    form.show();
    EXPECT_EQ(form.addressText(), url);
    EXPECT_EQ(form.pos(), QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return form.controller()->attempt() == 1; }));
    EXPECT_TRUE(form.animating());
    ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.byteCounterText(), QStringLiteral("1,234,567"));
    EXPECT_EQ(launcher.launches.size(), 1);
}

TEST(PurlinByteCounter, FormatsWithThousandsSeparators)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456789, "123,456,789"}, {-4500, "-4,500"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(TForm1::formatByteCount(bytes), QLatin1String(text));
}

}  // namespace
