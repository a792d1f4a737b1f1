/*
 * Implements the band designer's drawing surface: each band of the edited report is a strip of the
 * page with a caption bar below it. Components are drawn through the same generate and
 * PageRenderer path as printed pages, with design texts in place of data. Mouse, keyboard and
 * field drops are turned into LayoutEditor calls. Geometry is kept in thousandths of a millimetre
 * and converted to pixels with the zoom and the screen's logical DPI. m_bands caches each band's
 * pixel top and height and is rebuilt by layoutBands on refresh and zoom. m_selection holds
 * component names, and m_currentOther holds a selected band or group when no component is
 * selected.
 */
#include "platform/report/LayoutCanvas.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/report/ComponentRegistry.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/ReportGenerator.h"
#include "platform/ui/Clock.h"

namespace report {

const char* const LayoutCanvas::FieldMimeType = "application/x-ravelle-report-field";

namespace {
constexpr int kGutter = 24;   // grey space left of and above the page
constexpr int kBarHeight = 18;
constexpr int kHandle = 6;
const QColor kBarColor(0xD8, 0xDE, 0xE9);
const QColor kSelection(0x1E, 0x5A, 0xC8);

// Depth-first, parent before children, so later entries draw over earlier ones and componentAt
// walks the list backwards to find the topmost.
void collect(ReportComponent* c, QList<ReportComponent*>& out)
{
    out.append(c);
    for (auto& ch : c->children) collect(ch.get(), out);
}

QList<ReportComponent*> componentsOf(const ReportBand& band)
{
    QList<ReportComponent*> out;
    for (const auto& c : band.components) collect(c.get(), out);
    return out;
}
}  // namespace

LayoutCanvas::LayoutCanvas(LayoutEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("LayoutCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x9A, 0x9A, 0x9A));
    setPalette(pal);
    layoutBands();
}

// The initial size, in thousandths of a millimetre, of a newly placed component, matched
// case-insensitively by class name; any other class gets 25 by 5 mm.
QSize LayoutCanvas::defaultSize(const QString& className)
{
    const QString c = className.toLower();
    if (c == u"tppline") return {50000, 2000};
    if (c == u"tppshape" || c == u"tppregion") return {40000, 15000};
    if (c == u"tppimage" || c == u"tppdbimage") return {25000, 25000};
    if (c == u"tsimplegrid") return {26458, 26458};
    if (c == u"tppsubreport") return {100000, 10000};
    if (c == u"tppmemo" || c == u"tppdbmemo") return {50000, 15000};
    return {25000, 5000};
}

// Pixels per thousandth of a millimetre, with 25400 per inch: at 96 dpi and zoom 1, 100000 (10 cm)
// becomes about 378 px.
double LayoutCanvas::scale() const { return m_zoom * logicalDpiY() / 25400.0; }
int LayoutCanvas::toPx(int micron) const { return int(std::lround(micron * scale())); }
int LayoutCanvas::toMicron(int px) const { return int(std::lround(px / scale())); }

void LayoutCanvas::setZoom(double zoom)
{
    // The zoom is held between 25% and 400%.
    m_zoom = qBound(0.25, zoom, 4.0);
    refresh();
}

void LayoutCanvas::layoutBands()
{
    const ReportDefinition& def = m_editor.definition();
    const PrinterSetup& s = def.printerSetup;
    // The printable width, at least 10 mm even when the margins leave less.
    m_pageWidth = toPx(qMax(10000, s.pageSize().width() - s.marginLeft - s.marginRight));
    m_bands.clear();
    int y = kGutter;
    for (ReportBand* b : def.bands()) {
        BandPlace p;
        p.name = b->name;
        p.caption = LayoutEditor::bandCaption(*b, def);
        if (!b->visible) p.caption += QStringLiteral(" (hidden)");
        p.top = y;
        p.height = toPx(b->height);
        m_bands.append(p);
        // Each band is followed by its caption bar, and the next band starts below that bar.
        y += p.height + kBarHeight;
    }
    setMinimumSize(sizeHint());
    // The widget grows to fit its content but never shrinks below its current size.
    resize(sizeHint().expandedTo(size()));
}

QSize LayoutCanvas::sizeHint() const
{
    const int bottom = m_bands.isEmpty() ? kGutter : m_bands.last().top + m_bands.last().height + kBarHeight;
    return {kGutter * 2 + m_pageWidth, bottom + kGutter};
}

// After an edit, selected names and a current band or group that no longer exist are dropped, then
// the bands are laid out again; selectionChanged is emitted only when selected names were lost.
void LayoutCanvas::refresh()
{
    QStringList kept;
    for (const QString& n : m_selection)
        if (m_editor.component(n)) kept << n;
    const bool lost = kept != m_selection;
    m_selection = kept;
    if (!m_currentOther.isEmpty() && !m_editor.band(m_currentOther) && !m_editor.group(m_currentOther))
        m_currentOther.clear();
    layoutBands();
    update();
    if (lost) emit selectionChanged();
}

void LayoutCanvas::setSelection(const QStringList& names)
{
    m_selection.clear();
    for (const QString& n : names)
        if (m_editor.component(n) && !m_selection.contains(n)) m_selection << n;
    update();
    emit selectionChanged();
}

// The name the property grid shows: the first selected component, else the selected band or group,
// else the report itself.
QString LayoutCanvas::current() const
{
    if (!m_selection.isEmpty()) return m_selection.first();
    if (!m_currentOther.isEmpty()) return m_currentOther;
    return m_editor.definition().name;
}

void LayoutCanvas::setPlacing(const QString& className)
{
    m_placing = className;
    setCursor(className.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

// ---------------------------------------------------------------- geometry

QRect LayoutCanvas::bandRect(const QString& bandName) const
{
    for (const BandPlace& p : m_bands)
        if (p.name.compare(bandName, Qt::CaseInsensitive) == 0) return QRect(kGutter, p.top, m_pageWidth, p.height);
    return {};
}

QRect LayoutCanvas::bandBar(const QString& bandName) const
{
    const QRect body = bandRect(bandName);
    return body.isNull() ? QRect() : QRect(kGutter, body.top() + body.height(), m_pageWidth, kBarHeight);
}

QRect LayoutCanvas::componentRect(const QString& name) const
{
    const ReportComponent* c = m_editor.component(name);
    const ReportBand* b = m_editor.bandOf(name);
    if (!c || !b) return {};
    const QRect body = bandRect(b->name);
    // Each component is at least one pixel each way, so zero-size components can still be hit and
    // still show handles.
    return QRect(body.left() + toPx(c->left), body.top() + toPx(c->top), qMax(1, toPx(c->width)),
                 qMax(1, toPx(c->height)));
}

const LayoutCanvas::BandPlace* LayoutCanvas::bandAt(const QPoint& p) const
{
    for (const BandPlace& b : m_bands)
        if (p.y() >= b.top && p.y() < b.top + b.height && p.x() >= kGutter && p.x() < kGutter + m_pageWidth) return &b;
    return nullptr;
}

const LayoutCanvas::BandPlace* LayoutCanvas::barAt(const QPoint& p) const
{
    for (const BandPlace& b : m_bands)
        if (p.y() >= b.top + b.height && p.y() < b.top + b.height + kBarHeight && p.x() >= kGutter &&
            p.x() < kGutter + m_pageWidth)
            return &b;
    return nullptr;
}

QString LayoutCanvas::componentAt(const QPoint& p) const
{
    const BandPlace* b = bandAt(p);
    const ReportBand* band = b ? m_editor.band(b->name) : nullptr;
    if (!band) return {};
    // The topmost (last drawn) component under the point.
    const QList<ReportComponent*> all = componentsOf(*band);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (componentRect((*it)->name).adjusted(-2, -2, 2, 2).contains(p)) return (*it)->name;
    return {};
}

QList<QRect> LayoutCanvas::handles(const QRect& r) const
{
    // Handles go clockwise from the top-left: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, 7 left; the cursor, preview and resize code all rely
    // on this order.
    const int h = kHandle;
    const int l = r.left() - h / 2, t = r.top() - h / 2, rr = r.left() + r.width() - h / 2,
              b = r.top() + r.height() - h / 2, cx = r.center().x() - h / 2, cy = r.center().y() - h / 2;
    return {QRect(l, t, h, h),  QRect(cx, t, h, h), QRect(rr, t, h, h), QRect(rr, cy, h, h),
            QRect(rr, b, h, h), QRect(cx, b, h, h), QRect(l, b, h, h),  QRect(l, cy, h, h)};
}

// Only handles of selected components count; name receives the owner of the first hit and must not
// be null.
int LayoutCanvas::handleAt(const QPoint& p, QString* name) const
{
    for (const QString& n : m_selection) {
        const QList<QRect> hs = handles(componentRect(n));
        for (int i = 0; i < hs.size(); ++i)
            if (hs[i].adjusted(-2, -2, 2, 2).contains(p)) {
                *name = n;
                return i;
            }
    }
    return -1;
}

// ---------------------------------------------------------------- painting

void LayoutCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The page's shadow and body.
    const int bottom = m_bands.isEmpty() ? kGutter : m_bands.last().top + m_bands.last().height + kBarHeight;
    painter.fillRect(QRect(kGutter + 4, kGutter + 4, m_pageWidth, bottom - kGutter), QColor(0x70, 0x70, 0x70));
    painter.fillRect(QRect(kGutter, kGutter, m_pageWidth, bottom - kGutter), Qt::white);
    for (const BandPlace& b : m_bands) paintBand(painter, b);
    paintSelection(painter);
}

void LayoutCanvas::paintBand(QPainter& painter, const BandPlace& place)
{
    ReportBand* band = m_editor.band(place.name);
    if (!band) return;
    const QRect body(kGutter, place.top, m_pageWidth, place.height);
    painter.save();
    painter.setClipRect(body);
    // The grid the components snap to (every fifth line when the lines would crowd).
    if (m_editor.snapToGrid && m_editor.gridSize > 0) {
        // Worked: a grid of 1000 at 96 dpi and zoom 1 is 4 px, so the step grows to 5000 (19 px)
        // and lines stay at least 8 px apart.
        int step = m_editor.gridSize;
        while (toPx(step) < 8) step *= 5;
        painter.setPen(QColor(0xE4, 0xE8, 0xF0));
        for (int x = 0; toPx(x) < body.width(); x += step)
            painter.drawLine(body.left() + toPx(x), body.top(), body.left() + toPx(x), body.bottom());
        for (int y = 0; toPx(y) < body.height(); y += step)
            painter.drawLine(body.left(), body.top() + toPx(y), body.right(), body.top() + toPx(y));
    }
    // The components as the engine draws them, with design texts in place of data.
    GenerateContext ctx(m_editor.report().pipelines(), nullptr, Clock::instance().now());
    ctx.definition = &m_editor.definition();
    const double dpi = logicalDpiY();
    for (ReportComponent* c : componentsOf(*band)) {
        QList<DrawCommand> commands;
        // Text components show their design text instead of field data.
        if (auto* t = dynamic_cast<ReportTextComponent*>(c)) t->currentText = LayoutEditor::designText(*c);
        try {
            // Each component is generated at the origin with its own height; the painter's
            // translation places it on the band.
            c->generate(ctx, QPoint(0, 0), c->height, commands);
        } catch (...) {
            commands.clear();
        }
        painter.save();
        painter.translate(body.topLeft());
        // The renderer gets the unscaled DPI; the zoom is applied on the painter instead.
        painter.scale(m_zoom, m_zoom);
        PageRenderer renderer(painter, dpi, DeviceKind::Screen);
        for (const DrawCommand& cmd : commands) renderer.render(cmd);
        painter.restore();
        // Every component shows its extent, printed or not.
        const QRect r = componentRect(c->name);
        painter.setPen(QPen(QColor(0xA0, 0xA8, 0xB8), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        // Hidden, unknown and subreport objects get a label; unknown ones show their class name
        // instead of their name.
        if (!c->visible || c->unknown || dynamic_cast<ReportSubReport*>(c)) {
            painter.setPen(Qt::darkGray);
            painter.setFont(QFont(QStringLiteral("Sans"), 7));
            painter.drawText(r.adjusted(3, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop,
                             c->unknown ? c->className() : c->name);
        }
    }
    painter.restore();
    // The band's bar below it: its caption, dragged to change the height.
    const QRect bar(kGutter, place.top + place.height, m_pageWidth, kBarHeight);
    QLinearGradient g(bar.topLeft(), bar.bottomLeft());
    g.setColorAt(0, kBarColor.lighter(106));
    g.setColorAt(1, kBarColor.darker(110));
    painter.fillRect(bar, g);
    painter.setPen(QColor(0x88, 0x90, 0xA0));
    painter.drawLine(bar.topLeft(), bar.topRight());
    // The caption is drawn in the selection colour when this band is the current non-component
    // selection.
    painter.setPen(m_currentOther.compare(place.name, Qt::CaseInsensitive) == 0 ? kSelection : Qt::black);
    QFont f = font();
    f.setPointSizeF(8);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("▲ ") + place.caption);
}

void LayoutCanvas::paintSelection(QPainter& painter)
{
    for (int i = 0; i < m_selection.size(); ++i) {
        QRect r = componentRect(m_selection[i]);
        if (r.isNull()) continue;
        // During a move every selected rect follows the mouse offset; during a resize only the
        // dragged component changes.
        if (m_drag == Drag::Move) r.translate(m_dragDelta);
        if (m_drag == Drag::Resize && m_dragTarget == m_selection[i]) {
            QRect n = r;
            const int h = m_handle;
            // This uses the same handle-to-edge mapping as mouseReleaseEvent, so the preview
            // matches the applied size.
            if (h == 0 || h == 6 || h == 7) n.setLeft(r.left() + m_dragDelta.x());
            if (h == 2 || h == 3 || h == 4) n.setRight(r.right() + m_dragDelta.x());
            if (h == 0 || h == 1 || h == 2) n.setTop(r.top() + m_dragDelta.y());
            if (h == 4 || h == 5 || h == 6) n.setBottom(r.bottom() + m_dragDelta.y());
            r = n.normalized();
        }
        if (m_drag != Drag::None) {
            painter.setPen(QPen(kSelection, 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        // The first selected object is the reference for aligning: filled handles.
        painter.setPen(i == 0 ? kSelection : Qt::darkGray);
        painter.setBrush(i == 0 ? QBrush(kSelection) : QBrush(Qt::white));
        for (const QRect& h : handles(r)) painter.drawRect(h);
    }
    if (m_drag == Drag::Rubber) {
        painter.setPen(QPen(kSelection, 1, Qt::DotLine));
        painter.setBrush(QColor(0x1E, 0x5A, 0xC8, 0x20));
        painter.drawRect(QRect(m_pressAt, m_pressAt + m_dragDelta).normalized());
    }
    if (m_drag == Drag::BandHeight) {
        const QRect bar = bandBar(m_dragTarget).translated(0, m_dragDelta.y());
        painter.setPen(QPen(kSelection, 2, Qt::DashLine));
        painter.drawLine(bar.topLeft(), bar.topRight());
    }
}

// ---------------------------------------------------------------- mouse

void LayoutCanvas::select(const QString& name, bool toggle)
{
    if (toggle) {
        // A toggle adds or removes the name; a plain click on an already selected name keeps the
        // whole selection so it can be dragged together.
        if (!m_selection.removeOne(name)) m_selection << name;
    } else if (!m_selection.contains(name)) {
        m_selection = QStringList{name};
    }
    update();
    emit selectionChanged();
}

void LayoutCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    m_pressAt = p;
    m_dragDelta = QPoint();
    const bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Placing takes one click: placing mode ends before the component is added, and a click
    // outside any band keeps it.
    if (!m_placing.isEmpty()) {
        const BandPlace* b = bandAt(p);
        if (!b) return;
        const QString cls = m_placing;
        setPlacing(QString());
        // The click point becomes a position relative to the band, in thousandths of a millimetre.
        const QPoint at(toMicron(p.x() - kGutter), toMicron(p.y() - b->top));
        const QString name = m_editor.addComponent(cls, b->name, QRect(at, defaultSize(cls)));
        if (!name.isEmpty()) {
            setSelection({name});
            emit placed(name);
        }
        return;
    }
    QString resized;
    // Handles are tested before components, so a handle that overlaps a neighbour resizes; with
    // Shift or Ctrl held nothing is resized.
    if (!toggle && (m_handle = handleAt(p, &resized)) >= 0) {
        m_drag = Drag::Resize;
        m_dragTarget = resized;
        return;
    }
    if (const QString hit = componentAt(p); !hit.isEmpty()) {
        m_currentOther.clear();
        select(hit, toggle);
        // Toggle clicks never start a move.
        if (!toggle) m_drag = Drag::Move;
        return;
    }
    if (const BandPlace* bar = barAt(p)) {
        m_drag = Drag::BandHeight;
        m_dragTarget = bar->name;
        // Dragging a bar also makes its band the current selection.
        m_currentOther = bar->name;
    } else if (const BandPlace* b = bandAt(p)) {
        // Empty band: shown in the property grid, and a frame dragged from here selects.
        m_currentOther = b->name;
        m_drag = Drag::Rubber;
    } else {
        m_currentOther.clear();
    }
    // No component was hit, so the component selection is cleared whatever else the click
    // selected.
    m_selection.clear();
    update();
    emit selectionChanged();
}

void LayoutCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_drag == Drag::None) {
        QString n;
        // Without a drag only the cursor changes: diagonal cursors for corner handles 0/4 and 2/6,
        // vertical for 1/5, horizontal for 3/7, a split cursor over bars, and a move cursor over
        // components.
        if (!m_placing.isEmpty())
            setCursor(Qt::CrossCursor);
        else if (const int h = handleAt(p, &n); h >= 0)
            setCursor(h == 0 || h == 4 ? Qt::SizeFDiagCursor
                      : h == 2 || h == 6 ? Qt::SizeBDiagCursor
                      : h == 1 || h == 5 ? Qt::SizeVerCursor
                                         : Qt::SizeHorCursor);
        else if (barAt(p))
            setCursor(Qt::SplitVCursor);
        else
            setCursor(componentAt(p).isEmpty() ? Qt::ArrowCursor : Qt::SizeAllCursor);
        return;
    }
    // During a drag only the offset is updated and repainted; the model changes on release.
    m_dragDelta = p - m_pressAt;
    update();
}

void LayoutCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const QPoint d = event->position().toPoint() - m_pressAt;
    m_dragDelta = QPoint();
    // A release less than 2 px from the press counts as a click and changes nothing, except for
    // band bars, which always emit selectionChanged.
    if (drag == Drag::None || (d.manhattanLength() < 2 && drag != Drag::BandHeight)) {
        update();
        return;
    }
    if (drag == Drag::Rubber) {
        // Any overlap selects, across all bands; a frame that hits nothing clears the selection.
        const QRect frame = QRect(m_pressAt, event->position().toPoint()).normalized();
        QStringList hit;
        for (const BandPlace& b : m_bands)
            if (const ReportBand* band = m_editor.band(b.name))
                for (const ReportComponent* c : componentsOf(*band))
                    if (frame.intersects(componentRect(c->name))) hit << c->name;
        if (!hit.isEmpty()) m_currentOther.clear();
        setSelection(hit);
        return;
    }
    if (drag == Drag::Move) {
        // One component dropped on another band moves there; otherwise everything moves by the
        // mouse's way, snapped.
        const BandPlace* target = bandAt(event->position().toPoint());
        // A move to another band applies only when exactly one component is selected.
        const ReportBand* from = m_selection.size() == 1 ? m_editor.bandOf(m_selection.first()) : nullptr;
        if (target && from && from->name != target->name) {
            const QRect r = componentRect(m_selection.first()).translated(d);
            // The new position is taken from the dragged screen rect, relative to the target
            // band's top.
            m_editor.moveToBand(m_selection.first(), target->name,
                                QPoint(toMicron(r.left() - kGutter), toMicron(r.top() - target->top)));
        } else {
            // The offset is converted to thousandths of a millimetre for the editor.
            m_editor.moveBy(m_selection, toMicron(d.x()), toMicron(d.y()));
        }
    } else if (drag == Drag::Resize) {
        const ReportComponent* c = m_editor.component(m_dragTarget);
        if (c) {
            // The resize is applied to the model rect in thousandths of a millimetre, and the rect
            // is normalized so that dragging an edge past the opposite one flips it instead of
            // giving a negative size.
            QRect r(c->left, c->top, c->width, c->height);
            const int h = m_handle, dx = toMicron(d.x()), dy = toMicron(d.y());
            if (h == 0 || h == 6 || h == 7) r.setLeft(r.left() + dx);
            if (h == 2 || h == 3 || h == 4) r.setRight(r.right() + dx);
            if (h == 0 || h == 1 || h == 2) r.setTop(r.top() + dy);
            if (h == 4 || h == 5 || h == 6) r.setBottom(r.bottom() + dy);
            m_editor.setGeometry(m_dragTarget, r.normalized());
        }
    } else if (drag == Drag::BandHeight) {
        if (const ReportBand* b = m_editor.band(m_dragTarget); b && d.y() != 0)
            m_editor.setBandHeight(b->name, b->height + toMicron(d.y()));
        // The band stays the current selection, and listeners are told so they can show its new
        // height.
        emit selectionChanged();
    }
    update();
}

// ---------------------------------------------------------------- keys

void LayoutCanvas::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Escape cancels placing and clears the selection even when nothing is selected.
        setPlacing(QString());
        setSelection({});
        return;
    }
    if (m_selection.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Delete) {
        // Delete removes every selected component; the next refresh drops their names from the
        // selection.
        m_editor.remove(m_selection);
        return;
    }
    int dx = 0, dy = 0;
    if (key == Qt::Key_Left) dx = -1;
    if (key == Qt::Key_Right) dx = 1;
    if (key == Qt::Key_Up) dy = -1;
    if (key == Qt::Key_Down) dy = 1;
    if (!dx && !dy) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A grid step, or with Ctrl one screen pixel without snapping; Shift sizes instead.
    const bool fine = event->modifiers() & Qt::ControlModifier;
    // Worked: with a grid of 1000 each key moves 1 mm; with Ctrl at 96 dpi and zoom 1, toMicron(1)
    // is 265, about a quarter millimetre.
    const int step = fine ? qMax(1, toMicron(1)) : qMax(1, m_editor.gridSize);
    const bool snapped = m_editor.snapToGrid;
    // Snapping is turned off for this one call and restored afterwards.
    if (fine) m_editor.snapToGrid = false;
    if (event->modifiers() & Qt::ShiftModifier)
        m_editor.resizeBy(m_selection, dx * step, dy * step);
    else
        m_editor.moveBy(m_selection, dx * step, dy * step);
    m_editor.snapToGrid = snapped;
}

// ---------------------------------------------------------------- fields dropped

void LayoutCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry the field format are accepted.
    if (event->mimeData()->hasFormat(QString::fromLatin1(FieldMimeType))) event->acceptProposedAction();
}

void LayoutCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    // A drop is offered only over a band body, not over bars or the grey margin.
    if (bandAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void LayoutCanvas::dropEvent(QDropEvent* event)
{
    // The payload is UTF-8 text "pipeline\nfield"; any other shape is ignored.
    const QStringList parts =
        QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(FieldMimeType))).split(u'\n');
    if (parts.size() == 2 && !dropField(event->position().toPoint(), parts[0], parts[1]).isEmpty())
        event->acceptProposedAction();
}

QString LayoutCanvas::dropField(const QPoint& p, const QString& pipeline, const QString& field)
{
    const BandPlace* b = bandAt(p);
    if (!b) return {};
    // The drop point becomes a position relative to the band, in thousandths of a millimetre.
    const QString name =
        m_editor.addField(pipeline, field, b->name, QPoint(toMicron(p.x() - kGutter), toMicron(p.y() - b->top)));
    if (!name.isEmpty()) setSelection({name});
    return name;
}

}  // namespace report
