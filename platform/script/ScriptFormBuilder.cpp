/*
 * FormBuilder turns a parsed form tree into a QDialog plus script objects, filed in the ScriptForm
 * by lower-case name. build makes the dialog and form object, applies its properties, then
 * recurses with buildChild (create, apply, arrange, bindField) over the tree. It then fills
 * matching fields of the form class. Work that needs every object to exist is queued and run at
 * the end of build: m_binds for data bindings, then the AlignLayouts, then m_wires for event
 * wiring and timer starts. Data-source bindings are queued ahead of the others so their datasets
 * are set before controls read them.
 */
#include "platform/script/ScriptFormBuilder.h"

#include "platform/data/DataSetModel.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptFormAlignLayout.h"
#include "platform/script/ScriptFormControl.h"
#include "platform/script/ScriptFormTimer.h"
#include "platform/script/ScriptInterpreter.h"
#include "platform/stream/StreamObject.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/EraDateEdit.h"
#include "platform/ui/FieldBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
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

// Picture.Data of an image: the graphic's class name as a short string, then (for bitmaps
// and JPEG images) a 4-byte length, then the file bytes. What Qt cannot read stays empty.
QPixmap pictureFromData(const QByteArray& data)
{
    QList<QByteArray> candidates;
    // The first byte is the class name's length. A name starting with T marks the prefixed layout.
    const int n = data.isEmpty() ? 0 : quint8(data[0]);
    if (n > 0 && n < data.size() && data[1] == 'T') {
        const QByteArray rest = data.mid(1 + n);
        if (rest.size() >= 4) {
            // A little-endian length. Example: 0x10 0x00 0x00 0x00 gives 16.
            const quint32 len =
                quint8(rest[0]) | (quint8(rest[1]) << 8) | (quint8(rest[2]) << 16) | (quint32(quint8(rest[3])) << 24);
            // Tried in order: the length-bounded bytes, the bytes after the name, then the whole
            // data.
            if (len > 0 && len <= quint32(rest.size() - 4)) candidates << rest.mid(4, len);
        }
        candidates << rest;
    }
    candidates << data;  // older forms: the file bytes alone
    for (const QByteArray& c : candidates) {
        QPixmap p;
        // The first candidate Qt can decode wins.
        if (!c.isEmpty() && p.loadFromData(c)) return p;
    }
    return QPixmap();
}

}  // namespace

void FormBuilder::build(const StreamObject& root)
{
    auto* dlg = new QDialog;
    // Closing must not delete the dialog: ScriptForm owns it and deletes it in its destructor.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    m_form.m_window = dlg;
    auto formObj = std::make_shared<ControlObject>(root.className, root.name, dlg);
    // Marked as the form, so apply only resizes it and leaves its position.
    formObj->m_form = true;
    m_formObject = formObj;
    m_form.m_instance->host = formObj;
    m_form.m_objects.insert(root.name.toLower(), formObj);
    apply(root, dlg, formObj.get());
    // ClientWidth and ClientHeight override Width and Height. A missing one keeps the current
    // size.
    if (root.has(u"ClientWidth") || root.has(u"ClientHeight"))
        dlg->resize(int(root.intProp(u"ClientWidth", dlg->width())), int(root.intProp(u"ClientHeight", dlg->height())));
    for (const StreamObject& c : root.children) buildChild(c, dlg);
    // Fields of the form class named like components get them.
    for (auto it = m_form.m_objects.begin(); it != m_form.m_objects.end(); ++it) {
        // Components are matched to fields by their lower-case names. A negative index means the
        // class has no such field.
        const int k = m_cls->fieldIndex(it.key());
        if (k >= 0) m_form.m_instance->fields[size_t(k)] = Value(it.value());
    }
    // Data-aware controls find their data sources once everything exists.
    for (auto& bind : m_binds) bind();
    for (AlignLayout* l : m_layouts) l->layout();
    wireEvents(root, dlg, formObj);
    for (size_t i = 0; i < m_wires.size(); ++i) {
        // Indexed, and copied before the call, because a wire may push_back and reallocate the
        // vector.
        auto fn = m_wires[i];  // a wire may add more (OnCreate runs last)
        fn();
    }
}

