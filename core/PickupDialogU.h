#pragma once
// Choose one text from a fixed list that the caller fills (GetPickupList).
#include <QDialog>

class QComboBox;
class QPushButton;

class TPickupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPickupDialog(QWidget* parent = nullptr);

    QComboBox* dxPickEdit1;
    QPushButton* Button1;
    QPushButton* Button2;
};
