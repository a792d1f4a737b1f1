#include "platform/script/ScriptForm.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/stream/StreamObject.h"
#include "platform/text/DateFormat.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

Q_LOGGING_CATEGORY(lcScriptForm, "ravelle.script.form")

namespace script {

namespace {

QColor tcolor(long long c)
{
    if (c < 0 || c > 0xFFFFFF) return QColor();  // system colours: the style's own
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

long long fromQColor(const QColor& c) { return c.isValid() ? (c.red() | (c.green() << 8) | (c.blue() << 16)) : 0; }

}  // namespace

// A control (or the form itself) as scripts see it.
class ControlObject : public ScriptObject {
public:
    ControlObject(QString cls, QString name, QWidget* w) : m_class(std::move(cls)), m_name(std::move(name)), m_w(w) {}
    QString className() const override { return m_class; }
    bool inheritsFrom(const QString& c) const override
    {
        return c == m_class.toLower() || c == QLatin1String("tcontrol") || c == QLatin1String("twincontrol") ||
               c == QLatin1String("tcomponent") || c == QLatin1String("tobject") ||
               (m_form && (c == QLatin1String("tform") || c == QLatin1String("tcustomform")));
    }
    QWidget* widget() const { return m_w; }

    bool get(const QString& name, Args& args, Value& out) override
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
                long long k = -1, i = 0;
                for (auto* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                    if (r->isChecked()) k = i;
                    ++i;
                }
                out = Value(k);
            }
        } else if (name == QLatin1String("items") || name == QLatin1String("lines")) {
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
            out = Value((long long)(d ? d->result() : 0));
        } else if (name == QLatin1String("showmodal")) {
            auto* d = qobject_cast<QDialog*>(w);
            out = Value((long long)(d ? d->exec() : 0));
        } else if (name == QLatin1String("refresh") || name == QLatin1String("repaint") ||
                   name == QLatin1String("update")) {
            w->update();
        } else
            return false;
        return true;
    }

    bool set(const QString& name, Args& args, const Value& v) override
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
                if (k >= 0 && k < radios.size()) radios[k]->setChecked(true);
            }
        } else if (name == QLatin1String("date") || name == QLatin1String("datetime")) {
            if (auto* d = qobject_cast<QDateEdit*>(w)) d->setDate(doubleToDate(v.toDate()));
        } else if (name == QLatin1String("modalresult")) {
            if (auto* d = qobject_cast<QDialog*>(w)) {
                const int r = int(v.toInt());
                if (r != 0)
                    d->done(r);
                else
                    d->setResult(0);
            }
        } else if ((name == QLatin1String("items") || name == QLatin1String("lines")) && !args.empty()) {
            return lines()->set(QString(), args, v);
        } else if (name == QLatin1String("items") || name == QLatin1String("lines")) {
            auto other = std::dynamic_pointer_cast<StringListObject>(v.toObject());
            lines()->setItems(other ? other->items() : v.toString().split(QLatin1Char('\n')));
        } else
            return false;
        return true;
    }

    QString text() const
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
    void setText(const QString& t)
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
    // Items of combo and list boxes and radio groups, lines of memos: a string list that reads
    // and writes the widget.
    std::shared_ptr<StringListObject> lines()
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
                if (m->toPlainText().isEmpty()) out.clear();
            } else if (auto* g = qobject_cast<QGroupBox*>(w.data()))
                for (auto* r : g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) out << r->text();
            return out;
        };
        auto* list = m_lines.get();
        m_lines->onChange = [w, list] {
            const QStringList items = list->current();
            if (auto* c = qobject_cast<QComboBox*>(w.data())) {
                const QString t = c->currentText();
                c->clear();
                c->addItems(items);
                if (c->isEditable()) c->setEditText(t);
            } else if (auto* l = qobject_cast<QListWidget*>(w.data())) {
                l->clear();
                l->addItems(items);
            } else if (auto* m = qobject_cast<QPlainTextEdit*>(w.data())) {
                m->setPlainText(items.join(QLatin1Char('\n')));
            } else if (auto* g = qobject_cast<QGroupBox*>(w.data())) {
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

    bool m_form = false;
    std::function<void()> onRelease;  // Free of a form the script created
    void release() override
    {
        if (onRelease) onRelease();
    }

private:
    QString m_class, m_name;
    QPointer<QWidget> m_w;
    long long m_tag = 0;
    QString m_caption;
    std::shared_ptr<StringListObject> m_lines;
};

// Timers: Enabled and Interval, OnTimer.
class TimerObject : public ScriptObject {
public:
    explicit TimerObject(QTimer* t) : m_t(t) {}
    QString className() const override { return QStringLiteral("TTimer"); }
    bool get(const QString& name, Args&, Value& out) override
    {
        if (!m_t) return false;
        if (name == QLatin1String("enabled"))
            out = Value(m_t->isActive());
        else if (name == QLatin1String("interval"))
            out = Value((long long)m_t->interval());
        else
            return false;
        return true;
    }
    bool set(const QString& name, Args&, const Value& v) override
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

private:
    QPointer<QTimer> m_t;
};

// Delivers widget events (key presses, focus, double clicks, show, close) to handlers.
class EventFilter : public QObject {
public:
    // The character the control gets instead: -1 the key as it is, 0 none (swallowed).
    std::function<int(QKeyEvent*)> keyPress;
    std::function<void()> enter, exit, dblClick, show;
    std::function<bool()> close;  // false keeps the window open
    using QObject::QObject;
    bool m_replaying = false;
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        switch (ev->type()) {
        case QEvent::KeyPress:
            if (keyPress && !m_replaying) {
                auto* k = static_cast<QKeyEvent*>(ev);
                const int c = keyPress(k);
                if (c < 0) break;
                if (c > 0) {
                    // The handler changed Key: the control types that character instead.
                    QKeyEvent changed(QEvent::KeyPress, k->key(), k->modifiers(), QString(QChar(char16_t(c))),
                                      k->isAutoRepeat());
                    m_replaying = true;
                    QCoreApplication::sendEvent(o, &changed);
                    m_replaying = false;
                }
                return true;
            }
            break;
        case QEvent::FocusIn:
            if (enter) enter();
            break;
        case QEvent::FocusOut:
            if (exit) exit();
            break;
        case QEvent::MouseButtonDblClick:
            if (dblClick) dblClick();
            break;
        case QEvent::Show:
            if (show) show();
            break;
        case QEvent::Close:
            if (close && !close()) {
                ev->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(o, ev);
    }
};

// Aligned and anchored controls of one parent, laid out again whenever the parent resizes:
// aligned controls in creation order (top, bottom, left, right, then client fills what is
// left); anchored controls keep their distance to the parent's right/bottom edge.
class AlignLayout : public QObject {
public:
    enum Align { alNone, alTop, alBottom, alLeft, alRight, alClient };
    enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

    explicit AlignLayout(QWidget* parent) : QObject(parent), m_parent(parent) { parent->installEventFilter(this); }

    void add(QWidget* w, int align, int anchors)
    {
        Item it{w, align, anchors, 0, 0};
        const QRect g = w->geometry();
        it.rightGap = m_parent->width() - (g.x() + g.width());
        it.bottomGap = m_parent->height() - (g.y() + g.height());
        m_items.push_back(it);
        w->installEventFilter(this);
    }

    void layout()
    {
        if (m_busy) return;
        m_busy = true;
        QRect r = m_parent->contentsRect();
        for (int pass : {int(alTop), int(alBottom), int(alLeft), int(alRight), int(alClient)}) {
            for (const Item& it : m_items) {
                QWidget* w = it.w;
                if (!w || it.align != pass || w->isHidden()) continue;
                const QRect g = w->geometry();
                switch (pass) {
                case alTop:
                    w->setGeometry(r.left(), r.top(), r.width(), g.height());
                    r.setTop(r.top() + g.height());
                    break;
                case alBottom:
                    w->setGeometry(r.left(), r.bottom() + 1 - g.height(), r.width(), g.height());
                    r.setBottom(r.bottom() - g.height());
                    break;
                case alLeft:
                    w->setGeometry(r.left(), r.top(), g.width(), std::max(0, r.height()));
                    r.setLeft(r.left() + g.width());
                    break;
                case alRight:
                    w->setGeometry(r.right() + 1 - g.width(), r.top(), g.width(), std::max(0, r.height()));
                    r.setRight(r.right() - g.width());
                    break;
                default:
                    w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
                    break;
                }
            }
        }
        const int pw = m_parent->width(), ph = m_parent->height();
        for (const Item& it : m_items) {
            QWidget* w = it.w;
            if (!w || it.align != alNone) continue;
            QRect g = w->geometry();
            if (it.anchors & akRight) {
                if (it.anchors & akLeft)
                    g.setWidth(std::max(0, pw - g.x() - it.rightGap));
                else
                    g.moveLeft(pw - g.width() - it.rightGap);
            }
            if (it.anchors & akBottom) {
                if (it.anchors & akTop)
                    g.setHeight(std::max(0, ph - g.y() - it.bottomGap));
                else
                    g.moveTop(ph - g.height() - it.bottomGap);
            }
            if (g != w->geometry()) w->setGeometry(g);
        }
        m_busy = false;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_parent && e->type() == QEvent::Resize) layout();
        // Showing or hiding an aligned control shares the parent out again.
        else if (o != m_parent && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent))
            layout();
        return false;
    }

private:
    struct Item {
        QPointer<QWidget> w;
        int align, anchors, rightGap, bottomGap;
    };
    QWidget* m_parent;
    std::vector<Item> m_items;
    bool m_busy = false;
};

