// Arrow and Enter moves between the controls of a form, offscreen.
#include <gtest/gtest.h>

#include "core/KevraDMUHelpers.h"
#include "platform/ui/KeyboardLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// e1, e2 (plain edits), c3 (combo), e4 (masked edit), skip1 (disabled), skip2 (no tab stop),
// ch5 (check box), in that tab order.
struct Form {
    QWidget window;
    QLineEdit* e1 = new QLineEdit(QStringLiteral("abc"), &window);
    QLineEdit* e2 = new QLineEdit(QStringLiteral("defg"), &window);
    QComboBox* c3 = new QComboBox(&window);
    QLineEdit* e4 = new QLineEdit(&window);
    QLineEdit* skip1 = new QLineEdit(&window);
    QPushButton* skip2 = new QPushButton(QStringLiteral("x"), &window);
    QCheckBox* ch5 = new QCheckBox(&window);

    Form()
    {
        e1->setObjectName("e1");
        e2->setObjectName("e2");
        c3->setObjectName("c3");
        e4->setObjectName("e4");
        ch5->setObjectName("ch5");
        c3->addItems({"a", "b"});
        e4->setInputMask(QStringLiteral("99/99"));
        e4->setText(QStringLiteral("1234"));
        skip1->setEnabled(false);
        skip2->setFocusPolicy(Qt::ClickFocus);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{e1, e2, c3, e4, skip1, skip2, ch5}) layout->addWidget(w);
        window.show();
        window.activateWindow();
    }
    QWidget* byName(const char* name) { return window.findChild<QWidget*>(QLatin1String(name)); }
};

TEST(EditKeyNavigate, TableOfMoves)
{
    struct Case {
        const char* from;
        int key;
        int caret;        // -1: end of text
        bool selectBack;  // select the characters before the caret, caret at its start
        const char* to;   // focus afterwards
        int keyAfter;     // 0 when the key was used for a move
        int caretAfter;   // in `to` when it is an edit; -2 not checked
    } cases[] = {
        {"e1", 13, 0, false, "e2", 0, -2},
        {"ch5", 13, 0, false, "e1", 0, -2},  // wraps around
        {"e1", 40, 0, false, "e2", 0, -2},
        {"e2", 38, 0, false, "e1", 0, -2},
        {"c3", 40, 0, false, "c3", 40, -2},  // combo boxes keep up and down
        {"ch5", 38, 0, false, "ch5", 38, -2},
        {"e2", 37, 0, false, "e1", 0, 3},    // caret to the end of the previous edit
        {"e2", 37, 2, false, "e2", 37, -2},  // not at the start: the caret moves in the edit
        {"e2", 37, 2, true, "e2", 37, -2},   // at the start but with a selection
        {"e4", 37, 2, true, "c3", 0, -2},    // a masked edit moves even with a selection
        {"e1", 37, 0, false, "ch5", 0, -2},  // wraps to the last control
        {"e1", 39, -1, false, "e2", 0, 0},   // caret to the start of the next edit
        {"e1", 39, 1, false, "e1", 39, -2},
        {"e2", 39, -1, false, "c3", 0, -2},
        {"c3", 39, 0, false, "e4", 0, -2},  // combo: the key is used
        {"c3", 37, 0, false, "e2", 0, -2},
        {"ch5", 37, 0, false, "e4", 0, -2},   // other controls move too
        {"e4", 39, -1, false, "ch5", 0, -2},  // disabled and click-only controls are passed over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " key " + std::to_string(c.key));
        Form form;
        QWidget* from = form.byName(c.from);
        from->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(from)) {
            const int caret = c.caret < 0 ? int(e->text().size()) : c.caret;
            e->setCursorPosition(caret);
            if (c.selectBack) e->cursorBackward(true, caret);
            for (QLineEdit* other : {form.e1, form.e2, form.e4})
                if (other != e) other->setCursorPosition(2);
        }
        int key = c.key;
        EditKeyNavigate(key, from);
        EXPECT_EQ(form.window.focusWidget(), form.byName(c.to))
            << (form.window.focusWidget() ? form.window.focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(key, c.keyAfter);
        if (c.caretAfter != -2) {
            auto* e = qobject_cast<QLineEdit*>(form.byName(c.to));
            ASSERT_TRUE(e);
            EXPECT_EQ(e->cursorPosition(), c.caretAfter);
        }
    }
}

TEST(EditKeyNavigate, QtKeyEventsAndTabSearchWithinParent)
{
    Form form;
    form.e1->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(EditKeyNavigate(&enter, form.e1));
    EXPECT_EQ(form.window.focusWidget(), form.e2);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(EditKeyNavigate(&letter, form.e2));

    EXPECT_EQ(FindNextTabControl(form.e1, false, true, false), form.ch5);
    EXPECT_EQ(FindNextTabControl(form.e4, true, false, false), form.skip2);  // click focus counts without tab stops
    QLineEdit stray;                                                         // not in the window: nothing to move to
    EXPECT_EQ(FindNextTabControl(&stray, true, true, false), nullptr);
    // with CheckParent only direct children count
    QWidget* panel = new QWidget(&form.window);
    auto* inner = new QLineEdit(panel);
    form.window.layout()->addWidget(panel);
    QWidget::setTabOrder(form.ch5, inner);
    panel->show();
    EXPECT_EQ(FindNextTabControl(form.ch5, true, true, false), inner);
    EXPECT_EQ(FindNextTabControl(form.ch5, true, true, true), form.e1);
}

TEST(SelectFirstBlank, SelectsTheFirstBlankOfEdits)
{
    QLineEdit edit(QStringLiteral("12 34 5"));
    SelectFirstBlank(&edit);
    EXPECT_EQ(edit.selectionStart(), 2);
    EXPECT_EQ(edit.selectedText(), QStringLiteral(" "));
    QLineEdit none(QStringLiteral("12345"));
    SelectFirstBlank(&none);
    EXPECT_FALSE(none.hasSelectedText());
    QCheckBox other;
    SelectFirstBlank(&other);  // left alone
}

TEST(SwitchKeyboard, AsksTheLayoutLayer)
{
    ScriptedKeyboardLayout layer;
    KeyboardLayout::setInstance(&layer);
    layer.setLanguage(QStringLiteral("English"));
    SwitchKeyboard(QStringLiteral("thai"));
    EXPECT_EQ(layer.languageName(), QStringLiteral("Thai"));
    SwitchKeyboard(QStringLiteral("THAI"));  // already Thai: nothing asked
    SwitchKeyboard(QStringLiteral("ENGLISH"));
    SwitchKeyboard(QStringLiteral("anything"));
    EXPECT_EQ(layer.requests, (QStringList{"THAI", "ENGLISH", "ENGLISH"}));
    KeyboardLayout::setInstance(nullptr);
}

}  // namespace
