/*
 * Stands in for the dialog service in tests: while one exists it is the installed DialogService,
 * and each message, question or prompt is answered from a first-in, first-out queue of scripted
 * answers and recorded as a Call. Questions and prompts go through take(), which pops the next
 * answer or records a problem when the queue is empty. Each method then checks the answer's type,
 * falls back to the cautious answer and records a problem on a mismatch, and finally calls note(),
 * which appends the Call and fires onCall. Messages take no answer and only call note(), and
 * clear() empties the queue, the calls and the problems together.
 */
#include "platform/ui/ScriptedDialogService.h"

namespace {
const char* kindName(ScriptedDialogService::Kind k)
{
    // The names follow the order of Kind, so the value of a Kind picks its name; they are used
    // only in problem texts.
    static const char* names[] = {"message",       "info",           "warning",      "error",
                                  "askYesNo",      "askYesNoCancel", "askOkCancel",  "inputBox",
                                  "inputPassword", "openFileName",   "saveFileName", "directory"};
    return names[k];
}
}  // namespace

// The current instance is captured before this one is installed, so the destructor can put it
// back.
ScriptedDialogService::ScriptedDialogService() : previous_(&DialogService::instance())
{
    DialogService::setInstance(this);
}

ScriptedDialogService::~ScriptedDialogService()
{
    // The previous service comes back only if this one is still installed; a double installed
    // later and still alive is left in place.
    if (&DialogService::instance() == this) DialogService::setInstance(previous_);
}

void ScriptedDialogService::answerYes() { queue_.push_back({Scripted::Yes, {}}); }
void ScriptedDialogService::answerNo() { queue_.push_back({Scripted::No, {}}); }
void ScriptedDialogService::answerCancel() { queue_.push_back({Scripted::Cancel, {}}); }
void ScriptedDialogService::answerText(const QString& text) { queue_.push_back({Scripted::Text, text}); }

QStringList ScriptedDialogService::texts(Kind kind) const
{
    QStringList out;
    for (const Call& c : calls_)
        if (c.kind == kind) out << c.text;
    return out;
}

// Builds the same list as texts() and counts it.
int ScriptedDialogService::count(Kind kind) const { return int(texts(kind).size()); }

void ScriptedDialogService::clear()
{
    queue_.clear();
    calls_.clear();
    problems_.clear();
}

std::optional<ScriptedDialogService::Scripted> ScriptedDialogService::take(Kind kind, const QString& text)
{
    if (queue_.empty()) {
        // Nothing is popped; the caller then gives its cautious answer, and the call is still
        // noted.
        problems_ << QStringLiteral("%1 \"%2\" asked with no answer queued").arg(kindName(kind), text);
        return std::nullopt;
    }
    Scripted s = queue_.front();
    queue_.pop_front();
    return s;
}

void ScriptedDialogService::note(Kind kind, const QString& caption, const QString& text, const QString& answer,
                                 const QString& detail)
{
    calls_.push_back({kind, caption, text, answer, detail});
    // Fired after the Call is appended, so calls() already includes it while the callback runs.
    if (onCall) onCall(calls_.back());
}

void ScriptedDialogService::showMessage(const QString& text) { note(Message, {}, text, {}); }
void ScriptedDialogService::showInfo(const QString& text, const QString& caption) { note(Info, caption, text, {}); }
void ScriptedDialogService::showWarning(const QString& text, const QString& caption)
{
    note(Warning, caption, text, {});
}
void ScriptedDialogService::showError(const QString& text, const QString& caption) { note(Error, caption, text, {}); }
void ScriptedDialogService::showException(const std::exception& e, const QString& caption)
{
    const ExceptionText t = describe(e);
    // The message and details come from describe(), and the call is recorded as Error, so
    // texts(Error) also lists exception messages.
    note(Error, caption, t.message, {}, t.details);
}

bool ScriptedDialogService::askYesNo(const QString& text, const QString& caption)
{
    const auto s = take(YesNo, text);
    bool yes = false;
    // A text answer counts as No and is listed as a problem; with nothing queued the answer is
    // also No, and take() has already listed the problem.
    if (s && s->type == Scripted::Text)
        problems_ << QStringLiteral("askYesNo \"%1\" answered with a text").arg(text);
    else if (s)
        yes = s->type == Scripted::Yes;
    note(YesNo, caption, text, yes ? QStringLiteral("Yes") : QStringLiteral("No"));
    return yes;
}

DialogService::Answer ScriptedDialogService::askYesNoCancel(const QString& text, const QString& caption)
{
    const auto s = take(YesNoCancel, text);
    Answer a = Answer::Cancel;
    if (s && s->type == Scripted::Text)
        problems_ << QStringLiteral("askYesNoCancel \"%1\" answered with a text").arg(text);
    else if (s)
        a = s->type == Scripted::Yes ? Answer::Yes : s->type == Scripted::No ? Answer::No : Answer::Cancel;
    note(YesNoCancel, caption, text,
         a == Answer::Yes  ? QStringLiteral("Yes")
         : a == Answer::No ? QStringLiteral("No")
                           : QStringLiteral("Cancel"));
    return a;
}

bool ScriptedDialogService::askOkCancel(const QString& text, const QString& caption)
{
    const auto s = take(OkCancel, text);
    bool ok = false;
    // answerOk() queues Yes, so Yes means OK; No or a text is a mismatch and gives Cancel, as a
    // queued Cancel does without a problem.
    if (s && (s->type == Scripted::Text || s->type == Scripted::No))
        problems_ << QStringLiteral("askOkCancel \"%1\" answered with neither OK nor Cancel").arg(text);
    else if (s)
        ok = s->type == Scripted::Yes;
    note(OkCancel, caption, text, ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
    return ok;
}

std::optional<QString> ScriptedDialogService::textAnswer(Kind kind, const QString& caption, const QString& prompt,
                                                         const QString& detail)
{
    const auto s = take(kind, prompt);
    std::optional<QString> result;
    // A text answer is returned as given, even an empty one. Cancel gives nullopt with no problem,
    // Yes or No give nullopt with a problem, and any nullopt is noted with the answer "".
    if (s && s->type == Scripted::Text)
        result = s->text;
    else if (s && s->type != Scripted::Cancel)
        problems_ << QStringLiteral("%1 \"%2\" answered with Yes or No").arg(kindName(kind), prompt);
    note(kind, caption, prompt, result.value_or(QString()), detail);
    return result;
}

std::optional<QString> ScriptedDialogService::inputBox(const QString& caption, const QString& prompt,
                                                       const QString& def)
{
    return textAnswer(Input, caption, prompt, def);
}

std::optional<QString> ScriptedDialogService::inputPassword(const QString& caption, const QString& prompt)
{
    return textAnswer(Password, caption, prompt, {});
}

QString ScriptedDialogService::openFileName(const QString& caption, const QString& dir, const QString&)
{
    // The file and folder prompts pass the caption as the prompt, so texts(OpenFile) lists
    // captions. The filter is ignored, the start folder is noted as detail, and a cancelled prompt
    // returns "".
    return textAnswer(OpenFile, caption, caption, dir).value_or(QString());
}

QString ScriptedDialogService::saveFileName(const QString& caption, const QString& dir, const QString&)
{
    return textAnswer(SaveFile, caption, caption, dir).value_or(QString());
}

QString ScriptedDialogService::directory(const QString& caption, const QString& dir)
{
    return textAnswer(Directory, caption, caption, dir).value_or(QString());
}
