/*
 * Implements the look-up entry points on stack-held finder dialogs: each anchors its dialog at a
 * visible target or centres it on the active window, runs it modally, reads the chosen row's
 * fields and, for most, writes the result into the target. The per-table finders share
 * showFindDialog, which applies a one-time keyboard layout wish and an optional preset text taken
 * from the column list. The ICD-10 look-ups may run a second pass over sub-codes, and the patient
 * look-ups accept only an HN of HNDigit characters. The doctor drop-down writes through its own
 * dialog when anchored.
 */
#include "core/FindWrappers.h"

#include "core/CustomFindDialogU.h"
#include "core/FinderSql.h"
#include "core/FindAllItemDialogU.h"
#include "core/ICD10FindDialogU.h"
#include "core/KevraDMU.h"
#include "core/KevraDMUAccess.h"
#include "core/KevraDMUHelpers.h"
#include "core/PatientSearchU.h"
#include "core/PickupDialogU.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextEdit>

namespace {

// The anchor a finder is shown at: the target when it is on screen, else none.
QWidget* anchorOf(QWidget* target) { return target && target->isVisible() ? target : nullptr; }

void centre(QWidget* w)
{
    // Centres using the widget's current size, so callers resize before centring; with no active
    // window the position is left alone.
    if (QWidget* over = QApplication::activeWindow()) w->move(over->geometry().center() - w->rect().center());
}

void sendRightKey(QWidget* target)
{
    if (!target) return;
    // Only a press is sent, straight to the target and not through the focus chain.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

QString field(ClientDataSet& ds, const char* name)
{
    // Empty for an inactive or empty set or a missing field, which callers read as no choice.
    if (!ds.active() || ds.isEmpty() || ds.fieldIndex(QLatin1String(name)) < 0) return {};
    return ds.value(QLatin1String(name)).toString();
}

// What a per-table finder looks up: its caption and the words before its search edit.
struct FinderWords {
    QString caption;
    QString label;
    QString prompt;
};

// Declared here because ShowFindDialog below calls it before its body.
QString showFindDialog(QWidget* Target, const QString& SQL, QStringList* Columns, const FinderWords& words);

QString perTable(QWidget* Target, const QString& sql, const QStringList& columns, const FinderWords& words)
{
    SwitchKeyboard(QStringLiteral("THAI"));
    // A copy, because showFindDialog may take a PRETEXT entry out of the list it is given.
    QStringList list = columns;
    return showFindDialog(Target, sql, &list, words);
}

// One or two passes of the ICD-10 finder; the chosen row's code and name.
std::pair<QString, QString> findICD10(QWidget* Target)
{
    SwitchKeyboard(QStringLiteral("ENGLISH"));
    QString code, name;
    bool digit3 = true;
    {
        TICD10FindDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Find ICD10"));
        if (!anchorOf(Target)) centre(&dialog);
        if (dialog.ShowModalAt(anchorOf(Target)) != QDialog::Accepted) return {};
        code = field(dialog.SearchQuery(), "code").trimmed();
        name = field(dialog.SearchQuery(), "name");
        digit3 = dialog.Digit3CheckBox->isChecked();
    }
    if (code.isEmpty()) return {};
    // Counts codes that start with the chosen one but differ from it: for "J45" the pattern is
    // "J45%" and "J45" itself is excluded.
    const qlonglong children =
        GetSQLData(QStringLiteral("select count(code) as cc from icd101 where code like ") +
                   FinderSql::Like(code, {}, QStringLiteral("%")) + QStringLiteral(" and code<>") +
                   FinderSql::Literal(code) + QStringLiteral(" "))
            .toLongLong();
    // With no sub-codes, or the 3-digit box ticked, the first choice stands; cancelling the second
    // pass returns nothing, dropping the first choice.
    if (children <= 0 || digit3) return {code, name};
    TICD10FindDialog second;
    second.setSubCodeMode(code);
    if (!anchorOf(Target)) centre(&second);
    if (second.ShowModalAt(anchorOf(Target)) != QDialog::Accepted) return {};
    return {field(second.SearchQuery(), "code").trimmed(), field(second.SearchQuery(), "name")};
}

}  // namespace

bool SetFinderTargetText(QWidget* Target, const QString& Text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Target)) {
        edit->setText(Text);
        // The caret goes to the end of the written text.
        edit->setCursorPosition(int(Text.size()));
        return true;
    }
    // A non-editable combo box falls through the later checks and yields false.
    if (auto* combo = qobject_cast<QComboBox*>(Target); combo && combo->isEditable()) {
        combo->setEditText(Text);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(Target)) {
        plain->setPlainText(Text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(Target)) {
        rich->setPlainText(Text);
        return true;
    }
    return false;
}

