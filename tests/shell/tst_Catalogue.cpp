/*
 * Checks the message catalogue with no language file read: the built-in German texts as Msg and
 * DefaultText return them, Compose joining texts with carriage returns, and how FormatPattern and
 * MsgF fill %s placeholders. SetText changes an entry in the shared singleton, so init and cleanup
 * both call Reset. That way no changed text reaches the next test, or the next test class run in
 * the same executable.
 */
#include "shell/TMessageCatalogue.h"
#include "tests/common/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TCatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts from the built-in texts, as a program that has not read a language file.
    void init() { TMessageCatalogue::Instance().Reset(); }
    // Resetting after the test as well keeps the texts set by
    // translatedPatternStillGetsItsArguments out of whatever runs next against the same instance.
    void cleanup() { TMessageCatalogue::Instance().Reset(); }

    // A few texts whose characters are easy to get wrong.
    void germanTexts_data()
    {
        QTest::addColumn<QString>("entry");
        // The expected text is kept as UTF-8 bytes and decoded with QString::fromUtf8 only at
        // comparison, so the check does not depend on how the source file's encoding is read.
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("Label1")
            << u"Label1"_s
            << QByteArray(
                   "Es ist noch kein Laufwerk f\xc3\xbcr den Wechseldatentr\xc3\xa4ger ausgew\xc3\xa4hlt.");
        QTest::newRow("Label4") << u"Label4"_s
                                << QByteArray("Auf Laufwerk %s: kann nicht zugegriffen werden.");
        QTest::newRow("Label9") << u"Label9"_s << QByteArray("Kundendaten wurden exportiert !");
        QTest::newRow("Label52") << u"Label52"_s
                                 << QByteArray("Vor \xc3\x9c"
                                               "bertragung der Kunden werden alle Daten auf");
        QTest::newRow("Label69") << u"Label69"_s
                                 << QByteArray("T1 / \xc2\xb0"
                                               "C");
        QTest::newRow("Label80") << u"Label80"_s
                                 << QByteArray(
                                        "Bitte installieren Sie z.B. den kostenlosen Adobe Reader\xc2\xae.");
        QTest::newRow("Label97") << u"Label97"_s
                                 << QByteArray("Kundennummer;Kunde1;Kunde2;Kunde3;Kunde4;Kunde5<CR/LF>");
        QTest::newRow("Label103") << u"Label103"_s
                                  << QByteArray("Es k\xc3\xb6nnen maximal 500 Kunden gespeichert werden.");
        // An absent entry gives an empty string. Label04 shows that names are matched whole: a
        // leading zero does not reach Label4.
        QTest::newRow("no Label0") << u"Label0"_s << QByteArray();
        QTest::newRow("no Label111") << u"Label111"_s << QByteArray();
        QTest::newRow("no Label04") << u"Label04"_s << QByteArray();
    }
    void germanTexts()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, utf8);
        QCOMPARE(TMessageCatalogue::DefaultText(entry), QString::fromUtf8(utf8));
        QCOMPARE(Msg(entry), QString::fromUtf8(utf8)); // no language loaded: the built-in text
    }

    void composesWithOneCr()
    {
        // Texts are joined with a single carriage return between them, with none at the end.
        QCOMPARE(Compose({Msg(u"Label6"_s), Msg(u"Label7"_s)}),
                 u"Die Datenbank wurde beschädigt.\rBitte führen Sie die Reparaturfunktion aus."_s);
        // An empty part still counts, so "a", "", "b" gives two carriage returns in a row. A
        // single part gets none.
        QCOMPARE(Compose({u"a"_s, QString(), u"b"_s}), u"a\r\rb"_s);
        QCOMPARE(Compose({u"allein"_s}), u"allein"_s);
    }

    // Messages come from the catalogue as it stands, translated or not.
    void translatedPatternStillGetsItsArguments()
    {
        TMessageCatalogue& catalogue = TMessageCatalogue::Instance();
        QCOMPARE(MsgF(u"Label4"_s, {u"E"_s}), u"Auf Laufwerk E: kann nicht zugegriffen werden."_s);
        // SetText replaces the pattern itself: Msg returns it unfilled, and MsgF fills the new
        // one.
        catalogue.SetText(u"Label4"_s, u"Drive %s: cannot be accessed."_s);
        QCOMPARE(Msg(u"Label4"_s), u"Drive %s: cannot be accessed."_s);
        // Label5 was never set, so its built-in German text joins the replaced English one in the
        // same message.
        QCOMPARE(
            Compose({MsgF(u"Label4"_s, {u"E"_s}), Msg(u"Label5"_s)}),
            u"Drive E: cannot be accessed.\rPrüfen Sie, ob sich ein Datenträger in dem Laufwerk befindet."_s);
        catalogue.SetText(u"Label4"_s, u"%s : lecteur inaccessible"_s);
        QCOMPARE(MsgF(u"Label4"_s, {u"E"_s}), u"E : lecteur inaccessible"_s);
        // An empty text stays empty whatever arguments are passed.
        catalogue.SetText(u"Label45"_s, QString());
        QCOMPARE(MsgF(u"Label45"_s, {u"1"_s, u"2"_s}), QString());
    }

    void fillsPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");
        QTest::newRow("two in order") << u"Importiere Datei %s von %s"_s << QStringList{u"3"_s, u"12"_s}
                                      << u"Importiere Datei 3 von 12"_s;
        // Arguments are put in left to right in one pass. The "%s" inserted by the first argument
        // is not scanned again, so the second argument fills the second placeholder.
        QTest::newRow("argument holding %s is not filled again")
            << u"%s und %s"_s << QStringList{u"%s"_s, u"b"_s} << u"%s und b"_s;
        // A placeholder without an argument stays as written, and spare arguments are dropped.
        QTest::newRow("too few arguments") << u"%s von %s"_s << QStringList{u"1"_s} << u"1 von %s"_s;
        QTest::newRow("too many arguments") << u"nur %s"_s << QStringList{u"1"_s, u"2"_s} << u"nur 1"_s;
        // %% gives one percent sign, %S is filled like %s, and %d or a trailing lone % are copied
        // unchanged.
        QTest::newRow("percent sign") << u"100%% von %s"_s << QStringList{u"x"_s} << u"100% von x"_s;
        QTest::newRow("capital S") << u"%S!"_s << QStringList{u"x"_s} << u"x!"_s;
        QTest::newRow("other directive stays") << u"%d %s %"_s << QStringList{u"x"_s} << u"%d x %"_s;
    }
    void fillsPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        QCOMPARE(FormatPattern(pattern, args), text);
    }
};

TQ5_TEST(TCatalogueTest)
#include "tst_Catalogue.moc"
