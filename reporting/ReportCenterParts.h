#pragma once
// What the report centre's windows share: the list window's frame (header, button bar, grid;
// maximised when first shown) and the date-range bar of the two request lists.
#include "platform/ui/FormBase.h"

#include <QDate>

class DataGrid;
class QBoxLayout;
class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

QPushButton* ReportCenterButton(QBoxLayout* bar, const char* objectName, const QString& caption);

class ReportCenterListWindow : public FormBase {
    Q_OBJECT
public:
    explicit ReportCenterListWindow(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    DataGrid* Grid = nullptr;

protected:
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_bar = nullptr;
    // The request lists' "from", "to", "not yet sent" and "แสดงรายงาน" row.
    void addDateBar(QDateEdit*& from, QDateEdit*& to, QCheckBox*& notYetSent, QPushButton*& show);
    void addGrid();
    void showEvent(QShowEvent* event) override;

private:
    bool m_maximised = false;
};
