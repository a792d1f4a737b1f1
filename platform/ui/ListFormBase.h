#pragma once
// Base of list windows: a grid over a dataset with the standard buttons below it; the
// window's own controls (search fields) go in rows above it. Enter or a double-click on a
// row edits that row. Delete asks "คุณแน่ใจที่ทำการลบ " first. An exception of the window's
// add, edit or remove shows in the error box.
//
//   class TWardListForm : public ListFormBase {
//       Q_OBJECT
//   public:
//       TWardListForm()
//       {
//           grid()->setColumns({{"ward", "รหัส", 5}, {"name", "ชื่อ", 40}});
//           grid()->setDataSet(&m_logic.rows());
//       }
//   protected:
//       void addRecord() override;     // opens the edit window on a new row
//       void editRecord() override;    // opens the edit window on the current row
//       void removeRecord() override { m_logic.removeCurrent(); }
//   };
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormBase.h"
#include "platform/ui/RowBuilder.h"

#include <functional>

class QPushButton;

class ListFormBase : public FormBase {
    Q_OBJECT
public:
    enum Button { AddButton = 0x1, EditButton = 0x2, DeleteButton = 0x4, CloseButton = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit ListFormBase(QWidget* parent = nullptr,
                          Buttons buttons = {AddButton | EditButton | DeleteButton | CloseButton});

    DataGrid* grid() const { return m_grid; }
    // A standard button ("AddButton", ... by objectName); none when the window has not got it.
    QPushButton* button(Button which) const;
    // Rows above the grid.
    RowBuilder& rows() { return m_rows; }

protected:
    virtual void addRecord() {}
    // The cursor is on the row. Not called while the list is empty.
    virtual void editRecord() {}
    // Asked before the delete question; false stops the delete (say why first, e.g. the
    // access-denied box of a right the user has not got).
    virtual bool mayRemove() { return true; }
    // After Yes to the question. Not called while the list is empty.
    virtual void removeRecord() {}

private:
    void run(const std::function<void()>& action, bool needsRow);
    void remove();

    DataGrid* m_grid;
    RowBuilder m_rows;
    QList<std::pair<Button, QPushButton*>> m_buttons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ListFormBase::Buttons)
