#pragma once
// The ICD-10 look-up: a borderless pale-yellow pop-up under the control it serves. Searches
// 200 ms after the last keystroke; shows the parent groups of the current code, a red
// marker for a code with sub-codes, and lets the user add a search keyword for the code.
#include "core/ICD10FindLogic.h"

#include <QDialog>
#include <QPointer>

class DataGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class TICD10FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TICD10FindDialog(QWidget* parent = nullptr);
    ~TICD10FindDialog() override;

    // Word search (the default) or the sub-codes of a parent code.
    void setSubCodeMode(const QString& parentCode);
    int ShowModalAt(QWidget* anchor);

    ICD10FindLogic& logic() { return m_logic; }
    ClientDataSet& SearchQuery() { return m_logic.rows(); }
    // Runs the search now when the text asks for one (the timer's work).
    void SearchTimerTimer();
    // "เพิ่มคำช่วยค้นหา": asks for a keyword of the current code and stores it.
    void AddKeywordMenuClick();

    QLineEdit* SearChEdit;
    DataGrid* DBGrid;
    QCheckBox* FindAllWordCheck;
    QCheckBox* CompatCheck;
    QRadioButton* cxRadioButton1;
    QRadioButton* cxRadioButton2;
    QCheckBox* Digit3CheckBox;
    QLabel* ParentLabel;
    QLabel* MarkerLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QTimer* SearchTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void syncOptions();
    void showParents();
    void setMarker(bool red);

    ICD10FindLogic m_logic;
    QString m_lastSearched = QStringLiteral("eeeee");
    QPointer<QWidget> m_anchor;
    QPoint m_dragOffset;
};
