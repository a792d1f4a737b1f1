#pragma once
// Builds a script form from its form text: creates the controls and non-visual components,
// applies their properties, lays aligned and anchored controls out, ties data-aware controls
// to their fields (FieldBinding) and grids to their data sources, and wires OnXxx events to
// the methods of the unit's form class.
#include "platform/script/ScriptValue.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWidget;
class StreamObject;

namespace script {

class AlignLayout;
class ControlObject;
class Interpreter;
class ScriptForm;
struct ClassInfo;

class FormBuilder {
public:
    FormBuilder(Interpreter& in, ScriptForm& form, ClassInfo* cls) : m_in(in), m_form(form), m_cls(cls) {}

    // Builds the window into the form; script errors of the build are thrown.
    void build(const StreamObject& root);

private:
    void warn(const QString& w);
    void apply(const StreamObject& o, QWidget* w, ControlObject* obj);
    long long colorValue(const StreamObject& o, QStringView name);
    QWidget* create(const StreamObject& o, QWidget* parent, std::shared_ptr<ScriptObject>& obj);
    long long modalResult(const StreamObject& o);
    // A component of the form, or else an object the host gave the script by that name.
    std::shared_ptr<ScriptObject> lookup(const QString& name);
    // Align and Anchors of a control inside its parent.
    void arrange(const StreamObject& o, QWidget* w, QWidget* parent);
    // DataSource + DataField of a data-aware control, tied once every component exists.
    void bindField(const StreamObject& o, QWidget* w);
    void buildChild(const StreamObject& o, QWidget* parent);
    // Connects OnXxx = Handler to the handler method of the form class.
    void wireEvents(const StreamObject& o, QWidget* w, std::shared_ptr<ScriptObject> obj);

    Interpreter& m_in;
    ScriptForm& m_form;
    ClassInfo* m_cls;
    std::shared_ptr<ControlObject> m_formObject;
    std::vector<std::function<void()>> m_binds, m_wires;
    QHash<QString, QTimer*> m_timers;
    std::vector<AlignLayout*> m_layouts;  // in creation order: parents before their children
};

}  // namespace script
