/*
 * Drives the browser's card import and customer transfer through a card reader mapped as drive E
 * onto a temporary folder. Each test builds a TCardRig, whose constructor installs the mapped
 * drives as drive provider and points DataDrive at E, and whose destructor undoes both. The
 * globals therefore return to their earlier values even when a check ends a test early. Card files
 * are written as CRLF text before the import is started. TScriptedDialogs records every message
 * box, and answers the ones announced beforehand with ExpectMessage.
 */
#include "browser/TDatabaseImpExpFrm.h"
#include "platform/Platform.h"
#include "shell/uGlobal.h"
#include "tests/browser/BrowserRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TProtocolFrm.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds one card file: a customer header (KN, name in K1, empty K2 to K5), one test header with
// date SD and a fixed start time, then reading lines "i;100+i" and the end marker. With readings 3
// the body is 0;100, 1;101, 2;102, so files with 3 and 2 readings give the five readings checked
// below.
QByteArray CardFile(const char* kn, const char* name, const char* sd, int readings)
{
    QByteArray bytes = QByteArray("KN=") + kn + "\r\nK1=" + name + "\r\nK2=\r\nK3=\r\nK4=\r\nK5=\r\n";
    bytes += QByteArray("MT=1\r\nSD=") + sd + "\r\nSU=09:15:00\r\nIN=1\r\nKS=1\r\nEH=mbar\r\nSM=\r\n";
    for (int i = 0; i < readings; ++i)
        bytes += QByteArray::number(i) + ";" + QByteArray::number(100 + i) + "\r\n";
    bytes += "EM=\r\n";
    return bytes;
}

// The card reader as drive E, the importer and the protocol window of a running program.
struct TCardRig
{
    // Declared first on purpose: card below is made inside rig.home, and members are initialised
    // in declaration order.
    TBrowserRig rig;
    QString card = rig.home.MakeFolder(u"card"_s);
    Platform::TMappedDrives drives;
    TDatabaseImpExpFrm importer;
    TProtocolFrm protocol;
    // Member initialisers run before the constructor body, so these hold the values from before
    // the rig changed them; the destructor writes them back.
    QChar savedDrive = DataDrive;
    bool savedNoProt = NoProt;
    TCardRig()
    {
        // The label TQ5CARD is what the error message in cardPulledOutDuringTheImport shows after
        // the drive letter.
        drives.Add(u'E', card, Platform::TDriveType::Removable, u"TQ5CARD"_s);
        Platform::SetDriveProvider(&drives);
        DataDrive = u'E';
        NoProt = false;
    }
    ~TCardRig()
    {
        // Cleared here so no pointer to drives stays installed once the member itself is destroyed
        // after this body.
        Platform::SetDriveProvider(nullptr);
        DataDrive = savedDrive;
        NoProt = savedNoProt;
    }
};

} // namespace

class TDatabaseFrmCardTest : public QObject
{
    Q_OBJECT
private slots:
    void importFromTheCard()
    {
        TCardRig c;
        QVERIFY(WriteAll(c.card + u"/A.DAT"_s, CardFile("4711", "Muster", "14.03.10", 3)));
        QVERIFY(WriteAll(c.card + u"/B.DAT"_s, CardFile("4712", "Beispiel", "15.03.10", 2)));
        TScriptedDialogs dialogs;
        // Goes through the button's click rather than calling LoadMesBitBtnClick directly as the
        // other tests do.
        QTest::mouseClick(c.rig.frm->LoadMesBitBtn, Qt::LeftButton);
        // Both files become customers in file order, and their 3 + 2 readings make the 5 counted
        // below.
        QCOMPARE(c.rig.CustomerColumn(u"KN"_s), (QStringList{u"4711"_s, u"4712"_s}));
        QCOMPARE(c.rig.Tests(), 2);
        QCOMPARE(c.rig.Readings(), 5);
        // Buttons and selections follow the new rows.
        QVERIFY(c.rig.frm->KdEditBitBtn->isEnabled());
        QVERIFY(c.rig.frm->KdDeleteBitBtn2->isEnabled());
        // The grids end with exactly one row selected, and it is the customer table's current
        // record.
        QCOMPARE(c.rig.frm->KundenDBGrid->SelectedCount(), 1);
        QVERIFY(c.rig.frm->KundenDBGrid->RowSelected(c.rig.frm->KundenTable->RecNo()));
        QCOMPARE(c.rig.frm->MessungenDBGrid->SelectedCount(), 1);
        QVERIFY(!c.rig.frm->KundenDBGrid->isHidden());
        QVERIFY(!c.rig.frm->MessungenDBGrid->isHidden());
        // The protocol window received the import's lines.
        QVERIFY(c.protocol.RichEdit->toPlainText().contains(
            u"Kunde noch nicht vorhanden, wird neu angelegt : 4712"_s));
        QVERIFY(c.protocol.RichEdit->toPlainText().contains(u"Dauer des Importvorgangs"_s));
        // No ExpectMessage was announced, and a successful import shows no message at all.
        QVERIFY(dialogs.messages.isEmpty());
        c.protocol.hide();
    }

