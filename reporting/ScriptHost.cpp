#include "reporting/ScriptHost.h"

#include "platform/script/ConfinedFolder.h"
#include "platform/script/ScriptFileRoutines.h"

#include "core/KevraDMU.h"
#include "platform/data/DataError.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/text/AppPaths.h"
#include "platform/text/Cp874.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using script::Value;

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DataError(QStringLiteral("Cannot read ") + path);
    return Cp874::decode(f.readAll());
}

std::optional<QString> readIfExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return Cp874::decode(f.readAll());
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw DataError(QStringLiteral("Cannot write ") + path);
}

QString quoted(const QString& value) { return QStringLiteral("\"") + EscapeSQLString(value) + QStringLiteral("\""); }

// The stored file of a unit in the script folder, by the name the interpreter asks for.
std::optional<QString> scriptFolderFile(const QString& unitName, const QString& extension)
{
    const QString base = ScriptFileName(unitName);
    if (base.isEmpty()) return std::nullopt;
    // A script names the unit: the file is opened beneath the folder, no link followed.
    const int fd = ConfinedFolder(ScriptFolder()).open(base + extension, O_RDONLY);
    if (fd < 0) return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return Cp874::decode(f.readAll());
}

// The data-folder override of the script centre's script, when it names this unit.
struct Override {
    std::optional<QString> pas, dfm;
};
Override overrideFor(const QString& unitName)
{
    Override o;
    const QString dir = AppPaths::dataDir() + QLatin1Char('/');
    const std::optional<QString> pas = readIfExists(dir + QStringLiteral("kevra.pas"));
    if (!pas) return o;
    const QString named = DeclaredUnitName(*pas);
    if (named.isEmpty() || named.compare(unitName, Qt::CaseInsensitive) != 0) return o;
    o.pas = pas;
    o.dfm = readIfExists(dir + QStringLiteral("kevra.dfm"));
    return o;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Files

QString ScriptFolder()
{
    const QString dir = AppPaths::dataDir() + QStringLiteral("/kevra_script");
    QDir().mkpath(dir);
    return dir;
}

QString ScriptFileName(const QString& Name)
{
    QString out;
    out.reserve(Name.size());
    for (const QChar c : Name) {
        if (c == QLatin1Char(' '))
            out += QLatin1Char('_');
        else if (c.unicode() < 0x20 || c == QChar(0x7f) || QStringLiteral("/\\:*?\"<>|").contains(c))
            continue;
        else
            out += c;
    }
    // ".." (and longer runs of dots) could climb out; leading dots hide the file.
    while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("."));
    while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
    return out;
}

QString ScriptFilesFolder()
{
    const QString dir = AppPaths::dataDir() + QStringLiteral("/script-files");
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return dir;
}

void RegisterScriptFileRoutines(script::Interpreter& in) { script::registerFileRoutines(in, ScriptFilesFolder); }

QString DeclaredUnitName(const QString& Source)
{
    // Comments may stand before the unit line.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(?:\{[^}]*\}|\(\*.*?\*\)|//[^\n]*\n)\s*)*unit\s+([A-Za-z_][\w.]*)\s*;)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(Source);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::optional<QByteArray> LoadDoraemonItem(const QString& Category, const QString& ItemName, const QString& ItemType)
{
    const DataPacket rows = Kevra_GetDataSet(QStringLiteral("select itemdata from doraemon where category=") +
                                             quoted(Category) + QStringLiteral(" and itemname=") + quoted(ItemName) +
                                             QStringLiteral(" and itemtype=") + quoted(ItemType));
    if (rows.rowCount() < 1) return std::nullopt;
    return rows.value(0, QStringLiteral("itemdata")).toByteArray();
}

void SaveDoraemonItem(const QString& Category, const QString& ItemName, const QString& ItemType,
                      const QString& FileName)
{
    try {
        const std::optional<QByteArray> data = LoadDoraemonItem(Category, ItemName, ItemType);
        if (!data) return;
        QString path = FileName;
        if (path.isEmpty()) {
            const QString base = ScriptFileName(ItemName + QLatin1Char('.') + ItemType);
            if (base.isEmpty()) return;
            path = AppPaths::dataDir() + QLatin1Char('/') + base;
        }
        writeBytes(path, *data);
    } catch (...) {
        // The caller decides by the file (or by LoadDoraemonItem) what it got.
    }
}

// ---------------------------------------------------------------------------------------
// Host

namespace {
TScriptHost* g_host = nullptr;
}

TScriptHost& ScriptHost()
{
    // Freed as the application object goes, while windows can still be freed: the forms a
    // script made live in the host's interpreters, and a static host would be destroyed
    // only after the application, when freeing a window crashes.
    if (!g_host) {
        g_host = new TScriptHost;
        qAddPostRoutine([] { delete std::exchange(g_host, nullptr); });
    }
    return *g_host;
}

TScriptHost::TScriptHost()
    : m_jvInter(std::make_unique<script::Interpreter>())
    , m_jvInterFm(std::make_unique<script::Interpreter>())
{
    FieldList fields;
    for (const char* name : {"Name", "Value"}) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = FieldType::String;
        f.size = 200;
        fields << f;
    }
    GlobalDataset.createDataSet(fields);
    GlobalDataset.setIndexFieldNames(QStringLiteral("Name"));

    AnswerScriptNames(*m_jvInter);
    AnswerScriptNames(*m_jvInterFm);
    RegisterScriptFileRoutines(*m_jvInter);
    RegisterScriptFileRoutines(*m_jvInterFm);
    // The script centre's interpreter: "kevra.pas"/"kevra.dfm" of the data folder answer for
    // the unit the override names.
    m_jvInterFm->setUnitSourceCallback([](const QString& unit) { return overrideFor(unit).pas; });
    m_jvInterFm->setFormFileCallback([](const QString& unit) { return overrideFor(unit).dfm; });
    // Units a template program uses come from the script folder.
    m_jvInter->setUnitSourceCallback(
        [](const QString& unit) { return scriptFolderFile(unit, QStringLiteral(".pas")); });
}

