/*
 * Exercises the database page of the settings dialog against a real store file, and then the same
 * page inside the running program. Before each test, TSettingsDatabaseTest creates a test home and
 * opens or creates the store at TDatabase::DatabasePath(). It registers the store with
 * SetTQ5Database and fills it with 20 customers and one test of 3000 readings. Each test scripts
 * the answers to the message and file boxes with TScriptedDialogs, calls one ButtonNClick slot,
 * and checks both the boxes and the tables, often after reopening the file in a second TDatabase
 * as a restart would. TSettingsInProgramTest starts the whole application, checks that the main
 * window's grid follows emptying and import, and records with TAnyAnswer the restart box that each
 * list action gives after a repair or compaction.
 */
#include "app/TApplicationStart.h"
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/DamagedFile.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <memory>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Appends and posts one customer row: KN gets the given number and K1 gets "Kunde " plus that
// number, so "K19" gives K1 "Kunde K19". Both test classes use it, one with the test's own store
// and the other with the running program's store.
void AddCustomer(TDatabase& db, const QString& kn)
{
    db.KundenTable->Append();
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(kn);
    db.KundenTable->FieldByName(u"K1"_s).SetAsString(u"Kunde "_s + kn);
    db.KundenTable->Post();
}

// One test of the current customer with its readings.
void AddTest(TDatabase& db, int readings)
{
    // The test row and all its readings are written in one transaction and committed together at
    // the end, so init's 3000 readings cost one commit.
    db.Database->StartTransaction();
    db.MessungenTable->Append();
    db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(QDate(2024, 3, 4));
    db.MessungenTable->FieldByName(u"SU"_s).SetAsTime(QTime(8, 15));
    db.MessungenTable->FieldByName(u"MTNR"_s).SetAsInteger(1);
    db.MessungenTable->Post();
    for (int i = 0; i < readings; ++i) {
        db.MessdatenTable->Append();
        db.MessdatenTable->FieldByName(u"DA"_s).SetAsDate(QDate(2024, 3, 4));
        // Each reading is one second later than the one before and has MW = 1000 + i/100. Reading
        // 500 therefore has MW 1005.0 and reading 501 has 1005.01, a boundary the compaction test
        // relies on.
        db.MessdatenTable->FieldByName(u"UZ"_s).SetAsTime(QTime(8, 15).addSecs(i));
        // The division is done in floating point because 100.0 is a double, so MW steps by 0.01
        // rather than by whole numbers.
        db.MessdatenTable->FieldByName(u"MW"_s).SetAsFloat(1000.0 + i / 100.0);
        db.MessdatenTable->Post();
    }
    db.Database->Commit();
}

} // namespace

