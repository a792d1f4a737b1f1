/*
 * Holds the settings panel's fixed item list and the width rule of its closing slide. Each item
 * carries a group caption, a button caption, an action and, for CheckRight, the right to check.
 */
#include "core/frmSystemSettingLogic.h"

const QList<SystemSettingItem>& SystemSettingItems()
{
    using A = SystemSettingItem::Action;
    // Built once on first use and returned by reference. Order matters: each run of consecutive
    // items with the same group becomes one page of the navigation bar, and RunItem acts on the
    // first item whose caption matches.
    static const QList<SystemSettingItem> items = {
        {"ตั้งค่าการทำงาน", "System Setting", A::None, {}},
        {"บุคลากร", "ผู้มีสิทธิใช้งานระบบ", A::OpenUserManager, {}},
        {"บุคลากร", "บุคลากรในโรงพยาบาล", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "สิทธิการรักษา", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "รายการบริษัทคู่สัญญา", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "แผนก", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "ห้องตรวจ", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "คลิกนิกพิเศษ", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "สถานพยาบาล", A::ClosePanel, {}},
        {"ข้อมูลพื้นฐาน", "ผังบัญชีค่ารักษาพยาบาล", A::CheckRight, "MANAGE_INCOME_LIST"},
        {"ข้อมูลพื้นฐาน", "รายการค่ารักษาพยาบาล", A::CheckRight, "RX1"},
        {"ข้อมูลพื้นฐาน", "หัตถการผู้ป่วยใน", A::CheckRight, "IPT2"},
        {"ข้อมูลพื้นฐาน", "Package เหมาจ่าย", A::CheckRight, "MANAGE_PACKAGE_LIST"},
        {"ข้อมูลพื้นฐาน", "รายการเวชภัณฑ์", A::None, {}},
        {"ข้อมูลพื้นฐาน", "หัตถการ ER", A::None, {}},
        {"ข้อมูลพื้นฐาน", "หัตถการทันตกรรม", A::None, {}},
        {"ข้อมูลพื้นฐาน", "รายการเตียง", A::None, {}},
        {"ข้อมูลพื้นฐาน", "รายการเวชศาสตร์ฟื้นฟู", A::None, {}},
        {"Other Tools", "Universal Form Designer", A::None, {}},
        {"Other Tools", "Checkup Program", A::None, {}},
        {"ปิด", "ปิด", A::ClosePanel, {}},
    };
    return items;
}

// The loss grows with each tick. Starting from 230, tick 1 gives 200, tick 2 gives 140, tick 3
// gives 50 and tick 4 gives -70, which is at or below the hidden width.
int SystemSettingSlideWidth(int width, int tick) { return width - 30 * tick; }
