/*
 * Shows rendered report pages one at a time and prints or saves them. setPages stores a copy of
 * the pages and the printer setup. Every change of page, zoom or window size then goes through
 * refresh, which updates the "n / m" label and hands PreviewPageView the current page at the
 * resolution zoomDpi works out. The view repaints by rendering that page as an image at that
 * resolution. Printing and PDF output hand all pages and the setup to a device, and failures are
 * reported through the dialog service.
 */
#include "platform/report/ReportPreview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/PageRenderer.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDevice.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/PrinterList.h"

namespace report {

// Paints one page with a shadow, centred on grey, sized to the paper at the given dpi plus a
// 12-pixel margin on each side. Paper sizes are thousandths of a millimetre, so there are 25400
// per inch: A4's 210079 at 96 dpi gives qRound(793.97) = 794 pixels, plus 24 makes 818.
class PreviewPageView : public QWidget {
public:
    explicit PreviewPageView(QWidget* parent) : QWidget(parent) {}
    // A null page keeps the last fixed size, and the next paint only fills it grey.
    void setPage(const ReportPage* page, double dpi)
    {
        m_page = page;
        m_dpi = dpi;
        if (page)
            setFixedSize(qRound(page->paperSize.width() * dpi / 25400.0) + 2 * kMargin,
                         qRound(page->paperSize.height() * dpi / 25400.0) + 2 * kMargin);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!m_page) return;
        const QRect paper(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
        // The shadow is drawn first, 3 pixels down and right, so the page image covers all of it
        // except the right and bottom strips.
        p.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        // Render at the zoom's resolution so fonts scale with the page.
        const QImage img = ImageDevice::renderPage(*m_page, m_dpi, DeviceKind::Screen);
        // The page is rendered anew on every paint event; no image is kept between paints.
        p.drawImage(paper.topLeft(), img);
    }

private:
    static constexpr int kMargin = 12;
    const ReportPage* m_page = nullptr;
    double m_dpi = 96;
};

ReportPreview::ReportPreview(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(900, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    // Each button is parented to the dialog, connected and appended to the bar, so the toolbar
    // follows the order of these calls.
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QToolButton(this);
        b->setText(text);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("Print"), [this] { print(); });
    button(QStringLiteral("PDF"), [this] { saveAsPdf(); });
    m_zoomBox = new QComboBox(this);
    // The item order matches the Zoom enum, so index i maps to Zoom(i), and setZoom sets the box
    // back with int(zoom).
    m_zoomBox->addItems({QStringLiteral("Whole Page"), QStringLiteral("Page Width"), QStringLiteral("100%")});
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(Zoom(i)); });
    bar->addWidget(m_zoomBox);
    button(QStringLiteral("|<"), [this] { firstPage(); });
    button(QStringLiteral("<"), [this] { priorPage(); });
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    button(QStringLiteral(">"), [this] { nextPage(); });
    button(QStringLiteral(">|"), [this] { lastPage(); });
    bar->addStretch();
    button(QStringLiteral("Close"), [this] { accept(); });
    layout->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPageView(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);
    // print asks through this function; replacing it skips the built-in dialog, and leaving it
    // empty prints without asking.
    choosePrinter = [this](QString& name, int& copies) { return defaultChoosePrinter(name, copies); };
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setPages(const QList<ReportPage>& pages, const PrinterSetup& setup)
{
    // Storing new pages always returns to the first page.
    m_pages = pages;
    m_setup = setup;
    m_index = 0;
    refresh();
}

void ReportPreview::setPageIndex(int index)
{
    if (m_pages.isEmpty()) return;
    // The index is clamped, so "<" on the first page and ">" on the last page stay where they are.
    m_index = qBound(0, index, int(m_pages.size()) - 1);
    refresh();
}

void ReportPreview::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    m_zoomBox->setCurrentIndex(int(zoom));
    refresh();
}