// A data-aware control's tie to one field of the dataset behind its data source: it shows
// the current record's value and follows the cursor; typing puts the dataset in edit state,
// and the typed value goes into the record when the control loses focus or the record is
// posted.
class FieldLink : public QObject {
public:
    FieldLink(QWidget* w, std::shared_ptr<DataSourceObject> source, QString field, Interpreter* in)
        : QObject(w)
        , m_w(w)
        , m_source(std::move(source))
        , m_field(std::move(field))
        , m_in(in)
    {
        w->installEventFilter(this);
        // Any change but the link's own display counts, typed or set by the script (Text := ...).
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QObject::connect(e, &QLineEdit::textChanged, this, [this] { userChanged(); });
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            QObject::connect(m, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            QObject::connect(b, &QCheckBox::toggled, this, [this] { userChanged(); });
        else if (auto* c = qobject_cast<QComboBox*>(w))
            QObject::connect(c, &QComboBox::currentTextChanged, this, [this] { userChanged(); });
        QPointer<FieldLink> self(this);
        m_source->onDataSetChanged.push_back([self] {
            if (self) self->attach();
        });
    }
    QString valueChecked = QStringLiteral("True"), valueUnchecked = QStringLiteral("False");

    // Writes a typed value into the record (in edit state); errors go to the host.
    void write()
    {
        ClientDataSet* ds = dataSet();
        if (!m_modified || !ds || m_writing) return;
        m_writing = true;
        guarded([&] {
            const int f = ds->fieldIndex(m_field);
            if (f < 0) throw DataError(QStringLiteral("Field '%1' not found").arg(m_field));
            if (ds->state() != ClientDataSet::State::Edit && ds->state() != ClientDataSet::State::Insert) ds->edit();
            ds->setValue(f, widgetValue(ds->fields()[f].type));
        });
        m_modified = false;
        m_writing = false;
        refresh();
    }

private:
    QPointer<QWidget> m_w;
    std::shared_ptr<DataSourceObject> m_source;
    QString m_field;
    Interpreter* m_in;
    QPointer<ClientDataSet> m_ds;
    bool m_modified = false, m_showing = false, m_writing = false;

    ClientDataSet* dataSet() const { return m_source->dataSet ? m_source->dataSet->dataSet() : nullptr; }

    template <class F>
    void guarded(F fn)
    {
        try {
            fn();
        } catch (const DataError& e) {
            Error err;
            err.message = e.message();
            m_in->reportEventError(err);
        } catch (const Error& e) {
            m_in->reportEventError(e);
        }
    }

public:
    // Follows the data source's current dataset (again after it changed) and shows its value.
    void attach()
    {
        ClientDataSet* ds = dataSet();
        if (m_ds != ds) {
            if (m_ds) QObject::disconnect(m_ds, nullptr, this, nullptr);
            m_ds = ds;
            if (ds) {
                QObject::connect(ds, &ClientDataSet::currentChanged, this, [this] {
                    m_modified = false;
                    refresh();
                });
                QObject::connect(ds, &ClientDataSet::reset, this, [this] {
                    m_modified = false;
                    refresh();
                });
                QObject::connect(ds, &ClientDataSet::rowChanged, this, [this](int row) {
                    // Another control's value went in: what the user typed here stays.
                    if (m_ds && row == m_ds->recNo() - 1 && !m_modified) refresh();
                });
                QObject::connect(ds, &ClientDataSet::stateChanged, this, [this](ClientDataSet::State s) {
                    if (s == ClientDataSet::State::Browse || s == ClientDataSet::State::Inactive) {
                        m_modified = false;  // posted or cancelled
                        refresh();
                    }
                });
                // A post takes what is still typed but not yet written.
                QPointer<FieldLink> self(this);
                auto previous = ds->beforePost;
                ds->beforePost = [self, previous](ClientDataSet& d) {
                    if (self) self->write();
                    if (previous) previous(d);
                };
            }
        }
        m_modified = false;
        refresh();
    }

private:
    void userChanged()
    {
        if (m_showing || m_writing) return;
        ClientDataSet* ds = dataSet();
        if (!ds) return;
        m_modified = true;
        if (ds->state() == ClientDataSet::State::Browse) {
            m_writing = true;  // edit() may signal; the typed text stays
            guarded([&] { ds->edit(); });
            m_writing = false;
        }
    }

    QVariant currentValue() const
    {
        ClientDataSet* ds = dataSet();
        if (!ds || !ds->active() || ds->isEmpty()) return QVariant();
        const int f = ds->fieldIndex(m_field);
        return f < 0 ? QVariant() : ds->value(f);
    }

    static QString textOf(const QVariant& v)
    {
        if (v.isNull() || !v.isValid()) return QString();
        // Dates as users read them: day/month/Buddhist-era year.
        if (v.typeId() == QMetaType::QDate) return DateFormat::format(QStringLiteral("dd/mm/eeee"), v.toDate());
        return v.toString();
    }

    bool isChecked(const QVariant& v) const
    {
        if (v.typeId() == QMetaType::Bool) return v.toBool();
        const QString t = textOf(v);
        for (const QString& c : valueChecked.split(QLatin1Char(';')))
            if (t.compare(c.trimmed(), Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    QVariant widgetValue(FieldType type) const
    {
        QString text;
        if (auto* b = qobject_cast<QCheckBox*>(m_w.data())) {
            if (type == FieldType::Boolean) return b->isChecked();
            return (b->isChecked() ? valueChecked : valueUnchecked).section(QLatin1Char(';'), 0, 0).trimmed();
        }
        if (auto* e = qobject_cast<QLineEdit*>(m_w.data()))
            text = e->text();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(m_w.data()))
            text = m->toPlainText();
        else if (auto* c = qobject_cast<QComboBox*>(m_w.data()))
            text = c->currentText();
        const bool textual = type == FieldType::String || type == FieldType::Memo || type == FieldType::Unknown;
        if (text.isEmpty() && !textual) return QVariant();
        if (type == FieldType::Date) {
            if (const auto d = DateFormat::parseDayMonthYear(text, DateFormat::YearIn::Era)) return *d;
        }
        return text;
    }

    void refresh()
    {
        if (!m_w || m_writing) return;
        const QVariant v = currentValue();
        const QString t = textOf(v);
        m_showing = true;
        if (auto* e = qobject_cast<QLineEdit*>(m_w.data())) {
            if (e->text() != t) e->setText(t);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(m_w.data())) {
            if (m->toPlainText() != t) m->setPlainText(t);
        } else if (auto* b = qobject_cast<QCheckBox*>(m_w.data())) {
            b->setChecked(isChecked(v));
        } else if (auto* c = qobject_cast<QComboBox*>(m_w.data())) {
            if (c->isEditable())
                c->setEditText(t);
            else {
                int k = c->findText(t);
                if (k < 0 && !t.isEmpty()) {
                    c->addItem(t);
                    k = c->count() - 1;
                }
                c->setCurrentIndex(k);
            }
        } else if (auto* l = qobject_cast<QLabel*>(m_w.data())) {
            l->setText(t);
        }
        m_showing = false;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_w && e->type() == QEvent::FocusOut) write();
        return false;
    }
};

// Picture.Data of an image: the graphic's class name as a short string, then (for bitmaps
// and JPEG images) a 4-byte length, then the file bytes. What Qt cannot read stays empty.
QPixmap pictureFromData(const QByteArray& data)
{
    QList<QByteArray> candidates;
    const int n = data.isEmpty() ? 0 : quint8(data[0]);
    if (n > 0 && n < data.size() && data[1] == 'T') {
        const QByteArray rest = data.mid(1 + n);
        if (rest.size() >= 4) {
            const quint32 len =
                quint8(rest[0]) | (quint8(rest[1]) << 8) | (quint8(rest[2]) << 16) | (quint32(quint8(rest[3])) << 24);
            if (len > 0 && len <= quint32(rest.size() - 4)) candidates << rest.mid(4, len);
        }
        candidates << rest;
    }
    candidates << data;  // older forms: the file bytes alone
    for (const QByteArray& c : candidates) {
        QPixmap p;
        if (!c.isEmpty() && p.loadFromData(c)) return p;
    }
    return QPixmap();
}

class FormBuilder {
public:
    FormBuilder(Interpreter& in, ScriptForm& form, ClassInfo* cls) : m_in(in), m_form(form), m_cls(cls) {}

    void build(const StreamObject& root)
    {
        auto* dlg = new QDialog;
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        m_form.m_window = dlg;
        auto formObj = std::make_shared<ControlObject>(root.className, root.name, dlg);
        formObj->m_form = true;
        m_formObject = formObj;
        m_form.m_instance->host = formObj;
        m_form.m_objects.insert(root.name.toLower(), formObj);
        apply(root, dlg, formObj.get());
        if (root.has(u"ClientWidth") || root.has(u"ClientHeight"))
            dlg->resize(int(root.intProp(u"ClientWidth", dlg->width())),
                        int(root.intProp(u"ClientHeight", dlg->height())));
        for (const StreamObject& c : root.children) buildChild(c, dlg);
        // Fields of the form class named like components get them.
        for (auto it = m_form.m_objects.begin(); it != m_form.m_objects.end(); ++it) {
            const int k = m_cls->fieldIndex(it.key());
            if (k >= 0) m_form.m_instance->fields[size_t(k)] = Value(it.value());
        }
        // Data-aware controls find their data sources once everything exists.
        for (auto& bind : m_binds) bind();
        for (AlignLayout* l : m_layouts) l->layout();
        wireEvents(root, dlg, formObj);
        for (size_t i = 0; i < m_wires.size(); ++i) {
            auto fn = m_wires[i];  // a wire may add more (OnCreate runs last)
            fn();
        }
    }

private:
    Interpreter& m_in;
    ScriptForm& m_form;
    ClassInfo* m_cls;
    std::shared_ptr<ControlObject> m_formObject;
    std::vector<std::function<void()>> m_binds, m_wires;

    void warn(const QString& w)
    {
        m_form.m_warnings << w;
        qCWarning(lcScriptForm).noquote() << w;
    }

    void apply(const StreamObject& o, QWidget* w, ControlObject* obj)
    {
        if (!w) return;
        const int left = int(o.intProp(u"Left", w->x())), top = int(o.intProp(u"Top", w->y()));
        const int width = int(o.intProp(u"Width", w->width())), height = int(o.intProp(u"Height", w->height()));
        if (obj && !obj->m_form)
            w->setGeometry(left, top, width, height);
        else
            w->resize(width, height);
        if (o.has(u"Caption")) obj->setText(o.stringProp(u"Caption"));
        if (o.has(u"Text")) obj->setText(o.stringProp(u"Text"));
        if (o.has(u"Visible") && !o.boolProp(u"Visible", true)) w->setVisible(false);
        if (o.has(u"Enabled")) w->setEnabled(o.boolProp(u"Enabled", true));
        if (o.has(u"Hint")) w->setToolTip(o.stringProp(u"Hint"));
        if (o.has(u"Color")) {
            const QColor c = tcolor(colorValue(o, u"Color"));
            if (c.isValid()) {
                QPalette p = w->palette();
                p.setColor(w->backgroundRole(), c);
                w->setPalette(p);
                w->setAutoFillBackground(true);
            }
        }
        QFont f = w->font();
        bool fontSet = false;
        if (o.has(u"Font.Name")) {
            f.setFamily(o.stringProp(u"Font.Name"));
            fontSet = true;
        }
        if (o.has(u"Font.Height")) {
            f.setPixelSize(int(std::abs(o.intProp(u"Font.Height"))));
            fontSet = true;
        } else if (o.has(u"Font.Size")) {
            f.setPointSize(int(o.intProp(u"Font.Size")));
            fontSet = true;
        }
        if (o.has(u"Font.Style")) {
            const QStringList st = o.setMembersProp(u"Font.Style");
            f.setBold(st.contains(QStringLiteral("fsBold"), Qt::CaseInsensitive));
            f.setItalic(st.contains(QStringLiteral("fsItalic"), Qt::CaseInsensitive));
            f.setUnderline(st.contains(QStringLiteral("fsUnderline"), Qt::CaseInsensitive));
            fontSet = true;
        }
        if (fontSet) w->setFont(f);
        if (o.has(u"Font.Color")) {
            const QColor c = tcolor(colorValue(o, u"Font.Color"));
            if (c.isValid()) {
                QPalette p = w->palette();
                p.setColor(QPalette::WindowText, c);
                p.setColor(QPalette::Text, c);
                p.setColor(QPalette::ButtonText, c);
                w->setPalette(p);
            }
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString a = o.identProp(u"Alignment");
            if (a == QLatin1String("taCenter"))
                l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            else if (a == QLatin1String("taRightJustify"))
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (o.has(u"Items.Strings") || o.has(u"Lines.Strings")) {
            const StreamValue* v = o.find(u"Items.Strings");
            if (!v) v = o.find(u"Lines.Strings");
            QStringList items;
            for (const StreamValue& s : v->values()) items << s.toString();
            obj->lines()->setItems(items);
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && o.has(u"Checked")) b->setChecked(o.boolProp(u"Checked"));
        if (o.has(u"ItemIndex")) {
            Args none;
            obj->set(QStringLiteral("itemindex"), none, Value((long long)o.intProp(u"ItemIndex")));
        }
    }

    long long colorValue(const StreamObject& o, QStringView name)
    {
        const StreamValue& v = o.prop(name);
        if (v.isInteger()) return v.toInt();
        Value c;
        if (builtinConstant(v.toString().toLower(), c)) return c.toInt();
        return -1;
    }

    QWidget* create(const StreamObject& o, QWidget* parent, std::shared_ptr<ScriptObject>& obj)
    {
        const QString cls = o.className.toLower();
        QWidget* w = nullptr;
        auto control = [&](QWidget* widget) {
            w = widget;
            obj = std::make_shared<ControlObject>(o.className, o.name, w);
        };
        if (cls == QLatin1String("tlabel") || cls == QLatin1String("tstatictext") || cls == QLatin1String("tdbtext"))
            control(new QLabel(parent));
        else if (cls == QLatin1String("tedit") || cls == QLatin1String("tmaskedit") ||
                 cls == QLatin1String("tdbedit")) {
            auto* e = new QLineEdit(parent);
            if (o.has(u"MaxLength")) e->setMaxLength(int(o.intProp(u"MaxLength")));
            if (o.has(u"PasswordChar")) e->setEchoMode(QLineEdit::Password);
            if (o.boolProp(u"ReadOnly")) e->setReadOnly(true);
            control(e);
        } else if (cls == QLatin1String("tmemo") || cls == QLatin1String("trichedit") ||
                   cls == QLatin1String("tdbmemo")) {
            auto* m = new QPlainTextEdit(parent);
            if (o.boolProp(u"ReadOnly")) m->setReadOnly(true);
            control(m);
        } else if (cls == QLatin1String("tbutton") || cls == QLatin1String("tbitbtn") ||
                   cls == QLatin1String("tspeedbutton")) {
            auto* b = new QPushButton(parent);
            const long long mr = o.has(u"ModalResult") ? modalResult(o) : 0;
            if (mr != 0) {
                QPointer<QPushButton> bp(b);
                QObject::connect(b, &QPushButton::clicked, b, [bp, mr] {
                    if (auto* d = qobject_cast<QDialog*>(bp ? bp->window() : nullptr)) d->done(int(mr));
                });
            }
            control(b);
        } else if (cls == QLatin1String("tcheckbox") || cls == QLatin1String("tdbcheckbox"))
            control(new QCheckBox(parent));
        else if (cls == QLatin1String("tradiobutton"))
            control(new QRadioButton(parent));
        else if (cls == QLatin1String("tgroupbox") || cls == QLatin1String("tradiogroup"))
            control(new QGroupBox(parent));
        else if (cls == QLatin1String("tpanel") || cls == QLatin1String("tbevel") ||
                 cls == QLatin1String("tscrollbox")) {
            auto* f = new QFrame(parent);
            f->setFrameShape(QFrame::StyledPanel);
            control(f);
        } else if (cls == QLatin1String("tcombobox") || cls == QLatin1String("tdbcombobox")) {
            auto* c = new QComboBox(parent);
            c->setEditable(o.identProp(u"Style") != QLatin1String("csDropDownList"));
            control(c);
        } else if (cls == QLatin1String("tdblookupcombobox")) {
            // Shown as the text of the bound field; the lookup list itself is not built.
            auto* c = new QComboBox(parent);
            control(c);
        } else if (cls == QLatin1String("tlistbox"))
            control(new QListWidget(parent));
        else if (cls == QLatin1String("tpagecontrol"))
            control(new QTabWidget(parent));
        else if (cls == QLatin1String("ttabsheet")) {
            auto* page = new QWidget;
            if (auto* tabs = qobject_cast<QTabWidget*>(parent)) tabs->addTab(page, o.stringProp(u"Caption"));
            obj = std::make_shared<ControlObject>(o.className, o.name, page);
            w = page;
        } else if (cls == QLatin1String("tdatetimepicker") || cls == QLatin1String("tdateedit")) {
            auto* d = new QDateEdit(QDate::currentDate(), parent);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            control(d);
        } else if (cls == QLatin1String("timage")) {
            auto* l = new QLabel(parent);
            l->setScaledContents(o.boolProp(u"Stretch"));
            if (o.has(u"Picture.Data")) {
                const QPixmap pm = pictureFromData(o.binaryProp(u"Picture.Data"));
                if (!pm.isNull())
                    l->setPixmap(pm);
                else
                    warn(QStringLiteral("The picture of %1 is in a format that cannot be shown").arg(o.name));
            }
            if (o.boolProp(u"Center")) l->setAlignment(Qt::AlignCenter);
            control(l);
        } else if (cls == QLatin1String("tdbgrid") || cls == QLatin1String("tstringgrid")) {
            auto* t = new QTableView(parent);
            t->verticalHeader()->setDefaultSectionSize(20);
            control(t);
            const QString src = o.identProp(u"DataSource");
            if (!src.isEmpty()) {
                QPointer<QTableView> tp(t);
                m_binds.push_back([this, tp, src] {
                    auto ds = std::dynamic_pointer_cast<DataSourceObject>(lookup(src));
                    if (!tp || !ds) return;
                    auto bind = [tp, ds] {
                        if (!tp) return;
                        auto* model = new DataSetModel(ds->dataSet ? ds->dataSet->dataSet() : nullptr, tp);
                        tp->setModel(model);
                    };
                    ds->onDataSetChanged.push_back(bind);
                    bind();
                });
            }
        } else if (cls == QLatin1String("ttimer")) {
            auto* t = new QTimer(m_form.m_window);
            t->setInterval(int(o.intProp(u"Interval", 1000)));
            obj = std::make_shared<TimerObject>(t);
            if (o.boolProp(u"Enabled", true)) m_wires.push_back([t] { t->start(); });
            m_timers.insert(o.name.toLower(), t);
            return nullptr;
        } else if (cls == QLatin1String("tclientdataset")) {
            obj = std::make_shared<DataSetObject>(std::make_shared<ClientDataSet>());
            return nullptr;
        } else if (cls == QLatin1String("tdatasource")) {
            auto ds = std::make_shared<DataSourceObject>();
            const QString set = o.identProp(u"DataSet");
            if (!set.isEmpty())
                m_binds.insert(m_binds.begin(), [this, ds, set] {
                    ds->dataSet = std::dynamic_pointer_cast<DataSetObject>(lookup(set));
                });
            obj = ds;
            return nullptr;
        } else if (cls == QLatin1String("tstringlist")) {
            obj = std::make_shared<StringListObject>();
            return nullptr;
        } else {
            // Unknown class: a visible placeholder, one warning, no failure.
            auto* l = new QLabel(QStringLiteral("[%1: %2]").arg(o.name, o.className), parent);
            l->setFrameShape(QFrame::Box);
            l->setAlignment(Qt::AlignCenter);
            control(l);
            warn(QStringLiteral("Unknown control class %1 (%2): shown as a placeholder").arg(o.className, o.name));
        }
        return w;
    }

    long long modalResult(const StreamObject& o)
    {
        const StreamValue& v = o.prop(u"ModalResult");
        if (v.isInteger()) return v.toInt();
        Value c;
        return builtinConstant(v.toString().toLower(), c) ? c.toInt() : 0;
    }

    QHash<QString, QTimer*> m_timers;
    std::vector<AlignLayout*> m_layouts;  // in creation order: parents before their children

    // A component of the form, or else an object the host gave the script by that name.
    std::shared_ptr<ScriptObject> lookup(const QString& name)
    {
        if (auto o = m_form.object(name)) return o;
        const auto& globals = m_in.engine().globals;
        auto it = globals.constFind(name.toLower());
        return it == globals.constEnd() ? nullptr : it->toObject();
    }

    // Align and Anchors of a control inside its parent.
    void arrange(const StreamObject& o, QWidget* w, QWidget* parent)
    {
        static const QStringList aligns{QStringLiteral("alNone"),   QStringLiteral("alTop"),
                                        QStringLiteral("alBottom"), QStringLiteral("alLeft"),
                                        QStringLiteral("alRight"),  QStringLiteral("alClient")};
        int align = 0;
        if (o.has(u"Align")) {
            align = int(aligns.indexOf(o.identProp(u"Align")));
            if (align < 0) {
                warn(QStringLiteral("Align %1 of %2 is not supported").arg(o.identProp(u"Align"), o.name));
                align = 0;
            }
        }
        int anchors = AlignLayout::akLeft | AlignLayout::akTop;
        if (o.has(u"Anchors")) {
            anchors = 0;
            for (const QString& a : o.setMembersProp(u"Anchors")) {
                const QString k = a.toLower();
                if (k == QLatin1String("akleft"))
                    anchors |= AlignLayout::akLeft;
                else if (k == QLatin1String("aktop"))
                    anchors |= AlignLayout::akTop;
                else if (k == QLatin1String("akright"))
                    anchors |= AlignLayout::akRight;
                else if (k == QLatin1String("akbottom"))
                    anchors |= AlignLayout::akBottom;
            }
        }
        const bool plain = align == 0 && !(anchors & (AlignLayout::akRight | AlignLayout::akBottom));
        if (plain || !parent) return;
        AlignLayout* layout = nullptr;
        for (AlignLayout* l : m_layouts)
            if (l->parent() == parent) layout = l;
        if (!layout) {
            layout = new AlignLayout(parent);
            m_layouts.push_back(layout);
        }
        layout->add(w, align, anchors);
    }

    // DataSource + DataField of a data-aware control, tied once every component exists.
    void bindField(const StreamObject& o, QWidget* w)
    {
        const QString src = o.identProp(u"DataSource"), field = o.stringProp(u"DataField");
        if (src.isEmpty() || field.isEmpty()) return;
        QString checked = o.stringProp(u"ValueChecked", QStringLiteral("True"));
        QString unchecked = o.stringProp(u"ValueUnchecked", QStringLiteral("False"));
        QPointer<QWidget> wp(w);
        const QString name = o.name;
        m_binds.push_back([this, wp, src, field, checked, unchecked, name] {
            auto ds = std::dynamic_pointer_cast<DataSourceObject>(lookup(src));
            if (!wp) return;
            if (!ds) {
                warn(QStringLiteral("Data source %1 of %2 does not exist").arg(src, name));
                return;
            }
            auto* link = new FieldLink(wp, ds, field, &m_in);
            link->valueChecked = checked;
            link->valueUnchecked = unchecked;
            link->attach();
        });
    }

    void buildChild(const StreamObject& o, QWidget* parent)
    {
        std::shared_ptr<ScriptObject> obj;
        QWidget* w = create(o, parent, obj);
        if (obj) m_form.m_objects.insert(o.name.toLower(), obj);
        auto* ctl = dynamic_cast<ControlObject*>(obj.get());
        if (w && ctl) apply(o, w, ctl);
        if (w && qobject_cast<QTabWidget*>(parent))
            w->setGeometry(QRect(0, 0, std::max(0, parent->width() - 8), std::max(0, parent->height() - 28)));
        else if (w && ctl)
            arrange(o, w, parent);
        if (w && o.has(u"DataField")) bindField(o, w);
        for (const StreamObject& c : o.children) buildChild(c, w ? w : parent);
        if (obj) m_wires.push_back([this, &o, w, obj] { wireEvents(o, w, obj); });
    }

    // Connects OnXxx = Handler to the handler method of the form class.
    void wireEvents(const StreamObject& o, QWidget* w, std::shared_ptr<ScriptObject> obj)
    {
        Interpreter* in = &m_in;
        Value self(std::static_pointer_cast<ScriptObject>(m_form.m_instance));
        std::weak_ptr<ScriptObject> selfWeak = m_form.m_instance;
        std::weak_ptr<ScriptObject> senderWeak = obj;
        EventFilter* filter = nullptr;
        auto ensureFilter = [&]() {
            if (!filter && w) {
                filter = new EventFilter(w);
                w->installEventFilter(filter);
            }
            return filter;
        };
        for (const StreamProperty& p : o.properties()) {
            if (!p.name.startsWith(QLatin1String("On"), Qt::CaseInsensitive)) continue;
            const QString handler = p.value.toString();
            Routine* r = m_cls->findMethod(handler.toLower());
            if (!r) {
                warn(QStringLiteral("Event handler %1 of %2.%3 is not a method of %4")
                         .arg(handler, o.name, p.name, m_cls->name));
                continue;
            }
            // Runs the handler with Sender and any extra var arguments; errors go to the host.
            auto call = [in, r, selfWeak, senderWeak](Args extra) -> Args {
                auto selfObj = selfWeak.lock();
                if (!selfObj) return extra;
                Value selfV(selfObj);
                Args args;
                auto sender = senderWeak.lock();
                args.push_back(sender ? Value(sender) : Value::nil());
                for (auto& x : extra) args.push_back(x);
                Engine& e = in->engine();
                Error failure;
                bool failed = false;
                {
                    // The same guards as the entry points: errors never escape into Qt.
                    char probe = 0;
                    const bool outermost = e.stackBase == nullptr;
                    if (outermost) e.stackBase = &probe;
                    const size_t sp = e.sp;
                    const int depth = e.depth;
                    try {
                        e.callRoutine(r, nullptr, args, &selfV);
                    } catch (Error& err) {
                        if (!err.located()) e.locate(err, e.pos);
                        failure = err;
                        failed = true;
                    } catch (const std::exception& ex) {
                        failure.message = QString::fromLocal8Bit(ex.what());
                        failed = true;
                    }
                    for (size_t k = sp; k < e.sp; ++k) e.stack[k] = Value();
                    e.sp = sp;
                    e.depth = depth;
                    if (outermost) e.stackBase = nullptr;
                }
                if (failed) in->reportEventError(failure);
                Args rest(args.begin() + 1, args.end());
                return rest;
            };
            const QString ev = p.name.toLower();
            QObject* ctx = w ? static_cast<QObject*>(w) : static_cast<QObject*>(m_form.m_window);
            if (ev == QLatin1String("onclick")) {
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    QObject::connect(b, &QAbstractButton::clicked, ctx, [call] { call({}); });
                else if (auto* l = qobject_cast<QListWidget*>(w))
                    QObject::connect(l, &QListWidget::itemClicked, ctx, [call] { call({}); });
                else if (auto* c = qobject_cast<QComboBox*>(w))
                    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), ctx, [call] { call({}); });
            } else if (ev == QLatin1String("onchange")) {
                if (auto* e = qobject_cast<QLineEdit*>(w))
                    QObject::connect(e, &QLineEdit::textChanged, ctx, [call] { call({}); });
                else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
                    QObject::connect(m, &QPlainTextEdit::textChanged, ctx, [call] { call({}); });
                else if (auto* c = qobject_cast<QComboBox*>(w))
                    QObject::connect(c, &QComboBox::currentTextChanged, ctx, [call] { call({}); });
                else if (auto* d = qobject_cast<QDateEdit*>(w))
                    QObject::connect(d, &QDateEdit::dateChanged, ctx, [call] { call({}); });
                else if (auto* b = qobject_cast<QAbstractButton*>(w))
                    QObject::connect(b, &QAbstractButton::toggled, ctx, [call] { call({}); });
            } else if (ev == QLatin1String("ontimer")) {
                if (QTimer* t = m_timers.value(o.name.toLower()))
                    QObject::connect(t, &QTimer::timeout, t, [call] { call({}); });
            } else if (ev == QLatin1String("oncreate")) {
                m_wires.push_back([call] { call({}); });
            } else if (ev == QLatin1String("onshow") || ev == QLatin1String("onactivate")) {
                ensureFilter()->show = [call] { call({}); };
            } else if (ev == QLatin1String("onenter")) {
                ensureFilter()->enter = [call] { call({}); };
            } else if (ev == QLatin1String("onexit")) {
                ensureFilter()->exit = [call] { call({}); };
            } else if (ev == QLatin1String("ondblclick")) {
                if (auto* l = qobject_cast<QListWidget*>(w))
                    QObject::connect(l, &QListWidget::itemDoubleClicked, ctx, [call] { call({}); });
                else
                    ensureFilter()->dblClick = [call] { call({}); };
            } else if (ev == QLatin1String("onkeypress")) {
                ensureFilter()->keyPress = [call](QKeyEvent* k) {
                    if (k->text().isEmpty()) return -1;
                    const char16_t typed = k->text()[0].unicode();
                    Args rest = call({Value::character(typed)});
                    if (rest.empty()) return -1;
                    // Key := #0 swallows the key; another character replaces it.
                    const long long key = rest[0].type == VType::Char    ? rest[0].i
                                          : rest[0].toString().isEmpty() ? 0
                                                                         : rest[0].toString()[0].unicode();
                    return key == typed ? -1 : int(key);
                };
            } else if (ev == QLatin1String("onclose")) {
                ensureFilter()->close = [call] {
                    Args rest = call({Value(2LL)});               // caFree
                    return rest.empty() || rest[0].toInt() != 0;  // caNone keeps the form open
                };
            } else {
                warn(QStringLiteral("Event %1 of %2 is not supported and is not wired").arg(p.name, o.name));
            }
        }
    }
};

ScriptForm::~ScriptForm()
{
    if (m_instance) {
        m_instance->host.reset();
        m_instance->fields.clear();
    }
    delete m_window;
}

QWidget* ScriptForm::widget(const QString& name) const
{
    auto c = std::dynamic_pointer_cast<ControlObject>(object(name));
    return c ? c->widget() : nullptr;
}

std::shared_ptr<ScriptObject> ScriptForm::object(const QString& name) const { return m_objects.value(name.toLower()); }

Value ScriptForm::instance() const { return Value(std::static_pointer_cast<ScriptObject>(m_instance)); }

int ScriptForm::showModal() { return m_window ? m_window->exec() : 0; }

std::shared_ptr<ScriptForm> Interpreter::createForm(const QString& source, const QString& dfm, const QString& unitName)
{
    m_error = Error();
    std::shared_ptr<ScriptForm> form;
    Engine& e = *m_engine;
    auto fail = [&](const QString& msg) {
        Error err;
        err.message = msg;
        err.unit = unitName;
        m_error = err;
        return nullptr;
    };
    Module* m = nullptr;
    {
        const size_t before = e.modules.size();
        if (!load(source, unitName.isEmpty() ? QStringLiteral("Unit1") : unitName)) return nullptr;
        if (e.modules.size() <= before) return fail(QStringLiteral("The unit did not load"));
        m = e.modules.back().get();
    }
    QString text = dfm;
    if (text.trimmed().isEmpty() && e.formFile) {
        if (std::optional<QString> t = e.formFile(m->name)) text = *t;
    }
    if (text.trimmed().isEmpty()) return fail(QStringLiteral("No form file for unit '%1'").arg(m->name));
    StreamObject root;
    try {
        root = ObjectStream::readTextString(text);
    } catch (const StreamError& se) {
        return fail(QStringLiteral("Form file of '%1': %2").arg(m->name, se.message()));
    }
    ClassInfo* cls = nullptr;
    for (auto& c : m->classes)
        if (c->lowerName == root.className.toLower()) cls = c.get();
    if (!cls)
        for (auto& c : m->classes)
            if (c->hostBase == QLatin1String("tform")) {
                cls = c.get();
                break;
            }
    if (!cls) return fail(QStringLiteral("Unit '%1' declares no form class %2").arg(m->name, root.className));
    form = std::make_shared<ScriptForm>();
    form->m_instance = std::make_shared<ScriptInstance>(&e, cls);
    FormBuilder builder(*this, *form, cls);
    const bool ok = [&] {
        bool built = false;
        const bool r = [&] {
            try {
                builder.build(root);
                built = true;
            } catch (Error& err) {
                m_error = err;
            } catch (const std::exception& ex) {
                m_error.message = QString::fromLocal8Bit(ex.what());
            }
            return built;
        }();
        return r;
    }();
    if (!ok) return nullptr;
    // "var Form1: TForm1" of the unit names the running form.
    auto it = m->symbols.constFind(root.name.toLower());
    if (it != m->symbols.constEnd() && it->kind == Symbol::Var && it->level == 0)
        m->globals[size_t(it->index)] = form->instance();
    return form;
}

std::shared_ptr<ScriptObject> Interpreter::createOwnedForm(ClassInfo* cls)
{
    Engine& e = *m_engine;
    Module* m = nullptr;
    for (auto& mod : e.modules)
        for (auto& c : mod->classes)
            if (c.get() == cls) m = mod.get();
    if (!m || !e.formFile) return nullptr;
    const std::optional<QString> text = e.formFile(m->name);
    if (!text || text->trimmed().isEmpty()) return nullptr;
    std::erase_if(m_ownedForms, [](const std::shared_ptr<ScriptForm>& f) { return f->m_released; });
    StreamObject root;
    try {
        root = ObjectStream::readTextString(*text);
    } catch (const StreamError& se) {
        raise(QStringLiteral("Form file of '%1': %2").arg(m->name, se.message()));
    }
    auto form = std::make_shared<ScriptForm>();
    form->m_instance = std::make_shared<ScriptInstance>(&e, cls);
    FormBuilder builder(*this, *form, cls);
    builder.build(root);
    std::weak_ptr<ScriptForm> weak = form;
    if (auto self = std::dynamic_pointer_cast<ControlObject>(form->m_instance->host))
        self->onRelease = [weak] {
            if (auto f = weak.lock()) {
                f->m_released = true;
                if (f->m_window) f->m_window->hide();
            }
        };
    m_ownedForms.push_back(form);
    return form->m_instance;
}

bool Interpreter::runForm(const QString& source, const QString& dfm, const QString& unitName)
{
    std::shared_ptr<ScriptForm> form = createForm(source, dfm, unitName);
    if (!form) return false;
    form->showModal();
    return true;
}

}  // namespace script
