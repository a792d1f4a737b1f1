#pragma once
// The layout designer's page: the report's bands one under the other, each with a labelled
// bar below it, and the components drawn by the engine's own renderer. Components are
// selected, moved and resized with the mouse (eight handles) and the keys; new ones are
// placed from the palette or dropped from the field list; a band's bar drags its height.
// Every change goes through the LayoutEditor, so it is one undoable step.

#include <QPointer>
#include <QWidget>

#include "platform/report/LayoutEditor.h"

namespace report {

class LayoutCanvas : public QWidget {
    Q_OBJECT
public:
    // The mime type of a field dragged from the field list: "pipeline\nfield" in UTF-8.
    static const char* const FieldMimeType;

    explicit LayoutCanvas(LayoutEditor& editor, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // Selected components, the first one is the reference for aligning.
    const QStringList& selection() const { return m_selection; }
    void setSelection(const QStringList& names);
    // The object the property grid shows: the first selected component, else the band or
    // group last clicked, else the report.
    QString current() const;

    // The next click on a band places a component of that class ("" = selecting).
    void setPlacing(const QString& className);
    const QString& placing() const { return m_placing; }

    // A field of the field list dropped at a point: a DB text of it on the band there,
    // selected. Empty when the point is on no band.
    QString dropField(const QPoint& at, const QString& pipeline, const QString& field);

    // After the layout changed: forgets objects that are gone, resizes and redraws.
    void refresh();

    // Where things are on the canvas (widget pixels), for tests and the window.
    QRect componentRect(const QString& name) const;
    QRect bandRect(const QString& bandName) const;   // the band's body
    QRect bandBar(const QString& bandName) const;    // its labelled bar below
    QSize sizeHint() const override;

    // Default size of a new component of a class, thousandths of a millimetre.
    static QSize defaultSize(const QString& className);

signals:
    void selectionChanged();
    void placed(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct BandPlace {
        QString name;
        QString caption;
        int top = 0;     // body top, pixels
        int height = 0;  // body height, pixels
    };
    enum class Drag { None, Move, Resize, BandHeight, Rubber };

    void layoutBands();
    double scale() const;  // pixels per thousandth of a millimetre
    int toPx(int micron) const;
    int toMicron(int px) const;
    const BandPlace* bandAt(const QPoint& p) const;
    const BandPlace* barAt(const QPoint& p) const;
    QString componentAt(const QPoint& p) const;
    // Handle 0..7 (clockwise from top-left) of a selected component under p, or -1.
    int handleAt(const QPoint& p, QString* name) const;
    QList<QRect> handles(const QRect& r) const;
    void paintBand(QPainter& painter, const BandPlace& place);
    void paintSelection(QPainter& painter);
    void select(const QString& name, bool toggle);

    LayoutEditor& m_editor;
    double m_zoom = 1.0;
    int m_pageWidth = 0;  // printable width in pixels
    QList<BandPlace> m_bands;
    QStringList m_selection;
    QString m_currentOther;  // band, group or report shown when no component is selected
    QString m_placing;

    Drag m_drag = Drag::None;
    QPoint m_pressAt;
    QPoint m_dragDelta;
    int m_handle = -1;
    QString m_dragTarget;  // component resized or band whose height is dragged
};

}  // namespace report
