// The event-loop guard of the programs (and of these tests): a button whose handler throws
// shows the error and the program goes on, with the window's dataset as before the click.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataError.h"
#include "platform/ui/FieldBinding.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/ScriptedDialogService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void click(QAbstractButton* b)
{
    const QPoint p = b->rect().center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, p, b->mapToGlobal(p), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &e);
    }
}

// A window whose save handler edits its record and then fails, as a handler does whose
// database call throws.
struct FailingWindow : QWidget {
    ClientDataSet ds;
    QLineEdit* name = new QLineEdit(this);
    QPushButton* save = new QPushButton(QStringLiteral("บันทึก"), this);
    QPushButton* other = new QPushButton(QStringLiteral("อื่น"), this);
    int saves = 0, others = 0;
    FailingWindow()
    {
        auto* l = new QVBoxLayout(this);
        l->addWidget(name);
        l->addWidget(save);
        l->addWidget(other);
        FieldList fields;
        FieldDef id;
        id.name = QStringLiteral("id");
        id.type = FieldType::Integer;
        FieldDef n;
        n.name = QStringLiteral("name");
        n.type = FieldType::String;
        n.size = 40;
        fields << id << n;
        ds.createDataSet(fields);
        ds.appendRecord({1, QStringLiteral("เดิม")});
        ds.mergeChangeLog();
        connect(save, &QPushButton::clicked, this, [this] {
            ++saves;
            ds.edit();
            ds.setValue("name", QStringLiteral("ครึ่งทาง"));
            throw DataError(QStringLiteral("Dataset not in edit or insert mode"));
        });
        connect(other, &QPushButton::clicked, this, [this] { ++others; });
    }
};

TEST(GuardedApplication, IsTheApplicationOfThePrograms)
{
    EXPECT_NE(dynamic_cast<GuardedApplication*>(QCoreApplication::instance()), nullptr);
}

TEST(GuardedApplication, ThrowingHandlerShowsItsErrorAndTheWindowGoesOnAsBeforeTheClick)
{
    ScriptedDialogService dialogs;
    FailingWindow w;
    w.show();
    ASSERT_EQ(w.ds.state(), ClientDataSet::State::Browse);

    click(w.save);
    EXPECT_EQ(w.saves, 1);
    ASSERT_EQ(dialogs.count(ScriptedDialogService::Kind::Error), 1);
    const ScriptedDialogService::Call& shown = dialogs.calls().back();
    EXPECT_EQ(shown.text, QStringLiteral("Dataset not in edit or insert mode"));
    EXPECT_TRUE(shown.caption.contains(QStringLiteral("บันทึก"))) << shown.caption.toStdString();
    // The edit the handler began is gone: the record is as it was before the click.
    EXPECT_EQ(w.ds.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(w.ds.value("name").toString(), QStringLiteral("เดิม"));
    EXPECT_EQ(w.ds.changeCount(), 0);

    // The program goes on: the window still answers, the event loop still runs, and a
    // second press fails the same way instead of ending the program.
    click(w.other);
    EXPECT_EQ(w.others, 1);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    click(w.save);
    EXPECT_EQ(w.saves, 2);
    EXPECT_EQ(dialogs.count(ScriptedDialogService::Kind::Error), 2);
    EXPECT_TRUE(w.isVisible());
}

TEST(GuardedApplication, EditsBegunBeforeTheFailingEventStay)
{
    ScriptedDialogService dialogs;
    FailingWindow w;
    // The user's own typing began this edit before the click: only the handler's part goes.
    w.ds.edit();
    w.ds.setValue("name", QStringLiteral("พิมพ์ไว้"));
    QPushButton b(QStringLiteral("ตรวจ"));
    QObject::connect(&b, &QPushButton::clicked, [] { throw std::runtime_error("check failed"); });
    b.show();
    click(&b);
    EXPECT_EQ(w.ds.state(), ClientDataSet::State::Edit);
    EXPECT_EQ(w.ds.value("name").toString(), QStringLiteral("พิมพ์ไว้"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("check failed"));
    w.ds.cancel();
}

}  // namespace
