#pragma once
// A timer of a script form as scripts see it: Enabled and Interval (OnTimer is wired by the
// form builder).
#include "platform/script/ScriptValue.h"

#include <QPointer>
#include <QTimer>

namespace script {

class TimerObject : public ScriptObject {
public:
    explicit TimerObject(QTimer* t) : m_t(t) {}
    QString className() const override { return QStringLiteral("TTimer"); }
    bool get(const QString& name, Args& args, Value& out) override;
    bool set(const QString& name, Args& args, const Value& v) override;

private:
    QPointer<QTimer> m_t;
};

}  // namespace script
