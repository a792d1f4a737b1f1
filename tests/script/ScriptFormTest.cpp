// Script forms built offscreen from form text: controls with their properties, and
// events running the unit's handlers.
#include "platform/script/ScriptForm.h"
#include "platform/script/ScriptInterpreter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace script;

namespace {

// FormCreate reads Combo1.Items[1], 'two' from the form text, so the items must already be loaded
// when OnCreate runs. It then adds a third item. The click count lives in the private FClicks,
// which starts at 0.
const char* kUnit = R"(
unit CountForm;
interface
type
  TForm1 = class(TForm)
    Label1: TLabel;
    Edit1: TEdit;
    Button1: TButton;
    Combo1: TComboBox;
    Check1: TCheckBox;
    procedure FormCreate(Sender: TObject);
    procedure Button1Click(Sender: TObject);
    procedure Edit1Change(Sender: TObject);
  private
    FClicks: Integer;
  end;
var
  Form1: TForm1;
implementation
procedure TForm1.FormCreate(Sender: TObject);
begin
  Caption := 'นับ ' + Combo1.Items[1];
  Combo1.Items.Add('สาม');
end;
procedure TForm1.Button1Click(Sender: TObject);
begin
  FClicks := FClicks + 1;
  Label1.Caption := Edit1.Text + ' ' + IntToStr(FClicks) + ' ' + (Sender as TButton).Caption;
  Check1.Checked := FClicks > 1;
end;
procedure TForm1.Edit1Change(Sender: TObject);
begin
  if Edit1.Text = 'boom' then raise Exception.Create('no boom');
end;
end.
)";

// TSuperGauge is the class the test expects to see replaced by a placeholder.
const char* kDfm = R"(object Form1: TForm1
  Left = 10
  Top = 10
  Caption = 'Form1'
  ClientHeight = 200
  ClientWidth = 300
  OnCreate = FormCreate
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 120
    Height = 16
    Caption = 'start'
    Font.Style = [fsBold]
  end
  object Edit1: TEdit
    Left = 8
    Top = 30
    Width = 100
    Height = 21
    Text = 'HN001'
    OnChange = Edit1Change
  end
  object Button1: TButton
    Left = 120
    Top = 30
    Width = 75
    Height = 25
    Caption = 'OK'
    OnClick = Button1Click
  end
  object Combo1: TComboBox
    Left = 8
    Top = 60
    Width = 100
    Height = 21
    Items.Strings = (
      'one'
      'two')
  end
  object Check1: TCheckBox
    Left = 8
    Top = 90
    Width = 100
    Height = 17
    Caption = 'twice'
  end
  object PageControl1: TPageControl
    Left = 8
    Top = 110
    Width = 200
    Height = 80
    object TabSheet1: TTabSheet
      Caption = 'Page A'
    end
  end
  object Gauge1: TSuperGauge
    Left = 210
    Top = 110
    Width = 50
    Height = 50
  end
end
)";

}  // namespace

TEST(ScriptForm, BuildsControlsAndRunsHandlers)
{
    Interpreter in;
    QList<Error> eventErrors;
    // Handler errors are collected here rather than escaping into Qt.
    in.setEventErrorHandler([&](const Error& e) { eventErrors << e; });
    std::shared_ptr<ScriptForm> form = in.createForm(QString::fromUtf8(kUnit), QString::fromUtf8(kDfm), "CountForm");
    ASSERT_TRUE(form) << in.errorText().toStdString();

    // Properties from the form text, and OnCreate already run.
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("นับ two"));
    // The window size comes from ClientWidth by ClientHeight.
    EXPECT_EQ(form->window()->size(), QSize(300, 200));
    auto* label = qobject_cast<QLabel*>(form->widget("Label1"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "start");
    EXPECT_TRUE(label->font().bold());
    // The geometry is taken from Left, Top, Width and Height.
    EXPECT_EQ(label->geometry(), QRect(8, 8, 120, 16));
    // The name is looked up as "edit1" although it is declared Edit1, so the lookup ignores case.
    auto* edit = qobject_cast<QLineEdit*>(form->widget("edit1"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "HN001");
    auto* combo = qobject_cast<QComboBox*>(form->widget("Combo1"));
    ASSERT_TRUE(combo);
    // Two items from the form text plus the one FormCreate added.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("สาม"));
    auto* tabs = qobject_cast<QTabWidget*>(form->widget("PageControl1"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0), "Page A");
    // An unknown class is a visible placeholder with one warning.
    auto* placeholder = qobject_cast<QLabel*>(form->widget("Gauge1"));
    ASSERT_TRUE(placeholder);
    // The placeholder names the missing class, and its warning is the form's only one.
    EXPECT_TRUE(placeholder->text().contains("TSuperGauge"));
    EXPECT_EQ(form->warnings().size(), 1);

    // A click runs the handler, which reads and changes controls.
    auto* button = qobject_cast<QPushButton*>(form->widget("Button1"));
    ASSERT_TRUE(button);
    // The first click sets FClicks to 1, and Sender as TButton gives the caption 'OK'.
    button->click();
    EXPECT_EQ(label->text(), "HN001 1 OK");
    // setText also runs Edit1Change, which passes because the text is not 'boom'.
    edit->setText("HN002");
    button->click();
    // The second click makes FClicks 2, and since FClicks > 1, Check1 becomes checked.
    EXPECT_EQ(label->text(), "HN002 2 OK");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(form->widget("Check1"))->isChecked());
    EXPECT_TRUE(eventErrors.isEmpty()) << (eventErrors.isEmpty() ? std::string() : eventErrors[0].text().toStdString());

    // An error in a handler goes to the host, with its place; the form carries on.
    edit->setText("boom");
    ASSERT_EQ(eventErrors.size(), 1);
    EXPECT_EQ(eventErrors[0].message, "no boom");
    EXPECT_EQ(eventErrors[0].line, 33);
    button->click();
    // The count keeps going after the error: 3.
    EXPECT_EQ(label->text(), "boom 3 OK");
}

