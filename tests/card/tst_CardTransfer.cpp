/*
 * Tests TransferCustomersToCard and ClearCard end to end through a TCardRig, scripted message
 * boxes and the rig's wait window. Helpers add customers with up to six fields, fill the card with
 * customer-like files, a hidden file and a sub-folder, and list the card recursively. The tests
 * check these behaviours. Clearing removes top-level files but keeps sub-folders. Selected
 * customers become TQ5_n.DAT files in selection order, with values padded to 30 characters in
 * single-byte encoding. The limit of 500 is checked before anything is asked or deleted, and only
 * Yes proceeds. A file that cannot be written stops the transfer with an error. Transferred files
 * import back without changing the database.
 */
#include "dialogs/ErrorGuard.h"
#include "shell/uGlobal.h"
#include "tests/card/CardRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Values fill KN, K1 … K5 in that order; fields without a value stay unset, so at most six values
// fit. Returns the bookmark of the posted record for use in a selection.
TBookmark AddFullCustomer(TCardRig& rig, const QStringList& values)
{
    TTable& k = *rig.db.KundenTable;
    k.Append();
    const QStringList fields{u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s};
    for (int i = 0; i < values.size(); ++i)
        k.FieldByName(fields[i]).SetAsString(values[i]);
    k.Post();
    return k.GetBookmark();
}

// Everything in the card folder, sub-folders as "SUB/NAME", sorted.
QStringList CardContents(const QString& root)
{
    // Folders appear with a trailing slash followed by their contents prefixed with the folder
    // name, for example "SUB/", "SUB/KEEP.DAT", "TQ5_1.DAT".
    QStringList out;
    const QDir dir(root);
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            out << info.fileName() + u'/';
            for (const QString& inner : CardContents(info.filePath()))
                out << info.fileName() + u'/' + inner;
        } else {
            out << info.fileName();
        }
    }
    return out;
}

// Four top-level files, one of them hidden, and one file in SUB. A transfer must remove the
// top-level ones and keep SUB. The names TQ5_0001 and TQ5_7 show that numbering starts again from
// 1.
void FillCard(TCardRig& rig)
{
    rig.WriteCard(u"TQ5_0001.DAT"_s, "KN=1\r\nMT=1\r\n");
    rig.WriteCard(u"MESSUNG.DAT"_s, "KN=2\r\n");
    rig.WriteCard(u".versteckt"_s, "x");
    rig.WriteCard(u"TQ5_7.DAT"_s, "KN=7\r\n");
    rig.WriteCard(u"SUB/KEEP.DAT"_s, "KN=9\r\n");
}

// The question without its last line; tests append "\rE:" and the mount as shown.
const QString kQuestion =
    u"Vor Übertragung der Kunden werden alle Daten auf\rder Karte in Laufwerk E: gelöscht. Fortfahren ?"_s;
const QString kDone =
    u"Die Übertragung der Kundendaten ist abgeschlossen.\rSie können die Karte nun entnehmen."_s;

// The tests expect true when the transfer ends normally, including when it is refused or answered
// No, and false when writing a customer file failed.
bool Transfer(TCardRig& rig, const QList<TBookmark>& selection)
{
    return Guarded(nullptr, [&] { TransferCustomersToCard(rig.host, selection); });
}

} // namespace

class TCardTransferTest : public QObject
{
    Q_OBJECT
private slots:
    // The selection order c, a, b decides the numbering: c becomes TQ5_1, a becomes TQ5_2 and b
    // becomes TQ5_3. The unselected customer "NICHT" is never written.
    void selectedCustomersBecomeCustomerFiles()
    {
        TCardRig rig;
        const TBookmark a = AddFullCustomer(rig, {u"1234567"_s, u"Jürgen Müßig"_s, u"Am Bach 3"_s,
                                                  u"12345 Ödorf"_s, u"0123/4567"_s, QString()});
        AddFullCustomer(rig, {u"NICHT"_s, u"nicht gewählt"_s});
        const TBookmark b = AddFullCustomer(rig, {u"B-2"_s, u"Zwei"_s});
        // A value of the full 30 characters gets no blank.
        const TBookmark c = AddFullCustomer(rig, {u"3"_s, u"Ein Name von dreißig Zeichen !"_s});
        FillCard(rig);
        QStringList titles;
        // Collects the wait window's title per phase; exactly two phases are expected, clearing
        // then writing.
        QObject::connect(&rig.wait, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });

