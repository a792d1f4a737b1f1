#pragma once
// The layout designer without its window: the data module's report, edited in place through
// a LayoutEditor; the palette; the designer's own settings in "RBuilder.ini" in the data
// folder; the preview with the query's data; and keeping or dropping the changes.
#include "platform/report/LayoutEditor.h"
#include "reporting/LayoutCodeLogic.h"

#include <QList>
#include <QString>

class TRBuilderDM;

class TLayoutDesignerLogic {
public:
    explicit TLayoutDesignerLogic(TRBuilderDM& dm);

    static QString Caption() { return QStringLiteral("ZNB ReportBuilder"); }

    report::LayoutEditor& editor() { return m_editor; }
    // The code tab: the template's code, kept and dropped with the layout.
    LayoutCodeLogic& code() { return m_code; }
    report::Report& report();

    // The components a template can be built of, in palette order.
    struct PaletteEntry {
        QString className;
        QString hint;
    };
    static QList<PaletteEntry> palette();
    // Bands a report may have once each (for the "Band" menu), with their captions.
    static QList<QPair<report::BandKind, QString>> optionalBands();

    // ---- settings ("RBuilder.ini" in the data folder, section "Designer")
    static QString settingsFileName();
    double zoom = 1.0;
    void loadSettings();
    void saveSettings() const;

    // ---- keeping or dropping the changes
    bool isModified() const { return m_editor.isModified() || m_code.isModified(); }
    // The report keeps what was designed and the code written; the code is bound to the new
    // layout.
    void keep();
    // The report as it was when the designer opened.
    void discard();

    // The screen preview with the query's current data and the code as written. Whatever the
    // template's code changes
    // while printing is not kept in the design. Throws what the preview throws.
    void preview();

    // Removes the group whose header or footer band that is; false when it is no group's.
    bool removeGroupOf(const QString& bandName);

    // Reads a picture file into an image component; false and the reason when it cannot.
    bool loadPicture(const QString& component, const QString& fileName, QString* error);

private:
    TRBuilderDM& m_dm;
    report::LayoutEditor m_editor;
    StreamObject m_original;
    LayoutCodeLogic m_code;
};
