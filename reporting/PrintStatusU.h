#pragma once
// The printing-in-progress balloon shown while a report prepares and prints on a printer:
// modeless, on top, centred on the screen, the printer's name in large letters.
// Its controller is the balloon's (reporting/BalloonPopupLogic.h): it draws the outline and
// effect that the balloon logic computes.
#include "reporting/BalloonPopupLogic.h"
#include "reporting/BalloonPopupU.h"

class QLabel;
class QPixmap;

// The small printer picture of the print windows (42 x 35).
QPixmap PrinterPicture();

class TPrintStatusForm : public TBalloonPopup {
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
