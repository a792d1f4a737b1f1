#include "platform/report/ThaiFontMap.h"

#include <QFontDatabase>
#include <QHash>

namespace report {

namespace {
struct Entry {
    const char* name;
    const char* family;
    double factor;
};
// Size factors follow the metric look-alike settings the TLWG fonts ship with.
const Entry kTable[] = {
    {"tahoma", "Loma", 1.0},
    {"ms sans serif", "Loma", 1.0},
    {"microsoft sans serif", "Loma", 1.0},
    {"arial", "Loma", 1.0},
    {"verdana", "Loma", 1.0},
    {"segoe ui", "Loma", 1.0},
    {"angsana new", "Kinnari", 0.67},
    {"angsanaupc", "Kinnari", 0.67},
    {"browallia new", "Garuda", 0.68},
    {"browalliaupc", "Garuda", 0.68},
    {"cordia new", "Umpush", 0.65},
    {"cordiaupc", "Umpush", 0.65},
    {"th sarabunpsk", "Laksaman", 0.66},
    {"th sarabun new", "Laksaman", 0.66},
    {"th sarabun", "Laksaman", 0.66},
    {"times new roman", "Norasi", 1.0},
    {"courier new", "Tlwg Mono", 1.0},
    {"courier", "Tlwg Mono", 1.0},
    {"lucida console", "Tlwg Mono", 1.0},
    {"dillenia upc", "Norasi", 0.7},
    {"eucrosia upc", "Norasi", 0.7},
    {"freesia upc", "Garuda", 0.68},
    {"irisupc", "Garuda", 0.68},
    {"jasmineupc", "Kinnari", 0.67},
    {"kodchiangupc", "Kinnari", 0.67},
    {"lilyupc", "Umpush", 0.65},
};
}  // namespace

FontSubstitute ThaiFontMap::substitute(const QString& templateFontName)
{
    static const QHash<QString, FontSubstitute> table = [] {
        QHash<QString, FontSubstitute> t;
        for (const auto& e : kTable) t.insert(QString::fromLatin1(e.name), {QString::fromLatin1(e.family), e.factor});
        return t;
    }();
    const QString key = templateFontName.trimmed().toLower();
    auto it = table.constFind(key);
    if (it != table.constEnd()) return *it;
    // The TLWG families themselves and any other installed family stay as named.
    static QHash<QString, bool> installed;
    auto known = installed.constFind(key);
    if (known == installed.constEnd())
        known = installed.insert(key, !key.isEmpty() && QFontDatabase::hasFamily(templateFontName.trimmed()));
    if (*known) return {templateFontName.trimmed(), 1.0};
    return {QStringLiteral("Loma"), 1.0};
}

QFont ThaiFontMap::qfont(const ReportFont& f)
{
    const FontSubstitute sub = substitute(f.name);
    QFont font(sub.family);
    font.setPointSizeF(qMax(1.0, f.size * sub.sizeFactor));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    // Layout must not depend on the device's pixel grid: text measured for page
    // layout and text drawn on a printer or a preview must break the same way.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

}  // namespace report
