/*
 * Checks a test's due date in the browser: how it shows in the list and in the details edit, how
 * it is typed or cleared by hand, and how text that is no date is refused. Also checks how card
 * import and customer transfer set or keep it. Most tests store the date directly with SetDueDate
 * and then reopen the view with InitDatabaseView, so the grids read it from the store. The card
 * test sets DataDrive and NoProt by hand and restores them at its end.
 */
#include "browser/TDatabaseImpExpFrm.h"
#include "platform/Platform.h"
#include "shell/uGlobal.h"
#include "store/DueDates.h"
#include "store/TDatabase.h"
#include "tablestore/TTable.h"
#include "tests/browser/BrowserRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TProtocolFrm.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A gas usability test (type 3) of one customer on the card.
QByteArray CardFile(const char* sd)
{
    // Type 3 in MT and two readings are fixed; SD is the only part that varies.
    return QByteArray("KN=4711\r\nK1=Muster\r\nK2=\r\nK3=\r\nK4=\r\nK5=\r\nMT=3\r\nSD=") + sd +
           "\r\nSU=09:15:00\r\nIN=1\r\nKS=1\r\nEH=mbar\r\nSM=\r\n0;100\r\n1;101\r\nEM=\r\n";
}

// One test due on 12.04.24, opened for editing as "Ändern" does, its due date's text selected.
void EditTestDueOn12April(TBrowserRig& rig)
{
    rig.AddCustomer(u"1"_s);
    const int id = rig.AddTest(QDate(2024, 3, 15), QTime(10, 0), 3);
    SetDueDate(*rig.frm->Db, id, QDate(2024, 4, 12));
    rig.frm->InitDatabaseView();
    // Opens the test for editing as the button does, which enables the due date edit.
    rig.frm->MeEditBitBtnClick();
    // Ctrl+A selects the whole date, so the callers' Backspace or typing replaces it rather than
    // appending.
    QTest::keyClick(rig.frm->DBDueDateEdit, Qt::Key_A, Qt::ControlModifier);
}

} // namespace

