#pragma once
// Uploading one of this workstation's templates to the report centre.
#include "reporting/ReportCenterAddEditLogic.h"

#include <QDialog>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

class TReportCenterAddEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportCenterAddEditForm(QWidget* parent = nullptr);

    QLineEdit* SearchEdit = nullptr;
    QPushButton* SearchButton = nullptr;    // "ค้นหา"
    QPushButton* ShowAllButton = nullptr;   // "แสดงทั้งหมด"
    DataGrid* Grid = nullptr;
    QLineEdit* NameEdit = nullptr;
    QComboBox* ModuleBox = nullptr;
    QLineEdit* CommentEdit = nullptr;
    QPushButton* UploadButton = nullptr;    // "ส่งต้นแบบ\r\nเข้าระบบกลาง"

    // The list's current row: name into the name and search boxes, module into its box.
    void setInitial(const QString& name, const QString& module);
    void SearchButtonClick();
    void UploadButtonClick();

    TReportCenterAddEditLogic& logic() { return m_logic; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadLocal();
    void rowChanged();
    TReportCenterAddEditLogic m_logic;
    bool m_loaded = false;
};