// The database page: repair, compaction, emptying, customer import and export.
class TSettingsDatabaseTest : public QObject
{
    Q_OBJECT
private slots:
    // The store path is read once the test home exists and is kept in m_path, because several
    // tests close the store and open the same file again by that path.
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        m_path = TDatabase::DatabasePath();
        m_db = std::make_unique<TDatabase>();
        // The store is registered before it is opened and filled; the dialog's actions then work
        // on it, as the checks on m_db after each button show.
        SetTQ5Database(m_db.get());
        m_db->OpenOrCreate(m_path);
        for (int k = 0; k < 20; ++k)
            AddCustomer(*m_db, u"K%1"_s.arg(k));
        AddTest(*m_db, 3000);
    }
    // Cleanup runs in reverse order of setup: the clock is reset, the store is unregistered before
    // it is destroyed so no pointer to it remains registered, and the home goes last.
    void cleanup()
    {
        Platform::SetClock(nullptr);
        SetTQ5Database(nullptr);
        m_db.reset();
        m_home.reset();
    }

    // Each row names the slot to call, the title both boxes carry, the opening question and the
    // final message. In these texts, \r separates the lines of a box.
    void damagedFileIsRecovered_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::newRow("repair")
            << u"Button3Click"_s << u"Datenbankreparatur"_s
            << u"Die Reparatur der Datenbank kann länger dauern.\rFortfahren ?"_s
            << u"Die Reparatur wurde durchgeführt.\rSie müssen das Programm nun neu starten."_s;
        // A damaged file cannot be rebuilt in place: the compaction repairs it.
        QTest::newRow("compaction")
            << u"Button4Click"_s << u"Datenbankkomprimierung"_s
            << u"Die Komprimierung der Datenbank kann länger dauern.\rFortfahren ?"_s
            << u"Die Komprimierung wurde durchgeführt.\rSie müssen das Programm nun neu starten."_s;
    }

    void damagedFileIsRecovered()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QString, done);
        // The tables are closed before the file is damaged. DamageFirstLeaf then spoils the part
        // of the file that holds MessdatenTable, and the test stops if that fails.
        m_db->CloseTables();
        QVERIFY(DamageFirstLeaf(m_path, "MessdatenTable"));
        {
            // The store only says so; the message is the browser's (its own tests show it).
            QSignalSpy damaged(m_db.get(), &TDatabase::NeedRepair);
            // No answers are scripted for the reopening, because only the NeedRepair signal is
            // expected here, exactly once.
            TScriptedDialogs none;
            m_db->OpenTables(m_path);
            QCOMPARE(damaged.count(), 1);
        }
        // The dialog is expected to ask its question, which is answered Yes, and then to show one
        // acknowledgement. The slot is called by its name from the data row, so repair and
        // compaction share this body.
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        QVERIFY(QMetaObject::invokeMethod(&dlg, button.toLatin1().constData()));
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages[0].title, title);
        QCOMPARE(dialogs.messages[0].text, question);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Question));
        QCOMPARE(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(dialogs.messages[1].title, title);
        QCOMPARE(dialogs.messages[1].text, done);
        QCOMPARE(int(dialogs.messages[1].icon), int(Dialogs::Icon::Information));
        // The program goes on with its lists closed until it is started again.
        QVERIFY(!m_db->KundenTable->Active());

        // Opening the file in a fresh TDatabase stands for a restart. A count of 0 NeedRepair
        // signals shows that the file is no longer damaged.
        m_db->CloseTables();
        TDatabase restarted;
        QSignalSpy damaged(&restarted, &TDatabase::NeedRepair);
        restarted.OpenTables(m_path);
        QCOMPARE(damaged.count(), 0); // not damaged any more
        QCOMPARE(restarted.KundenTable->RecordCount(), 20);
        QVERIFY(restarted.KundenTable->Locate(u"KN"_s, u"K19"_s));
        QCOMPARE(restarted.MessungenTable->RecordCount(), 1);
        // Readings are only required to number more than 2800 of the 3000, so rows held in the
        // damaged part may be lost by the recovery.
        QVERIFY(restarted.MessdatenTable->RecordCount() > 2800);
    }

    // Deleting every reading with MW above 1005 keeps readings 0 to 500, which is 501 rows, and
    // leaves free space in the file that compaction can give back.
    void compactionKeepsTheDataAndAsksForARestart()
    {
        // Free space to give back: most readings are gone.
        m_db->Database->Execute(u"DELETE FROM \"MessdatenTable\" WHERE \"MW\" > 1005"_s);
        // The size is measured with the tables closed so that it reflects the file as written. The
        // store is then reopened so the dialog has open tables to compact.
        m_db->CloseTables();
        const qint64 before = QFileInfo(m_path).size();
        m_db->OpenTables(m_path);
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        dlg.Button4Click();
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages[0].title, u"Datenbankkomprimierung"_s);
        QCOMPARE(dialogs.messages[0].text,
                 u"Die Komprimierung der Datenbank kann länger dauern.\rFortfahren ?"_s);
        QCOMPARE(dialogs.messages[1].text,
                 u"Die Komprimierung wurde durchgeführt.\rSie müssen das Programm nun neu starten."_s);
        QVERIFY(!m_db->KundenTable->Active());

        m_db->CloseTables();
        // The file must have shrunk below its size before compaction, while a restarted store
        // still sees all 20 customers and the 501 remaining readings.
        QVERIFY(QFileInfo(m_path).size() < before);
        TDatabase restarted;
        restarted.OpenTables(m_path);
        QCOMPARE(restarted.KundenTable->RecordCount(), 20);
        QVERIFY(restarted.KundenTable->Locate(u"KN"_s, u"K19"_s));
        QCOMPARE(restarted.MessdatenTable->RecordCount(), 501);
    }

    // The rows hold button names without the "Click" suffix, which the test adds when it calls the
    // slot.
    void answeringNoChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("repair") << u"Button3"_s;
        QTest::newRow("compaction") << u"Button4"_s;
        QTest::newRow("emptying") << u"Button5"_s;
    }
    void answeringNoChangesNothing()
    {
        QFETCH(QString, button);
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::No);
        // Only No is scripted, so exactly one box may appear. After it, the customer table must
        // still be open and hold its 20 rows.
        QMetaObject::invokeMethod(&dlg, qPrintable(button + u"Click"_s));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(m_db->KundenTable->Active());
        QCOMPARE(m_db->KundenTable->RecordCount(), 20);
    }

    // Emptying leaves all three tables open but empty. The raw DELETE afterwards must affect 0
    // rows, which shows that the file itself holds no readings, not just the open table.
    void emptyingLeavesThreeEmptyOpenTables()
    {
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        dlg.Button5Click();
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages[0].title, u"Tabellen löschen"_s);
        QCOMPARE(dialogs.messages[0].text,
                 u"Das Löschen der Tabellen entfernt alle Daten aus der Datenbank.\rFortfahren ?"_s);
        QCOMPARE(dialogs.messages[1].text, u"Das Löschen der Tabellen wurde durchgeführt."_s);
        for (TTable* t : {m_db->KundenTable, m_db->MessungenTable, m_db->MessdatenTable}) {
            QVERIFY(t->Active());
            QCOMPARE(t->RecordCount(), 0);
        }
        QCOMPARE(m_db->Database->Execute(u"DELETE FROM \"MessdatenTable\""_s), 0);
    }

    // The columns hold the answer to the first box, the name the file dialog returns (empty
    // meaning cancelled) and the number of customers the run should add. Only a Yes followed by a
    // chosen file imports anything.
    void importAsksFirstAndOnlyYesGoesOn_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("file"); // the file dialog's answer, when it is asked
        QTest::addColumn<int>("added");
        QTest::newRow("No") << int(QMessageBox::No) << QString() << 0;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QString() << 0;
        QTest::newRow("Yes, no file") << int(QMessageBox::Yes) << QString() << 0;
        QTest::newRow("Yes, a file") << int(QMessageBox::Yes) << u"kunden.csv"_s << 2;
    }
    void importAsksFirstAndOnlyYesGoesOn()
    {
        QFETCH(int, answer);
        QFETCH(QString, file);
        QFETCH(int, added);
        const QString path = m_home->path() + u"/kunden.csv"_s;
        // The file has two lines in the order the question gives, Kundennummer;Kunde1;Kunde2.
        // "4712;Schulz;Gartenweg 2" therefore gives KN 4712, K1 Schulz and K2 "Gartenweg 2", and
        // the first line shows that trailing fields may be left out.
        QVERIFY(WriteAll(path, "4711;Meier\r\n4712;Schulz;Gartenweg 2\r\n"));
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::StandardButton(answer));
        if (answer == QMessageBox::Yes)
            dialogs.ExpectFile(file.isEmpty() ? QString() : path);
        // A final box is expected only when something was imported. No and Cancel end the import
        // after the question alone.
        if (added)
            dialogs.ExpectMessage();
        dlg.Button6Click();
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages[0].title, u"Fortfahren ?"_s);
        QCOMPARE(dialogs.messages[0].text,
                 u"Diese Funktion erweitert die Datenbank um Kundendatensätze.\r"
                 u"Die Daten müssen als Textdatei mit Semikolons getrennt vorliegen.\r"
                 u"Die Feldreihenfolge beim Import ist :\r\r"
                 u"Kundennummer;Kunde1;Kunde2;Kunde3;Kunde4;Kunde5<CR/LF>\r\rFortfahren ?"_s);
        QCOMPARE(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The customer count rises by exactly the row's count, for example 20 + 2 = 22 for the row
        // that chooses a file.
        QCOMPARE(m_db->KundenTable->RecordCount(), 20 + added);
        if (added) {
            QCOMPARE(dialogs.messages[1].text, u"Kundendaten wurden importiert !"_s);
            QVERIFY(m_db->KundenTable->Locate(u"KN"_s, u"4712"_s));
            QCOMPARE(m_db->KundenTable->FieldByName(u"K2"_s).AsString(), u"Gartenweg 2"_s);
        }
    }

    // An empty content column means the file is never written, so the dialog receives a path that
    // does not exist. The other row writes bytes that its tag calls not Windows-1252 text.
    void importOfABadFileGivesItsErrorAndKeepsTheCustomers_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not Windows-1252 text") << QByteArray("1;a\r\n2;\x90\x81\r\n");
    }
    void importOfABadFileGivesItsErrorAndKeepsTheCustomers()
    {
        QFETCH(QByteArray, content);
        const QString path = m_home->path() + u"/kunden.txt"_s;
        if (!content.isEmpty())
            QVERIFY(WriteAll(path, content));
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectFile(path);
        dialogs.ExpectMessage();
        dlg.Button6Click();
        QVERIFY(dialogs.Done());
        // The second box must be an error that names the file by its native path, and the 20
        // customers must stay unchanged.
        QCOMPARE(int(dialogs.messages[1].icon), int(Dialogs::Icon::Error));
        QVERIFY(dialogs.messages[1].text.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(m_db->KundenTable->RecordCount(), 20);
    }

    // With the clock fixed at 14:05:09, the proposed name is Customers_140509.csv: hours, minutes
    // and seconds from the clock. It is proposed in the documents folder as a save dialog.
    void exportProposesATimedNameInTheDocumentsFolder()
    {
        Platform::TManualClock clock;
        clock.now = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9));
        Platform::SetClock(&clock);
        const QString chosen = m_home->path() + u"/export.csv"_s;
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(chosen);
        dialogs.ExpectMessage();
        dlg.Button7Click();
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.files[0].folder, GetDocumentsFolder());
        QCOMPARE(dialogs.files[0].fileName, u"Customers_140509.csv"_s);
        QVERIFY(dialogs.files[0].save);
        QCOMPARE(dialogs.messages[0].text, u"Kundendaten wurden exportiert !"_s);
        // The written file has 20 CRLF line ends, one for each customer, since init adds exactly
        // 20.
        QCOMPARE(ReadAll(chosen).count("\r\n"), 20);
    }

    // Characters Windows-1252 lacks go into the file as "?": the user hears how many and in which
    // customers, as many of them as a box holds.
    void exportTellsWhatBecameQuestionMarks()
    {
        // Each of the 11 added customers holds one character that Windows-1252 lacks in KN and one
        // more in K1 ("Kunde " + KN). That makes 22 characters across 11 customers, and the box
        // lists the first 10 followed by an ellipsis.
        for (int k = 0; k < 11; ++k)
            AddCustomer(*m_db, u"\u0141%1"_s.arg(k));
        const QString chosen = m_home->path() + u"/export.csv"_s;
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(chosen);
        dialogs.ExpectMessage();
        dlg.Button7Click();
        QVERIFY(dialogs.Done());
        QStringList shown;
        for (int k = 0; k < 10; ++k)
            shown.append(u"\u0141%1"_s.arg(k));
        QCOMPARE(dialogs.messages[0].text,
                 u"Kundendaten wurden exportiert !\r22 Zeichen, die es in Windows-1252 "
                 u"nicht gibt, wurden als \"?\" geschrieben, bei 11 Kunden: "_s +
                     shown.join(u", "_s) + u", \u2026"_s);
        // The first added customer is written with the lacking character replaced by "?" in both
        // its number and its name.
        QVERIFY(ReadAll(chosen).contains("?0;Kunde ?0;"));
    }

    // When the save dialog is cancelled, no box appears and the documents folder stays empty.
    void exportCancelledWritesNothing()
    {
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(QString());
        dlg.Button7Click();
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(QDir(GetDocumentsFolder()).isEmpty());
    }

    // After a repair, import and export each answer with one "Datenbankfehler" box asking for a
    // restart, while emptying still runs its usual question and acknowledgement.
    void afterARepairEveryListActionSaysToRestart()
    {
        TSettingsFrm dlg;
        {
            // The repair runs in its own scope, so its scripted answers are gone before the later
            // actions script theirs.
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage(QMessageBox::Yes);
            dialogs.ExpectMessage();
            dlg.Button3Click();
        }
        // Import and export are called by their slot names; each must produce only the restart
        // box.
        for (const char* slot : {"Button6Click", "Button7Click"}) {
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage();
            QMetaObject::invokeMethod(&dlg, slot);
            QVERIFY(dialogs.Done());
            QCOMPARE(dialogs.messages[0].title, u"Datenbankfehler"_s);
            QCOMPARE(dialogs.messages[0].text, u"Sie müssen das Programm nun neu starten."_s);
        }
        // A second repair and the emptying still work on the closed lists.
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage(QMessageBox::Yes);
            dialogs.ExpectMessage();
            dlg.Button5Click();
            QVERIFY(dialogs.Done());
            QCOMPARE(dialogs.messages[1].text, u"Das Löschen der Tabellen wurde durchgeführt."_s);
        }
    }

