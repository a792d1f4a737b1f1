/*
 * Builds the family-folder print window around a TFamilyFolderPrintLogic: a village list at the
 * top, tabs for the house and person lists, the settings grid and the printer choice, and a log at
 * the bottom. The constructor connects the logic's callbacks to this window (log lines go to
 * LogMemo, Pump to the event loop, Progress to the main window's bar) and loads the template
 * names; the datasets themselves are loaded on the first show. Each print button copies the
 * preview check and the printer into the logic before calling it. Every call goes through run(),
 * which shows a thrown exception in a dialog instead of letting it escape the slot.
 */
#include "reporting/FamilyFolderPrintU.h"

#include "core/MainU.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "reporting/PrinterChoice.h"
#include "reporting/WindowRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Settings columns whose values are picked from a fixed or loaded list.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Given a field name, returns the choices for that field; an empty list keeps the default
    // editor.
    std::function<QStringList(const QString& field)> choices;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A column that has choices gets a combo box filled with them; any other column gets the
        // default editor.
        const QStringList items = choicesFor(index);
        if (items.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(items);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // findText returns -1 for a value that is not in the list, so such a value is shown with
        // nothing selected.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Nothing is written while no item is selected, so opening and closing the combo over
            // a value that is not in the list keeps that value.
            if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    QStringList choicesFor(const QModelIndex& index) const
    {
        // Choices are looked up by the field name behind the column. A column without a field
        // (field < 0), a model that is not a DataSetModel, or a missing choices callback all give
        // the default editor.
        const auto* model = qobject_cast<const DataSetModel*>(index.model());
        if (!model || !choices || !model->dataSet()) return {};
        const int field = model->fieldOfColumn(index.column());
        if (field < 0) return {};
        return choices(model->dataSet()->fields().at(field).name);
    }
};

// The content takes all spare height (stretch 1); the optional widget sits below it, aligned left,
// without stretching.
QGroupBox* framed(const QString& caption, QWidget* content, QWidget* below = nullptr)
{
    auto* box = new QGroupBox(caption);
    auto* l = new QVBoxLayout(box);
    l->addWidget(content, 1);
    if (below) l->addWidget(below, 0, Qt::AlignLeft);
    return box;
}

// Stores the new button through the reference so the form's member points to it, and returns it so
// the caller can add it to a layout.
QPushButton* button(QPushButton*& b, const char* name, const QString& caption)
{
    b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

ColumnSpec col(const char* field, const QString& caption, int width)
{
    return {QString::fromLatin1(field), caption, width};
}

}  // namespace

