/*
 * Tests the wait window, its scope and the search box through what they show. The tests cover
 * window flags and registry entries, refusing the user's close while a scope runs, and hiding
 * again when the scope ends by an exception. They also check at most one repaint per 50 ms under a
 * manual clock, and the search box's answers to buttons, keys and its close box. The search box
 * runs modally, so its input comes from a zero-delay timer.
 */
#include "dialogs/TDebugFrm.h"
#include "dialogs/TSearchDlgFrm.h"
#include "dialogs/TWaitFrm.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TSmallWindowsTest : public QObject
{
    Q_OBJECT

    // Answers the modal search box once it is up, the way a user would.
    template <typename F> static void WhenModal(F&& act)
    {
        // The timer fires only once events are processed, which happens inside AskContinue's modal
        // loop. A failing QVERIFY there leaves only the lambda, and the failure is still recorded.
        QTimer::singleShot(0, qApp, [act = std::forward<F>(act)] {
            auto* box = qobject_cast<TSearchDlgFrm*>(QApplication::activeModalWidget());
            QVERIFY(box);
            act(*box);
        });
    }

private slots:
    // The manual clock lives on one test's stack, so the real clock is put back after every test.
    void cleanup() { Platform::SetClock(nullptr); }

    void waitWindowHasNoCloseBoxAndStaysOnTop()
    {
        TWaitFrm wait;
        QCOMPARE(Windows::Get<TWaitFrm>(u"WaitFrm"_s), &wait);
        QCOMPARE(WaitFrm(), &wait);
        const Qt::WindowFlags flags = wait.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));
        QCOMPARE(wait.ProgressBar->minimum(), 0);
        QCOMPARE(wait.ProgressBar->maximum(), 100);
    }

    // While a task runs nobody closes the window but the task.
    void waitWindowRefusesTheUsersClose()
    {
        TWaitFrm wait;
        {
            // The arguments are the title, then the range 0 to 7. The scope shows the window for
            // its lifetime.
            TWaitScope scope(u"Daten einlesen"_s, 0, 7, &wait);
            QVERIFY(wait.isVisible());
            QCOMPARE(wait.windowTitle(), u"Daten einlesen"_s);
            QCOMPARE(wait.ProgressBar->maximum(), 7);
            QVERIFY(!wait.close());
            QCloseEvent fromTheWindowSystem;
            // A close event sent the way the window system sends it must be refused too, not only
            // close().
            QApplication::sendEvent(&wait, &fromTheWindowSystem);
            QVERIFY(!fromTheWindowSystem.isAccepted());
            QVERIFY(wait.isVisible());
            scope.Step(5);
            QCOMPARE(wait.ProgressBar->value(), 5);
        }
        QVERIFY(!wait.isVisible());
        // Hidden, it does not stand in the way of the program's end.
        QVERIFY(wait.close());
    }

    void waitScopeHidesAlsoWhenTheTaskFails()
    {
        TWaitFrm wait;
        try {
            TWaitScope scope(u"PDF wird generiert..."_s, 0, 100, &wait);
            QVERIFY(wait.isVisible());
            throw TError(u"Datenträger voll"_s);
        } catch (const TError&) {
        }
        QVERIFY(!wait.isVisible());
        // With a null window, the scope and its Step do nothing and must not fail.
        TWaitScope nothing(u"ohne Fenster"_s, 0, 1, nullptr); // no window: nothing happens
        nothing.Step(1);
    }

    // Step lets the window repaint, but at most once in 50 ms of the tick count, also across its wrap.
    void stepRepaintsAtMostEvery50ms()
    {
        Platform::TManualClock clock;
        // Starts 16 ticks before 0xFFFFFFFF wraps, so the first 50 ms cross zero.
        clock.tick = 0xFFFFFFF0u;
        Platform::SetClock(&clock);
        TWaitFrm wait;
        TWaitScope scope(u"Daten einlesen"_s, 0, 100, &wait);
        int ran = 0;
        // Queues a call on the window that runs only when Step lets events through, so ran counts
        // repaints.
        auto post = [&] {
            QMetaObject::invokeMethod(
                &wait, [&] { ++ran; }, Qt::QueuedConnection);
        };

        post();
        // 49 ms is too early, and one more makes 50, so the queued call runs. After that, 30 ms
        // are again too few and 60 are enough.
        clock.Advance(49);
        wait.Step(1);
        QCOMPARE(ran, 0);
        clock.Advance(1);
        wait.Step(2);
        QCOMPARE(ran, 1);
        post();
        clock.Advance(30);
        wait.Step(3);
        QCOMPARE(ran, 1);
        clock.Advance(30);
        wait.Step(4);
        QCOMPARE(ran, 2);
        QCOMPARE(wait.ProgressBar->value(), 4);
    }

    void searchBoxEnterStopsAtOnce()
    {
        TSearchDlgFrm box;
        QCOMPARE(box.windowTitle(), u"Suchen"_s);
        QCOMPARE(box.size(), QSize(264, 102));
        bool focusOnCancel = false;
        WhenModal([&](TSearchDlgFrm& b) {
            QCOMPARE(b.InfoLabel->text(), u"MUSTERMANN"_s);
            // The focus starts on the cancel button, so Return answers as "Suche abbrechen".
            focusOnCancel = b.focusWidget() == b.CancelBtn;
            QTest::keyClick(b.focusWidget() ? b.focusWidget() : &b, Qt::Key_Return);
        });
        QVERIFY(!box.AskContinue(u"MUSTERMANN"_s));
        QVERIFY(focusOnCancel);
    }

    void searchBoxAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Weiter suchen") << u"ok"_s << true;
        QTest::newRow("Suche abbrechen") << u"cancel"_s << false;
        // Closing the box through its close button counts as cancel.
        QTest::newRow("close box") << u"close"_s << false;
        QTest::newRow("Escape") << u"escape"_s << false;
    }
    void searchBoxAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, goOn);
        TSearchDlgFrm box;
        WhenModal([how](TSearchDlgFrm& b) {
            if (how == u"ok"_s)
                QTest::mouseClick(b.OKBtn, Qt::LeftButton);
            else if (how == u"cancel"_s)
                QTest::mouseClick(b.CancelBtn, Qt::LeftButton);
            else if (how == u"close"_s)
                b.close();
            else
                QTest::keyClick(&b, Qt::Key_Escape);
        });
        QCOMPARE(box.AskContinue(u"x"_s), goOn);
        // The next hit finds the focus on "Suche abbrechen" again.
        WhenModal(
            [](TSearchDlgFrm& b) { QTest::keyClick(b.focusWidget() ? b.focusWidget() : &b, Qt::Key_Enter); });
        // Enter cancels after any earlier answer, which shows the focus went back to the cancel
        // button.
        QVERIFY(!box.AskContinue(u"y"_s));
    }

    void debugWindowEmptiesOnShow()
    {
        TDebugFrm debug;
        QCOMPARE(debug.windowTitle(), u"Debug Output"_s);
        QCOMPARE(Windows::Find(u"DebugFrm"_s), &debug);
        debug.ListBox1->addItem(u"alt"_s);
        debug.show();
        // Showing the window clears entries that were added while it was hidden.
        QCOMPARE(debug.ListBox1->count(), 0);
    }
};

TQ5_TEST(TSmallWindowsTest)
#include "tst_SmallWindows.moc"
