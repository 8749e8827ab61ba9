#include "platform/Win1252.h"
#include "tests/common/TestMain.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TWin1252Test : public QObject
{
    Q_OBJECT
private slots:
    // Card rows, logger files and worksheets pass single-byte text through the codec: every byte
    // must come back as it was, the five the set leaves undefined included.
    void everyByteRoundTrips()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString decoded = Win1252::Decode(all);
        QCOMPARE(decoded.size(), 256);
        QCOMPARE(QSet<QChar>(decoded.begin(), decoded.end()).size(), 256);
        QCOMPARE(Win1252::Encode(decoded), all);
        for (int b = 0; b < 256; ++b) {
            QCOMPARE(Win1252::DecodeChar(uchar(b)), decoded[b]);
            QCOMPARE(uchar(Win1252::EncodeChar(decoded[b])), uchar(b));
        }
    }

    // Characters the set has no byte for still become "?", the C1 controls that stand behind a
    // defined byte among them (0x80 is the euro sign, not U+0080).
    void charactersOutsideTheSet()
    {
        QCOMPARE(Win1252::Encode(u"\u0080\u009f\u0100\u20ad\U0001F600x"), QByteArray("?????x"));
        QCOMPARE(Win1252::Encode(u"\u20ac\u0178\u00ff"), QByteArray("\x80\x9f\xff"));
    }

    // Files that declare the code page (worksheets, customer files) get no byte it leaves
    // undefined; the number of characters that became "?" is told.
    void encodeDefined_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("replaced");
        QTest::newRow("defined characters") << u"\u20ac\u00fc\u0178 ?"_s << QByteArray("\x80\xfc\x9f ?") << 0;
        QTest::newRow("the five undefined bytes' characters")
            << u"\u0081\u008d\u008f\u0090\u009d"_s << QByteArray("?????") << 5;
        QTest::newRow("outside the set") << u"\u0141\u00f3d\u017a"_s
                                         << QByteArray("?\xf3"
                                                       "d?")
                                         << 2;
        QTest::newRow("a character beyond 16 bits is one") << u"a\U0001F600b"_s << QByteArray("a?b") << 1;
    }
    void encodeDefined()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, replaced);
        qsizetype count = -1;
        QCOMPARE(Win1252::EncodeDefined(text, &count), bytes);
        QCOMPARE(int(count), replaced);
    }
};

TQ5_TEST(TWin1252Test)
#include "tst_Win1252.moc"