TFamilyFolderPrintForm::TFamilyFolderPrintForm(QWidget* parent) : FormBase(parent)
{
    setFillsWorkArea(true);
    setObjectName(QStringLiteral("FamilyFolderPrintForm"));
    setCaption(QStringLiteral("Family Folder Print"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral(":: Family Folder Print System :: พิมพ์แบบสำรวจประชากร ตามครอบครัว "));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    layout->addWidget(header);

    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(buildHousePage(), QStringLiteral("แยกตามทะเบียนบ้าน"));
    PageControl->addTab(buildSettingsPage(), QStringLiteral("กำหนดค่าแบบฟอร์มสำหรับพิมพ์"));
    PageControl->addTab(buildPrinterPage(), QStringLiteral("ตั้งค่าเครื่องพิมพ์"));

    LogMemo = new QPlainTextEdit;
    LogMemo->setObjectName(QStringLiteral("LogMemo"));
    LogMemo->setReadOnly(true);
    // The filter is installed on the viewport because that is where the edit's double-clicks
    // arrive; eventFilter clears the log when one comes in.
    LogMemo->viewport()->installEventFilter(this);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(buildAreaPanel());
    split->addWidget(PageControl);
    split->addWidget(LogMemo);
    // The villages keep the rows their grid asks for and the log a few lines once it has
    // any (an empty log takes no room); every other pixel goes to the house and person
    // lists, the lists the user works in.
    LogMemo->setMaximumHeight(LogMemo->fontMetrics().lineSpacing() * 3 + 2 * LogMemo->frameWidth() + 8);
    // The log starts hidden. The textChanged handler shows it when the first line arrives and
    // hides it again after a double-click clears it.
    LogMemo->hide();
    connect(LogMemo, &QPlainTextEdit::textChanged, this, [this] { LogMemo->setVisible(!LogMemo->document()->isEmpty()); });
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    // Only the ratios matter here: the page gets nearly all the height, while the village list
    // stays at its minimum height and the log at its maximum.
    split->setSizes({1, 1000, 1});
    layout->addWidget(split, 1);

    m_logic.Log = [this](const QString& line) { LogMemo->appendPlainText(line); };
    // processEvents lets the window repaint and respond between houses; the logic's busy flag
    // refuses any print that is clicked meanwhile.
    m_logic.Pump = [] { QCoreApplication::processEvents(); };
    m_logic.Progress = [](int pos, int max) {
        // The progress bar belongs to the main window; when it is missing, progress updates are
        // dropped.
        if (!MainForm || !MainForm->mpg) return;
        MainForm->mpg->setRange(0, max);
        MainForm->mpg->setValue(pos);
    };
    // A failed template load is reported, but the window still opens; the report_name column then
    // offers no list.
    try {
        m_logic.loadTemplates();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

QWidget* TFamilyFolderPrintForm::buildAreaPanel()
{
    VillageGrid = new DataGrid;
    VillageGrid->setObjectName(QStringLiteral("VillageGrid"));
    VillageGrid->dataModel()->setRowNumberColumn(true);
    VillageGrid->verticalHeader()->hide();
    VillageGrid->setColumns({col("village_moo", QStringLiteral("หมู่ที่"), 7),
                             col("village_name", QStringLiteral("ชื่อหมู่บ้าน"), 24),
                             col("house_count", QStringLiteral("จำนวนบ้าน"), 12),
                             col("family_count", QStringLiteral("จำนวนครอบครัว"), 16),
                             col("person_count", QStringLiteral("จำนวนประชากร"), 16),
                             col("male_count", QStringLiteral("ชาย"), 6), col("female_count", QStringLiteral("หญิง"), 6),
                             col("death_count", QStringLiteral("เสียชีวิต"), 10)});
    VillageGrid->setDataSet(&m_logic.VillageCDS);
    // The splitter would squeeze the village list to a row or two under the page below; three
    // rows of villages leave the house and person lists five rows each on a 1366x768 screen.
    VillageGrid->setMinimumHeight(VillageGrid->horizontalHeader()->sizeHint().height() +
                                  3 * VillageGrid->verticalHeader()->defaultSectionSize() + 2 * VillageGrid->frameWidth());
    // The village buttons stand beside the list, so the height goes to the house lists.
    auto* buttons = new QWidget;
    auto* row = new QVBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button(PrintVillageButton, "PrintVillageButton", QStringLiteral("พิมพ์หมู่บ้านที่เลือก")));
    row->addWidget(button(PrintAllVillagesButton, "PrintAllVillagesButton", QStringLiteral("พิมพ์ทุกหมู่บ้าน")));
    PrintAllVillagesButton->setEnabled(false);
    connect(PrintVillageButton, &QPushButton::clicked, this, &TFamilyFolderPrintForm::PrintVillageButtonClick);
    row->addStretch();
    auto* box = new QGroupBox(QStringLiteral("เลือกพื้นที่"));
    auto* beside = new QHBoxLayout(box);
    beside->addWidget(VillageGrid, 1);
    beside->addWidget(buttons);
    return box;
}

QWidget* TFamilyFolderPrintForm::buildHousePage()
{
    HouseGrid = new DataGrid;
    HouseGrid->setObjectName(QStringLiteral("HouseGrid"));
    HouseGrid->dataModel()->setRowNumberColumn(true);
    HouseGrid->verticalHeader()->hide();
    HouseGrid->setColumns({col("address", QStringLiteral("ที่อยู่"), 12), col("house_type_id", QStringLiteral("ประเภท"), 8),
                           col("house_id", QStringLiteral("บ้านเลขที่"), 11),
                           col("census_id", QStringLiteral("เลขทะเบียนบ้าน"), 16), col("road", QStringLiteral("ถนน"), 12),
                           col("latitude", QStringLiteral("ละติจูด"), 11), col("longitude", QStringLiteral("ลองจิจูด"), 11),
                           col("person_count", QStringLiteral("จำนวนบุคคลในบ้าน"), 18)});
    // load() links HouseCDS to VillageCDS, so this grid shows the houses of the village that is
    // current above.
    HouseGrid->setDataSet(&m_logic.HouseCDS);

    PersonGrid = new DataGrid;
    PersonGrid->setObjectName(QStringLiteral("PersonGrid"));
    PersonGrid->dataModel()->setRowNumberColumn(true);
    PersonGrid->verticalHeader()->hide();
    PersonGrid->setColumns({col("person_id", QStringLiteral("รหัสบุคคล"), 10), col("cid", QStringLiteral("เลขบัตรประชาชน"), 16),
                            col("pname", QStringLiteral("คำนำหน้า"), 9), col("fname", QStringLiteral("ชื่อ"), 12),
                            col("lname", QStringLiteral("นามสกุล"), 12), col("sex_name", QStringLiteral("เพศ"), 5),
                            col("birthdate", QStringLiteral("วันเกิด"), 13), col("age_y", QStringLiteral("อายุ"), 6),
                            col("pttype_name", QStringLiteral("สิทธิ"), 14),
                            col("person_house_position_name", QStringLiteral("สถานะในบ้าน"), 10),
                            col("family_no", QStringLiteral("ครอบครัวที่"), 7),
                            col("father_name", QStringLiteral("บิดา"), 14), col("mother_name", QStringLiteral("มารดา"), 14),
                            col("spouse_name", QStringLiteral("คู่สมรส"), 14),
                            col("marrystatus_name", QStringLiteral("สถานภาพสมรส"), 10),
                            col("occupation_name", QStringLiteral("อาชีพ"), 12),
                            col("education_name", QStringLiteral("การศึกษา"), 12),
                            col("religion_name", QStringLiteral("ศาสนา"), 8),
                            col("nationality_name", QStringLiteral("สัญชาติ"), 8),
                            col("house_regist_type_name", QStringLiteral("ประเภทการอยู่อาศัย"), 12)});
    // PersonCDS follows the current house in the same way.
    PersonGrid->setDataSet(&m_logic.PersonCDS);
    PersonGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PersonGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu only opens over a loaded person list that has rows.
        if (!m_logic.PersonCDS.active() || m_logic.PersonCDS.isEmpty()) return;
        QMenu menu;
        const QString fname = m_logic.PersonCDS.value(QStringLiteral("fname")).toString();
        for (const QString& caption : {QStringLiteral("บัตรสุขภาพรายบุคคล"), QStringLiteral("ประวัติการรักษา/บริการที่ให้"),
                                       QStringLiteral("สรุปการเจ็บป่วยที่สำคัญ")})
            menu.addAction(caption, this, [fname] { DialogService::instance().showMessage(fname); });
        menu.exec(PersonGrid->viewport()->mapToGlobal(at));
    });

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(framed(QStringLiteral("รายการบ้านในพื้นที่"), HouseGrid,
                            button(PrintHouseButton, "PrintHouseButton", QStringLiteral("พิมพ์บ้านที่เลือก"))));
    split->addWidget(framed(QStringLiteral("รายชื่อบุคคลในบ้าน"), PersonGrid,
                            button(PrintPersonButton, "PrintPersonButton", QStringLiteral("พิมพ์คนที่เลือก"))));
    // Equal stretch factors split the width evenly between the house list and the person list.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    connect(PrintHouseButton, &QPushButton::clicked, this, &TFamilyFolderPrintForm::PrintHouseButtonClick);
    connect(PrintPersonButton, &QPushButton::clicked, this, &TFamilyFolderPrintForm::PrintPersonButtonClick);
    return split;
}

