#pragma once
// The layout designer's model, without widgets: every edit of a report's layout (add,
// remove, move, resize, align, set a property, add or remove bands and groups) is a command
// over the report's object tree, so it can be undone and redone and what the engine prints
// is exactly what the designer shows. The tree stays the only copy: an edit changes the
// layout model and writes it back, or changes the tree and reloads the model; objects and
// properties the engine does not know are never touched.
//
//   report::LayoutEditor ed(report);
//   QString name = ed.addComponent("TppLabel", "ppHeaderBand1", QRect(0, 0, 30000, 5000));
//   ed.setProperty(name, "Caption", "รายชื่อ");
//   ed.moveBy({name}, 2000, 0);
//   ed.undo();
//
// Names: components and bands by their name in the tree (ppLabel3), groups likewise.
// Positions and sizes in thousandths of a millimetre, relative to the band.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "platform/report/Report.h"

namespace report {

// One row of the property grid.
struct LayoutProperty {
    enum class Kind { Text, Lines, Integer, Millimetres, Number, Bool, Choice, Color, Picture };
    QString name;     // "Caption", "Left", "Font.Size" ...
    Kind kind = Kind::Text;
    QVariant value;   // millimetres as double; colours as QColor; lines as QStringList
    QStringList choices;
    bool readOnly = false;
};

enum class LayoutAlign { Lefts, Rights, Tops, Bottoms, HorizontalCentres, VerticalCentres, SameWidth, SameHeight };

class LayoutEditor {
public:
    explicit LayoutEditor(Report& report);

    Report& report() { return m_report; }
    ReportDefinition& definition() { return m_report.definition(); }

    // ---- grid
    int gridSize = 1000;  // thousandths of a millimetre (1 mm)
    bool snapToGrid = true;
    int snap(int v) const;

    // ---- looking up
    ReportComponent* component(const QString& name) const;
    ReportBand* band(const QString& name) const;
    ReportGroup* group(const QString& name) const;
    // The band a component sits in (directly or inside a region).
    ReportBand* bandOf(const QString& componentName) const;
    // Caption of a band as the designer labels it ("Detail", "Group Header [clinic]" ...).
    static QString bandCaption(const ReportBand& band, const ReportDefinition& def);
    // What the designer shows inside a component: a label's caption, a field's name, the
    // kind of a system variable ...
    static QString designText(const ReportComponent& c);
    // The pipelines a report may bind and their fields, for the field list.
    struct PipelineFields {
        QString pipeline;  // name the templates use (ppDBPipeline, DBPipeLineLink1 ...)
        QStringList fields;
    };
    QList<PipelineFields> boundFields() const;

    // A name unique in the report file, the way the engine names new objects: the class
    // name without its leading "T" and the first free number (ppLabel3, SimpleGrid1).
    QString uniqueName(const QString& className) const;

    // ---- structure
    // Adds a component of a registered class to a band; returns its name (empty when the
    // class is unknown or the band missing). The rectangle is snapped.
    QString addComponent(const QString& className, const QString& bandName, const QRect& rect);
    // A DB text of a pipeline's field at a position of a band (dropped from the field list).
    QString addField(const QString& pipeline, const QString& field, const QString& bandName, const QPoint& pos);
    void remove(const QStringList& componentNames);
    // Optional bands: title, column header and footer, summary, page header and footer.
    // Returns the new band's name, or empty when the report has one of that kind already.
    QString addBand(BandKind kind);
    // Removes a band other than the detail band, with its components; group bands go with
    // their group.
    bool removeBand(const QString& bandName);
    // A group breaking on a field, with its header and footer band; returns its name.
    QString addGroup(const QString& breakField, const QString& pipeline = QStringLiteral("ppDBPipeline"));
    bool removeGroup(const QString& groupName);

    // ---- geometry
    void moveBy(const QStringList& names, int dx, int dy);
    // Moves one component into another band at a position (a drag across bands).
    void moveToBand(const QString& name, const QString& bandName, const QPoint& pos);
    void resizeBy(const QStringList& names, int dw, int dh);
    void setGeometry(const QString& name, const QRect& rect);
    void setBandHeight(const QString& bandName, int height);
    // Aligns the others to the first of names.
    void align(const QStringList& names, LayoutAlign how);

    // ---- properties (components, bands and groups)
    QList<LayoutProperty> properties(const QString& name) const;
    // Sets one property; false (and nothing changed) when the object or property is unknown
    // or the value does not fit.
    bool setProperty(const QString& name, const QString& property, const QVariant& value);

    // ---- undo and redo
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < int(m_commands.size()); }
    QString undoText() const;
    QString redoText() const;
    void undo();
    void redo();
    bool isModified() const { return m_done != m_saved; }
    void markSaved() { m_saved = m_done; }

    // Called after every change of the layout (edit, undo, redo).
    std::function<void()> changed;

private:
    struct Command {
        QString text;
        StreamObject before, after;
    };
    // Runs an edit as one command: the tree before and after it. An edit that leaves the tree
    // as it was records nothing. A structural edit works on the tree (the model's pointers
    // into it are stale afterwards); any other edit works on the model, which is written back.
    bool run(const QString& text, const std::function<bool()>& edit, bool structural = false);
    void restore(const StreamObject& tree);
    void notify();
    StreamObject* nodeOf(const QString& name) const;
    StreamObject* parentOf(const StreamObject* node) const;
    static StreamObject* parentIn(StreamObject& root, const StreamObject* node);

    Report& m_report;
    std::vector<Command> m_commands;
    int m_done = 0;
    int m_saved = 0;
    static constexpr int kMaxUndo = 200;
};

}  // namespace report
