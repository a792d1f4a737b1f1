/*
 * Builds Purlin's fixed-size window and connects it to a DownloadController made from argument 1,
 * the installer address. Controller signals drive the widgets: status text is repainted at once,
 * the byte counter gets thousands separators, and the bar becomes a busy animation when an attempt
 * starts and goes still on a refusal or a failed start. The Abort button and a close from the
 * window system both go to the controller's abort. closeRequested closes the window with m_closing
 * already set, so abort is not called twice.
 */
#include "updater/mainu.h"

#include "platform/ui/DialogService.h"
#include "updater/DownloadController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TForm1::TForm1(const QStringList& arguments, HttpStream* http, const QString& downloadDir, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_arguments(arguments)
    , m_controller(new DownloadController(arguments.value(1), downloadDir, http, this))
{
    setWindowTitle(QStringLiteral("Purlin"));
    setFixedSize(607, 357);

    auto* header = new QLabel(QStringLiteral("Kevra Download Manager"), this);
    QFont headerFont = header->font();
    headerFont.setPointSize(headerFont.pointSize() + 6);
    headerFont.setBold(true);
    header->setFont(headerFont);
    auto* wait = new QLabel(QStringLiteral("กรุณารอสักครู่ขณะที่โปรแกรมกำลังทำงาน"), this);
    m_address = new QLabel(this);
    m_address->setWordWrap(true);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_animation = new QProgressBar(this);
    m_animation->setTextVisible(false);
    // A range of 0 to 1 draws a still bar; animating() treats a maximum of 0 as the busy state.
    m_animation->setRange(0, 1);  // still until the first attempt
    m_bytes = new QLineEdit(this);
    m_bytes->setReadOnly(true);
    m_bytes->setAlignment(Qt::AlignRight);
    m_bytes->setText(formatByteCount(0));
    m_status = new QLabel(m_controller->status(), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);  // a refusal says why in a sentence that must fit the fixed window
    // Shown from the start: the user can always leave, even while an attempt hangs.
    cxButton1 = new QPushButton(QStringLiteral("Abort"), this);

    auto* counter = new QHBoxLayout;
    counter->addWidget(new QLabel(QStringLiteral("Downloading"), this));
    counter->addWidget(m_bytes, 1);
    counter->addWidget(new QLabel(QStringLiteral("Bytes"), this));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(cxButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(wait);
    layout->addWidget(m_address);
    layout->addWidget(m_animation);
    layout->addLayout(counter);
    layout->addStretch(1);
    layout->addLayout(bottom);

    connect(cxButton1, &QPushButton::clicked, this, &TForm1::cxButton1Click);
    // Painted at once: one attempt sets several texts in a row ("Waiting Kevra Shutdown..."
    // then "Start Downloading..."), and each is to be seen, not only the last.
    connect(m_controller, &DownloadController::statusChanged, this, [this](const QString& text) {
        m_status->setText(text);
        m_status->repaint();
    });
    connect(m_controller, &DownloadController::bytesChanged, this,
            [this](qint64 bytes) { m_bytes->setText(formatByteCount(bytes)); });
    // A range of 0 to 0 makes the bar show a busy indicator.
    connect(m_controller, &DownloadController::attemptStarted, this, [this] { m_animation->setRange(0, 0); });
    connect(m_controller, &DownloadController::stateChanged, this, [this](DownloadController::State s) {
        if (s == DownloadController::State::Rejected || s == DownloadController::State::StartFailed) {
            m_animation->setRange(0, 1);
        }
    });
    connect(m_controller, &DownloadController::closeRequested, this, [this] {
        // Set before close() so closeEvent does not call abort again, since abort is what asks for
        // this close.
        m_closing = true;
        close();
    });
    // Called after every connection is made, so the signals emitted by start() already reach the
    // widgets.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    // With an invalid address the error is shown and no attempt starts; the window stays, and
    // Abort still closes it.
    if (!m_controller->addressValid()) {
        DialogService::instance().showError(QStringLiteral("Invalid URL"));
        return;
    }
    m_address->setText(m_controller->address());
    m_controller->start();
    move(5, 5);
}

void TForm1::cxButton1Click() { m_controller->abort(); }

QString TForm1::statusText() const { return m_status->text(); }
QString TForm1::byteCounterText() const { return m_bytes->text(); }
QString TForm1::addressText() const { return m_address->text(); }
bool TForm1::animating() const { return m_animation->maximum() == 0; }

QString TForm1::formatByteCount(qint64 bytes)
{
    const bool negative = bytes < 0;
    QString digits = QString::number(negative ? -bytes : bytes);
    // Commas are inserted from the right every three digits: "1234567" becomes "1234,567" at index
    // 4, then "1,234,567" at index 1.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    // The sign is removed before grouping, so -1234 gives "-1,234" and not "-,1,234".
    return negative ? QStringLiteral("-") + digits : digits;
}

// The window can be dragged from anywhere in it, as if by its caption.
void TForm1::mousePressEvent(QMouseEvent* event)
{
    // The cursor's offset from the frame's corner is kept, so dragging moves the window without
    // jumping.
    if (event->button() == Qt::LeftButton) m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void TForm1::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() reports the buttons held during the move, while button() would report none.
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A close from the window system ends the download the same way "Abort" does.
    if (!m_closing) {
        m_closing = true;
        m_controller->abort();
    }
    // Accepted in every case: closing goes ahead once the download has been stopped.
    event->accept();
}
