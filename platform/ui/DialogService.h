#pragma once
// Every message box, question and file or folder prompt goes through this service, so
// tests answer in place of a person (ScriptedDialogService) and logic stays window-free.
// An empty caption means the application's name.
#include <QList>
#include <QString>
#include <exception>
#include <optional>

class DialogService {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DialogService() = default;

    virtual void showMessage(const QString& text) = 0;  // plain box, no icon
    virtual void showInfo(const QString& text, const QString& caption = {}) = 0;
    virtual void showWarning(const QString& text, const QString& caption = {}) = 0;
    virtual void showError(const QString& text, const QString& caption = {}) = 0;
    // An error box with the exception's message; what only a support person needs (a
    // database error's statement and code) goes to the box's details.
    virtual void showException(const std::exception& e, const QString& caption = {});
    virtual bool askYesNo(const QString& text, const QString& caption = {}) = 0;
    // As askYesNo, with No as the button Enter presses: for questions where a hasty Enter
    // must not agree to something risky. A service without its own form asks askYesNo.
    virtual bool askYesNoDefaultNo(const QString& text, const QString& caption = {})
    {
        return askYesNo(text, caption);
    }
    // As askYesNoDefaultNo, about a list of items each with a title and a text that may be
    // long (several lines): the items are shown in a scrolled list between `text` and
    // `question`, so the buttons stay on the screen however many there are. A service
    // without its own form asks askYesNoDefaultNo with the items written out.
    struct ListItem {
        QString title, text;
    };
    virtual bool askYesNoListDefaultNo(const QString& text, const QList<ListItem>& items, const QString& question,
                                       const QString& caption = {});
    virtual Answer askYesNoCancel(const QString& text, const QString& caption = {}) = 0;
    virtual bool askOkCancel(const QString& text, const QString& caption = {}) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& def = {}) = 0;
    // As inputBox, with the typed characters hidden.
    virtual std::optional<QString> inputPassword(const QString& caption, const QString& prompt) = 0;
    // "" when the user cancels. `filter` as Qt writes it: "Excel (*.xlsx);;All (*)".
    virtual QString openFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) = 0;
    virtual QString directory(const QString& caption, const QString& dir = {}) = 0;

    // What showException shows: the message, and the details ("" when there are none).
    struct ExceptionText {
        QString message;
        QString details;
    };
    static ExceptionText describe(const std::exception& e);

    // The service in use: the real dialogs unless a test installed another.
    static DialogService& instance();
    // Not owned; nullptr restores the real dialogs.
    static void setInstance(DialogService* service);
};

// The real dialogs (QMessageBox, QInputDialog, QFileDialog) over the active window.
class WidgetDialogService : public DialogService {
public:
    void showMessage(const QString& text) override;
    void showInfo(const QString& text, const QString& caption = {}) override;
    void showWarning(const QString& text, const QString& caption = {}) override;
    void showError(const QString& text, const QString& caption = {}) override;
    void showException(const std::exception& e, const QString& caption = {}) override;
    bool askYesNo(const QString& text, const QString& caption = {}) override;
    bool askYesNoDefaultNo(const QString& text, const QString& caption = {}) override;
    bool askYesNoListDefaultNo(const QString& text, const QList<ListItem>& items, const QString& question,
                               const QString& caption = {}) override;
    Answer askYesNoCancel(const QString& text, const QString& caption = {}) override;
    bool askOkCancel(const QString& text, const QString& caption = {}) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& def = {}) override;
    std::optional<QString> inputPassword(const QString& caption, const QString& prompt) override;
    QString openFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) override;
    QString saveFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) override;
    QString directory(const QString& caption, const QString& dir = {}) override;
};
