#pragma once
// The user manager's edit, add and group pages (part of TUserManagerForm; the controller is
// UserManagerLogic).
#include "core/UserManagerLogic.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A check list of the access names.
QListWidget* MakeRightList(const QList<AccessItem>& items, const QString& objectName);
void SetRightTicks(QListWidget* list, const QSet<QString>& ticked);
QSet<QString> RightTicks(const QListWidget* list);

// The edit page ("ข้อมูลผู้ใช้ระบบ") and, with `isNew`, the add page ("เพิ่มรายการผู้ใช้ระบบ").
class TUserPage : public QWidget {
    Q_OBJECT
public:
    TUserPage(UserManagerLogic& logic, bool isNew, QWidget* parent = nullptr);
    // Fills the look-ups and pickers (after the logic has loaded).
    void fillLookups();
    void setRecord(const UserRecord& user);
    UserRecord record() const;
    // The placeholder picture's file, shown when the user has none.
    void setPlaceholder(const QString& file) { m_placeholder = file; }

    QLineEdit* LoginEdit;
    QLineEdit* NameEdit;
    QLineEdit* PositionEdit;
    QLineEdit* PasswordEdit;
    QSpinBox* DrugLevel;
    QComboBox* GroupCombo;
    QComboBox* DepartmentCombo;
    QComboBox* DoctorCombo;
    QSpinBox* MaxStation;
    QSpinBox* RecheckDays;
    QCheckBox* DisableCheck = nullptr;
    QCheckBox* RestrictWardCheck;
    QCheckBox* ViewAllCheck = nullptr;
    QCheckBox* LabStaffCheck;
    QLabel* Picture = nullptr;
    QLabel* FingerScan = nullptr;
    QComboBox* TemplateCombo = nullptr;
    QListWidget* AccessOperation;

public Q_SLOTS:
    void LoadImageClick();
    void ClearImageClick();
    void FindDoctorClick();
    void SetTemplateClick();

private:
    void groupChosen(const QString& group);
    void showPicture();

    UserManagerLogic& m_logic;
    bool m_new;
    QString m_placeholder;
    UserRecord m_loaded;
    QByteArray m_picture;
    bool m_pictureLoaded = false;
    bool m_pictureCleared = false;
};

// The group page ("Group").
class TGroupPage : public QWidget {
    Q_OBJECT
public:
    explicit TGroupPage(UserManagerLogic& logic, QWidget* parent = nullptr);
    void reloadGroups();
    GroupRecord record() const;
    void selectGroup(const QString& name);

    QListWidget* GroupList;
    QLineEdit* NewGroupEdit;
    QLineEdit* GroupNameEdit;
    QSpinBox* DrugLevel;
    QTabWidget* Tabs;
    QListWidget* GAccessOperation;
    QCheckBox* ViewAllCheck;
    QCheckBox* ShowAllCheck;
    QComboBox* ModuleCombo;
    QComboBox* DescriptionCombo;
    QListWidget* MenuList;
    QListWidget* MemberList;

public Q_SLOTS:
    void AddGroupClick();
    void DeleteGroupClick();
    void ToggleViewClick();
    void ResetClick();
    void MedicalRecordPresetClick();

private:
    void fillMenus(bool showAll, const QStringList& ticked);

    UserManagerLogic& m_logic;
};
