/*
 * Exposes a widget to scripts as a control object. get and set map lower-case property and method
 * names onto Qt calls, picking the behaviour by which widget class qobject_cast matches. Both
 * return false for a name they do not know, so the caller can look it up elsewhere. The widget is
 * held by QPointer, so touching a control whose widget was destroyed raises a script error.
 * lines() hands out one string list per control that reads and rewrites the widget's items on
 * demand.
 */
#include "platform/script/ScriptFormControl.h"

#include "platform/text/DateFormat.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace script {

// Unpacks $00BBGGRR: 0x0000FF gives red 255, green 0, blue 0.
QColor tcolor(long long c)
{
    // Negative values and any value above 24 bits give an invalid QColor.
    if (c < 0 || c > 0xFFFFFF) return QColor();  // system colours: the style's own
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Packs back to $00BBGGRR, so QColor(255,0,0) gives 0xFF; an invalid colour gives 0.
long long fromQColor(const QColor& c) { return c.isValid() ? (c.red() | (c.green() << 8) | (c.blue() << 16)) : 0; }

// c is compared against the lower-cased class name, so callers pass it in lower case. Every
// control also claims the generic base classes, and only the form claims tform and tcustomform.
bool ControlObject::inheritsFrom(const QString& c) const
{
    return c == m_class.toLower() || c == QLatin1String("tcontrol") || c == QLatin1String("twincontrol") ||
           c == QLatin1String("tcomponent") || c == QLatin1String("tobject") ||
           (m_form && (c == QLatin1String("tform") || c == QLatin1String("tcustomform")));
}

// Names arrive in lower case. out is reset first, so action names (SetFocus, Show, Click and so
// on) yield an empty value, as does ItemIndex on an unsupported widget, while still returning
// true. Visible reports the widget's own hidden flag, not whether a parent hides it.
bool ControlObject::get(const QString& name, Args& args, Value& out)
{
    QWidget* w = m_w;
    if (!w) raise(QStringLiteral("Control '%1' no longer exists").arg(m_name));
    out = Value();
    if (name == QLatin1String("name"))
        out = Value(m_name);
    else if (name == QLatin1String("caption") || name == QLatin1String("text"))
        out = Value(text());
    else if (name == QLatin1String("left"))
        out = Value((long long)w->x());
    else if (name == QLatin1String("top"))
        out = Value((long long)w->y());
    else if (name == QLatin1String("width"))
        out = Value((long long)w->width());
    else if (name == QLatin1String("height"))
        out = Value((long long)w->height());
    else if (name == QLatin1String("visible"))
        out = Value(!w->isHidden());
    else if (name == QLatin1String("enabled"))
        out = Value(w->isEnabled());
    else if (name == QLatin1String("tag"))
        out = Value(m_tag);
    else if (name == QLatin1String("hint"))
        out = Value(w->toolTip());
    else if (name == QLatin1String("color"))
        out = Value(fromQColor(w->palette().color(w->backgroundRole())));
    else if (name == QLatin1String("checked")) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        out = Value(b && b->isChecked());
    } else if (name == QLatin1String("itemindex")) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            out = Value((long long)c->currentIndex());
        else if (auto* l = qobject_cast<QListWidget*>(w))
            out = Value((long long)l->currentRow());
        else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            // Position among the group's direct radio-button children; -1 when none is checked,
            // and the last checked one if several are.
            long long k = -1, i = 0;
            for (auto* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                if (r->isChecked()) k = i;
                ++i;
            }
            out = Value(k);
        }
    } else if (name == QLatin1String("items") || name == QLatin1String("lines")) {
        // Indexed access Items[i] is forwarded to the string list under an empty name.
        if (!args.empty()) return lines()->get(QString(), args, out);  // Items[i]
        out = Value(std::static_pointer_cast<ScriptObject>(lines()));
    } else if (name == QLatin1String("date") || name == QLatin1String("datetime")) {
        if (auto* d = qobject_cast<QDateEdit*>(w)) out = Value::date(dateToDouble(d->date()));
    } else if (name == QLatin1String("setfocus"))
        w->setFocus();
    else if (name == QLatin1String("show"))
        w->show();
    else if (name == QLatin1String("hide"))
        w->hide();
    else if (name == QLatin1String("click")) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
    } else if (name == QLatin1String("clear")) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->clear();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->clear();
        else if (auto* l = qobject_cast<QListWidget*>(w))
            l->clear();
    } else if (name == QLatin1String("close")) {
        w->close();
    } else if (name == QLatin1String("modalresult")) {
        auto* d = qobject_cast<QDialog*>(w);
        // Non-dialog widgets report 0.
        out = Value((long long)(d ? d->result() : 0));
    } else if (name == QLatin1String("showmodal")) {
        auto* d = qobject_cast<QDialog*>(w);
        // exec runs a nested event loop and returns only when the dialog finishes, with its result
        // code.
        out = Value((long long)(d ? d->exec() : 0));
    } else if (name == QLatin1String("refresh") || name == QLatin1String("repaint") ||
               name == QLatin1String("update")) {
        w->update();
    } else
        return false;
    return true;
}

