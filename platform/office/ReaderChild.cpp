#include "platform/office/ReaderChild.h"

#include "platform/data/PacketFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define RAVELLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAVELLE_ASAN 1
#endif
#endif

namespace {

ReaderChild::Limits g_limits;

constexpr qsizetype kErrorTail = 16 * 1024;

QString megabytes(qint64 bytes) { return QString::number(bytes >> 20); }
QString sizeText(qint64 bytes)
{
    return bytes >= (1 << 20) ? megabytes(bytes) + QStringLiteral(" MB") : QString::number(bytes >> 10) + QStringLiteral(" KB");
}

}  // namespace

namespace ReaderChild {

Limits limits() { return g_limits; }
void setLimits(const Limits& l) { g_limits = l; }

QString helperPath()
{
    const QString name = QStringLiteral("ravelle-file-reader");
    // Beside the program: an installed program and the build's app folder alike.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!self.isEmpty()) {
        const QFileInfo beside(self + u'/' + name);
        if (beside.isExecutable()) return beside.filePath();
    }
#ifdef RAVELLE_FILE_READER_BUILD_PATH
    // Test programs and benchmarks live in other folders of the same build.
    const QFileInfo built(QStringLiteral(RAVELLE_FILE_READER_BUILD_PATH));
    if (built.isExecutable()) return built.filePath();
#endif
    return {};
}

DataPacket run(const QString& file, const QStringList& args)
{
    const Limits l = g_limits;
    auto failed = [&](const QString& why) {
        return ReaderChildError(QStringLiteral("The file %1 could not be read: %2").arg(file, why), false);
    };
    const QString helper = helperPath();
    if (helper.isEmpty()) throw failed(QStringLiteral("its reader program (ravelle-file-reader) is not installed"));

    QProcess p;
    p.setProgram(helper);
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A child built with the address sanitizer cannot run under an address-space limit (its
    // shadow memory alone is terabytes of reserve): it gets the sanitizer's own limit on
    // resident memory. Leak reports would turn a good read into a failed one.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty()) asan += u':';
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + QStringLiteral("detect_leaks=0:hard_rss_limit_mb=%1").arg(megabytes(l.memoryBytes)));
    p.setProcessEnvironment(env);
#ifdef RAVELLE_ASAN
    constexpr bool limitAddressSpace = false;
#else
    constexpr bool limitAddressSpace = true;
#endif
    const rlim_t cpu = rlim_t(qMax(1, l.seconds));
    const rlim_t memory = rlim_t(qMax<qint64>(l.memoryBytes, 16 << 20));
    const unsigned wall = unsigned(2 * qMax(1, l.seconds));
    // Runs in the child between fork and exec: system calls only.
    p.setChildProcessModifier([cpu, memory, wall, limitAddressSpace] {
        rlimit r{cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &r);
        if (limitAddressSpace) {
            r = {memory, memory};
            setrlimit(RLIMIT_AS, &r);
        }
        r = {0, 0};
        setrlimit(RLIMIT_CORE, &r);
        setrlimit(RLIMIT_FSIZE, &r);  // the child writes no file
        // A child waiting on something that never comes is ended by the alarm.
        signal(SIGALRM, SIG_DFL);
        alarm(wall);
    });
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) throw failed(QStringLiteral("its reader program could not be started (%1)").arg(p.errorString()));

    QByteArray out, err;
    bool tooLong = false;
    for (;;) {
        const QByteArray more = p.readAllStandardOutput();
        // Grow by doubling, so a large answer is not copied over and over.
        if (out.size() + more.size() > out.capacity()) out.reserve(qMax(out.size() + more.size(), 2 * out.capacity()));
        out += more;
        err += p.readAllStandardError();
        if (err.size() > kErrorTail) err = err.right(kErrorTail);
        if (out.size() > l.outputBytes) {
            tooLong = true;
            p.kill();
            p.waitForFinished(-1);
            break;
        }
        if (p.state() == QProcess::NotRunning) break;
        p.waitForReadyRead(1000);
    }
    out += p.readAllStandardOutput();
    err += p.readAllStandardError();
    if (tooLong || out.size() > l.outputBytes)
        throw failed(QStringLiteral("its reader gave more than %1").arg(sizeText(l.outputBytes)));

    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == Ok) {
        try {
            return PacketFile::fromXml(out, file);
        } catch (const DataError& e) {
            throw failed(QStringLiteral("its reader's answer was damaged (%1)").arg(e.message()));
        }
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == ReaderRefused)
        throw ReaderChildError(QString::fromUtf8(out), true);

    QString why;
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == OutOfMemory) {
        why = QStringLiteral("reading it needs more than %1 of memory").arg(sizeText(l.memoryBytes));
    } else if (p.exitStatus() == QProcess::CrashExit) {
        const int sig = p.exitCode();
        if (sig == SIGXCPU || sig == SIGALRM || sig == SIGKILL)
            why = QStringLiteral("reading it takes longer than %1 s").arg(l.seconds);
        else
            why = QStringLiteral("its reader stopped on it (signal %1): the file is damaged or too large").arg(sig);
    } else {
        why = QStringLiteral("its reader stopped on it (exit code %1): the file is damaged or too large").arg(p.exitCode());
    }
    // What the child said (a library's complaint, a sanitizer report) goes to the log only.
    if (!err.isEmpty()) qWarning("ravelle-file-reader %s: %s", qUtf8Printable(file), err.right(4096).constData());
    throw failed(why);
}

}  // namespace ReaderChild
