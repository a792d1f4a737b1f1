// The Application object every script sees: ProcessMessages, MessageBox and Terminate.
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRunMonitor.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>

namespace script {

namespace {

// MessageBox flags: the buttons in the low four bits, the icon in the next four.
enum : long long { MbOk = 0, MbOkCancel = 1, MbYesNoCancel = 3, MbYesNo = 4, MbIconError = 0x10, MbIconWarning = 0x30 };
// The answers messageBox returns; a script compares them with its idok, idcancel, idyes and idno
// constants, which carry the same numbers.
enum : long long { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// Gives scripts the global Application object. get() matches only the lowercase spellings shown.
// It returns false for any other name, so the caller can treat that name as unknown to this
// object.
class ApplicationObject : public ScriptObject {
public:
    explicit ApplicationObject(Interpreter& in) : m_in(in) {}
    QString className() const override { return QStringLiteral("TApplication"); }

    // `args` are values that are already evaluated. On a match, `out` receives the result;
    // Terminate throws instead of returning.
    bool get(const QString& name, Args& args, Value& out) override
    {
        if (name == u"processmessages") {
            // Through the run monitor, which holds back input meant for other windows, so a
            // click cannot start something else while the script runs.
            if (RunMonitor* m = m_in.runMonitor())
                m->processEvents();
            else if (QCoreApplication::instance())
                QCoreApplication::processEvents();
            out = Value();
            return true;
        }
        // MessageBox(text [, caption [, flags]]). Without flags it uses MbOk, which gives a plain
        // information box answering IdOk.
        if (name == u"messagebox") {
            requireArgs(args, 1, QStringLiteral("MessageBox"));
            out = Value(messageBox(args[0].toString(), args.size() > 1 ? args[1].toString() : QString(),
                                   args.size() > 2 ? args[2].toInt() : MbOk));
            return true;
        }
        // Terminate never returns: it throws a fatal Error of class ETerminate.
        if (name == u"terminate") {
            Error err;
            err.message = QStringLiteral("Application terminated");
            err.className = QStringLiteral("ETerminate");
            err.fatal = true;
            throw err;
        }
        return false;
    }

private:
    // The button nibble is tested first. When it names a question, that answer is returned and the
    // icon bits are ignored: 0x31 asks OK/Cancel. Otherwise the icon nibble picks the box: 0x30
    // shows a warning and returns IdOk. 0x20, 0x40 and anything else show information.
    static long long messageBox(const QString& text, const QString& caption, long long flags)
    {
        DialogService& ds = DialogService::instance();
        switch (flags & 0x0F) {
        case MbOkCancel:
            return ds.askOkCancel(text, caption) ? IdOk : IdCancel;
        case MbYesNo:
            return ds.askYesNo(text, caption) ? IdYes : IdNo;
        case MbYesNoCancel:
            // Any answer other than Yes or No counts as Cancel.
            switch (ds.askYesNoCancel(text, caption)) {
            case DialogService::Answer::Yes:
                return IdYes;
            case DialogService::Answer::No:
                return IdNo;
            default:
                return IdCancel;
            }
        default:
            break;
        }
        switch (flags & 0xF0) {
        case MbIconError:
            ds.showError(text, caption);
            break;
        case MbIconWarning:
            ds.showWarning(text, caption);
            break;
        default:
            ds.showInfo(text, caption);
            break;
        }
        return IdOk;
    }

    Interpreter& m_in;
};

}  // namespace

// Application holds a reference to `in`, so it must not outlive that interpreter.
void registerApplication(Interpreter& in) { in.setGlobal(QStringLiteral("Application"), Value(std::make_shared<ApplicationObject>(in))); }

}  // namespace script
