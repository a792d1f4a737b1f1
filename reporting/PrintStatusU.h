#pragma once
// The printing-in-progress balloon shown while a report prepares and prints on a printer:
// modeless, on top, centred on the screen, the printer's name in large letters.
// Its controller is the shared balloon outline (platform/ui/BalloonOutline.h).
#include "platform/ui/BalloonOutline.h"
#include "platform/ui/BalloonPopup.h"

#include <QDialog>

class QLabel;
class QPixmap;

// The small printer picture of the print windows (42 x 35).
QPixmap PrinterPicture();

class TPrintStatusForm : public QDialog, public TBalloonPopup {
    Q_OBJECT
public:
    explicit TPrintStatusForm(QWidget* parent = nullptr);

    // Shows the window (modeless) and plays the opening effect again.
    void ShowBalloon();

    QLabel* Image1 = nullptr;
    QLabel* fcLabel1 = nullptr;
    QLabel* fcprinterlabel = nullptr;
};

// The one print-status window of the program (none when no print runs). Show creates it
// (closing one left over), Close frees it.
void ShowPrintStatus(const QString& printerName);
void ClosePrintStatus();
TPrintStatusForm* PrintStatusForm();
