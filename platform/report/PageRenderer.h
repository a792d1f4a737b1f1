#pragma once
// Draws one generated page onto any QPainter: the printer, a PDF writer, a page
// picture and the preview all go through here.

#include <QPainter>

#include "platform/report/BuilderControls.h"
#include "platform/report/DrawCommand.h"

namespace report {

class TextLayerPdfWriter;

class PageRenderer {
public:
    // dpi: dots per inch of the painter's device (fonts follow the device's own
    // logical dpi, which must be the same). origin: device pixel of the paper's
    // top-left corner.
    PageRenderer(QPainter& painter, double dpi, DeviceKind device, QPointF origin = {});

    void render(const ReportPage& page);
    void render(const DrawCommand& command);

    double toPx(int micron) const { return micron * m_scale; }
    QRectF toPx(const QRect& r) const;

private:
    void applyFont(const ReportFont& font);
    void drawText(const DrawCommand& c);
    void drawShape(const DrawCommand& c);
    void drawLine(const DrawCommand& c);
    void drawImage(const DrawCommand& c);
    void drawFrame(const DrawCommand& c);
    void drawRotated(const DrawCommand& c);
    void drawGrid(const DrawCommand& c);
    QPen qpen(const ReportPen& pen) const;

    QPainter& m_painter;
    double m_dpi;
    double m_scale;  // device pixels per thousandth of a millimetre
    DeviceKind m_device;
    QPointF m_origin;
    ReportFont m_lastFont;
    bool m_haveFont = false;
    QColor m_penColor;  // the pen last set for text, while m_havePen
    bool m_havePen = false;
    TextLayerPdfWriter* m_pdf;  // the painter's device where it is our PDF writer
};

// Width of a report pen (1 = one screen pixel at 96 dpi) in device pixels.
int penWidthPx(const ReportPen& pen, double dpi);
// Text flags for a draw command's alignment and word wrap.
int textFlags(const DrawCommand& c);

}  // namespace report
