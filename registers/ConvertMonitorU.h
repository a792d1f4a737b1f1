#pragma once
// The monitor of an export: the source rows of the step running, for the user to look at.
#include "platform/ui/FormBase.h"

#include <memory>

class ClientDataSet;
class DataGrid;
class DataPacket;
class QGroupBox;
class QLabel;

class TConvertMonitorForm : public FormBase {
    Q_OBJECT
public:
    explicit TConvertMonitorForm(QWidget* parent = nullptr);
    ~TConvertMonitorForm() override;

    // Shows the rows a step reads, in place of the rows before.
    void showRows(const QString& step, const DataPacket& rows);

    QLabel* TitlePanel;
    QGroupBox* SourceGroup;  // "ต้นทาง"
    DataGrid* cxGrid1;
    ClientDataSet& ConvertDS() { return *m_rows; }

private:
    std::unique_ptr<ClientDataSet> m_rows;
};
