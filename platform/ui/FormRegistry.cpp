#include "platform/ui/FormRegistry.h"

#include "platform/text/AppPaths.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QWidget>

namespace {

std::vector<QPointer<QWidget>>& formList()
{
    static std::vector<QPointer<QWidget>> list;
    return list;
}

QPointer<QMdiArea>& currentArea()
{
    static QPointer<QMdiArea> area;
    return area;
}

void prune()
{
    auto& list = formList();
    std::erase_if(list, [](const QPointer<QWidget>& p) { return p.isNull(); });
}

bool isKnown(const QWidget* w)
{
    for (const auto& p : formList())
        if (p == w) return true;
    return false;
}

// A form that wants to stay top-level: dialogs, and windows that opt out through the
// "mdiChild" property (FormBase::setMdiChild(false)).
bool wantsMdi(const QWidget* w)
{
    if (qobject_cast<const QDialog*>(w)) return false;
    const QVariant v = w->property("mdiChild");
    return !v.isValid() || v.toBool();
}

// A window closed with WA_DeleteOnClose lingers hidden until its deferred delete runs; it
// must not be handed out again. A window not shown yet counts as open.
bool isFormOpen(const QWidget* w)
{
    auto closed = [](const QWidget* x) { return x->isHidden() && x->testAttribute(Qt::WA_WState_ExplicitShowHide); };
    const QMdiSubWindow* frame = FormRegistry::subWindowOf(w);
    if (!frame) return !closed(w);
    // A minimised child frame hides its form but the form is still open.
    return !closed(frame) && (!closed(w) || frame->isMinimized());
}

QSettings sizeStore()
{
    return QSettings(QDir(AppPaths::dataDir()).filePath(QStringLiteral("form-storage.ini")), QSettings::IniFormat);
}

QString sizeKey(const QWidget* form)
{
    // A window that fills the work area keeps only a size the user gave it; sizes kept
    // before it filled the work area (every window's size at its close) are not that.
    const bool fills = form->property("fillsWorkArea").toBool();
    return (fills ? QStringLiteral("WindowSizesByUser/") : QStringLiteral("WindowSizes/")) +
           QString::fromLatin1(form->metaObject()->className());
}

// A frame opened to fill the work area that still does (the user has not sized it).
bool fillsArea(const QWidget* frame)
{
    const auto* sub = qobject_cast<const QMdiSubWindow*>(frame);
    return sub && sub->property("fillsWorkArea").toBool() && sub->mdiArea() &&
           sub->geometry() == sub->mdiArea()->viewport()->rect();
}

// Keeps the size the user gave a child window for the next time it opens.
class SizeKeeper : public QObject {
public:
    SizeKeeper(QMdiSubWindow* frame, QWidget* form) : QObject(frame), m_key(sizeKey(form))
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            auto* frame = static_cast<QWidget*>(watched);
            if (fillsArea(frame))
                sizeStore().remove(m_key);  // left filling the work area: it opens so again
            else if (!(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
                sizeStore().setValue(m_key, frame->size());
        }
        return false;
    }

private:
    QString m_key;
};

// A child window opens maximised when the window asks for it; otherwise at the size it was
// left at, or else large enough for every control and its own preferred size (lists show
// ten rows or more), within the work area.
void fitFrame(QMdiArea* area, QMdiSubWindow* frame, QWidget* form)
{
    new SizeKeeper(frame, form);
    if (form->windowState() & Qt::WindowMaximized) {
        frame->setProperty("openMaximized", true);  // bringToFront shows it so
        return;
    }
    // A working list fills the work area unless the user left it at a size of their own.
    // Not maximised, so the other windows keep their own frames when one of them is brought
    // forward.
    const QVariant kept = sizeStore().value(sizeKey(form));
    const bool keptSize = kept.canConvert<QSize>() && kept.toSize().isValid();
    if (form->property("fillsWorkArea").toBool() && !keptSize && area->viewport()->width() > 0) {
        frame->setProperty("fillsWorkArea", true);
        frame->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
        return;
    }
    QSize inner = form->testAttribute(Qt::WA_Resized) ? form->size() : QSize();
    inner = inner.expandedTo(form->sizeHint()).expandedTo(form->minimumSizeHint());
    const QSize border = frame->sizeHint() - form->sizeHint();
    QSize want = inner + border.expandedTo(QSize(0, 0));
    if (keptSize) want = kept.toSize().expandedTo(frame->minimumSizeHint());
    if (area->viewport()->width() > 0) want = want.boundedTo(area->viewport()->size());
    frame->resize(want);
}

}  // namespace

