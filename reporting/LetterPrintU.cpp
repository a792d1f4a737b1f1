/*
 * Builds the window that lists the health offices of a chosen type and province and prints their
 * envelopes and letters. The constructor lays out two choice combos, two hidden line edits that
 * hold the chosen codes, a grid over the logic's hospcodeCDS, and a print group with a copies box
 * and two printer boxes. Each combo's text change writes its choice's code into its hidden edit,
 * and "แสดง" and the print-all buttons read those edits. The choices are loaded on the first show
 * only, and every action runs inside a try that shows a std::exception in a dialog.
 */
#include "reporting/LetterPrintU.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/PrinterChoice.h"
#include "reporting/WindowRun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TLetterPrintForm::TLetterPrintForm(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("LetterPrintForm"));
    setCaption(QStringLiteral("รายการข้อมูลที่อยู่สาธารณสุข"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("รายการข้อมูลที่อยู่สาธารณสุข"));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    layout->addWidget(header);

    auto* choose = new QHBoxLayout;
    // Takes the member pointer by reference, so each call both creates the combo and stores it in
    // the form's field; `choose` is captured by reference and is used only while the constructor
    // runs.
    auto combo = [&](QComboBox*& c, const char* name, const QString& label) {
        choose->addWidget(new QLabel(label));
        c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumContentsLength(18);
        choose->addWidget(c);
    };
    combo(hosptypelist, "hosptypelist", QStringLiteral("ประเภทหน่วยงาน"));
    combo(listchw, "listchw", QStringLiteral("จังหวัด"));
    // The codes live in hidden edits rather than being read from the combos, so every action uses
    // the code taken from the current choice by choiceCode, e.g. "01:name" gives "01".
    hosptypeid = new QLineEdit(this);
    hosptypeid->setObjectName(QStringLiteral("hosptypeid"));
    hosptypeid->hide();
    chwid = new QLineEdit(this);
    chwid->setObjectName(QStringLiteral("chwid"));
    chwid->hide();
    ShowButton = new QPushButton(QStringLiteral("แสดง"));
    ShowButton->setObjectName(QStringLiteral("ShowButton"));
    choose->addWidget(ShowButton);
    CountLabel = new QLabel;
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    choose->addWidget(CountLabel);
    choose->addStretch(1);
    layout->addLayout(choose);

    Grid = new DataGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumns({{QStringLiteral("chwpart"), QStringLiteral("รหัสจังหวัด"), 9},
                      {QStringLiteral("amppart"), QStringLiteral("รหัสอำเภอ"), 9},
                      {QStringLiteral("tmbpart"), QStringLiteral("รหัสตำบล"), 9},
                      {QStringLiteral("hospcode"), QStringLiteral("รหัสหน่วยงาน"), 10},
                      {QStringLiteral("hosptype"), QStringLiteral("ประเภท"), 16},
                      {QStringLiteral("name"), QStringLiteral("ชื่อหน่วยงาน"), 22},
                      {QStringLiteral("full_name"), QStringLiteral("ที่อยู่"), 40},
                      {QStringLiteral("addressid"), QStringLiteral("รหัสที่อยู่"), 10},
                      {QStringLiteral("chwname"), QStringLiteral("จังหวัด"), 14},
                      {QStringLiteral("ampname"), QStringLiteral("อำเภอ"), 14},
                      {QStringLiteral("tmbname"), QStringLiteral("ตำบล"), 14},
                      {QStringLiteral("post"), QStringLiteral("รหัสไปรษณีย์"), 8}});
    // The grid holds a pointer into m_logic, which lives as long as the form; show() refills this
    // dataset, so the grid shows each new result without being rebound.
    Grid->setDataSet(&m_logic.hospcodeCDS);
    layout->addWidget(Grid, 1);

    auto* printing = new QGroupBox(QStringLiteral("พิมพ์"));
    auto* g = new QGridLayout(printing);
    g->addWidget(new QLabel(QStringLiteral("Copies")), 0, 0);
    ChartCoverSpinEdit = new QSpinBox;
    ChartCoverSpinEdit->setObjectName(QStringLiteral("ChartCoverSpinEdit"));
    // The range starts at 1, so this window never passes 0 or fewer copies to the print-all calls.
    ChartCoverSpinEdit->setRange(1, 99);
    ChartCoverSpinEdit->setValue(1);
    g->addWidget(ChartCoverSpinEdit, 0, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("เครื่องพิมพ์ซอง")), 1, 0);
    PrinterText2 = new PrinterChoice(QStringLiteral("PrinterText2"));
    g->addWidget(PrinterText2, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("เครื่องพิมพ์ใส้ใน")), 2, 0);
    PrinterText3 = new PrinterChoice(QStringLiteral("PrinterText3"));
    g->addWidget(PrinterText3, 2, 1);
    auto button = [&](QPushButton*& b, const char* name, const QString& caption, int row, int col) {
        b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        g->addWidget(b, row, col);
    };
    button(PrintEnvelopeButton, "PrintEnvelopeButton", QStringLiteral("พิมพ์ซองในรายการที่เลือก"), 1, 2);
    button(PrintLetterButton, "PrintLetterButton", QStringLiteral("พิมพ์ใส้ในรายการที่เลือก"), 2, 2);
    button(PrintAllEnvelopesButton, "PrintAllEnvelopesButton", QStringLiteral("พิมพ์ซองทุกรายการ"), 1, 3);
    button(PrintAllLettersButton, "PrintAllLettersButton", QStringLiteral("พิมพ์ใส้ในทุกรายการ"), 2, 3);
    button(CloseButton, "CloseButton", QStringLiteral("ปิด"), 0, 3);
    g->setColumnStretch(1, 1);
    layout->addWidget(printing);

    // Filling the empty combos in showEvent makes their first item current and fires these, so the
    // hidden edits get a code before the user touches a combo.
    connect(hosptypelist, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { hosptypeid->setText(TLetterPrintLogic::choiceCode(t)); });
    connect(listchw, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { chwid->setText(TLetterPrintLogic::choiceCode(t)); });
    connect(ShowButton, &QPushButton::clicked, this, &TLetterPrintForm::ShowButtonClick);
    // The selected-office prints go to the grid's current office through the logic; envelopes use
    // PrinterText2 and letters PrinterText3, in both the single and the print-all paths.
    connect(PrintEnvelopeButton, &QPushButton::clicked, this,
            [this] { run([this] { m_logic.printSelectedEnvelope(PrinterText2->printer()); }); });
    connect(PrintLetterButton, &QPushButton::clicked, this,
            [this] { run([this] { m_logic.printSelectedLetter(PrinterText3->printer()); }); });
    connect(PrintAllEnvelopesButton, &QPushButton::clicked, this, [this] {
        run([this] {
            TLetterPrintLogic::printAllEnvelopes(hosptypeid->text(), chwid->text(), ChartCoverSpinEdit->value(),
                                                 PrinterText2->printer());
        });
    });
    connect(PrintAllLettersButton, &QPushButton::clicked, this, [this] {
        run([this] {
            TLetterPrintLogic::printAllLetters(hosptypeid->text(), chwid->text(), ChartCoverSpinEdit->value(),
                                               PrinterText3->printer());
        });
    });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TLetterPrintForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Later shows, such as restoring from minimised, return here, so the choices are loaded once
    // and the combos never get a second copy of their items.
    if (m_shown) return;
    m_shown = true;
    MaximiseWindow(this);
    // A failed load is shown, but the combos are still filled from whatever the choice datasets
    // hold.
    try {
        m_logic.loadChoices();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    hosptypelist->addItems(m_logic.hosptypeItems());
    listchw->addItems(m_logic.chwItems());
}

void TLetterPrintForm::ShowButtonClick()
{
    try {
        // On an exception the label keeps the previous count.
        CountLabel->setText(QString::number(m_logic.show(hosptypeid->text(), chwid->text())));
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

// Only std::exception is caught here; anything else leaves the slot uncaught.
void TLetterPrintForm::run(const std::function<void()>& print)
{
    try {
        print();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}
