/*
 * Runs one whole session of the main window with no person at the keyboard. A folder mapped as
 * removable drive E stands in for the card. The generator writes five card files, which are
 * imported; then one customer and one test are opened, the readings are exported, and two
 * customers are written back to the card. The session steps run in a zero-delay timer callback, so
 * they execute inside program.Run()'s event loop, and a scope guard always ends that loop through
 * the Quit menu. Once Run returns, the test checks the exit status, the scripted dialogs, the
 * SQLite row counts, the files on the card and the settings written at shutdown.
 */
#include "app/TMainFrm.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TDemoDataFrm.h"
#include "views/TMeasurementDataFrm.h"
#include "views/TProtocolFrm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Opens the database read-only, so the check can neither create the file nor alter it, and returns
// the first column of the first result row as a number. It gives -1 when opening, preparing or
// stepping fails, so a missing table or file never matches an expected count.
qint64 Count(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    qint64 value = -1;
    // sqlite3_open_v2 may hand back a handle even when it fails, which is why the close below runs
    // outside this branch.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // A length of -1 makes SQLite read the statement up to its terminating NUL.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        // Finalizing a statement that was never prepared is a no-op in SQLite, and so is closing a
        // null handle.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

// Lets a page that was just brought forward lay out its list.
void Settle(TDBGrid* grid)
{
    // The first round of events lets the newly shown tab lay out its grid. After scrolling to the
    // top, the second round lets the scroll take effect, so that visualRect of a row gives the
    // cell's place on screen.
    QCoreApplication::processEvents();
    QVERIFY(grid->isVisible());
    grid->scrollToTop();
    QCoreApplication::processEvents();
}

// The list row (from 0) of a customer number.
int RowOf(TTable* kunden, const QString& kn)
{
    // Walks the records by number, from 1 to RecordCount, and compares the displayed KN text. It
    // returns the zero-based row, or -1 when the number is absent. Example: if 4712 is record 2,
    // the result is row 1.
    const int field = kunden->FieldByName(u"KN"_s).Index();
    for (int recNo = 1; recNo <= kunden->RecordCount(); ++recNo)
        if (kunden->DisplayTextAt(recNo, field) == kn)
            return recNo - 1;
    return -1;
}

void ClickRow(TDBGrid* grid, int row, Qt::KeyboardModifiers modifiers = {})
{
    Settle(grid);
    // Clicks the centre of the row's first-column cell on the viewport. Passing
    // Qt::ControlModifier adds the row to the existing selection instead of replacing it.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void DoubleClickRow(TDBGrid* grid, int row)
{
    Settle(grid);
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // The double-click is what switches the list to the detail page, as the checks after each call
    // expect.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// A person's session, headless: the card reader is drive E, the card is made by the generator.
class TMainFrmRunTest : public QObject
{
    Q_OBJECT
private slots:
    void aPersonsSession()
    {
        TTestHome home;
        const QString card = home.MakeFolder(u"card"_s);
        // Maps drive E to the card folder as a removable drive with a volume label, so the program
        // finds its card there. The provider is reset right after Run returns.
        Platform::TMappedDrives drives;
        drives.Add(u'E', card, Platform::TDriveType::Removable, u"TQ5CARD"_s);
        Platform::SetDriveProvider(&drives);
        // The card drive was chosen in the settings on an earlier day.
        QVERIFY(WriteAll(GetSettingsFileName(),
                         "[System]\r\nDataDrive=E\r\nNoProt=0\r\n\r\n[Main]\r\nLanguage=ENG\r\n"));
        const QString exported = home.path() + u"/Readings.xls"_s;

        // Created before Start, so that every dialog shown during the session is answered from the
        // script.
        TScriptedDialogs dialogs;
        TApplicationStart program;
        program.Start();
        TMainFrm* main = program.MainFrm();
        // Set only at the very end of the callback. If a check inside the callback fails and
        // returns early, this stays false and the test fails after Run returns.
        bool done = false;
        // A zero delay means the callback runs only once program.Run() has started its event loop.
        QTimer::singleShot(0, main, [&] {
            // Whatever happens below, the session ends through the menu.
            const auto quit = qScopeGuard([&] { main->Quit1->trigger(); });
            QVERIFY(QTest::qWaitFor([&] { return main->KundenTable->Active(); }));
            // Unlock the tools and make a card with the generator.
            main->SearchEdit->setText(u"kalvorndest"_s);
            QTest::keyClick(main->SearchEdit, Qt::Key_Return);
            QVERIFY(main->Tools1->menuAction()->isVisible());
            auto* demo = Windows::Get<TDemoDataFrm>(u"DemoDataFrm"_s);
            demo->Memo1->setPlainText(u"KN;Name;Info;Telefon;Ort;PLZ;Strasse\n"
                                      u"4711;Muster;VIP;0123 45;Musterstadt;12345;Hauptstr. 1\n"
                                      u"4712;Meier;;0123 46;Beispielstadt;54321;Nebenweg 2\n"
                                      u"4713;Schmidt;;;Dorf;11111;Am Bach 3\n"
                                      u"4714;Weber;;;Dorf;11111;Am Bach 4\n"
                                      u"4715;Fischer;;;Stadt;22222;Ring 5\n"_s);
            // The check right after the trigger already expects the card files, so this queued
            // call has to run while the generator window is still open. It writes the files with
            // Button2 and then closes the window.
            QTimer::singleShot(0, demo, [demo] {
                demo->Button2Click();
                demo->reject();
            });
            main->Demodata1->trigger();
            // One file per data line of the generator text, so five customers give five files.
            QCOMPARE(QDir(card).entryList({u"*.DAT"_s}, QDir::Files).size(), 5);

            // Import the card.
            main->PageControl->setCurrentWidget(main->MeasurementTabSheet);
            main->MessungenPageControl->setCurrentWidget(main->MessungenListeTabSheet);
            QTest::mouseClick(main->LoadMesBitBtn, Qt::LeftButton);
            QCOMPARE(main->KundenTable->RecordCount(), 5);
            auto* protocol = Windows::Get<TProtocolFrm>(u"ProtocolFrm"_s);
            QVERIFY(protocol->isVisible());
            QVERIFY(protocol->RichEdit->toPlainText().contains(u"Insgesamt 1 Kunde(n) neu angelegt"_s));
            protocol->OKBtnClick();

            // Open the second customer and its first test, look at the readings and export them.
            main->PageControl->setCurrentWidget(main->CustomerTabSheet);
            main->KundenPageControl->setCurrentWidget(main->KundeListeTabSheet);
            // The row is found by customer number rather than by a fixed position, because the
            // list order is not fixed by this test.
            DoubleClickRow(main->KundenDBGrid, RowOf(main->KundenTable, u"4712"_s));
            QCOMPARE(main->KundenPageControl->currentWidget(), main->CustomerDetailTabSheet);
            QCOMPARE(main->DBEdit1->text(), u"4712"_s);
            QCOMPARE(main->DBEdit3->text(), u"Nebenweg 2"_s);
            main->PageControl->setCurrentWidget(main->MeasurementTabSheet);
            main->MessungenPageControl->setCurrentWidget(main->MessungenListeTabSheet);
            QCOMPARE(main->MessungenTable->RecordCount(), 2);
            DoubleClickRow(main->MessungenDBGrid, 0);
            QCOMPARE(main->MessungenPageControl->currentWidget(), main->MeasurementDetailTabSheet);
            QTest::mouseClick(main->DataBitBtn, Qt::LeftButton);
            auto* curve = Windows::Get<TMeasurementDataFrm>(u"MeasurementDataFrm"_s);
            QVERIFY(curve->isVisible());
            QCOMPARE(curve->windowTitle(), main->DBEdit7->text());
            // The next file dialog is answered with the export path.
            dialogs.ExpectFile(exported, 0);
            QTest::mouseClick(curve->ExportBitBtn, Qt::LeftButton);
            QVERIFY(QFile::exists(exported));

            // Two customers to the card.
            main->PageControl->setCurrentWidget(main->CustomerTabSheet);
            main->KundenPageControl->setCurrentWidget(main->KundeListeTabSheet);
            ClickRow(main->KundenDBGrid, RowOf(main->KundenTable, u"4713"_s));
            // 4713 is clicked first and 4711 is added with Ctrl, so the click order is the
            // opposite of the numbers.
            ClickRow(main->KundenDBGrid, RowOf(main->KundenTable, u"4711"_s), Qt::ControlModifier);
            QCOMPARE(main->KundenDBGrid->SelectedCount(), 2);
            // The transfer asks a question, which is answered Yes, and then shows a closing
            // message; messages[1] is checked after Run.
            dialogs.ExpectMessage(QMessageBox::Yes);
            dialogs.ExpectMessage();
            QTest::mouseClick(main->TransferKdBitBtn, Qt::LeftButton);

            // End through the menu; the curve window closes with the program.
            done = true;
        });
        // Returns the program's exit status once Quit has ended the loop.
        const int status = program.Run();
        // Reset before any check, so that a failing check cannot leave the mapped drive in place.
        Platform::SetDriveProvider(nullptr);
        QVERIFY(done);
        QCOMPARE(status, 0);
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[1].text, u"Die Übertragung der Kundendaten ist abgeschlossen.\r"
                                           u"Sie können die Karte nun entnehmen."_s);

        // The database holds the card's customers, tests and readings.
        const QString db = GetDataFolder() + u"/TQ5Report.DB"_s;
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM KundenTable"), 5);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM MessungenTable"), 10);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM MessdatenTable"), 100);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM KundenTable WHERE KN='4711' AND K1='Muster' AND "
                           "K3='12345 Musterstadt'"),
                 1);
        // The card holds the two customers only.
        QCOMPARE(QDir(card).entryList(QDir::Files), (QStringList{u"TQ5_1.DAT"_s, u"TQ5_2.DAT"_s}));
        // In the order the customers were stored, whatever order they were clicked in.
        const bool elderFirst = Count(db, "SELECT (SELECT KUNDENID FROM KundenTable WHERE KN='4711') < "
                                          "(SELECT KUNDENID FROM KundenTable WHERE KN='4713')") == 1;
        // The card files follow the KUNDENID order of the stored customers, whatever the click
        // order was. elderFirst tells which customer has the lower id, and so which customer must
        // be in TQ5_1.DAT.
        QVERIFY(ReadAll(card + u"/TQ5_1.DAT"_s).startsWith(elderFirst ? "KN=4711 " : "KN=4713 "));
        QVERIFY(ReadAll(card + u"/TQ5_2.DAT"_s).startsWith(elderFirst ? "KN=4713 " : "KN=4711 "));
        // The settings as they were, written at the end.
        const TIniFile ini(GetSettingsFileName());
        // Shutdown writes the settings back. These values must match the ones written before
        // Start.
        QCOMPARE(ini.ReadString(u"System"_s, u"DataDrive"_s, {}), u"E"_s);
        QCOMPARE(ini.ReadString(u"System"_s, u"NoProt"_s, {}), u"0"_s);
        QCOMPARE(ini.ReadString(u"Main"_s, u"Language"_s, {}), u"ENG"_s);
    }
};

TQ5_TEST(TMainFrmRunTest)
#include "tst_MainFrmRun.moc"