QWidget* TFamilyFolderPrintForm::buildSettingsPage()
{
    SettingsGrid = new DataGrid;
    SettingsGrid->setObjectName(QStringLiteral("SettingsGrid"));
    SettingsGrid->setColumns({col("print_sort", QStringLiteral("ลำดับการพิมพ์"), 15),
                              col("ffgroup", QStringLiteral("ประเภทการพิมพ์"), 15),
                              col("report_name", QStringLiteral("ชื่อรายงานที่ใช้ในแบบสอมถาม"), 40),
                              col("forsex", QStringLiteral("ใช้กับเพศ"), 10), col("fage", QStringLiteral("จากอายุ"), 8),
                              col("tage", QStringLiteral("ถึงอายุ"), 8), col("printyn", QStringLiteral("พิมพ์"), 6)});
    SettingsGrid->setDataSet(&m_logic.FFPrintCDS);
    SettingsGrid->dataModel()->setEditable(true);
    // AnyKeyPressed starts an edit when the user types. Insert and Down are caught first by
    // eventFilter, which consumes them.
    SettingsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    auto* delegate = new ChoiceDelegate(SettingsGrid);
    // These lists match what the logic compares: HOUSE and PERSON for ffgroup, the three sex
    // values personRuleTag knows, and 1/0 for printyn, where only 1 prints.
    delegate->choices = [this](const QString& field) -> QStringList {
        if (field == QLatin1String("ffgroup")) return {QStringLiteral("HOUSE"), QStringLiteral("PERSON")};
        if (field == QLatin1String("forsex"))
            return {QStringLiteral("ทั้งหมด"), QStringLiteral("ชาย"), QStringLiteral("หญิง")};
        if (field == QLatin1String("printyn")) return {QStringLiteral("1"), QStringLiteral("0")};
        // report_name offers the names that loadTemplates read; if they are not loaded, the list
        // is empty and a plain text editor opens.
        if (field == QLatin1String("report_name")) {
            QStringList names;
            const ClientDataSet& t = m_logic.ReportTemplateCDS;
            if (t.active())
                for (int r = 0; r < t.recordCount(); ++r) names << t.valueAt(r, t.fieldIndex(QStringLiteral("name"))).toString();
            return names;
        }
        return {};
    };
    SettingsGrid->setItemDelegate(delegate);
    // The filter is on the grid itself, not its viewport, to catch focus entry and the Insert and
    // Down keys.
    SettingsGrid->installEventFilter(this);
    // When the model fails to write a cell, it reports a message, which is shown as an error.
    connect(SettingsGrid->dataModel(), &DataSetModel::editFailed, this,
            [](const QString& m) { DialogService::instance().showError(m); });

    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(SettingsGrid, 1);
    l->addWidget(button(SaveButton, "SaveButton", QStringLiteral("บันทึก")), 0, Qt::AlignLeft);
    connect(SaveButton, &QPushButton::clicked, this, &TFamilyFolderPrintForm::SaveButtonClick);
    return page;
}