private:
    // The test home, which owns the folders the tests write into.
    std::unique_ptr<TTestHome> m_home;
    // The store under test, which init registers with SetTQ5Database.
    std::unique_ptr<TDatabase> m_db;
    // The store's file path, kept so the tests can close the store and reopen the file.
    QString m_path;
};

namespace {

// Answers every box No (or OK) and keeps what it was asked, for runs where the boxes themselves are
// what is looked at afterwards.
class TAnyAnswer final : public Dialogs::TResponder
{
public:
    // The constructor saves the responder that was installed before and installs this one, and the
    // destructor puts the saved one back. Instances scoped to a loop body therefore record only
    // that iteration's boxes.
    TAnyAnswer() : m_previous(Dialogs::Responder()) { Dialogs::SetResponder(this); }
    ~TAnyAnswer() override { Dialogs::SetResponder(m_previous); }
    QList<Dialogs::TMessage> messages;
    QMessageBox::StandardButton Message(QWidget*, const Dialogs::TMessage& message) override
    {
        messages.append(message);
        // Every box is recorded. The answer is No wherever No is offered and OK otherwise, so any
        // question an action asks is declined.
        return message.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    // Every file request is answered with an empty name, as if it had been cancelled.
    QString File(QWidget*, const Dialogs::TFileRequest&) override { return {}; }

private:
    Dialogs::TResponder* m_previous;
};

} // namespace

// The dialog inside the running program, where the main window's browser shows the tables.
class TSettingsInProgramTest : public QObject
{
    Q_OBJECT
private slots:
    // The program is started and its main window shown. QTRY_VERIFY waits until the customer table
    // is open, and only then are 3 customers and a test of 10 readings added through the program's
    // own store. InitDatabaseView lets the grids show them, and the settings dialog is fetched
    // from the window registry.
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        m_program = std::make_unique<TApplicationStart>();
        m_program->Start();
        m_main = m_program->MainFrm();
        m_main->show();
        QTRY_VERIFY(m_main->KundenTable->Active());
        for (int k = 0; k < 3; ++k)
            AddCustomer(*m_main->Db, u"K%1"_s.arg(k));
        AddTest(*m_main->Db, 10);
        m_main->InitDatabaseView();
        m_settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
    }
    // The program is shut down before its home folder goes away.
    void cleanup()
    {
        m_program.reset();
        m_home.reset();
    }