double ReportPreview::zoomDpi() const
{
    // 100% uses a fixed 96 dpi, independent of the window.
    if (m_pages.isEmpty() || m_zoom == Zoom::Actual) return 96.0;
    const QSize paper = m_pages.at(m_index).paperSize;
    // The room is the viewport minus the 12-pixel margins on both sides and a vertical scroll
    // bar's width. For example, an 876×940 viewport with a 16-pixel bar leaves 836×916, so A4
    // gives byWidth ≈ 101.1 and byHeight ≈ 78.4. Page width takes 101.1 and whole page takes 78.4.
    const QSize room = m_scroll->viewport()->size() - QSize(24 + m_scroll->verticalScrollBar()->sizeHint().width(), 24);
    const double byWidth = room.width() * 25400.0 / paper.width();
    const double byHeight = room.height() * 25400.0 / paper.height();
    const double dpi = m_zoom == Zoom::PageWidth ? byWidth : qMin(byWidth, byHeight);
    // The 10 dpi floor keeps a very small window from producing a zero or negative page size.
    return qMax(10.0, dpi);
}

void ReportPreview::refresh()
{
    m_pageLabel->setText(m_pages.isEmpty() ? QStringLiteral("0 / 0")
                                           : QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_pages.size()));
    // The view keeps a pointer into m_pages, which stays valid until setPages replaces the list.
    m_view->setPage(m_pages.isEmpty() ? nullptr : &m_pages.at(m_index), zoomDpi());
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Whole page and page width depend on the viewport size, so they are recomputed; 100% does not
    // change.
    if (m_zoom != Zoom::Actual) refresh();
}

bool ReportPreview::printPages(const QString& printerName, int copies)
{
    const std::unique_ptr<ReportDevice> device = makePrinterDevice(printerName, copies, m_setup.documentName);
    if (!device->print(m_pages, m_setup)) {
        DialogService::instance().showError(device->errorString());
        return false;
    }
    return true;
}

bool ReportPreview::saveAsPdf()
{
    const QString name =
        DialogService::instance().saveFileName(QStringLiteral("Save as PDF"), {}, QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty()) return false;
    // ".pdf" is appended unless the name already ends with it, compared in any case.
    PdfDevice device(name.endsWith(u".pdf", Qt::CaseInsensitive) ? name : name + QStringLiteral(".pdf"));
    if (!device.print(m_pages, m_setup)) {
        DialogService::instance().showError(device.errorString());
        return false;
    }
    return true;
}

void ReportPreview::print()
{
    QString name = m_setup.printerName;
    int copies = m_setup.copies;
    // Cancelling returns without printing.
    if (choosePrinter && !choosePrinter(name, copies)) return;
    printPages(name, copies);
}

bool ReportPreview::defaultChoosePrinter(QString& printerName, int& copies)
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Print"));
    auto* form = new QFormLayout(&dlg);
    auto* printers = new QComboBox(&dlg);
    const QStringList names = PrinterList::instance().choices();
    printers->addItems(names);
    // The stored printer name is matched case-insensitively against the list. The last match wins,
    // and the first entry is chosen when none matches.
    const QString preferred = PrinterList::instance().resolveWithoutAsking(printerName);
    int at = 0;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(preferred, Qt::CaseInsensitive) == 0) at = i;
    printers->setCurrentIndex(at);
    auto* count = new QSpinBox(&dlg);
    count->setRange(1, 999);
    // The box accepts 1 to 999 copies, and a stored count below 1 shows as 1.
    count->setValue(qMax(1, copies));
    form->addRow(QStringLiteral("Printer"), printers);
    form->addRow(QStringLiteral("Copies"), count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    printerName = printers->currentText();
    copies = count->value();
    return true;
}

void ReportPreview::show(Report& report, const QList<ReportPage>& pages)
{
    // A modal preview lives on the stack, is maximized, and blocks until it is closed.
    if (report.modalPreview) {
        ReportPreview preview(report.previewParent);
        preview.setPages(pages, report.printerSetup());
        preview.setWindowState(Qt::WindowMaximized);
        preview.exec();
        return;
    }
    auto* preview = new ReportPreview(report.previewParent);
    // A modeless preview deletes itself when closed. QDialog::show is named explicitly because
    // this static show hides the inherited one.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setPages(pages, report.printerSetup());
    preview->QDialog::show();
}

bool ReportPreview::showArchive(const QString& fileName, QWidget* parent)
{
    QString error;
    auto pages = PageArchive::read(fileName, &error);
    if (!pages) {
        DialogService::instance().showError(error);
        return false;
    }
    ReportPreview preview(parent);
    // An archive carries no setup here, so the preview uses a default PrinterSetup.
    preview.setPages(*pages);
    preview.exec();
    return true;
}

}  // namespace report