QWidget* TFamilyFolderPrintForm::buildPrinterPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("เครื่องพิมพ์")));
    PrinterText2 = new PrinterChoice(QStringLiteral("PrinterText2"));
    row->addWidget(PrinterText2, 1);
    l->addLayout(row);
    // When this is checked, the logic previews on screen; when it is unchecked, it prints to the
    // chosen printer.
    NoPreviewCheck = new QCheckBox(QStringLiteral(" Preview"));
    NoPreviewCheck->setObjectName(QStringLiteral("NoPreviewCheck"));
    l->addWidget(NoPreviewCheck);
    l->addStretch(1);
    return page;
}

void TFamilyFolderPrintForm::showEvent(QShowEvent* event)
{
    FormBase::showEvent(event);
    // Only the first show loads data; later shows keep the rows and current positions.
    if (m_shown) return;
    m_shown = true;
    MaximiseWindow(this);
    // The busy cursor lasts for the whole load. If a query fails, run() shows the error and the
    // window stays open and empty.
    run([this] {
        BusyCursor busy;
        m_logic.load();
    });
}

bool TFamilyFolderPrintForm::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on the log empties it and consumes the event; the textChanged handler then
    // hides the log.
    if (LogMemo && watched == LogMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LogMemo->clear();
        return true;
    }
    if (watched == SettingsGrid) {
        ClientDataSet& ds = m_logic.FFPrintCDS;
        // Entering the empty list starts a row; Insert, or Down on the last row, adds one.
        if (event->type() == QEvent::FocusIn && ds.active() && ds.isEmpty()) {
            // Entering an empty settings list appends a first row, and the focus event is still
            // passed on.
            m_logic.appendSetting();
        } else if (event->type() == QEvent::KeyPress && ds.active()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // atEnd is false while a row is being inserted, so pressing Down on an appended,
            // unposted last row does not add a second one.
            const bool atEnd = ds.recNo() == ds.recordCount() && ds.state() != ClientDataSet::State::Insert;
            if (key->key() == Qt::Key_Insert || (key->key() == Qt::Key_Down && atEnd)) {
                // The key is consumed so the grid does not also move or start an edit with it.
                run([this] { m_logic.appendSetting(); });
                return true;
            }
        }
    }
    return FormBase::eventFilter(watched, event);
}

void TFamilyFolderPrintForm::run(const std::function<void()>& work)
{
    try {
        // Only std::exception is caught; its message goes to a dialog and the slot returns
        // normally.
        work();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void TFamilyFolderPrintForm::PrintVillageButtonClick()
{
    // Preview and printer are read on each click, so a change on the printer page applies to the
    // next print without saving.
    m_logic.Preview = NoPreviewCheck->isChecked();
    m_logic.Printer = PrinterText2->printer();
    // printVillage walks every house of the current village; the house and person buttons below
    // read the same two settings first.
    run([this] { m_logic.printVillage(); });
}

void TFamilyFolderPrintForm::PrintHouseButtonClick()
{
    m_logic.Preview = NoPreviewCheck->isChecked();
    m_logic.Printer = PrinterText2->printer();
    run([this] { m_logic.printHouse(); });
}

void TFamilyFolderPrintForm::PrintPersonButtonClick()
{
    m_logic.Preview = NoPreviewCheck->isChecked();
    m_logic.Printer = PrinterText2->printer();
    run([this] { m_logic.printPerson(); });
}

void TFamilyFolderPrintForm::SaveButtonClick()
{
    // Save failures, such as a row that saveSettings could not write, reach the user through
    // run().
    run([this] { m_logic.saveSettings(); });
}
