#pragma once
// Test double of DialogService: records every call and answers from a queue.
// Constructing one installs it as DialogService::instance(); destroying it puts the
// previous service back.
//
//   ScriptedDialogService dialogs;
//   dialogs.answerYes();                 // the next question gets Yes
//   dialogs.answerText("HN001");         // the next input box / file prompt gets this text
//   ... run the code ...
//   EXPECT_EQ(dialogs.texts(ScriptedDialogService::Error), QStringList{"..."});
//   EXPECT_TRUE(dialogs.problems().isEmpty());
//
// A question asked with no answer queued, or with an answer of the wrong kind, gets the
// cautious answer (No, Cancel, cancelled input, "" for files) and is listed in problems().
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "platform/ui/DialogService.h"

class ScriptedDialogService : public DialogService {
public:
    enum Kind {
        Message,
        Info,
        Warning,
        Error,
        YesNo,
        YesNoCancel,
        OkCancel,
        Input,
        Password,
        OpenFile,
        SaveFile,
        Directory
    };
    struct Call {
        Kind kind;
        QString caption;
        QString text;    // message, question or prompt
        QString answer;  // "Yes", "No", "Cancel", "OK", the text given, or "" for none
        QString detail;  // an input box's default, a file or folder prompt's start folder, an
                         // exception's details
    };

    ScriptedDialogService();
    ~ScriptedDialogService() override;
    ScriptedDialogService(const ScriptedDialogService&) = delete;
    ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

    // Queue answers (consumed in order by questions and prompts; messages take none).
    void answerYes();
    void answerNo();
    void answerCancel();                   // also cancels an input box or a file prompt
    void answerOk() { answerYes(); }       // OK of askOkCancel
    void answerText(const QString& text);  // input boxes, passwords, file and folder prompts

    // Called as each call is made, before it returns (a test looks at the screen then).
    std::function<void(const Call&)> onCall;

    const QList<Call>& calls() const { return calls_; }
    QStringList texts(Kind kind) const;  // the texts of the calls of one kind, in order
    int count(Kind kind) const;
    QString lastText() const { return calls_.isEmpty() ? QString() : calls_.back().text; }
    int pendingAnswers() const { return int(queue_.size()); }
    const QStringList& problems() const { return problems_; }
    void clear();

    void showMessage(const QString& text) override;
    void showInfo(const QString& text, const QString& caption = {}) override;
    void showWarning(const QString& text, const QString& caption = {}) override;
    void showError(const QString& text, const QString& caption = {}) override;
    // Noted as an Error call: the message as text, the details as detail.
    void showException(const std::exception& e, const QString& caption = {}) override;
    bool askYesNo(const QString& text, const QString& caption = {}) override;
    Answer askYesNoCancel(const QString& text, const QString& caption = {}) override;
    bool askOkCancel(const QString& text, const QString& caption = {}) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& def = {}) override;
    std::optional<QString> inputPassword(const QString& caption, const QString& prompt) override;
    QString openFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) override;
    QString saveFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) override;
    QString directory(const QString& caption, const QString& dir = {}) override;

private:
    struct Scripted {
        enum Type { Yes, No, Cancel, Text } type;
        QString text;
    };
    // The next queued answer, or nullopt (noted as a problem) when none is queued.
    std::optional<Scripted> take(Kind kind, const QString& text);
    void note(Kind kind, const QString& caption, const QString& text, const QString& answer,
              const QString& detail = {});
    std::optional<QString> textAnswer(Kind kind, const QString& caption, const QString& prompt, const QString& detail);

    DialogService* previous_ = nullptr;
    std::deque<Scripted> queue_;
    QList<Call> calls_;
    QStringList problems_;
};
