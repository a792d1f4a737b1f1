/*
 * Builds the upload dialog: a search bar over this workstation's templates, a grid bound to the
 * logic's Local data set, and the name, module and comment boxes that become the upload's input.
 * The grid's current row feeds those boxes through rowChanged. The list loads on the first show,
 * and UploadButtonClick copies the boxes into the logic before calling upload.
 */
#include "reporting/ReportCenterAddEditU.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FieldBinding.h"
#include "reporting/ReportDialogParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TReportCenterAddEditForm::TReportCenterAddEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportCenterAddEditForm"));
    setWindowTitle(QStringLiteral("ส่งต้นแบบรายงานเข้าระบบกลาง"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReportDialogHeader(QStringLiteral("ส่งต้นแบบรายงานเข้าระบบกลาง"), this));
    auto* search = new QHBoxLayout;
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    search->addWidget(SearchEdit, 1);
    auto button = [](QBoxLayout* bar, const char* name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    SearchButton = button(search, "SearchButton", QStringLiteral("ค้นหา"));
    ShowAllButton = button(search, "ShowAllButton", QStringLiteral("แสดงทั้งหมด"));
    layout->addLayout(search);
    Grid = new DataGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->dataModel()->setRowNumberColumn(true);
    Grid->verticalHeader()->hide();
    Grid->setColumns({{QStringLiteral("name"), QStringLiteral("ชื่อรายงาน"), 40},
                      {QStringLiteral("module"), QStringLiteral("Module"), 16}});
    // The grid shows the logic's Local set directly, so when the logic searches or removes rows,
    // the grid moves with it.
    Grid->setDataSet(&m_logic.Local);
    layout->addWidget(Grid, 1);
    auto* form = new QFormLayout;
    NameEdit = new QLineEdit;
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    form->addRow(QStringLiteral("ชื่อรายงาน"), NameEdit);
    ModuleBox = new QComboBox;
    ModuleBox->setObjectName(QStringLiteral("ModuleBox"));
    // The box is editable, so a module that is not yet in the shared table can be typed in.
    ModuleBox->setEditable(true);
    form->addRow(QStringLiteral("Module"), ModuleBox);
    CommentEdit = new QLineEdit;
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    form->addRow(QStringLiteral("หมายเหตุ"), CommentEdit);
    layout->addLayout(form);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    UploadButton = button(bar, "UploadButton", QStringLiteral("ส่งต้นแบบ\r\nเข้าระบบกลาง"));
    auto* close = button(bar, "CloseButton", QStringLiteral("ปิด"));
    layout->addLayout(bar);
    resize(640, 560);

    // A failed module query is reported, but the dialog still opens with an empty module list.
    try {
        ModuleBox->addItems(m_logic.modules());
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
    ShowChoice(ModuleBox, QString());
    connect(SearchButton, &QPushButton::clicked, this, &TReportCenterAddEditForm::SearchButtonClick);
    connect(ShowAllButton, &QPushButton::clicked, this, &TReportCenterAddEditForm::loadLocal);
    connect(UploadButton, &QPushButton::clicked, this, &TReportCenterAddEditForm::UploadButtonClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Each move of Local's current row, whether made in the grid or by search, refills the name
    // and module boxes.
    connect(&m_logic.Local, &ClientDataSet::currentChanged, this, [this](int) { rowChanged(); });
}

void TReportCenterAddEditForm::setInitial(const QString& name, const QString& module)
{
    NameEdit->setText(name);
    // The name also becomes the search text, so the search on first show can move to a template
    // with that name.
    SearchEdit->setText(name);
    ShowChoice(ModuleBox, module);
}

void TReportCenterAddEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list is loaded only on the first show, then searched with whatever text setInitial put
    // in SearchEdit.
    if (m_loaded) return;
    m_loaded = true;
    loadLocal();
    SearchButtonClick();
}

void TReportCenterAddEditForm::loadLocal()
{
    try {
        BusyCursor busy;
        m_logic.loadLocal();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TReportCenterAddEditForm::rowChanged()
{
    // With no loaded list or no rows, the boxes keep what they already hold.
    if (!m_logic.Local.active() || m_logic.Local.isEmpty()) return;
    NameEdit->setText(m_logic.Local.value(QStringLiteral("name")).toString());
    ShowChoice(ModuleBox, m_logic.Local.value(QStringLiteral("module")).toString());
}

void TReportCenterAddEditForm::SearchButtonClick() { m_logic.search(SearchEdit->text()); }

void TReportCenterAddEditForm::UploadButtonClick()
{
    m_logic.name = NameEdit->text();
    m_logic.module = ModuleBox->currentText();
    m_logic.comment = CommentEdit->text();
    DialogService& dialogs = DialogService::instance();
    try {
        BusyCursor busy;
        // The busy cursor is released before the overwrite question, so the user sees a normal
        // cursor while answering.
        const auto outcome = m_logic.upload([&] {
            busy.release();
            return dialogs.askYesNo(QStringLiteral("Report Exists !!!!\rOverwrite ?"));
        });
        busy.release();
        // Declined shows no message; any DataError from upload, such as Report Exists, is shown by
        // the catch.
        if (outcome == TReportCenterAddEditLogic::Outcome::Uploaded) dialogs.showInfo(QStringLiteral("Upload Done."));
    } catch (const std::exception& e) {
        dialogs.showException(e);
    }
}