        TScriptedDialogs dialogs;
        // The first scripted answer is Yes to the question; the second message is the closing
        // information.
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        QVERIFY(Transfer(rig, {c, a, b}));

        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[0].title, u"Sicherheitsabfrage"_s);
        // The question ends with the medium as the user sees it (this card has no label).
        QCOMPARE(dialogs.messages[0].text, kQuestion + u"\rE:"_s + MountShown(rig.card));
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Question));
        QCOMPARE(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(dialogs.messages[1].title, u"Information"_s);
        QCOMPARE(dialogs.messages[1].text, kDone);
        QCOMPARE(int(dialogs.messages[1].icon), int(Dialogs::Icon::Information));

        QCOMPARE(CardContents(rig.card),
                 (QStringList{u"SUB/"_s, u"SUB/KEEP.DAT"_s, u"TQ5_1.DAT"_s, u"TQ5_2.DAT"_s, u"TQ5_3.DAT"_s}));
        const QByteArray blank30(30, ' ');
        // Each value is padded to 30 characters: "3" gets 29 blanks, a full 30-character value
        // none, and an empty field is 30 blanks. ß is written as the single byte \xdf.
        QCOMPARE(ReadAll(rig.CardPath(u"TQ5_1.DAT"_s)),
                 "KN=3" + QByteArray(29, ' ') + "\r\nK1=Ein Name von drei\xdfig Zeichen !\r\nK2=" + blank30 +
                     "\r\nK3=" + blank30 + "\r\nK4=" + blank30 + "\r\nK5=" + blank30 + "\r\n");
        // Padding counts characters, not bytes: "Jürgen Müßig" has 12 characters and gets 18
        // blanks, and "12345 Ödorf" has 11 and gets 19.
        QCOMPARE(ReadAll(rig.CardPath(u"TQ5_2.DAT"_s)),
                 "KN=1234567" + QByteArray(23, ' ') + "\r\nK1=J\xfcrgen M\xfc\xdfig" + QByteArray(18, ' ') +
                     "\r\nK2=Am Bach 3" + QByteArray(21, ' ') +
                     "\r\nK3=12345 \xd6"
                     "dorf" +
                     QByteArray(19, ' ') + "\r\nK4=0123/4567" + QByteArray(21, ' ') + "\r\nK5=" + blank30 +
                     "\r\n");
        QVERIFY(ReadAll(rig.CardPath(u"TQ5_3.DAT"_s))
                    .startsWith("KN=B-2" + QByteArray(27, ' ') + "\r\nK1=Zwei "));

        QCOMPARE(titles, (QStringList{u"Kartendaten werden gelöscht"_s, u"Kundendaten werden übertragen"_s}));
        QVERIFY(rig.wait.isHidden());
        QVERIFY(!CardExchangeBusy());
    }

    // Two customers are transferred and then read back by the import; the database dump must be
    // identical to the one before, so no customer or field changed.
    void customerFilesImportAsTheSameCustomers()
    {
        TCardRig rig;
        QList<TBookmark> selection;
        selection << AddFullCustomer(rig, {u"K-1"_s, u"Hans Weiß"_s, u"Lindenweg 1"_s, u"54321 Au"_s});
        selection << AddFullCustomer(rig, {u"K-2"_s, u"Eva Groß"_s});
        const QString before = rig.Dump();
        {
            // These dialogs are scoped so they are finished before the import gets its own
            // scripted dialogs with nothing expected.
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage(QMessageBox::Yes);
            dialogs.ExpectMessage();
            QVERIFY(Transfer(rig, selection));
        }
        TScriptedDialogs dialogs;
        QVERIFY(Guarded(nullptr, [&] { LoadMesFromCard(rig.host); }));
        QCOMPARE(rig.protocol.count(u"Insgesamt 0 Kunde(n) neu angelegt"_s), 2);
        QCOMPARE(rig.Dump(), before);
    }

    // 500 is the last accepted size and 501 the first refused.
    void limitIsCheckedBeforeTheCardIsTouched_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("500") << 500 << false;
        QTest::newRow("501") << 501 << true;
    }
    void limitIsCheckedBeforeTheCardIsTouched()
    {
        QFETCH(int, selected);
        QFETCH(bool, refused);
        TCardRig rig;
        QList<TBookmark> selection;
        for (int i = 1; i <= selected; ++i)
            selection << AddFullCustomer(rig, {QString::number(i)});
        FillCard(rig);
        const QStringList before = CardContents(rig.card);
        TScriptedDialogs dialogs;
        // The question appears only when the limit is kept; a final message is expected in both
        // cases.
        if (!refused)
            dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        QVERIFY(Transfer(rig, selection));
        // When refused, the information is the only message and the card is left as it was, so the
        // limit was checked before clearing. When accepted, 500 files plus SUB/ and SUB/KEEP.DAT
        // give 502 entries.
        if (refused) {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages[0].title, u"Information"_s);
            QCOMPARE(dialogs.messages[0].text, u"Es können maximal 500 Kunden gespeichert werden."_s);
            QCOMPARE(CardContents(rig.card), before);
        } else {
            QCOMPARE(dialogs.messages.size(), 2);
            QCOMPARE(dialogs.messages[1].text, kDone);
            const QStringList after = CardContents(rig.card);
            QCOMPARE(after.size(), 500 + 2);
            QVERIFY(after.contains(u"TQ5_500.DAT"_s));
            QVERIFY(ReadAll(rig.CardPath(u"TQ5_500.DAT"_s)).startsWith("KN=500 "));
        }
    }

    // An empty selection still asks the question and clears the card; only the sub-folder
    // survives.
    void noSelectionEmptiesTheCard()
    {
        TCardRig rig;
        AddFullCustomer(rig, {u"1"_s});
        FillCard(rig);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        QVERIFY(Transfer(rig, {}));
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages[1].text, kDone);
        QCOMPARE(CardContents(rig.card), (QStringList{u"SUB/"_s, u"SUB/KEEP.DAT"_s}));
    }

    void onlyYesProceeds_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(QMessageBox::No);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }
    // After No or Cancel only the question was shown, the card is untouched and the wait window is
    // not left visible.
    void onlyYesProceeds()
    {
        QFETCH(int, answer);
        TCardRig rig;
        const TBookmark a = AddFullCustomer(rig, {u"1"_s});
        FillCard(rig);
        const QStringList before = CardContents(rig.card);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::StandardButton(answer));
        QVERIFY(Transfer(rig, {a}));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(CardContents(rig.card), before);
        QVERIFY(rig.wait.isHidden());
    }

    // TQ5_1.DAT is written, the folder blocks TQ5_2.DAT and TQ5_3.DAT is never reached. The error
    // message names the blocked path.
    void unwritableCustomerFileEndsTheTransfer()
    {
        TCardRig rig;
        QList<TBookmark> selection;
        for (const char* kn : {"1", "2", "3"})
            selection << AddFullCustomer(rig, {QString::fromLatin1(kn)});
        // A folder of that name survives the clearing and cannot be replaced by a file.
        QVERIFY(QDir(rig.card).mkpath(u"TQ5_2.DAT/x"_s));
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        QVERIFY(!Transfer(rig, selection));
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(int(dialogs.messages[1].icon), int(Dialogs::Icon::Error));
        QCOMPARE(dialogs.messages[1].text,
                 u"Die Datei "_s + QDir::toNativeSeparators(rig.CardPath(u"TQ5_2.DAT"_s)) +
                     u" kann nicht geschrieben werden: An dieser Stelle liegt ein Ordner, "
                     u"keine Datei."_s);
        QCOMPARE(CardContents(rig.card), (QStringList{u"TQ5_1.DAT"_s, u"TQ5_2.DAT/"_s, u"TQ5_2.DAT/x/"_s}));
        QVERIFY(rig.wait.isHidden());
        QVERIFY(!CardExchangeBusy());
    }

    // For an empty card the expected maximum is 10; with three files it equals the number of files
    // deleted.
    void clearCardDeletesFilesOnly_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("maximum");
        QTest::newRow("empty card") << QStringList{} << 10;
        QTest::newRow("three files") << QStringList{u"A.DAT"_s, u".hidden"_s, u"B.TXT"_s} << 3;
    }
    void clearCardDeletesFilesOnly()
    {
        QFETCH(QStringList, files);
        QFETCH(int, maximum);
        TCardRig rig;
        for (const QString& f : files)
            rig.WriteCard(f, "x");
        rig.WriteCard(u"SUB/B.DAT"_s, "x");
        // The cursor is saved to check that the hourglass shown during clearing is taken back.
        const QCursor before = rig.wait.cursor();
        // ClearCard is called directly on drive E's root without the question the transfer asks
        // first.
        QVERIFY(ClearCard(Platform::DriveRoot(u'E'), rig.report));
        QCOMPARE(CardContents(rig.card), (QStringList{u"SUB/"_s, u"SUB/B.DAT"_s}));
        QCOMPARE(rig.wait.ProgressBar->maximum(), maximum);
        QCOMPARE(rig.wait.windowTitle(), u"Kartendaten werden gelöscht"_s);
        QVERIFY(rig.wait.isHidden());
        QCOMPARE(rig.wait.cursor().shape(), before.shape());
    }
};

TQ5_TEST(TCardTransferTest)
#include "tst_CardTransfer.moc"
