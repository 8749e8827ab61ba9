/*
 * Draws a form's printable panel to PDF through GatherPrintedPage and SaveReportPdf, once to a
 * writable path and once into a folder that does not exist. An event filter on the progress window
 * records its title at the moment it is shown, and the title is expected to come from the
 * catalogue entry "Label82". Afterwards the window must be hidden in both cases, a TError must be
 * thrown only when writing fails, the file must exist only when writing succeeded, and a written
 * file must pass "qpdf --check".
 */
#include "dialogs/TLangResFrm.h"
#include "dialogs/TWaitFrm.h"
#include "platform/TError.h"
#include "reports/page/TPrintedPage.h"
#include "reports/ReportPdfOutput.h"
#include "tests/common/HostTool.h"

#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// A report page rendered through the program's progress window.
class TReportPdfOutputTest : public QObject
{
    Q_OBJECT

    // A form with its printable panel and one text on it.
    static std::unique_ptr<QWidget> MakeForm()
    {
        auto form = std::make_unique<QWidget>();
        auto* panel = new QWidget(form.get());
        panel->setObjectName(u"FrmPanel"_s);
        panel->setGeometry(0, 0, 700, 1000);
        auto* label = new QLabel(u"Prüfprotokoll"_s, panel);
        label->setGeometry(40, 40, 300, 20);
        return form;
    }

private slots:
    void progressWindowShowsTheCatalogueTitleAndIsHiddenAfterwards_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("written") << true;
        QTest::newRow("folder missing") << false;
    }
    void progressWindowShowsTheCatalogueTitleAndIsHiddenAfterwards()
    {
        QFETCH(bool, writable);
        TTestHome home;
        TLangResFrm catalogue;
        catalogue.SetText(u"Label82"_s, u"PDF is being generated..."_s);
        TWaitFrm wait;
        auto form = MakeForm();

        // The window must be up while the page is drawn.
        bool shownWhileDrawing = false;
        class TWatch : public QObject
        {
        public:
            TWaitFrm* wait;
            bool* seen;
            // Records the title only when a Show event arrives; a later Show overwrites the
            // earlier result.
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    *seen = wait->windowTitle() == u"PDF is being generated..."_s;
                // Returning false lets the Show event still reach the window, so watching does not
                // change what is shown.
                return false;
            }
        } watch;
        watch.wait = &wait;
        watch.seen = &shownWhileDrawing;
        // Installed before the save so that a Show raised while the page is drawn is caught.
        wait.installEventFilter(&watch);

        const QString path =
            writable ? home.path() + u"/GAS_120000.pdf"_s : home.path() + u"/missing/x.pdf"_s;
        bool failed = false;
        try {
            SaveReportPdf(GatherPrintedPage(form->findChild<QWidget*>(u"FrmPanel"_s)), path);
        } catch (const TError&) {
            failed = true;
        }
        // Checks both that a failed write throws TError and that a successful one throws nothing.
        QCOMPARE(failed, !writable);
        QVERIFY(shownWhileDrawing);
        // Checked in both rows, so the window must also be hidden when SaveReportPdf leaves by an
        // exception.
        QVERIFY(!wait.isVisible());
        QCOMPARE(QFile::exists(path), writable);
        if (writable) {
            const THostResult qpdf = RunHostTool(u"qpdf"_s, {u"--check"_s, path});
            // "finished" is false when qpdf could not be run at all, and the error text explains
            // why.
            QVERIFY2(qpdf.finished, qPrintable(qpdf.error));
            QCOMPARE(qpdf.exitCode, 0);
        }
    }
};

TQ5_TEST(TReportPdfOutputTest)
#include "tst_ReportPdfOutput.moc"