void FormBuilder::warn(const QString& w)
{
    m_form.m_warnings << w;
    qCWarning(lcScriptForm).noquote() << w;
}

void FormBuilder::apply(const StreamObject& o, QWidget* w, ControlObject* obj)
{
    if (!w) return;
    // A missing property keeps the widget's current value.
    const int left = int(o.intProp(u"Left", w->x())), top = int(o.intProp(u"Top", w->y()));
    const int width = int(o.intProp(u"Width", w->width())), height = int(o.intProp(u"Height", w->height()));
    if (obj && !obj->m_form)
        w->setGeometry(left, top, width, height);
    else
        w->resize(width, height);
    if (o.has(u"Caption")) obj->setText(o.stringProp(u"Caption"));
    // Text is applied after Caption, so it wins when both are present.
    if (o.has(u"Text")) obj->setText(o.stringProp(u"Text"));
    // Only Visible False changes anything. True leaves the widget as it is.
    if (o.has(u"Visible") && !o.boolProp(u"Visible", true)) w->setVisible(false);
    if (o.has(u"Enabled")) w->setEnabled(o.boolProp(u"Enabled", true));
    if (o.has(u"Hint")) w->setToolTip(o.stringProp(u"Hint"));
    if (o.has(u"Color")) {
        const QColor c = tcolor(colorValue(o, u"Color"));
        // colorValue gives -1 for a name it cannot resolve. The color is applied only when tcolor
        // turns the value into a valid QColor.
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
    // Font.Height, with its sign dropped, takes precedence over Font.Size.
    if (o.has(u"Font.Height")) {
        f.setPixelSize(int(std::abs(o.intProp(u"Font.Height"))));
        fontSet = true;
    } else if (o.has(u"Font.Size")) {
        f.setPointSize(int(o.intProp(u"Font.Size")));
        fontSet = true;
    }
    if (o.has(u"Font.Style")) {
        // Bold, italic and underline are all set from the list, so any style not listed is turned
        // off.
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
        // Only centred and right-justified alignment change the label. Any other value keeps Qt's
        // default.
        const QString a = o.identProp(u"Alignment");
        if (a == QLatin1String("taCenter"))
            l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (a == QLatin1String("taRightJustify"))
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (o.has(u"Items.Strings") || o.has(u"Lines.Strings")) {
        // Items.Strings wins over Lines.Strings when both exist.
        const StreamValue* v = o.find(u"Items.Strings");
        if (!v) v = o.find(u"Lines.Strings");
        QStringList items;
        for (const StreamValue& s : v->values()) items << s.toString();
        obj->lines()->setItems(items);
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && o.has(u"Checked")) b->setChecked(o.boolProp(u"Checked"));
    if (o.has(u"ItemIndex")) {
        Args none;
        // Goes through the object's itemindex setter, the same path a script assignment takes.
        obj->set(QStringLiteral("itemindex"), none, Value((long long)o.intProp(u"ItemIndex")));
    }
}

long long FormBuilder::colorValue(const StreamObject& o, QStringView name)
{
    const StreamValue& v = o.prop(name);
    // An integer is used as it is. A name is resolved as a built-in constant. Anything else gives
    // -1.
    if (v.isInteger()) return v.toInt();
    Value c;
    if (builtinConstant(v.toString().toLower(), c)) return c.toInt();
    return -1;
}

QWidget* FormBuilder::create(const StreamObject& o, QWidget* parent, std::shared_ptr<ScriptObject>& obj)
{
    const QString cls = o.className.toLower();
    QWidget* w = nullptr;
    // Records the widget and wraps it in a ControlObject with the component's class and name.
    auto control = [&](QWidget* widget) {
        w = widget;
        obj = std::make_shared<ControlObject>(o.className, o.name, w);
    };
    if (cls == QLatin1String("tlabel") || cls == QLatin1String("tstatictext") || cls == QLatin1String("tdbtext"))
        control(new QLabel(parent));
    else if (cls == QLatin1String("tedit") || cls == QLatin1String("tmaskedit") || cls == QLatin1String("tdbedit")) {
        auto* e = new QLineEdit(parent);
        if (o.has(u"MaxLength")) e->setMaxLength(int(o.intProp(u"MaxLength")));
        if (o.has(u"PasswordChar")) e->setEchoMode(QLineEdit::Password);
        if (o.boolProp(u"ReadOnly")) e->setReadOnly(true);
        control(e);
    } else if (cls == QLatin1String("tmemo") || cls == QLatin1String("trichedit") || cls == QLatin1String("tdbmemo")) {
        auto* m = new QPlainTextEdit(parent);
        if (o.boolProp(u"ReadOnly")) m->setReadOnly(true);
        control(m);
    } else if (cls == QLatin1String("tbutton") || cls == QLatin1String("tbitbtn") ||
               cls == QLatin1String("tspeedbutton")) {
        auto* b = new QPushButton(parent);
        // A button with a non-zero ModalResult closes its dialog with that result when clicked.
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
    else if (cls == QLatin1String("tpanel") || cls == QLatin1String("tbevel") || cls == QLatin1String("tscrollbox")) {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::StyledPanel);
        control(f);
    } else if (cls == QLatin1String("tcombobox") || cls == QLatin1String("tdbcombobox")) {
        auto* c = new QComboBox(parent);
        // Editable unless Style is csDropDownList.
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
        // The page is added as a tab, labelled with its Caption, when the parent is a page
        // control.
        if (auto* tabs = qobject_cast<QTabWidget*>(parent)) tabs->addTab(page, o.stringProp(u"Caption"));
        obj = std::make_shared<ControlObject>(o.className, o.name, page);
        w = page;
    } else if (cls == QLatin1String("tdatetimepicker") || cls == QLatin1String("tdateedit")) {
        auto* d = new EraDateEdit(Clock::instance().today(), parent);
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
            // Deferred until all components exist. The grid gets a new model, owned by the table,
            // now and each time the source's dataset changes.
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
        // Parented to the window, so it is deleted with it. Non-visual components return no
        // widget.
        auto* t = new QTimer(m_form.m_window);
        t->setInterval(int(o.intProp(u"Interval", 1000)));
        obj = std::make_shared<TimerObject>(t);
        // The start is queued in m_wires, so it runs after event handlers are wired.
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
            m_binds.insert(m_binds.begin(),
                           [this, ds, set] { ds->dataSet = std::dynamic_pointer_cast<DataSetObject>(lookup(set)); });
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

long long FormBuilder::modalResult(const StreamObject& o)
{
    const StreamValue& v = o.prop(u"ModalResult");
    if (v.isInteger()) return v.toInt();
    Value c;
    // A non-integer value is read as a constant name. An unknown name gives 0, and 0 adds no
    // close-on-click.
    return builtinConstant(v.toString().toLower(), c) ? c.toInt() : 0;
}

std::shared_ptr<ScriptObject> FormBuilder::lookup(const QString& name)
{
    // Components of the form come first, then the engine's globals. If neither has the name, the
    // result is null.
    if (auto o = m_form.object(name)) return o;
    const auto& globals = m_in.engine().globals;
    auto it = globals.constFind(name.toLower());
    return it == globals.constEnd() ? nullptr : it->toObject();
}

void FormBuilder::arrange(const StreamObject& o, QWidget* w, QWidget* parent)
{
    static const QStringList aligns{QStringLiteral("alNone"), QStringLiteral("alTop"),   QStringLiteral("alBottom"),
                                    QStringLiteral("alLeft"), QStringLiteral("alRight"), QStringLiteral("alClient")};
    int align = 0;
    if (o.has(u"Align")) {
        // The position in the list gives the AlignLayout::Align value, for example alLeft gives 3.
        align = int(aligns.indexOf(o.identProp(u"Align")));
        if (align < 0) {
            warn(QStringLiteral("Align %1 of %2 is not supported").arg(o.identProp(u"Align"), o.name));
            align = 0;
        }
    }
    int anchors = AlignLayout::akLeft | AlignLayout::akTop;
    if (o.has(u"Anchors")) {
        // A given Anchors set replaces the default left and top entirely. An empty set gives 0.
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
    // Controls with no alignment and no right or bottom anchor keep their geometry and get no
    // layout.
    const bool plain = align == 0 && !(anchors & (AlignLayout::akRight | AlignLayout::akBottom));
    if (plain || !parent) return;
    AlignLayout* layout = nullptr;
    // One layout per parent, found by its QObject parent.
    for (AlignLayout* l : m_layouts)
        if (l->parent() == parent) layout = l;
    if (!layout) {
        layout = new AlignLayout(parent);
        m_layouts.push_back(layout);
    }
    layout->add(w, align, anchors);
}

void FormBuilder::bindField(const StreamObject& o, QWidget* w)
{
    const QString src = o.identProp(u"DataSource"), field = o.stringProp(u"DataField");
    if (src.isEmpty() || field.isEmpty()) return;
    // The defaults are True and False when the form gives no check values.
    const QString checked = o.stringProp(u"ValueChecked", QStringLiteral("True"));
    const QString unchecked = o.stringProp(u"ValueUnchecked", QStringLiteral("False"));
    QPointer<QWidget> wp(w);
    const QString name = o.name;
    m_binds.push_back([this, wp, src, field, checked, unchecked, name] {
        auto ds = std::dynamic_pointer_cast<DataSourceObject>(lookup(src));
        if (!wp) return;
        if (!ds) {
            warn(QStringLiteral("Data source %1 of %2 does not exist").arg(src, name));
            return;
        }
        // Starts with no dataset. follow sets it below.
        auto* binding = new FieldBinding(wp, nullptr, field);
        binding->setCheckValues(checked, unchecked);
        Interpreter* in = &m_in;
        // Binding errors go to the interpreter's event error report and are not thrown.
        binding->setErrorHandler([in](const std::exception& e) {
            Error err;
            err.message = DialogService::describe(e).message;
            in->reportEventError(err);
        });
        // The source's dataset now and whenever a script points the source elsewhere (the
        // source keeps this, so it holds the source weakly).
        const auto follow = [source = std::weak_ptr<DataSourceObject>(ds), b = QPointer<FieldBinding>(binding)] {
            auto s = source.lock();
            if (b && s) b->setDataSet(s->dataSet ? s->dataSet->dataSet() : nullptr);
        };
        follow();
        ds->onDataSetChanged.push_back(follow);
    });
}

void FormBuilder::buildChild(const StreamObject& o, QWidget* parent)
{
    std::shared_ptr<ScriptObject> obj;
    QWidget* w = create(o, parent, obj);
    // The object is filed under its lower-case name. A later duplicate name replaces the earlier
    // one.
    if (obj) m_form.m_objects.insert(o.name.toLower(), obj);
    auto* ctl = dynamic_cast<ControlObject*>(obj.get());
    if (w && ctl) apply(o, w, ctl);
    if (w && qobject_cast<QTabWidget*>(parent))
        w->setGeometry(QRect(0, 0, std::max(0, parent->width() - 8), std::max(0, parent->height() - 28)));
    else if (w && ctl)
        arrange(o, w, parent);
    if (w && o.has(u"DataField")) bindField(o, w);
    // Children of a non-visual component are built on the nearest widget parent.
    for (const StreamObject& c : o.children) buildChild(c, w ? w : parent);
    // `o` is captured by reference. The tree passed to build must therefore live until build has
    // run m_wires, which it does before returning.
    if (obj) m_wires.push_back([this, &o, w, obj] { wireEvents(o, w, obj); });
}

}  // namespace script