    // With the protocol switched off the status bar still says what the import added.
    void importWithoutProtocolTellsTheTotals()
    {
        TCardRig c;
        // Set after the rig was built, so the destructor still restores the value saved before
        // this test.
        NoProt = true;
        QVERIFY(WriteAll(c.card + u"/A.DAT"_s, CardFile("4711", "Muster", "14.03.10", 3)));
        QVERIFY(WriteAll(c.card + u"/B.DAT"_s, CardFile("4712", "Beispiel", "15.03.10", 2)));
        TScriptedDialogs dialogs;
        c.rig.frm->LoadMesBitBtnClick();
        QCOMPARE(c.rig.Customers(), 2);
        // With NoProt nothing reaches the protocol window, so the status bar is where the totals
        // appear.
        QVERIFY(c.protocol.RichEdit->toPlainText().isEmpty());
        QVERIFY2(c.rig.frm->StatusBarText().endsWith(
                     u"Insgesamt 2 Kunde(n) neu angelegt, Insgesamt 2 Messung(en) neu angelegt"_s),
                 qPrintable(c.rig.frm->StatusBarText()));
    }

    void cardWithoutMedium()
    {
        TCardRig c;
        // Drive E stays known but reports no medium, so the import stops before reading anything
        // and says so once.
        c.drives.Remove(u'E');
        c.drives.AddWithoutMedium(u'E');
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        c.rig.frm->LoadMesBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, u"Keine Karte in Laufwerk E: \u2013 bitte die Karte einlegen."_s);
        QCOMPARE(c.rig.Customers(), 0);
    }

    // The card pulled out after the first file: the error in the system's words, what was read
    // stays, and the browser takes the card again once it is back.
    void cardPulledOutDuringTheImport()
    {
        TCardRig c;
        QVERIFY(WriteAll(c.card + u"/A.DAT"_s, CardFile("4711", "Muster", "14.03.10", 3)));
        QVERIFY(WriteAll(c.card + u"/B.DAT"_s, CardFile("4712", "Beispiel", "15.03.10", 2)));
        bool pulled = false;
        // Watches the protocol text: the first time a line with "Insgesamt" appears, the card
        // folder is deleted, so B.DAT is gone by the time the import reaches it.
        connect(c.protocol.RichEdit, &QPlainTextEdit::textChanged, this, [&] {
            if (!pulled && c.protocol.RichEdit->toPlainText().contains(u"Insgesamt"_s)) {
                pulled = true;
                QDir(c.card).removeRecursively();
            }
        });
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        c.rig.frm->LoadMesBitBtnClick();
        // Proves the removal happened during the import and not after it.
        QVERIFY(pulled);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QVERIFY2(dialogs.messages[0].text.contains(u"B.DAT"_s), qPrintable(dialogs.messages[0].text));
        // The message names the card as the user knows it; the protocol says where it stopped.
        QVERIFY2(dialogs.messages[0].text.endsWith(u"\rE: TQ5CARD"_s + MountShown(c.card)),
                 qPrintable(dialogs.messages[0].text));
        QVERIFY2(c.protocol.RichEdit->toPlainText().contains(u"Import abgebrochen bei Datei "_s +
                                                             QDir::toNativeSeparators(c.card + u"/B.DAT"_s)),
                 qPrintable(c.protocol.RichEdit->toPlainText()));
        // A.DAT's customer stays in the store; B.DAT's never arrived.
        QCOMPARE(c.rig.CustomerColumn(u"KN"_s), QStringList{u"4711"_s});
        QVERIFY(!c.rig.frm->KundenDBGrid->isHidden());
        QVERIFY(c.rig.frm->KdEditBitBtn->isEnabled());

        // Only B.DAT is put back: the second import must add 4712 alone, without a second 4711 and
        // without any further message, so the count stays at 1.
        QVERIFY(WriteAll(c.card + u"/B.DAT"_s, CardFile("4712", "Beispiel", "15.03.10", 2)));
        c.rig.frm->LoadMesBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(c.rig.CustomerColumn(u"KN"_s), (QStringList{u"4711"_s, u"4712"_s}));
        c.protocol.hide();
    }

    // A date the store cannot take: the conversion error, the file's earlier rows stay, the lists
    // come back and the next card imports.
    void impossibleDateOnTheCard()
    {
        TCardRig c;
        QByteArray bad = CardFile("4711", "Muster", "14.03.10", 2);
        // Appends a second test with month 13 after the valid one; the checks below expect the
        // first test and its two readings kept and only this one refused.
        bad += "MT=1\r\nSD=31.13.10\r\nSU=10:00:00\r\nIN=1\r\nSM=\r\n0;1\r\nEM=\r\n";
        QVERIFY(WriteAll(c.card + u"/A.DAT"_s, bad));
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        c.rig.frm->LoadMesBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QVERIFY2(dialogs.messages[0].text.contains(u"31.13.10"_s), qPrintable(dialogs.messages[0].text));
        QCOMPARE(c.rig.CustomerColumn(u"KN"_s), QStringList{u"4711"_s});
        QCOMPARE(c.rig.Tests(), 1);
        QCOMPARE(c.rig.Readings(), 2);
        QVERIFY(!c.rig.frm->KundenDBGrid->isHidden());
        QVERIFY(!c.rig.frm->MessungenDBGrid->isHidden());

        // A.DAT is removed so the next import reads only B.DAT and the bad date is not read again.
        QVERIFY(QFile::remove(c.card + u"/A.DAT"_s));
        QVERIFY(WriteAll(c.card + u"/B.DAT"_s, CardFile("4712", "Beispiel", "15.03.10", 2)));
        c.rig.frm->LoadMesBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(c.rig.CustomerColumn(u"KN"_s), (QStringList{u"4711"_s, u"4712"_s}));
        c.protocol.hide();
    }

    // The selected customers go to the card in the order they were added.
    void transferTheSelectedCustomers()
    {
        TCardRig c;
        for (const char* kn : {"100", "200", "300"})
            c.rig.AddCustomer(QString::fromLatin1(kn), u"Kunde "_s + QString::fromLatin1(kn));
        // A leftover file on the card; afterwards only the two new files exist.
        QVERIFY(WriteAll(c.card + u"/OLD.DAT"_s, "x"));
        c.rig.frm->InitDatabaseView();
        c.rig.frm->KundenDBGrid->ClearSelection();
        // Row 3 is selected before row 1, yet TQ5_1 holds customer 100 and TQ5_2 customer 300: the
        // numbering follows the rows, not the order of selection.
        c.rig.frm->KundenDBGrid->SetRowSelected(3, true);
        c.rig.frm->KundenDBGrid->SetRowSelected(1, true);
        TScriptedDialogs dialogs;
        // First the question, answered Yes, then the closing message; Done checks that both were
        // used.
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        c.rig.frm->TransferKdBitBtnClick();
        QVERIFY(dialogs.Done());
        QCOMPARE(QDir(c.card).entryList(QDir::Files), (QStringList{u"TQ5_1.DAT"_s, u"TQ5_2.DAT"_s}));
        // The space after 100 is part of the expected text, so a longer number such as 1000 would
        // not pass.
        QVERIFY(ReadAll(c.card + u"/TQ5_1.DAT"_s).startsWith("KN=100 "));
        QVERIFY(ReadAll(c.card + u"/TQ5_2.DAT"_s).startsWith("KN=300 "));
    }
};

TQ5_TEST(TDatabaseFrmCardTest)
#include "tst_DatabaseFrmCard.moc"
