/*
 * Tests the form registry that opens windows in the MDI area. ShowForm creates a form only when no
 * open form of that class or a derived class matches; otherwise it brings that form to the front,
 * and a caption narrows the match to an exact title. Closing a form or its frame frees both, and
 * dialogs and forms opted out of the MDI area stay top-level. The fixture registers a fresh area
 * for each test and tears every window down, so counts start clean.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/ui/FormBase.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/MdiArea.h"

namespace {

class ShellListForm : public FormBase {
    Q_OBJECT
public:
    // Counts constructions so tests can tell a new window from one brought to the front; SetUp
    // resets it.
    ShellListForm() { ++created; }
    static inline int created = 0;
};

class ShellDerivedListForm : public ShellListForm {
    Q_OBJECT
};

class ShellOtherForm : public FormBase {
    Q_OBJECT
};

// Runs deferred deletions and pending events so that closed forms and their frames are really
// destroyed before the next check.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct AreaFixture : ::testing::Test {
    MdiArea area;
    void SetUp() override
    {
        area.resize(800, 600);
        area.show();
        FormRegistry::setMdiArea(&area);
        ShellListForm::created = 0;
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        // Top-level forms are not in the area, so they are closed separately before the area is
        // unregistered.
        for (QWidget* w : FormRegistry::openForms()) w->close();
        settle();
        FormRegistry::setMdiArea(nullptr);
    }
};

}  // namespace

TEST_F(AreaFixture, ShowFormCreatesOnceThenBringsToFront)
{
    auto* first = ShowForm<ShellListForm>();
    ASSERT_NE(first, nullptr);
    ShowForm<ShellOtherForm>();
    // The second form is now active, so the check below shows that the first one was brought back
    // to the front.
    EXPECT_NE(area.activeSubWindow()->widget(), first);

    auto* again = ShowForm<ShellListForm>();
    EXPECT_EQ(again, first);
    EXPECT_EQ(ShellListForm::created, 1);
    EXPECT_EQ(area.activeSubWindow()->widget(), first);
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(AreaFixture, FindOpenFormFindsDerivedClassesNotSiblings)
{
    EXPECT_EQ(FindOpenForm<ShellListForm>(), nullptr);
    auto* derived = ShowForm<ShellDerivedListForm>();
    EXPECT_EQ(FindOpenForm<ShellListForm>(), derived);  // derived counts as the base class
    EXPECT_EQ(FindOpenForm<ShellOtherForm>(), nullptr);
    // Asking for the base class brings the derived window up instead of a second window.
    EXPECT_EQ(ShowForm<ShellListForm>(), derived);
    EXPECT_EQ(ShellListForm::created, 1);
}

TEST_F(AreaFixture, CaptionSelectsExactWindow)
{
    auto* a = ShowForm<ShellListForm>(QStringLiteral("Ward A"));
    auto* b = ShowForm<ShellListForm>(QStringLiteral("Ward B"));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Ward A"));
    EXPECT_EQ(ShowForm<ShellListForm>(QStringLiteral("Ward A")), a);
    // A caption that differs only in case is another window, so a new form is created.
    EXPECT_EQ(ShowForm<ShellListForm>(QStringLiteral("ward a")) != a, true);  // exact match only
    EXPECT_EQ(FindOpenFormByCaption(ShellListForm::staticMetaObject, QStringLiteral("Ward B")), b);
    // Without a caption any window of the class will do: the first opened.
    EXPECT_EQ(ShowForm<ShellListForm>(), a);
}

TEST_F(AreaFixture, ClosedFormIsFreedAndRecreated)
{
    QPointer<ShellListForm> first = ShowForm<ShellListForm>();
    first->close();  // the form closes itself
    // The registry stops listing the form at once, before its deferred deletion runs.
    EXPECT_EQ(FindOpenForm<ShellListForm>(), nullptr);
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());  // its frame went with it

    QPointer<ShellListForm> second = ShowForm<ShellListForm>();
    EXPECT_EQ(ShellListForm::created, 2);
    // Closing the MDI frame (the title bar's close) frees the form too.
    FormRegistry::subWindowOf(second)->close();
    settle();
    EXPECT_TRUE(second.isNull());
}

TEST_F(AreaFixture, DeletedFrameTakesItsFormWithoutClosingItself)
{
    // The frame deletes its form as a child while it is itself being destroyed: the
    // form's handler must not treat the dying frame as a frame to close.
    QPointer<ShellListForm> form = ShowForm<ShellListForm>();
    QPointer<QMdiSubWindow> frame = FormRegistry::subWindowOf(form);
    ASSERT_NE(frame, nullptr);
    delete frame.data();
    // The form is destroyed with the frame at once, as its child.
    EXPECT_TRUE(form.isNull());
    settle();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(FindOpenForm<ShellListForm>(), nullptr);
}

TEST_F(AreaFixture, MinimisedFormIsRestored)
{
    auto* f = ShowForm<ShellListForm>();
    QMdiSubWindow* sub = FormRegistry::subWindowOf(f);
    ASSERT_NE(sub, nullptr);
    sub->showMinimized();
    ASSERT_TRUE(sub->isMinimized());
    // With false the form is found but its frame stays minimised; plain ShowForm restores it.
    ShowFormEx<ShellListForm>(QString(), false);
    EXPECT_TRUE(sub->isMinimized());
    ShowForm<ShellListForm>();
    EXPECT_FALSE(sub->isMinimized());
}

TEST_F(AreaFixture, DialogsAndOptedOutFormsStayTopLevel)
{
    auto* dlg =
        static_cast<QDialog*>(ShowForm(QDialog::staticMetaObject, [] { return static_cast<QWidget*>(new QDialog); }));
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_EQ(FormRegistry::subWindowOf(dlg), nullptr);
    // Top-level windows get delete-on-close, so closing frees them as it frees MDI forms.
    EXPECT_TRUE(dlg->testAttribute(Qt::WA_DeleteOnClose));

    auto* tool = ShowForm(ShellOtherForm::staticMetaObject, [] {
        auto* f = new ShellOtherForm;
        // setMdiChild(false) keeps this form out of the MDI area.
        f->setMdiChild(false);
        return static_cast<QWidget*>(f);
    });
    EXPECT_TRUE(tool->isWindow());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

#include "ShellFormRegistryTest.moc"
