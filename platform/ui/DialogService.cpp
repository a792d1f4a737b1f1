/*
 * Shows the program's messages, questions, input prompts and file prompts as modal Qt dialogs over
 * the active window, using a function-local widget service when none is installed. Each dialog
 * holds a BalloonGuard::Suspend for as long as it is open. describe() turns an exception into a
 * message and detail text, and it replaces an unreachable-server database error with a fixed
 * message for the staff after logging the library's text. The base list question flattens its
 * items into one text for askYesNoDefaultNo, while the widget service builds a dialog with a
 * scrolling list instead.
 */
#include "platform/ui/DialogService.h"

#include "platform/data/DataErrorCause.h"
#include "platform/ui/BalloonGuard.h"
#include "platform/ui/GuardedApplication.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// While null, instance() returns the widget service, and setInstance(nullptr) brings that service
// back.
DialogService* g_installed = nullptr;

// What the staff read when the database server cannot be reached at all.
QString serverUnreachableMessage()
{
    return QStringLiteral("ไม่สามารถติดต่อเซิร์ฟเวอร์ฐานข้อมูลได้ "
                          "กรุณาตรวจสอบว่าเครื่องเซิร์ฟเวอร์เปิดอยู่และเครือข่ายใช้งานได้ แล้วลองใหม่อีกครั้ง");
}

// An empty caption makes the application's name the title.
QString titleOr(const QString& caption) { return caption.isEmpty() ? QApplication::applicationName() : caption; }

// The active window, never a balloon (it is hidden while the dialog is open).
QWidget* parentWidget()
{
    QWidget* w = QApplication::activeWindow();
    return BalloonGuard::isBalloon(w) ? nullptr : w;
}

QMessageBox::StandardButton box(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    // The parent is taken before the Suspend starts, and the Suspend lasts until exec() returns
    // and the function ends.
    QWidget* parent = parentWidget();
    BalloonGuard::Suspend noBalloons;
    QMessageBox mb(icon, titleOr(caption), text, buttons, parent);
    // NoButton leaves the choice of default button to Qt.
    if (defaultButton != QMessageBox::NoButton) mb.setDefaultButton(defaultButton);
    // exec() returns the pressed StandardButton as an int, which is cast back here.
    return QMessageBox::StandardButton(mb.exec());
}

}  // namespace

DialogService& DialogService::instance()
{
    static WidgetDialogService real;
    return g_installed ? *g_installed : real;
}

void DialogService::setInstance(DialogService* service) { g_installed = service; }

DialogService::ExceptionText DialogService::describe(const std::exception& e)
{
    ExceptionText t;
    // A DataError supplies its own message, and any other exception gives its what() bytes read as
    // UTF-8.
    if (const auto* d = dynamic_cast<const DataError*>(&e))
        t.message = d->message();
    else
        t.message = QString::fromUtf8(e.what());
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e)) {
        // For example, code 42 with SQL "SELECT 1" gives "Error 42\nSELECT 1", and empty SQL
        // leaves "Error 42".
        t.details = QStringLiteral("Error %1").arg(db->code());
        if (!db->sql().isEmpty()) t.details += QStringLiteral("\n") + db->sql();
        // The client library's socket text means nothing to the staff; it stays as the detail
        // and goes to the log, where the administrator finds it.
        if (databaseErrorCause(db->code()) == DatabaseErrorCause::Unreachable) {
            // The library's text is logged before it is replaced, then put at the head of the
            // details above the code and SQL.
            GuardedApplication::log(t.message);
            t.details = t.message + QStringLiteral("\n") + t.details;
            t.message = serverUnreachableMessage();
        }
    }
    return t;
}

void DialogService::showException(const std::exception& e, const QString& caption)
{
    // This base version drops the details and shows only the message through showError.
    showError(describe(e).message, caption);
}

void WidgetDialogService::showMessage(const QString& text) { box(QMessageBox::NoIcon, {}, text, QMessageBox::Ok); }

void WidgetDialogService::showInfo(const QString& text, const QString& caption)
{
    box(QMessageBox::Information, caption, text, QMessageBox::Ok);
}

