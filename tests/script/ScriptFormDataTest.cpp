// Data-aware controls of script forms over a dataset the host gives the script: they show
// the current record, follow the cursor, and put what the user types into the record.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptInterpreter.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace script;

namespace {

const char* kUnit = R"(
unit PatientForm;
interface
type
  TForm1 = class(TForm)
    DataSource1: TDataSource;
    DBEdit1: TDBEdit;
    procedure SaveClick(Sender: TObject);
  end;
implementation
procedure TForm1.SaveClick(Sender: TObject);
begin
  cdsPatient.Post;
end;
end.
)";

const char* kDfm = R"(object Form1: TForm1
  ClientWidth = 300
  ClientHeight = 200
  object DataSource1: TDataSource
    DataSet = cdsPatient
  end
  object DBText1: TDBText
    Left = 8
    Top = 8
    Width = 80
    Height = 16
    DataSource = DataSource1
    DataField = 'hn'
  end
  object DBEdit1: TDBEdit
    Left = 8
    Top = 30
    Width = 200
    Height = 21
    DataSource = DataSource1
    DataField = 'fname'
  end
  object DBCheckBox1: TDBCheckBox
    Left = 8
    Top = 60
    Width = 100
    Height = 17
    Caption = 'Active'
    DataSource = DataSource1
    DataField = 'active'
    ValueChecked = 'Y'
    ValueUnchecked = 'N'
  end
  object DBMemo1: TDBMemo
    Left = 8
    Top = 80
    Width = 200
    Height = 40
    DataSource = DataSource1
    DataField = 'note'
  end
  object DBComboBox1: TDBComboBox
    Left = 8
    Top = 130
    Width = 100
    Height = 21
    DataSource = DataSource1
    DataField = 'ward'
  end
  object DBLookupComboBox1: TDBLookupComboBox
    Left = 120
    Top = 130
    Width = 100
    Height = 21
    DataSource = DataSource1
    DataField = 'ward'
  end
  object Save: TButton
    Left = 8
    Top = 160
    Width = 75
    Height = 25
    OnClick = SaveClick
  end
end
)";

ConnectionParams paramsFor(const TestDatabase& db) { return testConnectionParams(db.name(), QStringLiteral("mysql")); }

// Types text the way a user does: key presses the control handles itself.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
    }
}

void leave(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

}  // namespace

TEST(ScriptFormData, ControlsShowFollowAndWriteTheirField)
{
    REQUIRE_TEST_SERVER();
    TestDatabase db("script_form_data", {}, TestSchema::None);
    db.exec("create table patient (hn varchar(9) not null primary key, fname varchar(60), active char(1), note text, "
            "ward varchar(4)) default charset=tis620");
    db.exec("insert into patient values ('000000001', 'สมชาย', 'Y', 'แพ้ยา', '01'), ('000000002', 'สมหญิง', 'N', null, "
            "'02')");
    Connection conn(paramsFor(db));
    ClientDataSet cds;
    cds.setData(conn.query("select hn, fname, active, note, ward from patient order by hn"));

    Interpreter in;
    QList<Error> errors;
    in.setEventErrorHandler([&](const Error& e) { errors << e; });
    in.setGlobal("cdsPatient", Value(std::static_pointer_cast<ScriptObject>(std::make_shared<DataSetObject>(&cds))));
    std::shared_ptr<ScriptForm> form = in.createForm(QString::fromUtf8(kUnit), QString::fromUtf8(kDfm), "PatientForm");
    ASSERT_TRUE(form) << in.errorText().toStdString();
    EXPECT_TRUE(form->warnings().isEmpty()) << form->warnings().join("; ").toStdString();

    auto* text = qobject_cast<QLabel*>(form->widget("DBText1"));
    auto* edit = qobject_cast<QLineEdit*>(form->widget("DBEdit1"));
    auto* check = qobject_cast<QCheckBox*>(form->widget("DBCheckBox1"));
    auto* memo = qobject_cast<QPlainTextEdit*>(form->widget("DBMemo1"));
    auto* combo = qobject_cast<QComboBox*>(form->widget("DBComboBox1"));
    auto* lookup = qobject_cast<QComboBox*>(form->widget("DBLookupComboBox1"));
    ASSERT_TRUE(text && edit && check && memo && combo && lookup);

    // The current record, then the next one when the cursor moves.
    auto shows = [&](const char* hn, const char* name, bool active, const char* note, const char* ward) {
        EXPECT_EQ(text->text(), QString::fromUtf8(hn));
        EXPECT_EQ(edit->text(), QString::fromUtf8(name));
        EXPECT_EQ(check->isChecked(), active);
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(note));
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(ward));
        // A lookup box without a list has nothing to choose: it shows no value rather than
        // one that is in no list.
        EXPECT_EQ(lookup->currentIndex(), -1);
        EXPECT_TRUE(lookup->currentText().isEmpty());
    };
    shows("000000001", "สมชาย", true, "แพ้ยา", "01");
    cds.next();
    shows("000000002", "สมหญิง", false, "", "02");

    // Typing puts the dataset in edit state; the value goes in when the edit is left, and
    // the script's post keeps it.
    edit->selectAll();
    type(edit, QStringLiteral("มานี"));
    EXPECT_EQ(edit->text(), QStringLiteral("มานี"));
    EXPECT_EQ(cds.state(), ClientDataSet::State::Edit);
    EXPECT_EQ(cds.value("fname").toString(), QStringLiteral("สมหญิง"));
    leave(edit);
    EXPECT_EQ(cds.value("fname").toString(), QStringLiteral("มานี"));
    EXPECT_EQ(cds.state(), ClientDataSet::State::Edit);
    qobject_cast<QPushButton*>(form->widget("Save"))->click();
    EXPECT_EQ(cds.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(cds.value("fname").toString(), QStringLiteral("มานี"));

    // Posting takes what is typed but not yet written; a check box writes its own values.
    type(memo, QStringLiteral("ไข้"));
    check->click();
    EXPECT_EQ(cds.state(), ClientDataSet::State::Edit);
    cds.post();
    EXPECT_EQ(cds.value("note").toString(), QStringLiteral("ไข้"));
    EXPECT_EQ(cds.value("active").toString(), "Y");
    EXPECT_EQ(cds.value("hn").toString(), "000000002");

    // Cancel brings the record's value back into the control.
    type(edit, QStringLiteral("x"));
    cds.cancel();
    EXPECT_EQ(edit->text(), QStringLiteral("มานี"));
    cds.first();
    shows("000000001", "สมชาย", true, "แพ้ยา", "01");
    EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? std::string() : errors[0].text().toStdString());

    // A value set by the script counts like a typed one.
    edit->setText(QStringLiteral("สมชาย ใจดี"));
    EXPECT_EQ(cds.state(), ClientDataSet::State::Edit);
    cds.post();
    EXPECT_EQ(cds.value("fname").toString(), QStringLiteral("สมชาย ใจดี"));

    // A value the field refuses is reported to the host, not thrown into Qt.
    edit->selectAll();
    type(edit, QString(70, QLatin1Char('x')));
    leave(edit);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].message.isEmpty());
    cds.cancel();
    EXPECT_EQ(cds.value("fname").toString(), QStringLiteral("สมชาย ใจดี"));
}