// Same conventions as get: lower-case names, false for unknown ones, and an error once the widget
// is gone.
bool ControlObject::set(const QString& name, Args& args, const Value& v)
{
    QWidget* w = m_w;
    if (!w) raise(QStringLiteral("Control '%1' no longer exists").arg(m_name));
    if (name == QLatin1String("caption") || name == QLatin1String("text"))
        setText(v.toString());
    else if (name == QLatin1String("left"))
        w->move(int(v.toInt()), w->y());
    else if (name == QLatin1String("top"))
        w->move(w->x(), int(v.toInt()));
    else if (name == QLatin1String("width"))
        w->resize(int(v.toInt()), w->height());
    else if (name == QLatin1String("height"))
        w->resize(w->width(), int(v.toInt()));
    else if (name == QLatin1String("visible"))
        w->setVisible(v.toBool());
    else if (name == QLatin1String("enabled"))
        w->setEnabled(v.toBool());
    else if (name == QLatin1String("tag"))
        m_tag = v.toInt();
    else if (name == QLatin1String("hint"))
        w->setToolTip(v.toString());
    else if (name == QLatin1String("color")) {
        QPalette p = w->palette();
        p.setColor(w->backgroundRole(), tcolor(v.toInt()));
        w->setPalette(p);
        // Without auto-fill the widget would not paint the palette background, and the new colour
        // would not show.
        w->setAutoFillBackground(true);
    } else if (name == QLatin1String("checked")) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(v.toBool());
    } else if (name == QLatin1String("itemindex")) {
        const int k = int(v.toInt());
        if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(k);
        else if (auto* l = qobject_cast<QListWidget*>(w))
            l->setCurrentRow(k);
        else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const auto radios = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
            // An index outside the radio buttons, including -1, is ignored; no button is
            // unchecked.
            if (k >= 0 && k < radios.size()) radios[k]->setChecked(true);
        }
    } else if (name == QLatin1String("date") || name == QLatin1String("datetime")) {
        if (auto* d = qobject_cast<QDateEdit*>(w)) d->setDate(doubleToDate(v.toDate()));
    } else if (name == QLatin1String("modalresult")) {
        if (auto* d = qobject_cast<QDialog*>(w)) {
            const int r = int(v.toInt());
            // A nonzero result ends the dialog through done(), which also returns from a pending
            // ShowModal. Zero only stores the result.
            if (r != 0)
                d->done(r);
            else
                d->setResult(0);
        }
    } else if ((name == QLatin1String("items") || name == QLatin1String("lines")) && !args.empty()) {
        return lines()->set(QString(), args, v);
    } else if (name == QLatin1String("items") || name == QLatin1String("lines")) {
        // Assigning another string list copies its items; anything else is split on newlines, so
        // "a\nb" becomes two items.
        auto other = std::dynamic_pointer_cast<StringListObject>(v.toObject());
        lines()->setItems(other ? other->items() : v.toString().split(QLatin1Char('\n')));
    } else
        return false;
    return true;
}

// The cast order decides which text counts; the form uses its window title, and any other widget
// keeps the caption only in m_caption.
QString ControlObject::text() const
{
    QWidget* w = m_w;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (m_form) return w->windowTitle();
    return m_caption;
}

// For a combo box this sets the edit text, not its items.
void ControlObject::setText(const QString& t)
{
    QWidget* w = m_w;
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (m_form)
        w->setWindowTitle(t);
    else
        m_caption = t;
}

// Built once and cached. Both closures hold a QPointer, so after the widget is deleted the source
// yields an empty list and writes do nothing.
std::shared_ptr<StringListObject> ControlObject::lines()
{
    if (m_lines) return m_lines;
    m_lines = std::make_shared<StringListObject>();
    QPointer<QWidget> w = m_w;
    m_lines->source = [w]() -> QStringList {
        QStringList out;
        if (auto* c = qobject_cast<QComboBox*>(w.data()))
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        else if (auto* l = qobject_cast<QListWidget*>(w.data()))
            for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w.data())) {
            out = m->toPlainText().split(QLatin1Char('\n'));
            // Splitting empty text yields one empty string, so it is cleared to mean no lines.
            if (m->toPlainText().isEmpty()) out.clear();
        } else if (auto* g = qobject_cast<QGroupBox*>(w.data()))
            for (auto* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) out << r->text();
        return out;
    };
    // A raw pointer is captured because capturing m_lines would let the list own itself through
    // onChange and never be freed.
    auto* list = m_lines.get();
    m_lines->onChange = [w, list] {
        const QStringList items = list->current();
        if (auto* c = qobject_cast<QComboBox*>(w.data())) {
            const QString t = c->currentText();
            c->clear();
            c->addItems(items);
            // clear() drops an editable combo's typed text, so it is put back after the items are
            // refilled.
            if (c->isEditable()) c->setEditText(t);
        } else if (auto* l = qobject_cast<QListWidget*>(w.data())) {
            l->clear();
            l->addItems(items);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w.data())) {
            m->setPlainText(items.join(QLatin1Char('\n')));
        } else if (auto* g = qobject_cast<QGroupBox*>(w.data())) {
            // Rebuilds the group: old direct radio children are deleted and new ones are stacked
            // from y=18 every 22 px, at least 40 wide. In a group 200 wide, three items sit at y
            // 18, 40 and 62, each 184 wide.
            for (auto* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) delete r;
            int y = 18;
            for (const QString& s : items) {
                auto* r = new QRadioButton(s, g);
                r->setGeometry(8, y, std::max(40, g->width() - 16), 20);
                r->show();
                y += 22;
            }
        }
    };
    return m_lines;
}

}  // namespace script
