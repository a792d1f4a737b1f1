#pragma once
// The screen preview: page navigation, zoom (whole page, page width, 100 %),
// printing and saving as PDF. Modal when the report asks for it. Questions and
// file names go through the dialog service.

#include <QDialog>
#include <QList>
#include <functional>

#include "platform/report/DrawCommand.h"
#include "platform/report/ReportModel.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace report {

class Report;
class PreviewPageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Actual };

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setPages(const QList<ReportPage>& pages, const PrinterSetup& setup = {});
    const QList<ReportPage>& pages() const { return m_pages; }

    int pageIndex() const { return m_index; }  // 0-based
    void setPageIndex(int index);
    void firstPage() { setPageIndex(0); }
    void priorPage() { setPageIndex(m_index - 1); }
    void nextPage() { setPageIndex(m_index + 1); }
    void lastPage() { setPageIndex(int(m_pages.size()) - 1); }

    Zoom zoom() const { return m_zoom; }
    void setZoom(Zoom zoom);
    // Screen pixels per inch of paper at the current zoom.
    double zoomDpi() const;

    // Prints every page on that printer; false with a message through the dialog service.
    bool printPages(const QString& printerName, int copies);
    // Asks for a file name and writes the pages as PDF.
    bool saveAsPdf();
    // The print button: asks for printer and copies, then prints.
    void print();

    // Chooses printer and copies for the print button; replaceable for tests.
    // Returns false when cancelled.
    std::function<bool(QString& printerName, int& copies)> choosePrinter;

    // Shows the pages of a report (modal when the report says so).
    static void show(Report& report, const QList<ReportPage>& pages);
    // Shows the pages of a page archive file; false when it cannot be read.
    static bool showArchive(const QString& fileName, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    bool defaultChoosePrinter(QString& printerName, int& copies);

    QList<ReportPage> m_pages;
    PrinterSetup m_setup;
    int m_index = 0;
    Zoom m_zoom = Zoom::WholePage;
    QScrollArea* m_scroll = nullptr;
    PreviewPageView* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
};

}  // namespace report
