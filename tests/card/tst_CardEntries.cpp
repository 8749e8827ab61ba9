#include "dialogs/ErrorGuard.h"
#include "tests/card/CardRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

const QByteArray kCard =
    Lines({"KN=7", "K1=Muster", "MT=1", "SD=14.03.10", "SU=09:15:00", "IN=1", "SM=", "0;1.5", "EM="});

} // namespace

// Entries of a card that are no plain files, and card text that looks like a message pattern.
class TCardEntriesTest : public QObject
{
    Q_OBJECT
private slots:
    // Only regular files of a bounded size are read; every other "*.DAT" entry is named in the
    // protocol with the reason, and the import goes on with the rest.
    void entriesThatAreNoFilesAreSkipped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
#ifndef _WIN32 // pipes, devices and links are the Unix file system's (tests/windows/linux-only.txt)
        QTest::newRow("named pipe") << u"fifo"_s << u"keine gewöhnliche Datei"_s;
        QTest::newRow("link to /dev/zero") << u"zero"_s << u"keine gewöhnliche Datei"_s;
        QTest::newRow("link to a card file") << u"link"_s << u"keine gewöhnliche Datei"_s;
#endif
        QTest::newRow("folder") << u"folder"_s << QString();
        QTest::newRow("larger than the bound") << u"huge"_s << u"größer als 536870912 Byte"_s;
    }
    void entriesThatAreNoFilesAreSkipped()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TCardRig rig;
        rig.WriteCard(u"GOOD.DAT"_s, kCard);
        const QString odd = rig.CardPath(u"ODD.DAT"_s);
        if (kind == u"fifo"_s) {
#ifndef _WIN32
            QCOMPARE(mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
#endif
        } else if (kind == u"zero"_s)
            QVERIFY(QFile::link(u"/dev/zero"_s, odd));
        else if (kind == u"link"_s)
            QVERIFY(QFile::link(rig.CardPath(u"GOOD.DAT"_s), odd));
        else if (kind == u"folder"_s)
            QVERIFY(QDir().mkpath(odd));
        else {
            // Sparse: no disk space is taken.
            QFile f(odd);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(MaxCardFileSize + 1));
        }

        QStringList files;
        QStringList skipped;
        ListCardFiles(rig.card, files, &skipped);
        QCOMPARE(files, QStringList{rig.CardPath(u"GOOD.DAT"_s)});
        if (reason.isEmpty()) {
            QVERIFY(skipped.isEmpty()); // a folder is no card file at all
        } else {
            QCOMPARE(skipped.size(), 1);
            QVERIFY2(skipped[0].contains(QDir::toNativeSeparators(odd)), qPrintable(skipped[0]));
            QVERIFY2(skipped[0].contains(reason), qPrintable(skipped[0]));
        }

        // A pipe would hold the import at its opening for ever: should the import open it
        // anyway, a writer comes after a while and lets the test fail instead of hang.
        std::unique_ptr<QThread> writer;
#ifndef _WIN32
        if (kind == u"fifo"_s) {
            writer.reset(QThread::create([odd] {
                QThread::sleep(5);
                const int fd = ::open(QFile::encodeName(odd).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }));
            writer->start();
        }
#endif
        TScriptedDialogs dialogs;
        QVERIFY(Guarded(nullptr, [&] { LoadMesFromCard(rig.host); }));
        if (writer)
            writer->wait();
        QCOMPARE(rig.Count(u"MessdatenTable"_s), 1);
        if (!reason.isEmpty())
            QVERIFY2(rig.protocol.contains(skipped[0]), qPrintable(rig.protocol.join(u'\n')));
    }

    // Card text goes into messages as it stands: "%1" in a value is no place for the line number.
    void cardTextIsNoMessagePattern_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("MT=x%1") << Lines({"KN=1", "MT=x%1"})
                                << u"'x%1' ist kein gültiger Integerwert (KUNDE.DAT, Zeile 2)"_s;
        QTest::newRow("SU=%2%3") << Lines({"KN=1", "MT=1", "SD=14.03.10", "SU=%2%3", "SM="})
                                 << u"'%2%3' ist keine gültige Uhrzeit (KUNDE.DAT, Zeile 5)"_s;
        QTest::newRow("IN=%s") << Lines({"KN=1", "MT=1", "SD=14.03.10", "SU=10:00:00", "IN=%s", "SM=", "0;1",
                                         "EM="})
                               << u"'%s' ist kein gültiger Gleitkommawert (KUNDE.DAT, Zeile 8)"_s;
    }
    void cardTextIsNoMessagePattern()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, message);
        TCardRig rig;
        rig.WriteCard(u"KUNDE.DAT"_s, card);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QVERIFY(!Guarded(nullptr, [&] { LoadMesFromCard(rig.host); }));
        QCOMPARE(dialogs.messages.size(), 1);
        // The message's last line names the card.
        QCOMPARE(dialogs.messages[0].text.section(u'\r', 0, 0), message);
    }
};

TQ5_TEST(TCardEntriesTest)
#include "tst_CardEntries.moc"
