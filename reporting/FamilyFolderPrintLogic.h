#pragma once
// The family folder print without windows: villages with their counts, their houses and the
// living persons of each house, the configurable list of survey templates
// (`pcu_family_folder_print`) and the rules that pick which of them print for a house or a
// person.
//
// In preview a family-folder template receives P1 = village_id, P2 = house_id,
// P3 = person_id (empty for a house without persons); on paper P1 = house_id and
// P2 = person_id, as the stored paper templates read them.
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <QVariant>
#include <functional>

class TFamilyFolderPrintLogic {
public:
    ClientDataSet VillageCDS;         // villages with their counts
    ClientDataSet HouseCDS;           // houses of the current village
    ClientDataSet PersonCDS;          // living persons of the current house
    ClientDataSet FFPrintCDS;         // the print settings, ordered by print_sort
    ClientDataSet ReportTemplateCDS;  // the "FAMILY-FOLDER" templates

    bool Preview = false;                        // " Preview": to the screen, else to Printer
    QString Printer = QStringLiteral("Default");
    std::function<void(const QString&)> Log;     // a line of the log memo
    std::function<void(int pos, int max)> Progress;  // the village print's bar (0, 0 resets it)
    std::function<void()> Pump;                  // lets window events run between houses

    void loadTemplates();  // the report names offered by the settings grid
    void load();           // villages, houses, persons and settings

    // The log tag of a settings row for a person ("P-->", "P-M-->", "P-F-->"), or "" when
    // the row does not apply: a "PERSON" row whose sex ("ทั้งหมด", "ชาย", "หญิง") and age
    // range (both ends included; an empty end is open) hold the person. A person of unknown
    // age matches only a row without bounds.
    static QString personRuleTag(const QString& ffgroup, const QString& forsex, const QVariant& fage,
                                 const QVariant& tage, const QString& sex, const QVariant& age);

    void printPerson();   // the current person
    void printHouse();    // the current house, then each of its persons
    void printVillage();  // every house of the current village
    bool printing() const { return m_busy; }

    // "บันทึก": posts a pending edit (an appended row nobody typed into is dropped), applies,
    // reloads and returns to editing. A new row takes its key from the counter
    // 'pcu_family_folder_print_id' when it is posted. DataError when a row fails; the changes
    // then stay.
    void saveSettings();
    // A new settings row at the end (the grid appends one when entered empty).
    void appendSetting();

private:
    struct Person {
        QString village, house, person, sex, name;
        QVariant age;
    };
    Person currentPerson() const;
    void printPersonRow(const Person& p);
    void printHouseRow();
    void print(const QString& report, const QString& village, const QString& house, const QString& person);
    void log(const QString& line) const;
    void loadSettings();

    bool m_busy = false;
};
