/*
 * Builds a list window with search rows above the grid and one bottom row holding only the
 * standard buttons the flags select. Clicks go through run(), which skips edit and delete while
 * the grid's dataset is missing, inactive or empty, and shows any std::exception from the override
 * in the error box. Delete also has to pass mayRemove() and a yes/no question.
 */
#include "platform/ui/ListFormBase.h"

#include "platform/ui/DialogService.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

ListFormBase::ListFormBase(QWidget* parent, Buttons buttons)
    : FormBase(parent)
    , m_grid(new DataGrid)
    , m_rows(new QGridLayout)
{
    setFillsWorkArea(true);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(m_rows.layout());
    m_grid->setObjectName(QStringLiteral("Grid"));
    // Stretch 1 gives the grid all spare height, while the rows above and the buttons below keep
    // their natural size.
    outer->addWidget(m_grid, 1);
    RowBuilder bottom(new QGridLayout);
    outer->addLayout(bottom.layout());

    const struct {
        Button button;
        QString name, caption;
    } standard[] = {
        {AddButton, QStringLiteral("AddButton"), QStringLiteral("เพิ่ม")},
        {EditButton, QStringLiteral("EditButton"), QStringLiteral("แก้ไข")},
        {DeleteButton, QStringLiteral("DeleteButton"), QStringLiteral("ลบ")},
        {CloseButton, QStringLiteral("CloseButton"), QStringLiteral("ปิด")},
    };
    QList<std::pair<QString, QString>> wanted;
    QList<Button> kinds;
    for (const auto& s : standard)
        if (buttons.testFlag(s.button)) {
            // wanted and kinds grow in step, so made[i] pairs with kinds[i].
            wanted << std::pair{s.name, s.caption};
            kinds << s.button;
        }
    const QList<QPushButton*> made = bottom.addButtons(wanted);  // one row, in this order
    for (int i = 0; i < made.size(); ++i) m_buttons << std::pair{kinds[i], made[i]};

    // The Edit button and row activation share this lambda, so both are refused on an empty list.
    const auto edit = [this] { run([this] { editRecord(); }, true); };
    if (auto* b = button(AddButton))
        connect(b, &QPushButton::clicked, this, [this] { run([this] { addRecord(); }, false); });
    if (auto* b = button(EditButton)) connect(b, &QPushButton::clicked, this, edit);
    if (auto* b = button(DeleteButton))
        connect(b, &QPushButton::clicked, this, [this] { run([this] { remove(); }, true); });
    if (auto* b = button(CloseButton)) connect(b, &QPushButton::clicked, this, &QWidget::close);
    connect(m_grid, &DataGrid::rowActivated, this, edit);
}

QPushButton* ListFormBase::button(Button which) const
{
    for (const auto& [b, button] : m_buttons)
        if (b == which) return button;
    return nullptr;
}

void ListFormBase::run(const std::function<void()>& action, bool needsRow)
{
    ClientDataSet* ds = m_grid->dataSet();
    // Add passes false, so it runs even when the dataset is closed or empty.
    if (needsRow && (!ds || !ds->active() || ds->isEmpty())) return;
    try {
        action();
    } catch (const std::exception& e) {
        DialogService::instance().showException(e);
    }
}

void ListFormBase::remove()
{
    if (!mayRemove() || !DialogService::instance().askYesNo(QStringLiteral("คุณแน่ใจที่ทำการลบ "))) return;
    removeRecord();
}
