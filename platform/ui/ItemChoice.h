#pragma once
// Picking one entry of a list in a small dialog (a printer, for example). Like the other
// services it has instance()/setInstance(), so tests answer in place of a person.
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class ItemChoice {
public:
    virtual ~ItemChoice() = default;
    // One of `items` (the one at `current` offered first); nullopt when the user cancels.
    virtual std::optional<QString> choose(const QString& caption, const QString& prompt, const QStringList& items,
                                          int current = 0) = 0;

    static ItemChoice& instance();
    static void setInstance(ItemChoice* choice);  // not owned; nullptr restores the real dialog
};

// The real dialog over the active window.
class WidgetItemChoice : public ItemChoice {
public:
    std::optional<QString> choose(const QString& caption, const QString& prompt, const QStringList& items,
                                  int current = 0) override;
};

// Test double: answers from a queue and records every question. A question without an
// answer queued, or answered with a text that is not one of its items, is cancelled and
// listed in problems(). Installs itself while it lives.
class ScriptedItemChoice : public ItemChoice {
public:
    struct Call {
        QString caption;
        QString prompt;
        QStringList items;
        std::optional<QString> answer;
    };

    ScriptedItemChoice();
    ~ScriptedItemChoice() override;
    ScriptedItemChoice(const ScriptedItemChoice&) = delete;
    ScriptedItemChoice& operator=(const ScriptedItemChoice&) = delete;

    void answer(const QString& item) { m_answers.push_back(item); }
    void answerCancel() { m_answers.push_back(std::nullopt); }

    std::optional<QString> choose(const QString& caption, const QString& prompt, const QStringList& items,
                                  int current = 0) override;

    QList<Call> calls;
    QStringList problems;
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    std::deque<std::optional<QString>> m_answers;
    ItemChoice* m_previous;
};
