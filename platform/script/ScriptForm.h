#pragma once
// Script forms: a form text (DFM) builds a Qt window whose controls become the fields of
// the unit's form class, with their events wired to the unit's methods.
#include "platform/script/ScriptValue.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QDialog;

namespace script {

class Interpreter;
class ScriptInstance;
class ControlObject;

class ScriptForm {
public:
    ~ScriptForm();
    QDialog* window() const { return m_window; }
    // The control (or non-visual component) of that name; null when there is none.
    QWidget* widget(const QString& name) const;
    std::shared_ptr<ScriptObject> object(const QString& name) const;
    // The form instance the script sees as Self.
    Value instance() const;
    // Shows the window modally; returns its modal result.
    int showModal();
    // Warnings of the build (unknown control classes, properties that were skipped).
    const QStringList& warnings() const { return m_warnings; }

private:
    friend class FormBuilder;
    friend class Interpreter;
    QDialog* m_window = nullptr;
    std::shared_ptr<ScriptInstance> m_instance;
    QHash<QString, std::shared_ptr<ScriptObject>> m_objects;  // lower-case names
    QStringList m_warnings;
    bool m_released = false;  // freed by the script that created it
};

}  // namespace script