void WidgetDialogService::showWarning(const QString& text, const QString& caption)
{
    box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

void WidgetDialogService::showError(const QString& text, const QString& caption)
{
    box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

void WidgetDialogService::showException(const std::exception& e, const QString& caption)
{
    const ExceptionText t = describe(e);
    QWidget* parent = parentWidget();
    BalloonGuard::Suspend noBalloons;
    QMessageBox mb(QMessageBox::Critical, titleOr(caption), t.message, QMessageBox::Ok, parent);
    // The expandable details appear only when describe() saw a database error; other exceptions
    // show the message alone.
    if (!t.details.isEmpty()) mb.setDetailedText(t.details);
    mb.exec();
}

bool WidgetDialogService::askYesNo(const QString& text, const QString& caption)
{
    // Yes is the default button, so Enter confirms.
    return box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

bool WidgetDialogService::askYesNoDefaultNo(const QString& text, const QString& caption)
{
    // No is the default button, so Enter declines.
    return box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool DialogService::askYesNoListDefaultNo(const QString& text, const QList<ListItem>& items, const QString& question,
                                          const QString& caption)
{
    QStringList parts;
    // Example: text T, one item (A, a) and question Q give "T\n\nA:\na\n\nQ", which is shown as
    // one message.
    for (const ListItem& i : items) parts << i.title + QStringLiteral(":\n") + i.text;
    return askYesNoDefaultNo(text + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n")) +
                                 QStringLiteral("\n\n") + question,
                             caption);
}

bool WidgetDialogService::askYesNoListDefaultNo(const QString& text, const QList<ListItem>& items,
                                                const QString& question, const QString& caption)
{
    QWidget* parent = parentWidget();
    BalloonGuard::Suspend noBalloons;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("listQuestion"));
    dialog.setWindowTitle(titleOr(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* head = new QLabel(text, &dialog);
    head->setWordWrap(true);
    head->setTextFormat(Qt::PlainText);
    layout->addWidget(head);
    // Every item in one read-only text that scrolls: titles and bodies as plain text, each
    // body indented under its title and wrapped to the list's width.
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("items"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QStringList parts;
    for (const ListItem& i : items) {
        QStringList body = i.text.split(QLatin1Char('\n'));
        // Each line of a multi-line body gets four spaces, so titles stand out at the left margin.
        for (QString& l : body) l.prepend(QStringLiteral("    "));
        parts << i.title + QLatin1Char('\n') + body.join(QLatin1Char('\n'));
    }
    list->setPlainText(parts.join(QStringLiteral("\n\n")));
    layout->addWidget(list, 1);
    auto* ask = new QLabel(question, &dialog);
    ask->setWordWrap(true);
    ask->setTextFormat(Qt::PlainText);
    layout->addWidget(ask);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
    QPushButton* no = buttons->button(QDialogButtonBox::No);
    // Without auto-default, Yes does not become the default when it takes focus, so Enter goes to
    // No.
    buttons->button(QDialogButtonBox::Yes)->setAutoDefault(false);
    no->setDefault(true);
    no->setFocus();
    // Yes emits accepted and No emits rejected, which end exec() with Accepted or Rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Sized for a small screen (1366x768 with its task bar), whatever the list holds; a
    // smaller screen shrinks it as every dialog is (DesktopRules::fitOnScreen).
    dialog.resize(760, 520);
    // Centred on the main window (on the window it was asked from when there is none), as a
    // message box is on its owner; a long task's question may come while no window is active.
    QWidget* owner = parent ? parent->window() : nullptr;
    // A visible main window overrides the parent's window, and the last one listed wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) owner = w;
    // This runs only when no owner has been found yet; the last visible plain window or dialog
    // that is neither this dialog nor a balloon is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!owner && w != &dialog && w->isVisible() && !BalloonGuard::isBalloon(w) &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            owner = w;
    // The parent's window may be hidden, hence the check. Otherwise the screen centre is used: a
    // 1366x728 work area centred at (683,364) puts the 760x520 dialog's corner at (303,104).
    if (owner && owner->isVisible()) {
        dialog.move(owner->frameGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog.move(screen->availableGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    // Only Yes accepts, so No, Escape or closing the window returns false.
    return dialog.exec() == QDialog::Accepted;
}

DialogService::Answer WidgetDialogService::askYesNoCancel(const QString& text, const QString& caption)
{
    switch (box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel, and any other way the box ends, counts as Cancel.
    default:
        return Answer::Cancel;
    }
}

bool WidgetDialogService::askOkCancel(const QString& text, const QString& caption)
{
    return box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}

std::optional<QString> WidgetDialogService::inputBox(const QString& caption, const QString& prompt, const QString& def)
{
    bool ok = false;
    BalloonGuard::Suspend noBalloons;
    const QString text = QInputDialog::getText(parentWidget(), titleOr(caption), prompt, QLineEdit::Normal, def, &ok);
    // Cancel gives nullopt, while OK on an empty field gives an empty string.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> WidgetDialogService::inputPassword(const QString& caption, const QString& prompt)
{
    bool ok = false;
    BalloonGuard::Suspend noBalloons;
    // Password mode hides what is typed, and no default text is offered.
    const QString text = QInputDialog::getText(parentWidget(), titleOr(caption), prompt, QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    return text;
}

QString WidgetDialogService::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    BalloonGuard::Suspend noBalloons;
    // An empty result is what Qt's file dialogs return when the user cancels.
    return QFileDialog::getOpenFileName(parentWidget(), titleOr(caption), dir, filter);
}

QString WidgetDialogService::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    BalloonGuard::Suspend noBalloons;
    return QFileDialog::getSaveFileName(parentWidget(), titleOr(caption), dir, filter);
}

QString WidgetDialogService::directory(const QString& caption, const QString& dir)
{
    BalloonGuard::Suspend noBalloons;
    return QFileDialog::getExistingDirectory(parentWidget(), titleOr(caption), dir);
}
