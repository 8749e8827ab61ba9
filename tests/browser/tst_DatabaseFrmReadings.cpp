/*
 * Checks what the browser's data button opens for the selected test. A type 1 test opens the curve
 * window with its readings. A logger test's CSV file becomes a worksheet, opened by the program
 * registered for it or, failing that, as CSV in the text editor. Messages cover a file nothing can
 * open and a file that is missing. Shell calls go to a TShellRecorder, installed with
 * Platform::SetShell before the click and removed after it; its runs and opened lists are what the
 * checks read. The last test covers the wheel filter that the rig installs.
 */
#include "platform/Platform.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "tests/browser/BrowserRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TMeasurementDataFrm.h"
#include "views/TReadingsGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// A report window: it keeps the wheel for scrolling its page.
class TScrollingForm : public TReportMasterFrm
{
public:
    // Built with no parent, so it is a window of its own, like the plain widget in the wheel test.
    TScrollingForm() : TReportMasterFrm(nullptr) {}
};

// Sends one vertical wheel step of delta at point 5,5 straight to widget; -120 is one notch down.
void TurnWheel(QWidget* widget, int delta)
{
    const QPointF pos(5, 5);
    QWheelEvent wheel(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

QListWidget* ListIn(QWidget* window)
{
    // Fifty rows with row 10 current, so one wheel step shows as a move to 11 or as no move at
    // all.
    auto* list = new QListWidget(window);
    for (int i = 0; i < 50; ++i)
        list->addItem(QString::number(i));
    // A report window has its layout already; a second one would belong to nobody.
    QLayout* layout = window->layout() ? window->layout() : new QVBoxLayout(window);
    layout->addWidget(list);
    list->setCurrentRow(10);
    return list;
}

} // namespace

class TDatabaseFrmReadingsTest : public QObject
{
    Q_OBJECT
private slots:
    void pressureTestOpensTheCurveWindow()
    {
        TBrowserRig rig;
        TMeasurementDataFrm curve;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(QDate(2021, 4, 1), QTime(8, 0, 0), 1, u"3"_s,
                    u"Belastungs- und Dichtheitsprüfung (Belastung)"_s);
        rig.AddReadings(3);
        // A second test with five readings follows; First() selects the first, and the curve
        // window must show only its three.
        rig.AddTest(QDate(2021, 4, 2), QTime(8, 0, 0), 4);
        rig.AddReadings(5);
        rig.frm->MessungenTable->First();
        rig.frm->DataBitBtnClick();
        QVERIFY(curve.isVisible());
        QCOMPARE(curve.windowTitle(), u"Belastungs- und Dichtheitsprüfung (Belastung)"_s);
        QCOMPARE(curve.Grid()->ReadingCount(), 3);
        // The cell at 0, 1 shows the first test's date, 01.04.21, not the second's.
        QCOMPARE(curve.Grid()->Cells(0, 1), u"01.04.21"_s);
        curve.hide();
    }

    void noTestNoReadings()
    {
        TBrowserRig rig;
        TMeasurementDataFrm curve;
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        rig.AddCustomer(u"1"_s);
        // With a customer but no test, the button opens neither the curve window nor anything
        // through the shell.
        rig.frm->DataBitBtnClick();
        Platform::SetShell(nullptr);
        QVERIFY(!curve.isVisible());
        QVERIFY(shell.runs.isEmpty() && shell.opened.isEmpty());
    }

    // Logger tests: their CSV file becomes a worksheet opened with the program registered for
    // worksheets; without one, the CSV file opens in the text editor.
    void loggerTestOpensItsFile_data()
    {
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("programExists");
        QTest::addColumn<QString>("opens");
        // Types 0 and 12 are both treated as logger tests.
        QTest::newRow("type 0, worksheet program") << 0 << true << true << u"sheet"_s;
        QTest::newRow("type 12, worksheet program") << 12 << true << true << u"sheet"_s;
        QTest::newRow("type 0, none registered") << 0 << false << false << u"NOTEPAD.EXE"_s;
        QTest::newRow("type 0, registered program gone") << 0 << true << false << u"NOTEPAD.EXE"_s;
    }
    void loggerTestOpensItsFile()
    {
        QFETCH(int, mtnr);
        QFETCH(bool, registered);
        QFETCH(bool, programExists);
        QFETCH(QString, opens);
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(QDate(2010, 3, 14), QTime(9, 15, 0), mtnr);
        // The CSV name is the test's date and time as yyyyMMddhhmmss: 14.03.2010 09:15:00 gives
        // 20100314091500.
        const QString csv = GetDataFolder() + u"/20100314091500.CSV"_s;
        QVERIFY(WriteAll(csv, "14.03.2010;09:15:00;1;12.5\r\n14.03.2010;09:15:01;2;12.4\r\n"));
        const QString program = rig.home.path() + u"/Office/SHEET.EXE"_s;
        // Only the file's existence matters; without it the registered program counts as gone and
        // the text editor is used.
        if (programExists)
            QVERIFY(WriteAll(program, "MZ"));
        Platform::TShellRecorder shell;
        if (registered)
            shell.programs.append({u"XLS"_s, program});
        Platform::SetShell(&shell);
        rig.frm->DataBitBtnClick();
        Platform::SetShell(nullptr);

        const QString xls = GetDataFolder() + u"/20100314091500.xls"_s;
        // The worksheet is written in every row, even when the CSV is what gets opened.
        QVERIFY(QFile::exists(xls));
        QCOMPARE(ReadAll(xls).left(2), QByteArray("\x09\x08", 2)); // the worksheet's first record
        QCOMPARE(shell.runs.size(), 1);
        // The parameter is the bare file name, and the folder given is the data folder where both
        // files lie.
        QCOMPARE(shell.runs[0].program, opens == u"sheet"_s ? program : opens);
        QCOMPARE(shell.runs[0].parameter,
                 opens == u"sheet"_s ? u"20100314091500.xls"_s : u"20100314091500.CSV"_s);
        QCOMPARE(QDir(shell.runs[0].folder), QDir(GetDataFolder()));
    }

    // No program opens the file: the user learns which file it was and where it lies.
    void unopenedFileIsNamedWithItsFolder_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("file");
        QTest::newRow("worksheet program fails") << true << u"20100314091500.xls"_s;
        QTest::newRow("no text editor either") << false << u"20100314091500.CSV"_s;
    }
    void unopenedFileIsNamedWithItsFolder()
    {
        QFETCH(bool, registered);
        QFETCH(QString, file);
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(QDate(2010, 3, 14), QTime(9, 15, 0), 0);
        QVERIFY(WriteAll(GetDataFolder() + u"/20100314091500.CSV"_s, "14.03.2010;09:15:00;1;12.5\r\n"));
        Platform::TShellRecorder shell;
        // Every shell run reports failure.
        shell.succeed = false;
        if (registered)
            shell.programs.append({u"XLS"_s, u"/bin/sh"_s});
        Platform::SetShell(&shell);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        rig.frm->DataBitBtnClick();
        Platform::SetShell(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Information));
        // The carriage return separates the two lines, and the folder is given with native
        // separators.
        QCOMPARE(dialogs.messages[0].text, u"Kein Programm zum Öffnen von "_s + file +
                                               u" gefunden.\rOrt : "_s +
                                               QDir::toNativeSeparators(GetDataFolder()));
    }

    // The database moved without its logger files: the system's message, nothing opened.
    void missingLoggerFileIsReported()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        // No CSV is written for this test, so the file the button looks for does not exist.
        rig.AddTest(QDate(2010, 3, 14), QTime(9, 15, 0), 0);
        Platform::TShellRecorder shell;
        shell.programs.append({u"XLS"_s, u"/bin/sh"_s});
        Platform::SetShell(&shell);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        rig.frm->DataBitBtnClick();
        Platform::SetShell(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QVERIFY2(dialogs.messages[0].text.contains(u"20100314091500.CSV"_s),
                 qPrintable(dialogs.messages[0].text));
        QVERIFY(shell.runs.isEmpty() && shell.opened.isEmpty());
    }

    // Every window turns the wheel into arrow keys; a report form keeps it.
    void reportFormsKeepTheWheel()
    {
        TBrowserRig rig; // installs the wheel filter
        QWidget plain;
        QListWidget* list = ListIn(&plain);
        plain.show();
        // In a plain window one notch down moves the current row from 10 to 11, as the Down key
        // would.
        TurnWheel(list->viewport(), -120);
        QCOMPARE(list->currentRow(), 11);

        TScrollingForm form;
        QListWidget* formList = ListIn(&form);
        form.show();
        TurnWheel(formList->viewport(), -120);
        // The report form keeps the wheel, so the current row stays at 10.
        QCOMPARE(formList->currentRow(), 10);
    }
};

TQ5_TEST(TDatabaseFrmReadingsTest)
#include "tst_DatabaseFrmReadings.moc"