QString ShowFindDialog(QWidget* Target, const QString& SQL, QStringList* Columns)
{
    return showFindDialog(Target, SQL, Columns, {QStringLiteral("Find"), {}, {}});
}

namespace {
QString showFindDialog(QWidget* Target, const QString& SQL, QStringList* Columns, const FinderWords& words)
{
    // The layout wish holds for this look-up only, whatever happens in it.
    const auto clearLayout = qScopeGuard([] { FindKeyboardLayout.clear(); });
    TCustomFindDialog dialog;
    std::optional<QString> preText;
    if (Columns) {
        // TakePreText may remove the PRETEXT entry from the caller's own list before the rest is
        // given to the dialog.
        preText = CustomFindLogic::TakePreText(*Columns);
        dialog.ColumnList = *Columns;
    }
    dialog.setSearchSQL(SQL);
    // The layout wish is applied before the preset text goes into the edit.
    if (!FindKeyboardLayout.isEmpty()) SwitchKeyboard(FindKeyboardLayout);
    if (preText) dialog.SearChEdit->setText(*preText);
    dialog.setWindowTitle(words.caption);
    if (!words.label.isEmpty() && dialog.searchLabel()) dialog.searchLabel()->setText(words.label);
    if (!words.prompt.isEmpty()) dialog.SearChEdit->setPlaceholderText(words.prompt);
    if (!anchorOf(Target)) centre(&dialog);
    if (dialog.ShowModalAt(anchorOf(Target)) != QDialog::Accepted) return {};
    const QString code = field(dialog.SearchQuery(), "code");
    if (code.isEmpty()) return {};
    // Any non-null target, visible or hidden, receives the code and the Right key.
    if (Target) {
        SetFinderTargetText(Target, code);
        sendRightKey(Target);
    }
    return code;
}

}  // namespace

QString FindWard(QWidget* Target)
{
    return perTable(Target,
                    QStringLiteral("select m.ward as code,m.name from ward m where m.name like %name order by m.name"),
                    {QStringLiteral("รหัส:5:L:Y"), QStringLiteral("ชื่อ ตึกผู้หป่วย:65:L:Y")},
                    {QStringLiteral("ค้นหาหอผู้ป่วย"), QStringLiteral("ชื่อหอผู้ป่วย"),
                     QStringLiteral("พิมพ์ชื่อหอผู้ป่วยที่ต้องการค้นหา")});
}

QString FindProduct(QWidget* Target)
{
    return perTable(Target,
                    QStringLiteral("select m.pcode as code,m.pname AS name from product m where m.pname like %name "
                                   "order by m.pname"),
                    {QStringLiteral("รหัสสินค้า:5:L:Y"), QStringLiteral("ชื่อ สินค้า:65:L:Y")},
                    {QStringLiteral("ค้นหาสินค้า"), QStringLiteral("ชื่อสินค้า"),
                     QStringLiteral("พิมพ์ชื่อสินค้าที่ต้องการค้นหา")});
}

QString FindDoctor(QWidget* Target)
{
    // The wish set here is applied by showFindDialog and cleared when it returns.
    FindKeyboardLayout = QStringLiteral("THAI");
    return perTable(Target,
                    QStringLiteral("select m.code as code,m.name from doctor m where m.name like %name and "
                                   "(m.active=\"Y\" or m.active IS NULL ) order by m.name"),
                    {QStringLiteral("รหัส:5:L:Y"), QStringLiteral("ชื่อผู้ตรวจ:65:L:Y")},
                    {QStringLiteral("ค้นหาแพทย์"), QStringLiteral("ชื่อแพทย์"),
                     QStringLiteral("พิมพ์ชื่อแพทย์ที่ต้องการค้นหา")});
}

