#include "reporting/PrintStatusU.h"

#include "platform/report/ThaiFontMap.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QtMath>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <utility>

namespace {

QPointer<TPrintStatusForm> g_printStatus;
// The balloon of the last print, hidden: the next print shows it again rather than making
// and tearing down a window (its backing store, its native window) at every card. Freed with
// the application.
QPointer<TPrintStatusForm> g_spare;

QFont thaiFont(const QString& name, int pixelHeight)
{
    report::ReportFont rf;
    rf.name = name;
    rf.bold = true;
    QFont f = report::ThaiFontMap::qfont(rf);
    f.setPixelSize(pixelHeight);
    f.setBold(true);
    return f;
}

// Outlined letters: the text in its colour over a dark rim. The rim and the text are five
// passes of a Thai line (each laid out, broken into words and shaped again), and the balloon
// shows the same words in the same face, colour and room at every print: they are drawn once
// into a picture, which each showing puts on the window.
class OutlinedLabel : public QLabel {
public:
    OutlinedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor color = palette().color(QPalette::WindowText);
        const QRect r = contentsRect().adjusted(1, 1, -1, -1);
        const qreal ratio = devicePixelRatioF();
        const QString key = QStringList{text(), font().key(), QString::number(color.rgba()),
                                        QString::number(int(alignment())), QString::number(ratio),
                                        QString::number(width()), QString::number(height()),
                                        QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
                                        QString::number(r.height())}
                                .join(QChar(0x1f));
        // A few printers' names at most: the pictures of one run stay small.
        static QHash<QString, QImage> drawn;
        auto it = drawn.constFind(key);
        if (it == drawn.constEnd()) {
            if (drawn.size() >= 16) drawn.clear();
            QImage image(QSize(qCeil(width() * ratio), qCeil(height() * ratio)), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setFont(font());
            p.setPen(QColor(40, 40, 40));
            for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
                p.drawText(r.translated(d), int(alignment()), text());
            p.setPen(color);
            p.drawText(r, int(alignment()), text());
            p.end();
            it = drawn.insert(key, image);
        }
        QPainter p(this);
        p.drawImage(QPoint(0, 0), *it);
    }
};

QLabel* outlinedLabel(const QString& name, const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new OutlinedLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

}  // namespace

QPixmap PrinterPicture()
{
    QPixmap pm(42, 35);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(11, 2, 20, 12);  // paper in
    p.setBrush(QColor(120, 130, 150));
    p.drawRoundedRect(2, 12, 38, 14, 3, 3);  // body
    p.setBrush(Qt::white);
    p.drawRect(9, 22, 24, 11);  // paper out
    p.setPen(QColor(90, 90, 90));
    p.drawLine(12, 26, 30, 26);
    p.drawLine(12, 29, 26, 29);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 255, 128));
    p.drawEllipse(QPointF(34, 17), 2, 2);
    return pm;
}

TPrintStatusForm::TPrintStatusForm(QWidget* parent) : QDialog(parent), TBalloonPopup(this)
{
    setObjectName(QStringLiteral("PrintStatusForm"));
    setWindowTitle(QStringLiteral("PrintStatusForm"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setFixedSize(443, 241);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(PrinterPicture());
    Image1->setGeometry(27, 54, 42, 35);
    fcLabel1 = outlinedLabel(QStringLiteral("fcLabel1"), QStringLiteral("กำลังเตรียมการพิมพ์ กรุณารอ"),
                             thaiFont(QStringLiteral("IrisUPC"), 37), QColor(0x80, 0xFF, 0x80), this);
    // The notice's face is narrow; its substitute may be wider: keep the text on the body.
    // The text, the faces and the room are the same at every print, so the fitting (a font
    // engine and a Thai line break for each size tried) is done once for the program's run.
    static int noticePixels = 0;
    static QSize noticeSize;
    QFont notice = fcLabel1->font();
    if (noticePixels == 0) {
        while (notice.pixelSize() > 16 && QFontMetrics(notice).horizontalAdvance(fcLabel1->text()) > width() - 84 - 12)
            notice.setPixelSize(notice.pixelSize() - 1);
        fcLabel1->setFont(notice);
        fcLabel1->adjustSize();
        noticePixels = notice.pixelSize();
        noticeSize = fcLabel1->size();
    } else {
        notice.setPixelSize(noticePixels);
        fcLabel1->setFont(notice);
    }
    fcLabel1->move(84, 51);
    fcLabel1->resize(noticeSize.width() + 2, noticeSize.height() + 2);
    fcprinterlabel = outlinedLabel(QStringLiteral("fcprinterlabel"), QStringLiteral("-"),
                                   thaiFont(QStringLiteral("Arial"), 21), Qt::blue, this);
    fcprinterlabel->setGeometry(27, 105, 385, 58);
    fcprinterlabel->setAlignment(Qt::AlignCenter);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TPrintStatusForm::ShowBalloon()
{
    show();
    raise();
    armEffect();
}

void ShowPrintStatus(const QString& printerName)
{
    ClosePrintStatus();
    TPrintStatusForm* form = std::exchange(g_spare, nullptr);
    if (!form) {
        form = new TPrintStatusForm;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setShowCaption(false);
        static bool freedWithTheApplication = false;
        if (!std::exchange(freedWithTheApplication, true)) qAddPostRoutine([] { delete std::exchange(g_spare, nullptr); });
    }
    g_printStatus = form;
    form->fcprinterlabel->setText(printerName);
    form->ShowBalloon();
    QCoreApplication::processEvents();
}

void ClosePrintStatus()
{
    if (!g_printStatus) return;
    TPrintStatusForm* form = std::exchange(g_printStatus, nullptr);
    form->hide();
    delete std::exchange(g_spare, form);
}

TPrintStatusForm* PrintStatusForm() { return g_printStatus; }
