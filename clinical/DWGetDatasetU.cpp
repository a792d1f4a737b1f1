/*
 * A test form with one button that asks the remote data service whether it is ready and writes the
 * numeric answer, or the error text, into a status label.
 */
#include "clinical/DWGetDatasetU.h"

#include "clinical/DWGetDatasetLogic.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogService.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TDWGetDatasetForm::TDWGetDatasetForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("DWGetDatasetForm"));
    setCaption(QStringLiteral("DW Get Dataset"));
    auto* v = new QVBoxLayout(this);
    auto* button = new QPushButton(QStringLiteral("Get DW"));
    button->setObjectName(QStringLiteral("GetDWButton"));
    v->addWidget(button, 0, Qt::AlignLeft);
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    v->addWidget(StatusLabel);
    auto* grid = new QTableWidget;
    grid->setObjectName(QStringLiteral("cxGrid1"));
    v->addWidget(grid, 1);
    connect(button, &QPushButton::clicked, this, &TDWGetDatasetForm::GetDWClick);
    resize(480, 320);
}

void TDWGetDatasetForm::GetDWClick()
{
    try {
        // The busy cursor lasts only for the call: the object is destroyed when the try block is
        // left, so it is gone before any error dialog appears.
        BusyCursor busy;
        const int answer = DWGetDatasetLogic::GetDW();
        StatusLabel->setText(QStringLiteral("GetServerReady : %1").arg(answer));
    } catch (const std::exception& e) {
        // The label keeps the error message after the dialog is closed.
        StatusLabel->setText(QString::fromUtf8(e.what()));
        DialogService::instance().showException(e);
    }
}
