/*
 * Edits the er_oper_code_area table through TX_SCRIPT_ER1Logic. The grid is bound to the logic's
 * rows, and those rows are reloaded on every show. The combo is filled once with the known codes.
 * Set writes the chosen code into the current row and Save stores the changes. Refresh copies rows
 * from the DW server while it updates a label and a progress bar. Each of these actions runs
 * inside Guarded.
 */
#include "clinical/X_SCRIPT_ER1.h"

#include "clinical/ClinicGuard.h"
#include "clinical/ClinicWidgets.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RowBuilder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TX_SCRIPT_ER1Form::TX_SCRIPT_ER1Form(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("X_SCRIPT_ER1Form"));
    setCaption(QStringLiteral("ER_OPER_CODE_ARE MAP CODE"));
    PreferSize(this, QSize(640, 480));
    RowBuilder rows(new QGridLayout(this));
    DBGrid1 = rows.addWide(new DataGrid, "DBGrid1");
    DBGrid1->setColumns({{"er_oper_code_area_id", "ID", 6},
                         {"er_oper_code", "ER OPER CODE", 12},
                         {"area_name", "AREA", 24},
                         {"icd10tm_operation_code", "ICD10TM", 10}});
    DBGrid1->setDataSet(&m_logic.rows());
    CodeCombo = rows.add(new QComboBox, "CodeCombo", "ER OPER CODE");
    Guarded([this] {
        const auto codes = m_logic.codes();
        QList<QPair<QString, QString>> shown;
        // Each item's data is the bare code, while its text joins code and name, so ("A1", "Head")
        // appears as "A1 : Head" and stores "A1".
        for (const auto& [code, name] : codes) shown.append({code, code + QStringLiteral(" : ") + name});
        FillCodeCombo(CodeCombo, shown);
    });
    StatusLabel = rows.add(new QLabel, "StatusLabel");
    ProgressBar1 = rows.add(new QProgressBar, "ProgressBar1", QStringLiteral("ความคืบหน้า"));
    const auto b = rows.addButtons({{"SetButton", "เลือก"},
                                    {"SaveButton", "บันทึกรายการ"},
                                    {"RefreshButton", "อัพเดท ตาราง Er_oper_code_area จากส่วนกลาง"},
                                    {"CloseButton", "ปิด"}});
    connect(b[0], &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // With nothing chosen the index is -1, and the current row is left unchanged.
            if (CodeCombo->currentIndex() >= 0) m_logic.setCode(CodeCombo->currentData().toString());
        });
    });
    connect(b[1], &QPushButton::clicked, this, [this] { Guarded([this] { m_logic.save(); }); });
    connect(b[2], &QPushButton::clicked, this, [this] { Guarded([this] { RefreshFromDW(); }); });
    connect(b[3], &QPushButton::clicked, this, &QWidget::close);
}

void TX_SCRIPT_ER1Form::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    Guarded([this] { m_logic.load(); });
}

void TX_SCRIPT_ER1Form::RefreshFromDW()
{
    if (m_running) return;  // the refresh pumps events: a second click must not start another
    m_running = true;
    // The whole window is disabled while progress pumps events, so other buttons cannot change the
    // rows mid-refresh.
    setEnabled(false);
    TX_SCRIPT_ER1Logic::RefreshResult result;
    try {
        result = m_logic.refreshFromDW([this](int row, int count) {
            StatusLabel->setText(QStringLiteral("Processing ... %1/%2").arg(row).arg(count));
            ProgressBar1->setMaximum(count);
            ProgressBar1->setValue(row);
            QCoreApplication::processEvents();
        });
    } catch (...) {
        m_running = false;
        setEnabled(true);
        throw;
    }
    m_running = false;
    setEnabled(true);
    // Reloads so the grid shows the rows the refresh stored.
    m_logic.load();
    // When rows fail, the dialog shows something like "2 of 40 rows could not be updated:"
    // followed by one "id: reason" line per failed row.
    if (!result.failed.isEmpty())
        DialogService::instance().showError(
            QStringLiteral("%1 of %2 rows could not be updated:\n").arg(result.failed.size()).arg(result.rows) +
            result.failed.join(QLatin1Char('\n')));
    else
        DialogService::instance().showInfo(QStringLiteral("Done "));
}
