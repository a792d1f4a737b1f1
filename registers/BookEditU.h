#pragma once
// One incoming document: its boxes, the units it is passed to, the scanned file and the
// scanner. The caller names the entry (setEntry) before exec(); number 0 means a new one.
#include "platform/ui/EditFormBase.h"
#include "registers/BookEditLogic.h"

#include <QDateTime>

class DataGrid;
class LookupCombo;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TBookEditForm : public EditFormBase {
    Q_OBJECT
public:
    explicit TBookEditForm(QWidget* parent = nullptr);
    void setEntry(int number, const QDateTime& saved);

    QLineEdit *idreceiveEdit, *subject, *duedate_message, *folder;
    QDateTimeEdit *savedatetime, *rcvdatetime, *duedate;
    QComboBox *mediatype_PickEdit, *BookNo_PickEdit, *piority_pickedit, *from_PickEdit, *action_PickEdit,
        *rcvname_PickEdit, *hidden_level_PickEdit;
    QPlainTextEdit* detail;
    LookupCombo* file_position;
    QCheckBox* complete;
    DataGrid* ToOfficeGrid;
    QPushButton *ViewButton, *ScanButton, *DeleteButton;

    TBookEditLogic& logic() { return m_logic; }

public Q_SLOTS:
    void FormShow();
    void CheckDuplicate();
    void ViewScan();
    void StartScanner();
    void DeleteDocument();

protected:
    void showEvent(QShowEvent* e) override;
    // Enter moves along the boxes in the order of the paper form; the document-number box
    // is checked when left.
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::optional<ValidationProblem> validate() override { return m_logic.validate(); }
    void save() override { m_logic.save(); }
    void reject() override;

private:
    void afterOpen();
    void setNow(const QString& field);
    void checkDocumentNumber();

    QList<QWidget*> m_enterChain;
    TBookEditLogic m_logic;
    int m_number = 0;
    QDateTime m_saved;
    QString m_scanExe;
    bool m_shown = false;
};
