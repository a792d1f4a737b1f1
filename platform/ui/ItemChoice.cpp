/*
 * choose() goes to the installed ItemChoice, or else to a function-local WidgetItemChoice. The
 * widget version shows a non-editable QInputDialog list over the active window. The scripted
 * version pops queued answers, records each call, and installs itself on construction. On
 * destruction it restores the previous instance, but only while it is still the installed one.
 */
#include "platform/ui/ItemChoice.h"

#include "platform/ui/BalloonGuard.h"

#include <QApplication>
#include <QInputDialog>

namespace {
ItemChoice* g_installed = nullptr;
}  // namespace

ItemChoice& ItemChoice::instance()
{
    static WidgetItemChoice real;
    return g_installed ? *g_installed : real;
}

void ItemChoice::setInstance(ItemChoice* choice) { g_installed = choice; }

std::optional<QString> WidgetItemChoice::choose(const QString& caption, const QString& prompt, const QStringList& items,
                                                int current)
{
    bool ok = false;
    BalloonGuard::Suspend noBalloons;
    // An empty caption falls back to the application name.
    const QString title = caption.isEmpty() ? QApplication::applicationName() : caption;
    QWidget* parent = QApplication::activeWindow();
    if (BalloonGuard::isBalloon(parent)) parent = nullptr;  // hidden while the dialog is open
    const QString text = QInputDialog::getItem(parent, title, prompt, items, current, false, &ok);
    // When ok is false (Cancel or Esc), the returned text is ignored.
    if (!ok) return std::nullopt;
    return text;
}

ScriptedItemChoice::ScriptedItemChoice() : m_previous(&ItemChoice::instance()) { ItemChoice::setInstance(this); }

ScriptedItemChoice::~ScriptedItemChoice()
{
    // A later double that is still installed is left in place.
    if (&ItemChoice::instance() == this) ItemChoice::setInstance(m_previous);
}

std::optional<QString> ScriptedItemChoice::choose(const QString& caption, const QString& prompt,
                                                  const QStringList& items, int)
{
    std::optional<QString> answer;
    if (m_answers.empty()) {
        problems << QStringLiteral("choice \"%1\" not answered").arg(prompt);
    } else {
        answer = m_answers.front();
        m_answers.pop_front();
        // A queued cancel passes through as nullopt. A text not among the items, such as "B" for
        // items A and C, is listed in problems and becomes a cancel.
        if (answer && !items.contains(*answer)) {
            problems << QStringLiteral("choice \"%1\" answered with \"%2\", not one of its items").arg(prompt, *answer);
            answer.reset();
        }
    }
    calls.append({caption, prompt, items, answer});
    return answer;
}
