#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uLanguage.h"
#include "tests/common/TestEnv.h"

#include <memory>
#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// The message catalogue where no window exists and no widget application runs: a language switch
// and every look-up work with Qt Core alone.
class TMessagesWithoutWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        // A German file whose text differs from the built-in one shows that the file was read.
        QVERIFY(WriteAll(LanguageFileName(u"DEU"_s),
                         "[LangResFrm]\r\nLabel84=Weiter ?\r\nLabel111=kein Eintrag\r\n"));
        QVERIFY(WriteAll(LanguageFileName(u"ENG"_s),
                         "[LangResFrm]\r\nLangResFrmCaption=Message texts\r\nLabel4=Drive %s: cannot be "
                         "accessed.\r\nLabel84=Continue ?\r\nMsgNoDate='%s' is not a valid date\r\n"
                         "NoSuchMessage=no message\r\n"));
        QVERIFY(WriteAll(LanguageFileName(u"FRA"_s),
                         "[LangResFrm]\r\nLabel4=Le lecteur %s: n'est pas accessible.\r\nLabel5=V\xe9"
                         "rifiez le lecteur.\r\nLabel84=Continuer ?\r\nMsgNoDate='%s' n'est pas une date "
                         "valide\r\n"));
    }
    void cleanup() { m_home.reset(); }

    void runsWithoutAnyGuiApplication()
    {
        QVERIFY(QCoreApplication::instance());
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    }

    // Switching DEU, ENG, FRA and back to DEU: each look-up gives the file's text of the language in
    // use; a text its file lacks stays as it was shown before; a name that is no entry gives nothing,
    // whatever a file says under it.
    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("texts"); // after DEU, ENG, FRA, DEU
        QTest::newRow("entry in every file")
            << u"Label84"_s << QStringList()
            << QStringList{u"Weiter ?"_s, u"Continue ?"_s, u"Continuer ?"_s, u"Weiter ?"_s};
        QTest::newRow("pattern with its argument")
            << u"Label4"_s << QStringList{u"E"_s}
            << QStringList{u"Auf Laufwerk E: kann nicht zugegriffen werden."_s,
                           u"Drive E: cannot be accessed."_s, u"Le lecteur E: n'est pas accessible."_s,
                           u"Auf Laufwerk E: kann nicht zugegriffen werden."_s};
        QTest::newRow("own message") << u"MsgNoDate"_s << QStringList{u"31.02.24"_s}
                                     << QStringList{u"'31.02.24' ist kein gültiges Datum"_s,
                                                    u"'31.02.24' is not a valid date"_s,
                                                    u"'31.02.24' n'est pas une date valide"_s,
                                                    u"'31.02.24' ist kein gültiges Datum"_s};
        const QString german = u"Prüfen Sie, ob sich ein Datenträger in dem Laufwerk befindet."_s;
        QTest::newRow("missing in the English file")
            << u"Label5"_s << QStringList() << QStringList{german, german, u"Vérifiez le lecteur."_s, german};
        QTest::newRow("unknown entry")
            << u"Label111"_s << QStringList() << QStringList{QString(), QString(), QString(), QString()};
        QTest::newRow("unknown message")
            << u"NoSuchMessage"_s << QStringList() << QStringList{QString(), QString(), QString(), QString()};
    }
    void textsFollowTheLanguage()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, args);
        QFETCH(QStringList, texts);
        const QStringList codes{u"DEU"_s, u"ENG"_s, u"FRA"_s, u"DEU"_s};
        for (int i = 0; i < codes.size(); ++i) {
            TMessageCatalogue::Instance().Load(codes[i]);
            QCOMPARE(MsgF(entry, args), texts[i]);
        }
    }

    // The file that lacked a text gets the one shown when it was loaded; the title is written back.
    void missingTextsAreWrittenBack()
    {
        TMessageCatalogue& catalogue = TMessageCatalogue::Instance();
        catalogue.Load(u"FRA"_s);
        catalogue.Load(u"ENG"_s);
        QCOMPARE(catalogue.Title(), u"Message texts"_s);
        const QByteArray eng = ReadAll(LanguageFileName(u"ENG"_s));
        QVERIFY2(eng.contains("\r\nLabel5=V\xe9rifiez le lecteur.\r\n"), eng.constData());
        QVERIFY2(eng.contains("\r\nLabel84=Continue ?\r\n"), eng.constData());
        QVERIFY2(eng.contains("\r\nMsgCannotWrite=Die Datei %s kann nicht geschrieben werden: %s\r\n"),
                 eng.constData());
        const QByteArray fra = ReadAll(LanguageFileName(u"FRA"_s));
        QVERIFY2(fra.contains("\r\nLangResFrmCaption=LangResFrm\r\n"), fra.constData());
    }

    // An error in the program's own words is told in the language loaded.
    void errorsFollowTheLanguage()
    {
        const TError error = OwnMessages::Error(u"MsgNoDate"_s, {u"31.02.24"_s});
        TMessageCatalogue::Instance().Load(u"FRA"_s);
        QCOMPARE(ErrorText(error), u"'31.02.24' n'est pas une date valide"_s);
        TMessageCatalogue::Instance().Load(u"ENG"_s);
        QCOMPARE(ErrorText(error), u"'31.02.24' is not a valid date"_s);
    }

private:
    std::unique_ptr<TTestHome> m_home;
};

int main(int argc, char** argv)
{
    // A fresh home before Qt reads anything, as for every other test executable.
    TTestHome home;
    QCoreApplication app(argc, argv);
    TMessagesWithoutWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MessagesWithoutWindows.moc"