    // The grid shows 3 rows before emptying and 0 after. With no customer to edit, the edit button
    // must be disabled.
    void emptyingRefreshesTheBrowser()
    {
        QCOMPARE(m_main->KundenDBGrid->model()->rowCount(), 3);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        m_settings->Button5Click();
        QVERIFY(dialogs.Done());
        for (TTable* t : {m_main->KundenTable, m_main->MessungenTable, m_main->MessdatenTable}) {
            QVERIFY(t->Active());
            QCOMPARE(t->RecordCount(), 0);
        }
        QCOMPARE(m_main->KundenDBGrid->model()->rowCount(), 0);
        QVERIFY(!m_main->KdEditBitBtn->isEnabled());
    }

    // Two imported lines join the 3 customers from init, giving 5 grid rows.
    void importedCustomersAppearInTheBrowser()
    {
        const QString path = m_home->path() + u"/kunden.csv"_s;
        QVERIFY(WriteAll(path, "4711;Meier\r\n4712;Schulz\r\n"));
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectFile(path);
        dialogs.ExpectMessage();
        m_settings->Button6Click();
        QVERIFY(dialogs.Done());
        QCOMPARE(m_main->KundenDBGrid->model()->rowCount(), 5);
    }

    // Both repair and compaction leave the program's lists closed, so each row leads to the same
    // checks.
    void closedListsAfterARepairSayToRestart_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("repair") << u"Button3Click"_s;
        QTest::newRow("compaction") << u"Button4Click"_s;
    }

    void closedListsAfterARepairSayToRestart()
    {
        QFETCH(QString, button);
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage(QMessageBox::Yes);
            dialogs.ExpectMessage();
            QVERIFY(QMetaObject::invokeMethod(m_settings, button.toLatin1().constData()));
            QVERIFY(dialogs.Done());
        }
        // From here on the customer table is closed, and every action below meets closed lists.
        QVERIFY(!m_main->KundenTable->Active());
        m_main->SearchEdit->setText(u"K1"_s);
        // A card in the drive, so that the transfer gets past its guard to the lists.
        Platform::TMappedDrives drives;
        drives.Add(u'E', m_home->MakeFolder(u"card"_s));
        Platform::SetDriveProvider(&drives);
        // The scope guard removes the mapped drive provider on every exit from the test, including
        // an early return from a failed check.
        const auto restore = qScopeGuard([] { Platform::SetDriveProvider(nullptr); });
        DataDrive = u'E';
        // Every action on the lists tells the user to restart, once.
        const char* actions[] = {"KdEditBitBtnClick",   "KdPostBitBtnClick",   "KdAppendBitBtnClick",
                                 "KdDeleteBitBtnClick", "MeEditBitBtnClick",   "MePostBitBtnClick",
                                 "DataBitBtnClick",     "SearchBitBtnClick",   "TransferKdBitBtnClick",
                                 "LoadMesBitBtnClick",  "FormShowBitBtnClick", "AlleKundenmarkieren1Click"};
        // Each action is called by its slot name, and that name is the failure message. Each must
        // show exactly one box, the restart notice.
        for (const char* action : actions) {
            TAnyAnswer answers;
            QVERIFY2(QMetaObject::invokeMethod(m_main, action), action);
            QVERIFY2(answers.messages.size() == 1, action);
            QCOMPARE(answers.messages[0].title, u"Datenbankfehler"_s);
            QCOMPARE(answers.messages[0].text, u"Sie müssen das Programm nun neu starten."_s);
        }
        // A title click on column 1 or 2 of either grid gives one restart box, so each column
        // yields 2 boxes.
        for (int column : {1, 2}) {
            TAnyAnswer answers;
            m_main->KundenDBGridTitleClick(column);
            m_main->MessungenDBGridTitleClick(column);
            QCOMPARE(answers.messages.size(), 2);
        }
        // Moving between pages and cancelling have nothing to do and ask nothing.
        for (const char* quiet : {"KdCancelBitBtnClick", "MeCancelBitBtnClick", "KundenDBGridDblClick",
                                  "PageControlChange", "UpdateStatusBar"}) {
            // These slots must run without showing any box at all.
            TAnyAnswer answers;
            QVERIFY2(QMetaObject::invokeMethod(m_main, quiet), quiet);
            QVERIFY2(answers.messages.isEmpty(), quiet);
        }
        // The settings dialog's import and export, inside the program, also give just one restart
        // box.
        for (const char* action : {"Button6Click", "Button7Click"}) {
            TAnyAnswer answers;
            QMetaObject::invokeMethod(m_settings, action);
            QCOMPARE(answers.messages.size(), 1);
            QCOMPARE(answers.messages[0].text, u"Sie müssen das Programm nun neu starten."_s);
        }
    }

private:
    std::unique_ptr<TTestHome> m_home;
    std::unique_ptr<TApplicationStart> m_program;
    TMainFrm* m_main = nullptr;
    TSettingsFrm* m_settings = nullptr;
};

// Both test classes are registered through TQ5_TEST. The .moc include is needed because the
// Q_OBJECT classes are defined in this .cpp file.
TQ5_TEST(TSettingsDatabaseTest)
TQ5_TEST(TSettingsInProgramTest)
#include "tst_SettingsDatabase.moc"