TEST(ScriptForm, MissingFormClassIsAnError)
{
    Interpreter in;
    // The unit declares no form class, so createForm returns null and errorText says why.
    EXPECT_FALSE(in.createForm("unit U; interface implementation end.", "object F: TF\nend\n", "U"));
    EXPECT_TRUE(in.errorText().contains("form class"));
}

TEST(ScriptForm, ScriptCreatesAnotherForm)
{
    // TForm2.Create(nil) builds the second form from Unit2 and its form text, both fetched through
    // the callbacks. try/finally frees it.
    const QString unit1 = QStringLiteral(R"(
unit Unit1;
interface
uses Unit2;
type
  TForm1 = class(TForm)
    Label1: TLabel;
    Button1: TButton;
    procedure Button1Click(Sender: TObject);
  end;
implementation
procedure TForm1.Button1Click(Sender: TObject);
var
  f: TForm2;
begin
  f := TForm2.Create(nil);
  try
    f.Edit1.Text := 'HN9';
    Label1.Caption := f.Caption + ' ' + f.Edit1.Text + ' ' + IntToStr(f.Width);
  finally
    f.Free;
  end;
end;
end.
)");
    const QString unit2 = QStringLiteral(R"(
unit Unit2;
interface
type
  TForm2 = class(TForm)
    Edit1: TEdit;
    procedure FormCreate(Sender: TObject);
  end;
implementation
procedure TForm2.FormCreate(Sender: TObject);
begin
  Caption := 'ผู้ป่วย';
end;
end.
)");
    // The keys are lowercase, and the callback lowers the requested name before looking it up.
    QHash<QString, QString> forms{
        {"unit1", "object Form1: TForm1\n  object Label1: TLabel\n  end\n  object Button1: TButton\n    OnClick = "
                  "Button1Click\n  end\nend\n"},
        {"unit2", "object Form2: TForm2\n  Width = 250\n  OnCreate = FormCreate\n  object Edit1: TEdit\n  end\nend\n"},
    };
    Interpreter in;
    QList<Error> errors;
    in.setEventErrorHandler([&](const Error& e) { errors << e; });
    // Only Unit2 is known, matched without regard to case; any other unit yields nullopt.
    in.setUnitSourceCallback([&](const QString& name) -> std::optional<QString> {
        if (name.compare("Unit2", Qt::CaseInsensitive) == 0) return unit2;
        return std::nullopt;
    });
    in.setFormFileCallback([&](const QString& name) -> std::optional<QString> { return forms.value(name.toLower()); });
    // An empty form text is passed, so Unit1's form comes from the form file callback.
    std::shared_ptr<ScriptForm> form = in.createForm(unit1, QString(), "Unit1");
    ASSERT_TRUE(form) << in.errorText().toStdString();
    qobject_cast<QPushButton*>(form->widget("Button1"))->click();
    EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? std::string() : errors[0].text().toStdString());
    // The caption comes from TForm2's FormCreate, the text was set by the click handler, and the
    // width of 250 comes from the form text.
    EXPECT_EQ(qobject_cast<QLabel*>(form->widget("Label1"))->text(), QStringLiteral("ผู้ป่วย HN9 250"));
    // Created again after the first one was freed.
    qobject_cast<QPushButton*>(form->widget("Button1"))->click();
    EXPECT_TRUE(errors.isEmpty());
}