TScriptHost::~TScriptHost() { QObject::disconnect(m_moduleGone); }

void TScriptHost::AnswerScriptNames(script::Interpreter& in)
{
    in.setValueCallback([this](const QString& n, script::Args& a, Value& r) { return JvInterGetValue(n, a, r); });
    in.setValueResolver([this](const QString& lower) { return ResolveValue(lower); });
    // The scratch datasets stand for the data module in use.
    const script::Interpreter::StableWatch watch{[]() -> const void* { return KevraDM; }, &m_objectsMade};
    for (const char* name : {"fcds", "fcds2", "fcds3"}) in.setStableName(QString::fromLatin1(name), watch);
}

void TScriptHost::runForm(script::Interpreter& in, const QString& source, const QString& dfm, const QString& unitName)
{
    if (!in.runForm(source, dfm, unitName)) throw DataError(in.errorText());
}

void TScriptHost::RunScriptForm(const QString& FileName)
{
    const QFileInfo file(FileName);
    const QString beside = file.absolutePath() + QLatin1Char('/') + file.completeBaseName();
    // The main unit's form text lies beside its file.
    runScriptFile(FileName, readText(FileName), [beside]() -> std::optional<QString> {
        for (const char* ext : {".dfm", ".DFM", ".Dfm"})
            if (auto t = readIfExists(beside + QLatin1String(ext))) return t;
        return std::nullopt;
    });
}

void TScriptHost::runScriptFile(const QString& FileName, const QString& source,
                                const std::function<std::optional<QString>()>& mainDfm)
{
    ScriptFormName = QString(FileName).replace(QLatin1Char(' '), QLatin1Char('_'));
    script::Interpreter in;
    AnswerScriptNames(in);
    in.setUnitSourceCallback([](const QString& unit) { return scriptFolderFile(unit, QStringLiteral(".pas")); });
    RegisterScriptFileRoutines(in);
    const QString mainUnit = DeclaredUnitName(source);
    in.setFormFileCallback([mainDfm, mainUnit](const QString& unit) -> std::optional<QString> {
        // Other units' form texts lie in the script folder.
        if (mainUnit.isEmpty() || unit.compare(mainUnit, Qt::CaseInsensitive) == 0)
            if (auto t = mainDfm()) return t;
        return scriptFolderFile(unit, QStringLiteral(".dfm"));
    });
    runForm(in, source, QString(), mainUnit.isEmpty() ? QFileInfo(FileName).completeBaseName() : mainUnit);
}

void TScriptHost::RunScriptProgram(const QString& ScriptName)
{
    const DataPacket rows = Kevra_GetDataSet(
        QStringLiteral("select script_text, script_dfm from sys_app_script where script_name=") + quoted(ScriptName));
    if (rows.rowCount() < 1) return;
    const QString base = ScriptFileName(ScriptName);
    if (base.isEmpty()) throw DataError(QStringLiteral("The script name \"%1\" is no file name").arg(ScriptName));
    const QString stem = ScriptFolder() + QLatin1Char('/') + base;
    // Scripts call this by name: the files go beneath the folder, never through a link.
    const ConfinedFolder folder(ScriptFolder());
    for (const auto& [ext, field] : {std::pair{".pas", "script_text"}, std::pair{".dfm", "script_dfm"}})
        if (!folder.write(base + QLatin1String(ext), rows.value(0, QLatin1String(field)).toByteArray()))
            throw DataError(
                QStringLiteral("Cannot write %1%2: %3").arg(stem, QLatin1String(ext), qt_error_string(errno)));
    // Run from the row's own texts, the ones just written: nothing put in the folder
    // meanwhile (a link in place of a file) is read back.
    const auto text = [&](const char* field) { return Cp874::decode(rows.value(0, QLatin1String(field)).toByteArray()); };
    const QString dfm = text("script_dfm");
    runScriptFile(stem + QStringLiteral(".pas"), text("script_text"), [dfm]() -> std::optional<QString> { return dfm; });
}

void TScriptHost::RunTemplateScript(const QString& Script, const QString& Dfm)
{
    if (!Dfm.trimmed().isEmpty()) {
        // The pipeline's temporary files hold the same texts; the form runs from what the
        // template row gave, so a file changed meanwhile cannot slip in.
        ScriptFormName = QStringLiteral("ZNB-Script.PAS");
        script::Interpreter in;
        AnswerScriptNames(in);
        in.setUnitSourceCallback([](const QString& unit) { return scriptFolderFile(unit, QStringLiteral(".pas")); });
        RegisterScriptFileRoutines(in);
        runForm(in, Script, Dfm, QStringLiteral("ZNB-Script"));
        return;
    }
    if (!Script.contains(QLatin1String(" main"))) return;
    m_jvInter->reset();
    if (!m_jvInter->runProgram(Script, QStringLiteral("ZNB-Script"))) throw DataError(m_jvInter->errorText());
}

void TScriptHost::RunScriptCenterForm(const QString& Pas, const QString& Dfm)
{
    const QString unit = DeclaredUnitName(Pas);
    const Override o = overrideFor(unit.isEmpty() ? QStringLiteral("kevra") : unit);
    m_jvInterFm->reset();
    runForm(*m_jvInterFm, o.pas.value_or(Pas), o.pas ? o.dfm.value_or(Dfm) : Dfm,
            unit.isEmpty() ? QStringLiteral("kevra") : unit);
}