namespace FormRegistry {

void setMdiArea(QMdiArea* area) { currentArea() = area; }
QMdiArea* mdiArea() { return currentArea(); }

void registerForm(QWidget* form)
{
    if (!form || isKnown(form)) return;
    prune();
    formList().emplace_back(form);
    form->setAttribute(Qt::WA_DeleteOnClose);
}

std::vector<QWidget*> openForms()
{
    prune();
    std::vector<QWidget*> out;
    for (const auto& p : formList())
        if (isFormOpen(p)) out.push_back(p);
    return out;
}

QMdiSubWindow* subWindowOf(const QWidget* form)
{
    if (!form) return nullptr;
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

QString formCaption(const QWidget* form) { return form ? form->windowTitle() : QString(); }

void setFormCaption(QWidget* form, const QString& caption)
{
    form->setWindowTitle(caption);
    if (auto* sub = subWindowOf(form)) sub->setWindowTitle(caption);
}

void bringToFront(QWidget* form, bool restore)
{
    if (!form) return;
    if (auto* sub = subWindowOf(form)) {
        if (restore && sub->isMinimized()) sub->showNormal();
        if (sub->property("openMaximized").toBool()) {
            sub->setProperty("openMaximized", false);
            sub->showMaximized();
        } else {
            sub->show();
        }
        form->show();
        if (auto* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    if (restore && form->isMinimized()) form->showNormal();
    form->show();
    form->raise();
    form->activateWindow();
}

namespace {
bool g_sessionClosing = false;
}

bool sessionClosing() { return g_sessionClosing; }
void setSessionClosing(bool on) { g_sessionClosing = on; }

}  // namespace FormRegistry

QWidget* FindOpenForm(const QMetaObject& formClass)
{
    for (QWidget* w : FormRegistry::openForms())
        if (w->metaObject()->inherits(&formClass)) return w;
    return nullptr;
}

QWidget* FindOpenFormByCaption(const QMetaObject& formClass, const QString& caption)
{
    for (QWidget* w : FormRegistry::openForms())
        if (w->metaObject()->inherits(&formClass) && FormRegistry::formCaption(w) == caption) return w;
    return nullptr;
}

QWidget* ShowFormEx(const QMetaObject& formClass, const FormRegistry::FormFactory& make, const QString& caption,
                    bool restore)
{
    QWidget* form = caption.isEmpty() ? FindOpenForm(formClass) : FindOpenFormByCaption(formClass, caption);
    if (!form) {
        form = make();
        if (!form) return nullptr;
        FormRegistry::registerForm(form);
        if (!caption.isEmpty()) form->setWindowTitle(caption);
        QMdiArea* area = FormRegistry::mdiArea();
        if (area && !form->parentWidget() && wantsMdi(form)) {
            QMdiSubWindow* sub = area->addSubWindow(form);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            fitFrame(area, sub, form);
            // A form that closes itself takes its frame with it. When the frame itself is
            // being destroyed (it deletes the form as its child) it is no longer a frame to
            // close: the cast finds it only while it still is one.
            QPointer<QObject> frame(sub);
            QObject::connect(form, &QObject::destroyed, sub, [frame] {
                if (auto* f = qobject_cast<QMdiSubWindow*>(frame.data())) f->close();
            });
        }
    }
    FormRegistry::bringToFront(form, restore);
    return form;
}
