#pragma once
// Purlin's window: the installer address, an animation, the byte counter, the status line
// and "Abort". All the work is DownloadController's.
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

class DownloadController;
class HttpStream;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `arguments` as the program received them (argument 0 is the program). `http` is not
    // owned; `downloadDir` is the private folder "Upgrade.exe" is downloaded into.
    TForm1(const QStringList& arguments, HttpStream* http, const QString& downloadDir, QWidget* parent = nullptr);
    ~TForm1() override;

    DownloadController* controller() const { return m_controller; }
    QString statusText() const;
    QString byteCounterText() const;
    QString addressText() const;
    bool animating() const;
    QPushButton* abortButton() const { return cxButton1; }

    // " ,0" in the system's number format: thousands separated by ",", no decimals.
    static QString formatByteCount(qint64 bytes);

    void FormCreate();
    void cxButton1Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList m_arguments;
    DownloadController* m_controller;
    QLabel* m_address;
    QProgressBar* m_animation;
    QLineEdit* m_bytes;
    QLabel* m_status;
    QPushButton* cxButton1;
    QPoint m_dragOffset;
    bool m_closing = false;
};
