/*
 * Keeps the designer's state apart from its window. A LayoutEditor and a LayoutCodeLogic both edit
 * the data module's report in place, while a copy of the report's tree taken at construction is
 * what discard() puts back. keep() saves the definition, stores the code and marks both sides
 * saved. preview() saves and stores the same way, then reloads the layout after printing so that
 * values set by the code while running stay out of the design. Grid size, snapping and zoom are
 * read from and written to the "Designer" section of an ini file in the data folder.
 */
#include "reporting/LayoutDesignerLogic.h"

#include <QDir>
#include <QImageReader>

#include "platform/report/ComponentRegistry.h"
#include "platform/text/AppPaths.h"
#include "platform/text/IniFile.h"
#include "reporting/RBuilderDMU.h"

namespace {
// Every designer setting is read from and written to this one section.
const QString kSection = QStringLiteral("Designer");
}

// The comma operator runs save() first, so the definition is written into the tree before
// m_original is initialised from tree(). m_original is set only here, so discard() always returns
// to the state the report had when this object was made.
TLayoutDesignerLogic::TLayoutDesignerLogic(TRBuilderDM& dm)
    : m_dm(dm)
    , m_editor(dm.ppReport)
    , m_original((dm.ppReport.definition().save(), dm.ppReport.tree()))
    , m_code(dm.ppReport)
{
}

report::Report& TLayoutDesignerLogic::report() { return m_dm.ppReport; }

// The result follows the registry's order, not the order of the list below. A registered class
// that is not listed, or a listed name the registry lacks, does not appear.
QList<TLayoutDesignerLogic::PaletteEntry> TLayoutDesignerLogic::palette()
{
    // The objects a hospital template is made of; other registered classes (rich text, bar
    // codes) are kept and drawn when a template has them but are not offered.
    static const QStringList offered = {"TppLabel",    "TppMemo",      "TppSystemVariable", "TppVariable",
                                        "TppImage",    "TppShape",     "TppLine",           "TppRegion",
                                        "TppSubReport", "TRotatedLabel", "TSimpleGrid",     "TppDBText",
                                        "TppDBMemo",   "TppDBCalc",    "TppDBImage"};
    QList<PaletteEntry> out;
    // Names are compared case-insensitively, so "TPPLABEL" in the registry still matches
    // "TppLabel".
    for (const report::ComponentClass& c :
         report::ComponentRegistry::instance().palette(QStringLiteral("Standard Components")))
        if (offered.contains(c.className, Qt::CaseInsensitive)) out.append({c.className, c.hint});
    return out;
}

// This order is the order of the "Add" entries in the Bands menu.
QList<QPair<report::BandKind, QString>> TLayoutDesignerLogic::optionalBands()
{
    using report::BandKind;
    return {{BandKind::Title, QStringLiteral("Title")},
            {BandKind::Header, QStringLiteral("Header")},
            {BandKind::ColumnHeader, QStringLiteral("Column Header")},
            {BandKind::ColumnFooter, QStringLiteral("Column Footer")},
            {BandKind::Summary, QStringLiteral("Summary")},
            {BandKind::Footer, QStringLiteral("Footer")}};
}

QString TLayoutDesignerLogic::settingsFileName() { return QDir(AppPaths::dataDir()).filePath(QStringLiteral("RBuilder.ini")); }

void TLayoutDesignerLogic::loadSettings()
{
    const IniFile ini(settingsFileName());
    // Values are clamped after reading, so a hand-edited grid of 50 becomes 100 and 30000 becomes
    // 20000. A missing key gives 1000, and snapping defaults to on.
    m_editor.gridSize = qBound(100, ini.readInteger(kSection, QStringLiteral("GridSize"), 1000), 20000);
    m_editor.snapToGrid = ini.readBool(kSection, QStringLiteral("SnapToGrid"), true);
    // Zoom is stored as a whole percentage: 150 reads as 1.5, and 10 is raised to 25, giving 0.25.
    zoom = qBound(25, ini.readInteger(kSection, QStringLiteral("Zoom"), 100), 400) / 100.0;
}

void TLayoutDesignerLogic::saveSettings() const
{
    // Creates the data folder first so that the ini file can be written on a first run.
    QDir().mkpath(AppPaths::dataDir());
    IniFile ini(settingsFileName());
    ini.writeInteger(kSection, QStringLiteral("GridSize"), m_editor.gridSize);
    ini.writeBool(kSection, QStringLiteral("SnapToGrid"), m_editor.snapToGrid);
    // qRound turns the factor back into a percentage, so 1.25 is written as 125.
    ini.writeInteger(kSection, QStringLiteral("Zoom"), qRound(zoom * 100));
}

// The definition is saved into the tree before the code is stored. Both sides are then marked
// saved so that isModified() turns false, and refreshCode lets the data module pick up the stored
// code.
void TLayoutDesignerLogic::keep()
{
    m_dm.ppReport.definition().save();
    m_code.store();
    m_code.markSaved();
    m_editor.markSaved();
    m_dm.refreshCode();
}

void TLayoutDesignerLogic::discard()
{
    // Puts the snapshot back into the tree and rebuilds the layout from it. The code is reloaded
    // so the code tab matches the restored report.
    m_dm.ppReport.tree() = m_original;
    m_dm.ppReport.reloadLayout();
    m_code.reload();
    m_dm.refreshCode();
}

// Saves and stores just as keep() does but marks nothing saved, so isModified() is unchanged by a
// preview.
void TLayoutDesignerLogic::preview()
{
    m_dm.ppReport.definition().save();
    m_code.store();
    m_dm.refreshCode();
    // This destructor runs whether m_dm.preview() returns or throws, so the layout is rebuilt from
    // the tree in both cases. Any exception still reaches the caller.
    struct Reload {
        TRBuilderDM& dm;
        ~Reload()
        {
            // The design is in the tree; values the code set while printing are not.
            dm.ppReport.reloadLayout();
            dm.refreshCode();
        }
    } reload{m_dm};
    m_dm.preview();
}

bool TLayoutDesignerLogic::removeGroupOf(const QString& bandName)
{
    // The first group whose header or footer band has this name is removed by the group's own
    // name, and the result is removeGroup's. A missing header or footer is skipped rather than
    // compared.
    for (const auto& g : m_editor.definition().groups)
        if ((g->header && g->header->name == bandName) || (g->footer && g->footer->name == bandName))
            return m_editor.removeGroup(g->name);
    return false;
}

bool TLayoutDesignerLogic::loadPicture(const QString& component, const QString& fileName, QString* error)
{
    QImageReader reader(fileName);
    const QImage image = reader.read();
    // A null image means the file could not be opened or decoded; errorString() gives the reader's
    // reason.
    if (image.isNull()) {
        if (error) *error = QStringLiteral("Cannot read the picture %1: %2").arg(fileName, reader.errorString());
        return false;
    }
    // A refused "Picture" property is reported as the component not being an image. As above, the
    // message is written only when error is not null.
    if (!m_editor.setProperty(component, QStringLiteral("Picture"), image)) {
        if (error) *error = QStringLiteral("%1 is not an image").arg(component);
        return false;
    }
    return true;
}
