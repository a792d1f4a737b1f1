#pragma once
// "User List": every login, read only, standing on the last row. Passwords show as a mask.
#include "core/UserListLogic.h"
#include "platform/ui/FormBase.h"

#include <memory>

class DataGrid;

class TOpdUserForm : public FormBase {
    Q_OBJECT
public:
    explicit TOpdUserForm(QWidget* parent = nullptr);
    ~TOpdUserForm() override;
    UserListLogic& logic() { return *m_logic; }

    DataGrid* DBGrid1;

private:
    std::unique_ptr<UserListLogic> m_logic;
};