QString FindHospCode(QWidget* Target)
{
    return perTable(
        Target,
        QStringLiteral(
            "select h.hospcode as code,concat(h.hosptype,\" \",h.name) as name,concat(t1.name ,\" อ.\",t2.name) "
            "as addrname from hospcode h left outer join thaiaddress t1  on t1.chwpart=h.chwpart and "
            "t1.codetype=\"1\"  left outer join thaiaddress t2 on t2.chwpart=h.chwpart and "
            "t2.amppart=h.amppart and t2.codetype=\"2\"  where  h.name  like %name or "
            "concat(h.chwpart,h.amppart) like %name or h.hospcode like %name order by h.hosptype,h.name"),
        {QStringLiteral("รหัส:5:L:Y"), QStringLiteral("ประเภท:35:L:Y"), QStringLiteral("ที่อยู่:20:L:Y")},
        {QStringLiteral("ค้นหาสถานพยาบาล"), QStringLiteral("สถานพยาบาล"),
         QStringLiteral("พิมพ์ชื่อ รหัสจังหวัดอำเภอ หรือรหัสสถานพยาบาล")});
}

QString FindICD10Code(QWidget* Target)
{
    const QString code = findICD10(Target).first;
    // Only the code is written; unlike ShowFindDialog, no Right key is sent.
    if (!code.isEmpty() && Target) SetFinderTargetText(Target, code);
    return code;
}

QString FindICD10Name(QWidget* Target)
{
    const auto [code, name] = findICD10(Target);
    if (code.isEmpty()) return {};
    // The name is written only when a code was chosen, even if that row's name is empty.
    if (Target) SetFinderTargetText(Target, name);
    return name;
}

namespace {

// The HN the patient search hands back: the chosen row's, or a typed HN of a patient.
QString chosenHN(TPatientSearchForm& form)
{
    // An HN from the current row is taken as it is; a typed one must also exist. Either must have
    // exactly HNDigit characters after trimming.
    const bool fromRow = !form.logic().currentHN().isEmpty();
    const QString hn = form.ChosenHN().trimmed();
    if (hn.size() != HNDigit) return {};
    if (!fromRow && !HNExists(hn)) return {};
    return hn;
}

}  // namespace

QString FindOPDPatient(QWidget* Target)
{
    TPatientSearchForm form;
    form.setWindowTitle(QStringLiteral("Find"));
    if (!anchorOf(Target)) centre(&form);
    if (form.ShowModalAt(anchorOf(Target)) != QDialog::Accepted) return {};
    const QString hn = chosenHN(form);
    if (hn.isEmpty()) return {};
    if (Target) {
        SetFinderTargetText(Target, hn);
        sendRightKey(Target);
    }
    return hn;
}

QString SearchOPDPatient()
{
    TPatientSearchForm form;
    centre(&form);
    // There is no target: the form is always centred and the HN is only returned.
    if (form.ShowModalAt(nullptr) != QDialog::Accepted) return {};
    return chosenHN(form);
}

QString GetPickupList(const QString& SQL)
{
    TPickupDialog dialog;
    dialog.dxPickEdit1->addItems(GetListFromQuery(SQL));
    centre(&dialog);
    // Unlike the others it runs through exec and is always centred.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.dxPickEdit1->currentText();
}

QString FindDoctorName(QWidget* Target, const QString& PresetText)
{
    TFindAllItemDialog dialog;
    dialog.setKind(FindAllItemLogic::DoctorKind);
    dialog.PresetText = PresetText;
    dialog.RowCount = 50;
    // Only a visible target becomes the anchor that choose writes into.
    dialog.Anchor = anchorOf(Target) ? Target : nullptr;
    if (!dialog.Anchor) {
        // With no edit to drop from (the command of the main menu) it is an ordinary window:
        // a caption and a word on what to type, not a bare box.
        dialog.setWindowFlags(Qt::Dialog);
        dialog.setWindowTitle(QStringLiteral("รายชื่อแพทย์"));
        dialog.SearchEdit->setPlaceholderText(QStringLiteral("พิมพ์ชื่อแพทย์ที่ต้องการค้นหา"));
        dialog.resize(420, 360);
        centre(&dialog);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    // With an anchor, choose has already written the name, so only a hidden target is written
    // here.
    if (Target && !dialog.Anchor) SetFinderTargetText(Target, dialog.ResultText);
    return dialog.ResultText;
}
