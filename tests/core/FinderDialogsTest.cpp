// The finder windows and the wrappers that open them, driven as a user would: keys typed
// into the search edits, rows chosen, the dialogs cancelled.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include "core/CustomFindDialogU.h"
#include "core/FindAllItemDialogU.h"
#include "core/FindWrappers.h"
#include "core/ICD10FindDialogU.h"
#include "core/KevraDMUAccess.h"
#include "core/PatientSearchU.h"
#include "platform/ui/GuardedApplication.h"
#include "core/PickupDialogU.h"
#include "platform/ui/DataGrid.h"
#include "tests/support/DataModuleSession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

void press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &up);
}

void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) press(w, 0, QString(c));
}

// Runs `act` on the modal window of type T once it shows (while a wrapper waits in exec()).
template <class T>
void whenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

class FinderDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        s = std::make_unique<DmSession>(QStringList{"finders.sql"});
        HNDigit = 7;
    }
    void TearDown() override
    {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        s.reset();
    }
    std::unique_ptr<DmSession> s;
    FixedClock clock{QDateTime(QDate(2024, 12, 25), QTime(9, 30))};
};

const QString kWardSql = "select m.ward as code,m.name from ward m where m.name like %name order by m.name";

}  // namespace

TEST_F(FinderDialogs, CustomFindKeys)
{
    TCustomFindDialog d;
    d.setSearchSQL(kWardSql);
    d.show();
    QLineEdit* e = d.SearChEdit;
    // Quote keys become blanks; the Thai digit four is "%" only in an empty edit.
    type(e, QString::fromUtf8("๔"));
    EXPECT_EQ(e->text(), "%");
    type(e, QString::fromUtf8("a\"'\\๔"));
    EXPECT_EQ(e->text(), QString::fromUtf8("%a   ๔"));
    e->setText(QString::fromUtf8("หอผู้ป่วย 0"));
    ASSERT_EQ(d.SearchQuery().recordCount(), 9);
    EXPECT_EQ(d.SearchQuery().recNo(), 1);
    // Up and Down move the row and leave the focus and the text alone.
    press(e, Qt::Key_Down);
    press(e, Qt::Key_Down);
    press(e, Qt::Key_Up);
    EXPECT_EQ(d.SearchQuery().recNo(), 2);
    EXPECT_EQ(e->text(), QString::fromUtf8("หอผู้ป่วย 0"));
    EXPECT_EQ(d.DBGrid->currentIndex().row(), 1);
    // Esc cancels.
    press(e, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(FinderDialogs, CustomFindFailureIsOneLineAndTheDialogGoesOn)
{
    TCustomFindDialog d;
    d.setSearchSQL("select code,name from no_such_table where name like %name");
    d.show();
    d.SearChEdit->setText("a");
    d.SearChEdit->setText("ab");
    EXPECT_TRUE(s->dialogs.calls().isEmpty()) << "no error box at a keystroke";
    EXPECT_FALSE(d.StatusLabel->isHidden());
    EXPECT_TRUE(d.StatusLabel->text().contains("no_such_table"));
    EXPECT_EQ(d.DBGrid->model()->rowCount(), 0);
    d.setSearchSQL(kWardSql);
    d.SearChEdit->setText(QString::fromUtf8("หอผู้ป่วย 01"));
    EXPECT_TRUE(d.StatusLabel->isHidden());
    EXPECT_EQ(d.DBGrid->model()->rowCount(), 1);
    d.reject();
}

// With the database server out of reach a search says so in Thai on its status line instead
// of an empty list that reads as "nothing found"; the client library's text goes to the log,
// not onto the user's line. The line wraps: the finder keeps its width, on the screen.
TEST_F(FinderDialogs, AnOutageIsToldInThaiOnTheStatusLine)
{
    QStringList logged;
    GuardedApplication::setLogHook([&](const QString& line) { logged << line; });
    ConnectionParams down = s->dm->GetMainConnection().params();
    down.socket.clear();
    down.host = QStringLiteral("127.0.0.1");
    down.port = 1;  // nothing listens there
    s->dm->GetMainConnection().close();
    s->dm->GetMainConnection().setParams(down);
    const QString told = QStringLiteral("ค้นหาไม่สำเร็จ: ไม่สามารถติดต่อเซิร์ฟเวอร์ฐานข้อมูลได้");

    TCustomFindDialog find;
    find.setSearchSQL(kWardSql);
    find.show();
    find.SearChEdit->setText(QStringLiteral("หอ"));
    EXPECT_FALSE(find.StatusLabel->isHidden());
    EXPECT_TRUE(find.StatusLabel->text().startsWith(told)) << find.StatusLabel->text().toStdString();
    EXPECT_FALSE(find.StatusLabel->text().contains(QStringLiteral("127.0.0.1")));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.back().contains(QStringLiteral("127.0.0.1"))) << logged.back().toStdString();
    find.reject();

    TFindAllItemDialog any;
    any.setKind(FindAllItemLogic::DoctorKind);
    any.show();
    any.SearchEdit->setText(QStringLiteral("สม"));
    any.SearchTimerTimer();
    EXPECT_FALSE(any.StatusLabel->isHidden());
    EXPECT_TRUE(any.StatusLabel->text().startsWith(told)) << any.StatusLabel->text().toStdString();
    any.reject();

    TPatientSearchForm patient;
    patient.show();
    QCoreApplication::processEvents();
    const int width = patient.frameGeometry().width();
    patient.SimpleSearChEdit->setText(QStringLiteral("สมชาย"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(patient.StatusLabel->text().startsWith(told)) << patient.StatusLabel->text().toStdString();
    if (const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR"); !dir.isEmpty())
        patient.grab().save(dir + QStringLiteral("/PatientSearchOutage.png"));
    EXPECT_EQ(patient.frameGeometry().width(), width) << "the status line widened the finder";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(patient.frameGeometry()));
    EXPECT_TRUE(screen.contains(QRect(patient.CancelButton->mapToGlobal(QPoint(0, 0)), patient.CancelButton->size())))
        << "Cancel is off the screen";
    patient.reject();
    EXPECT_TRUE(s->dialogs.calls().isEmpty()) << "no error box at a keystroke";
    GuardedApplication::setLogHook(nullptr);
}

TEST_F(FinderDialogs, ShowFindDialogWritesTheChosenCode)
{
    QLineEdit target;
    QStringList columns{"PRETEXT=" + QString::fromUtf8("หอผู้ป่วย 0"), "รหัส:5:L:Y", "ชื่อ:40:L:Y"};
    whenModal<TCustomFindDialog>([](TCustomFindDialog* d) {
        EXPECT_EQ(d->SearChEdit->text(), QString::fromUtf8("หอผู้ป่วย 0"));  // searched at once
        EXPECT_EQ(d->SearchQuery().recordCount(), 9);
        EXPECT_EQ(d->DBGrid->model()->columnCount(), 2);
        EXPECT_EQ(d->DBGrid->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("รหัส"));
        press(d->SearChEdit, Qt::Key_Down);
        d->Office97Button1->click();
    });
    EXPECT_EQ(ShowFindDialog(&target, kWardSql, &columns), "02");
    EXPECT_EQ(target.text(), "02");
    EXPECT_EQ(columns.size(), 2);  // the caller's list loses the PRETEXT entry
    EXPECT_TRUE(FindKeyboardLayout.isEmpty());

    // Cancel: nothing changes. OK on an empty result: nothing is written either.
    whenModal<TCustomFindDialog>([](TCustomFindDialog* d) {
        d->SearChEdit->setText("zzz");
        d->reject();
    });
    EXPECT_EQ(FindWard(&target), "");
    whenModal<TCustomFindDialog>([](TCustomFindDialog* d) {
        d->SearChEdit->setText("zzz");
        press(d->SearChEdit, Qt::Key_Return);
    });
    EXPECT_EQ(FindDoctor(&target), "");
    EXPECT_EQ(target.text(), "02");
    EXPECT_TRUE(FindKeyboardLayout.isEmpty());
}

TEST_F(FinderDialogs, LookupIsTheSharedBalloonStuckToItsControl)
{
    QWidget host;
    host.setGeometry(100, 420, 400, 80);
    auto* target = new QLineEdit(&host);
    target->setGeometry(30, 30, 120, 24);
    host.show();
    bool seen = false;
    whenModal<TCustomFindDialog>([&](TCustomFindDialog* d) {
        seen = true;
        TBalloonPopup* balloon = d;
        EXPECT_EQ(balloon->StickTo(), target);
        EXPECT_EQ(d->Anchor(), target);
        // The opening effect plays first, then the body.
        EXPECT_FALSE(balloon->EffectShown());
        QElapsedTimer t;
        t.start();
        while (!balloon->EffectShown() && t.elapsed() < 2000) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_TRUE(balloon->EffectShown());
        // Above the control, the tail at the bottom reaching 12 pixels into it.
        const QPoint at = target->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(d->pos(), QPoint(at.x(), at.y() + 12 - d->height()));
        d->SearChEdit->setText(QString::fromUtf8("หอผู้ป่วย 0"));
        const QImage shown = d->grab().toImage();
        EXPECT_EQ(balloon->TailKind(), 1);
        const int tail = balloon->tailPosition();
        EXPECT_TRUE(d->mask().contains(QPoint(tail - 8, d->height() - 3)));
        EXPECT_FALSE(d->mask().contains(QPoint(tail + 40, d->height() - 3)));
        EXPECT_EQ(shown.pixelColor(tail - 6, d->height() - 12), QColor(0xFF, 0xFF, 0xCE));  // inside the tail
        EXPECT_EQ(shown.pixelColor(d->width() / 2, 0), QColor(Qt::black));                // the frame
        if (const QString dir = qEnvironmentVariable("RAVELLE_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            shown.save(QDir(dir).filePath("CustomFindDialog.png"));
        }
        d->reject();
    });
    EXPECT_EQ(FindWard(target), "");
    EXPECT_TRUE(seen);
}

TEST_F(FinderDialogs, PatientFinderWritesOnlyAnHNOfAPatient)
{
    QLineEdit target;
    whenModal<TPatientSearchForm>([](TPatientSearchForm* f) {
        f->SimpleSearChEdit->setText(QString::fromUtf8("สม ใจ"));
        press(f->SimpleSearChEdit, Qt::Key_Down);
        press(f->SimpleSearChEdit, Qt::Key_Down);  // สมชาย, สมปอง, สมศรี: the third row
        EXPECT_EQ(f->CIDLabel->text(), QString::fromUtf8("01-01-2518 : "));
        press(f->SimpleSearChEdit, Qt::Key_Return);
    });
    EXPECT_EQ(FindOPDPatient(&target), "0000002");
    EXPECT_EQ(target.text(), "0000002");

    // A typed HN of the right length that no patient has is not written.
    whenModal<TPatientSearchForm>([](TPatientSearchForm* f) {
        f->SimpleSearChEdit->setText("9999999");
        EXPECT_TRUE(f->logic().SimpleSearchQuery.isEmpty());
        f->OKButton->click();
    });
    EXPECT_EQ(FindOPDPatient(&target), "");
    EXPECT_EQ(target.text(), "0000002");
    // A text shorter than HNDigit is not an HN.
    whenModal<TPatientSearchForm>([](TPatientSearchForm* f) {
        f->SimpleSearChEdit->setText("zzzzzz");
        f->OKButton->click();
    });
    EXPECT_EQ(FindOPDPatient(&target), "");
    // A typed HN of a patient is taken even when the grid was never searched for it.
    whenModal<TPatientSearchForm>([](TPatientSearchForm* f) {
        f->SimpleSearChEdit->setText("0000003");
        f->OKButton->click();
    });
    EXPECT_EQ(FindOPDPatient(&target), "0000003");
    // Cancel.
    whenModal<TPatientSearchForm>([](TPatientSearchForm* f) {
        f->SimpleSearChEdit->setText("0000001");
        press(f->SimpleSearChEdit, Qt::Key_Escape);
    });
    EXPECT_EQ(SearchOPDPatient(), "");
}

TEST_F(FinderDialogs, NameSearchNeverEntersItselfWhileARequestRuns)
{
    // The data module lets events run during a request: a change arriving then is searched
    // after the running search, not inside it.
    TPatientSearchForm f;
    f.show();
    bool changed = false;
    const int id = Connection::addMonitor([&](const TraceEvent& e) {
        if (changed || !e.sql.contains("from patient")) return;
        changed = true;
        f.SimpleSearChEdit->setText("0000003");
    });
    f.SimpleSearChEdit->setText(QString::fromUtf8("สม"));
    Connection::removeMonitor(id);
    ASSERT_TRUE(changed);
    EXPECT_EQ(f.logic().currentHN(), "0000003");
    EXPECT_EQ(f.logic().SimpleSearchQuery.recordCount(), 1);
    EXPECT_TRUE(f.StatusLabel->text().isEmpty()) << f.StatusLabel->text().toStdString();
    f.reject();
}

// A name typed while an address search runs is searched after it: the list, and so OK,
// follow the edit typed in last.
TEST_F(FinderDialogs, ANameTypedDuringAnAddressSearchIsSearchedAfterIt)
{
    TPatientSearchForm f;
    f.show();
    bool changed = false;
    const int id = Connection::addMonitor([&](const TraceEvent& e) {
        if (changed || !e.sql.contains("from patient")) return;
        changed = true;
        f.SimpleSearChEdit->setText("0000003");
    });
    f.SimpleSearchHnEdit->setText(QString::fromUtf8("หมู่"));
    Connection::removeMonitor(id);
    ASSERT_TRUE(changed);
    EXPECT_EQ(f.logic().currentHN(), "0000003");
    EXPECT_EQ(f.ChosenHN(), "0000003");
    f.reject();
}

TEST_F(FinderDialogs, PatientFinderClosesWhenIdleAndShowsHistory)
{
    TPatientSearchForm f;
    f.show();
    f.SimpleSearChEdit->setText("0000001");
    press(f.SimpleSearChEdit, Qt::Key_A, "");
    EXPECT_EQ(f.StatusLabel->text(), QString::fromUtf8("44 ปี 7 เดือน 15 วัน"));
    f.HistoryButton->click();
    EXPECT_EQ(f.logic().VisitCDS.recordCount(), 2);
    f.HistoryTabs->setCurrentIndex(1);
    EXPECT_EQ(f.Label3->text(), QString::fromUtf8("Ward : 02 : หอผู้ป่วย 02"));
    // Moving the mouse or turning the wheel over the window is input: the count starts anew.
    const auto idleAlmost = [&f] {
        for (int i = 0; i < TPatientSearchForm::IdleSeconds - 1; ++i) f.CloseTimerTimer();
    };
    idleAlmost();
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.VisitGrid->viewport(), &move);
    f.CloseTimerTimer();
    EXPECT_TRUE(f.isVisible()) << "moved";
    const auto tick = [&f](int n) {
        for (int i = 0; i < n; ++i) f.CloseTimerTimer();
    };
    tick(TPatientSearchForm::IdleSeconds - 2);  // one second short of closing again
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &wheel);
    f.CloseTimerTimer();
    EXPECT_TRUE(f.isVisible()) << "wheel";
    tick(TPatientSearchForm::IdleSeconds - 2);
    EXPECT_TRUE(f.isVisible());
    f.CloseTimerTimer();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(FinderDialogs, ICD10FinderTwoPasses)
{
    QLineEdit target;
    // The first pass picks J45; with "ใช้รหัส 3 หลัก" off its sub-codes follow.
    whenModal<TICD10FindDialog>([](TICD10FindDialog* d) {
        d->Digit3CheckBox->setChecked(false);
        d->SearChEdit->setText("j45");
        d->SearchTimerTimer();
        ASSERT_EQ(d->SearchQuery().value("code").toString(), "J45");
        EXPECT_EQ(d->MarkerLabel->property("hasChildren").toBool(), true);
        press(d->SearChEdit, Qt::Key_Return);
        whenModal<TICD10FindDialog>([](TICD10FindDialog* second) {
            EXPECT_EQ(second->logic().ParentCode, "J45");
            EXPECT_EQ(second->SearchQuery().recordCount(), 3);  // listed at once
            // A code typed in this pass is found outside the first pass's group too.
            second->SearChEdit->setText("e11");
            second->SearchTimerTimer();
            EXPECT_EQ(second->SearchQuery().recordCount(), 3);
            EXPECT_EQ(second->SearchQuery().value("code").toString(), "E11");
            second->SearChEdit->setText("");
            second->SearchTimerTimer();
            ASSERT_EQ(second->SearchQuery().value("code").toString().left(3), "J45");
            press(second->SearChEdit, Qt::Key_Down);
            EXPECT_EQ(second->ParentLabel->text(), "Asthma - Predominantly allergic asthma");
            second->OKButton->click();
        });
    });
    EXPECT_EQ(FindICD10Code(&target), "J4500");
    EXPECT_EQ(target.text(), "J4500");
    // With the box ticked the 3-character code is taken; FindICD10Name writes the name.
    whenModal<TICD10FindDialog>([](TICD10FindDialog* d) {
        d->SearChEdit->setText("asthma");
        d->SearchTimerTimer();
        d->OKButton->click();
    });
    EXPECT_EQ(FindICD10Name(&target), "Asthma");
    EXPECT_EQ(target.text(), "Asthma");
}

TEST_F(FinderDialogs, ICD10KeywordMessageOnlyAfterSuccess)
{
    TICD10FindDialog d;
    d.show();
    d.SearChEdit->setText("i10");
    d.SearchTimerTimer();
    s->dialogs.answerText(QString::fromUtf8("ความดัน"));
    d.AddKeywordMenuClick();
    ASSERT_EQ(s->dialogs.calls().size(), 2);
    EXPECT_TRUE(s->dialogs.lastText().contains("KWCODE=00004")) << s->dialogs.lastText().toStdString();
    s->dialogs.clear();
    s->db.exec("DROP TABLE icd102");
    s->dialogs.answerText("x");
    d.AddKeywordMenuClick();
    EXPECT_FALSE(s->dialogs.lastText().contains("KWCODE")) << s->dialogs.lastText().toStdString();
    d.reject();
}

TEST_F(FinderDialogs, DoctorDropDownAndPickupList)
{
    QLineEdit target;
    whenModal<TFindAllItemDialog>([](TFindAllItemDialog* d) {
        EXPECT_EQ(d->SearchEdit->text(), QString::fromUtf8("สุ"));
        EXPECT_EQ(d->logic().rows().recordCount(), 1);
        type(d->SearchEdit, "\"");
        EXPECT_EQ(d->SearchEdit->text(), QString::fromUtf8("สุ "));
        press(d->SearchEdit, Qt::Key_Return);
    });
    EXPECT_EQ(FindDoctorName(&target, QString::fromUtf8("สุ")), QString::fromUtf8("พญ.สุดา แสงทอง"));
    EXPECT_EQ(target.text(), QString::fromUtf8("พญ.สุดา แสงทอง"));
    whenModal<TFindAllItemDialog>([](TFindAllItemDialog* d) {
        d->SearchEdit->setText("xxx");
        d->SearchTimerTimer();
    });
    EXPECT_EQ(FindDoctorName(&target, QString()), "");

    whenModal<TPickupDialog>([](TPickupDialog* d) {
        EXPECT_EQ(d->dxPickEdit1->count(), 2);
        d->dxPickEdit1->setCurrentIndex(1);
        d->Button1->click();
    });
    EXPECT_EQ(GetPickupList("select spclty from spclty union select '02' order by 1"), "02");
    whenModal<TPickupDialog>([](TPickupDialog* d) { d->Button2->click(); });
    EXPECT_EQ(GetPickupList("select spclty from spclty"), "");
}
