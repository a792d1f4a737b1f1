#pragma once
// The out-patient search ("ค้นหาผู้ป่วย OPD"): a borderless pale-yellow pop-up placed under
// the control it serves. Name, HN or citizen number in one edit, the postal address in
// another; the age and citizen card of the current row; the visit and admission history on
// a second page. Closes itself after 60 seconds without input.
#include "core/PatientSearchLogic.h"

#include <QDialog>
#include <QPointer>

class DataGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimer;

class TPatientSearchForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int IdleSeconds = 60;

    explicit TPatientSearchForm(QWidget* parent = nullptr);
    ~TPatientSearchForm() override;

    // Shows it modally just under the anchor (above it when there is no room below).
    int ShowModalAt(QWidget* anchor);
    // The chosen HN: the current row's, else the typed text.
    QString ChosenHN() const;
    PatientSearchLogic& logic() { return m_logic; }
    int idleSeconds() const { return m_idle; }
    // Every second: one more idle second; closes the window at IdleSeconds.
    void CloseTimerTimer();

    QLineEdit* SimpleSearChEdit;
    QLineEdit* SimpleSearchHnEdit;
    QCheckBox* ShowAddressCheckBox;
    QSpinBox* LimitEdit;
    DataGrid* SimpleSearchGrid;
    QLabel* StatusLabel;
    QLabel* CIDLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HistoryButton;
    QPushButton* BackButton;
    QStackedWidget* Pages;
    QTabWidget* HistoryTabs;
    DataGrid* VisitGrid;
    DataGrid* IptAdmGrid;
    QLabel* PtLabel1;
    QLabel* PtLabel2;
    QLabel* Label3;
    QLabel* DxLabel2;
    QTimer* CloseTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void SimpleSearChEditChange();
    void SimpleSearchHnEditChange();
    void showPatientLines();
    void showHistoryTab(int tab);
    void acceptIfRows();
    void buildSearchPage(QWidget* page);
    void buildHistoryPage(QWidget* page);

    PatientSearchLogic m_logic;
    QPointer<QWidget> m_anchor;
    QPoint m_dragOffset;
    int m_idle = 0;
    enum class PendingSearch { None, Name, Address };
    void runSearch(PendingSearch kind);
    bool m_searching = false;  // a search is running (the data module pumps events meanwhile)
    PendingSearch m_pending = PendingSearch::None;
};