class TDatabaseFrmDueTest : public QObject
{
    Q_OBJECT
private slots:
    void dueDateInTheListAndTheDetails()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        const int id = rig.AddTest(QDate(2024, 3, 15), QTime(10, 0), 3);
        rig.AddTest(QDate(2024, 3, 16), QTime(10, 0), 3);
        SetDueDate(*rig.frm->Db, id, QDate(2024, 4, 12));
        rig.frm->InitDatabaseView();
        // Only the first test got a date; the second shows an empty cell.
        QCOMPARE(rig.TestColumn(u"FD"_s), (QStringList{u"12.04.24"_s, QString()}));
        rig.frm->MessungenTable->First();
        QCOMPARE(rig.frm->DBDueDateEdit->text(), u"12.04.24"_s);
        rig.frm->MessungenTable->Next();
        QCOMPARE(rig.frm->DBDueDateEdit->text(), QString());
        // Outside edit mode the details edit is disabled.
        QVERIFY(!rig.frm->DBDueDateEdit->isEnabled());
    }

    void changedOrClearedByHand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("changed") << u"01.05.24"_s << QDate(2024, 5, 1);
        // Day and month without a leading zero and a four-digit year give the same date as
        // 01.05.24.
        QTest::newRow("short and four-digit year") << u"1.5.2024"_s << QDate(2024, 5, 1);
        // Empty text stores NULL, which the query below counts.
        QTest::newRow("cleared") << u""_s << QDate();
    }
    void changedOrClearedByHand()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        TBrowserRig rig;
        EditTestDueOn12April(rig);
        QVERIFY(rig.frm->DBDueDateEdit->isEnabled() && !rig.frm->DBDueDateEdit->isReadOnly());
        // Removes the selected 12.04.24 so typed starts in an empty edit; for "cleared" nothing is
        // typed after it.
        QTest::keyClick(rig.frm->DBDueDateEdit, Qt::Key_Backspace);
        QTest::keyClicks(rig.frm->DBDueDateEdit, typed);
        rig.frm->MePostBitBtnClick();
        QCOMPARE(rig.frm->MessungenTable->State(), TDataSetState::Browse);
        // No NULL row when a date was typed, one when it was cleared.
        QCOMPARE(rig.Scalar(u"SELECT COUNT(*) FROM MessungenTable WHERE FD IS NULL"_s),
                 stored.isValid() ? 0 : 1);
        // Closing and reopening the tables reads the value back from the store, not from the
        // edit's buffer.
        rig.frm->CloseTables();
        rig.frm->InitDatabaseView();
        QCOMPARE(rig.frm->MessungenTable->FieldByName(DueField).AsDate(), stored);
        QVERIFY(!rig.frm->DBDueDateEdit->isEnabled());
    }

    // A text that is no date is refused in the store's words; the test stays in edit mode with its
    // date unchanged.
    void noDateIsRefused()
    {
        TBrowserRig rig;
        EditTestDueOn12April(rig);
        QTest::keyClicks(rig.frm->DBDueDateEdit, u"bald"_s);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        rig.frm->MePostBitBtnClick();
        QVERIFY(dialogs.Done());
        QVERIFY2(dialogs.messages.first().text.contains(u"'bald'"_s),
                 qPrintable(dialogs.messages.first().text));
        // Posting failed, so the test is still in edit mode; cancelling then brings back the
        // stored date.
        QCOMPARE(rig.frm->MessungenTable->State(), TDataSetState::Edit);
        rig.frm->MeCancelBitBtnClick();
        QCOMPARE(rig.frm->DBDueDateEdit->text(), u"12.04.24"_s);
    }

    // The card import gives a new test its type's interval; the same test imported again keeps the
    // date the user gave it, and so does the transfer of its customer to the card.
    void dueDateSurvivesTheCard()
    {
        TBrowserRig rig;
        // Pairs type 3 with interval 12: a test imported with 14.03.24 gets 14.03.25. The tables
        // are reopened so the new setting is read.
        WriteDueIntervals(GetSettingsFileName(), {{3, 12}});
        rig.frm->CloseTables();
        rig.frm->InitDatabaseView();
        const QString card = rig.home.MakeFolder(u"card"_s);
        Platform::TMappedDrives drives;
        drives.Add(u'E', card, Platform::TDriveType::Removable, u"TQ5CARD"_s);
        Platform::SetDriveProvider(&drives);
        const QChar savedDrive = DataDrive;
        const bool savedNoProt = NoProt;
        DataDrive = u'E';
        NoProt = true;
        TDatabaseImpExpFrm importer;
        TProtocolFrm protocol;
        QVERIFY(WriteAll(card + u"/A.DAT"_s, CardFile("14.03.24")));
        TScriptedDialogs dialogs;
        rig.frm->LoadMesBitBtnClick();
        QCOMPARE(rig.Tests(), 1);
        QCOMPARE(rig.frm->MessungenTable->FieldByName(DueField).AsDate(), QDate(2025, 3, 14));

        // Overwrites the imported date by hand with one the interval would never give.
        SetDueDate(*rig.frm->Db, rig.frm->MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger(),
                   QDate(2024, 6, 30));
        // Importing the same card again finds the test already there: the count stays 1 and the
        // hand-set date is kept.
        rig.frm->LoadMesBitBtnClick();
        QCOMPARE(rig.Tests(), 1);
        QCOMPARE(rig.frm->MessungenTable->FieldByName(DueField).AsDate(), QDate(2024, 6, 30));

        rig.frm->KundenDBGrid->ClearSelection();
        // Row 1 is the only customer.
        rig.frm->KundenDBGrid->SetRowSelected(1, true);
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        rig.frm->TransferKdBitBtnClick();
        QVERIFY(dialogs.Done());
        // The transfer leaves the stored date untouched; the query compares it as ISO text, and
        // the edit shows it in short form.
        QCOMPARE(rig.Scalar(u"SELECT COUNT(*) FROM MessungenTable WHERE FD = '2024-06-30'"_s), 1);
        QCOMPARE(rig.frm->DBDueDateEdit->text(), u"30.06.24"_s);

        Platform::SetDriveProvider(nullptr);
        DataDrive = savedDrive;
        NoProt = savedNoProt;
    }
};

TQ5_TEST(TDatabaseFrmDueTest)
#include "tst_DatabaseFrmDue.moc"
