#pragma once
// The outpatient charge list window: the visits of a range with their charges, appended
// to the accounting program's list-card table one by one or all at once, and the start of
// that program's re-index tool.
#include "platform/ui/FormBase.h"

#include <memory>

class ClientDataSet;
class DataGrid;
class FinancePatientListOPDLogic;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFinancePatientOPDListForm : public FormBase {
    Q_OBJECT
public:
    explicit TFinancePatientOPDListForm(QWidget* parent = nullptr);
    ~TFinancePatientOPDListForm() override;

    QDateEdit* cxDateEdit3;
    QDateEdit* cxDateEdit4;
    QDateEdit* cxDateEdit5;  // วันที่
    QComboBox* cxComboBox2;
    QLineEdit* FolderEdit;
    DataGrid* vn_statGrid;
    DataGrid* DBGrid1;  // the list-card table, after "เชื่อมต่อระบบ Quillmark"
    QLabel* StatusLabel;
    QLabel* AmountLabel;
    QProgressBar* ProgressBar1;

public Q_SLOTS:
    void showClick();
    void connectClick();
    void addCurrentClick();
    void addAllClick();
    void addCurrentNoAmountsClick();
    void reindexClick();

private:
    int currentRow() const;
    bool appendRow(int row, bool withAmounts);
    QString tablePath() const;

    std::unique_ptr<FinancePatientListOPDLogic> m_logic;
    // After each append the view is read again, so it shows the table as it now stands.
    void refreshListCard();

    std::unique_ptr<ClientDataSet> m_visits;
    std::unique_ptr<ClientDataSet> m_listCard;
    bool m_connected = false;
};
