/*
 * Exposes a QTimer to scripts as two properties: "enabled" reads isActive and writes start or
 * stop, and "interval" reads and writes milliseconds. Any other name returns false.
 */
#include "platform/script/ScriptFormTimer.h"

namespace script {

bool TimerObject::get(const QString& name, Args&, Value& out)
{
    // QPointer turns null once the timer is destroyed, so every name is then reported unhandled.
    if (!m_t) return false;
    if (name == QLatin1String("enabled"))
        out = Value(m_t->isActive());
    else if (name == QLatin1String("interval"))
        out = Value((long long)m_t->interval());
    else
        return false;
    return true;
}

bool TimerObject::set(const QString& name, Args&, const Value& v)
{
    if (!m_t) return false;
    if (name == QLatin1String("enabled")) {
        if (v.toBool())
            m_t->start();
        else
            m_t->stop();
    } else if (name == QLatin1String("interval")) {
        m_t->setInterval(int(v.toInt()));
    } else
        return false;
    return true;
}

}  // namespace script
