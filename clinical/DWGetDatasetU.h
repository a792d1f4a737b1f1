#pragma once
// The remote data service test: "Get DW" asks the service whether it is ready.
#include "platform/ui/FormBase.h"

class QLabel;

class TDWGetDatasetForm : public FormBase {
    Q_OBJECT
public:
    explicit TDWGetDatasetForm(QWidget* parent = nullptr);
    QLabel* StatusLabel;

public Q_SLOTS:
    void GetDWClick();
};
