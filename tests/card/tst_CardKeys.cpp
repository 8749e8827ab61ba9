#include "card/CardExchange.h"
#include "card/CardKeys.h"
#include "card/MeasurementFile.h"
#include "platform/TError.h"
#include "tests/common/TestMain.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What the reader holds after a file's lines.
struct TRecords
{
    TKunde kunde;
    TMessung messung;
};

// Reads every line of bytes as the import does; lines of no key are passed over.
TRecords ReadKeys(const QByteArray& bytes, QStringList* keys)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TLineReader reader(buffer, u"TQ5_1.DAT"_s);
    TRecords records;
    QString line;
    while (reader.ReadLine(&line)) {
        if (const TCardKey* key = FindCardKey(line)) {
            ReadCardValue(*key, KeyValue(line), records.kunde, records.messung);
            keys->append(key->Name().toString());
        }
    }
    return records;
}

// Records with one customer field set.
TRecords Customer(QString TKunde::*field, const QString& value)
{
    TRecords r;
    r.kunde.*field = value;
    return r;
}

// Records with one test field set.
TRecords Test(QString TMessung::*field, const QString& value)
{
    TRecords r;
    r.messung.*field = value;
    return r;
}

// A customer line: the value padded with blanks to 30 characters.
QByteArray Padded(const char* key, const QByteArray& value)
{
    return key + ('=' + value) + QByteArray(30 - value.size(), ' ') + "\r\n";
}

} // namespace

Q_DECLARE_METATYPE(TRecords)

class TCardKeysTest : public QObject
{
    Q_OBJECT
private slots:
    // The writers put the keys out in this order; the instrument's files have it too.
    void keysInFileOrder()
    {
        QStringList names;
        for (const TCardKey& key : CardKeys())
            names << key.Name().toString();
        QCOMPARE(names,
                 (QStringList{u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s, u"MT"_s, u"SD"_s, u"SU"_s,
                              u"IN"_s, u"MD"_s, u"DS"_s, u"DE"_s, u"DM"_s, u"SZ"_s, u"ST"_s, u"ET"_s, u"EH"_s,
                              u"KS"_s, u"LD"_s, u"RD"_s, u"LR"_s, u"LU"_s, u"NR"_s, u"SM"_s, u"EM"_s}));
    }

    // Each key: a value written as the customer transfer and the demonstration data write it
    // (the line to the byte) comes back into its own field and no other.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<TRecords>("written");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("KN") << u"KN"_s << Customer(&TKunde::KN, u"4711"_s) << Padded("KN", "4711");
        QTest::newRow("K1") << u"K1"_s << Customer(&TKunde::K1, u"Jürgen Maß"_s)
                            << Padded("K1", "J\xfcrgen Ma\xdf");
        QTest::newRow("K2") << u"K2"_s << Customer(&TKunde::K2, u"Am  Bach 3"_s)
                            << Padded("K2", "Am  Bach 3");
        QTest::newRow("K3") << u"K3"_s << Customer(&TKunde::K3, u"12345 Ödorf"_s)
                            << Padded("K3", "12345 \xd6"
                                            "dorf");
        QTest::newRow("K4") << u"K4"_s << Customer(&TKunde::K4, u"0123/4567"_s) << Padded("K4", "0123/4567");
        QTest::newRow("K5") << u"K5"_s << Customer(&TKunde::K5, u"Neubau Backstube"_s)
                            << Padded("K5", "Neubau Backstube");
        TRecords mt = Test(&TMessung::MT, u"14"_s);
        mt.messung.MTNR = 14;
        QTest::newRow("MT") << u"MT"_s << mt << QByteArray("MT=14\r\n");
        QTest::newRow("SD") << u"SD"_s << Test(&TMessung::SD, u"04.03.24"_s) << QByteArray("SD=04.03.24\r\n");
        QTest::newRow("SU") << u"SU"_s << Test(&TMessung::SU, u"08:15:00"_s) << QByteArray("SU=08:15:00\r\n");
        QTest::newRow("IN") << u"IN"_s << Test(&TMessung::IN, u"0.5"_s) << QByteArray("IN=0.5\r\n");
        QTest::newRow("MD") << u"MD"_s << Test(&TMessung::MD, u"10"_s) << QByteArray("MD=10\r\n");
        QTest::newRow("DS") << u"DS"_s << Test(&TMessung::DS, u"1012.0"_s) << QByteArray("DS=1012.0\r\n");
        QTest::newRow("DE") << u"DE"_s << Test(&TMessung::DE, u"1009.6"_s) << QByteArray("DE=1009.6\r\n");
        QTest::newRow("DM") << u"DM"_s << Test(&TMessung::DM, u"2.4"_s) << QByteArray("DM=2.4\r\n");
        QTest::newRow("SZ") << u"SZ"_s << Test(&TMessung::SZ, u"10"_s) << QByteArray("SZ=10\r\n");
        QTest::newRow("ST") << u"ST"_s << Test(&TMessung::ST, u"18.2"_s) << QByteArray("ST=18.2\r\n");
        QTest::newRow("ET") << u"ET"_s << Test(&TMessung::ET, u"-3.5"_s) << QByteArray("ET=-3.5\r\n");
        // Test values are not trimmed: the unit's blanks stay.
        QTest::newRow("EH") << u"EH"_s << Test(&TMessung::EH, u" hPa "_s) << QByteArray("EH= hPa \r\n");
        QTest::newRow("KS") << u"KS"_s << Test(&TMessung::KS, u"1"_s) << QByteArray("KS=1\r\n");
        QTest::newRow("LD") << u"LD"_s << Test(&TMessung::LD, u"1,2 l/h"_s) << QByteArray("LD=1,2 l/h\r\n");
        QTest::newRow("RD") << u"RD"_s << Test(&TMessung::RD, u"150"_s) << QByteArray("RD=150\r\n");
        QTest::newRow("LR") << u"LR"_s << Test(&TMessung::LR, u"DN 100"_s) << QByteArray("LR=DN 100\r\n");
        QTest::newRow("LU") << u"LU"_s << Test(&TMessung::LU, u"25 m"_s) << QByteArray("LU=25 m\r\n");
        QTest::newRow("NR") << u"NR"_s << Test(&TMessung::NR, u"TQ5=20417"_s)
                            << QByteArray("NR=TQ5=20417\r\n");
        // The block markers carry nothing; their lines are still found as theirs.
        QTest::newRow("SM") << u"SM"_s << TRecords() << QByteArray("SM=\r\n");
        QTest::newRow("EM") << u"EM"_s << TRecords() << QByteArray("EM=\r\n");
    }
    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(TRecords, written);
        QFETCH(QByteArray, line);

        // A customer file with a test block, as the demonstration data write one.
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        WriteCustomerKeys(file, written.kunde);
        WriteTestKeys(file, written.messung);
        WriteTextLine(file, u"0;1012.0");
        WriteBlockEnd(file);
        const QByteArray bytes = file.data();
        QVERIFY2(bytes.contains(line), bytes.constData());
        // The customer transfer writes the same customer lines.
        QVERIFY(bytes.startsWith(CustomerFileBytes(written.kunde.KN, written.kunde.K1, written.kunde.K2,
                                                   written.kunde.K3, written.kunde.K4, written.kunde.K5)));

        QStringList keys;
        const TRecords read = ReadKeys(bytes, &keys);
        // Every customer line is written; of the test only what it holds, and the markers.
        QStringList expectedKeys{u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s};
        if (!expectedKeys.contains(key) && key != u"SM"_s && key != u"EM"_s)
            expectedKeys << key;
        expectedKeys << u"SM"_s << u"EM"_s;
        QCOMPARE(keys, expectedKeys);
        QCOMPARE(read.kunde, written.kunde);
        QCOMPARE(read.messung, written.messung);
    }

    void findKey_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key"); // empty: no key
        QTest::newRow("upper case") << u"KN=1"_s << u"KN"_s;
        QTest::newRow("lower case") << u"kn=1"_s << u"KN"_s;
        QTest::newRow("mixed case") << u"sM="_s << u"SM"_s;
        QTest::newRow("digit in the key") << u"k5=x"_s << u"K5"_s;
        QTest::newRow("unknown key") << u"XY=5"_s << QString();
        QTest::newRow("blank before =") << u"K1 =x"_s << QString();
        QTest::newRow("blank before the key") << u" K1=x"_s << QString();
        QTest::newRow("longer key") << u"KNX=1"_s << QString();
        QTest::newRow("one letter") << u"K=1"_s << QString();
        QTest::newRow("no =") << u"KN"_s << QString();
        QTest::newRow("reading row") << u"12;3.5"_s << QString();
        // A character beyond ASCII whose low byte is a key's letter is no key letter.
        QTest::newRow("letter beyond ASCII") << u"\u014bN=1"_s << QString();
        QTest::newRow("empty line") << QString() << QString();
    }
    void findKey()
    {
        QFETCH(QString, line);
        QFETCH(QString, key);
        const TCardKey* found = FindCardKey(line);
        QCOMPARE(found ? found->Name().toString() : QString(), key);
    }

    // A value the field cannot take ends the read with the conversion's own error; a test type is
    // read as the card writes whole numbers.
    void testTypeIsAWholeNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number"); // -1: the error
        QTest::newRow("number") << u"12"_s << 12;
        QTest::newRow("leading blanks and sign") << u"  +7"_s << 7;
        QTest::newRow("letters") << u"abc"_s << -1;
        QTest::newRow("decimal") << u"1.0"_s << -1;
        QTest::newRow("trailing blank") << u"3 "_s << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void testTypeIsAWholeNumber()
    {
        QFETCH(QString, value);
        QFETCH(int, number);
        const TCardKey* mt = FindCardKey(u"MT=");
        QVERIFY(mt);
        TKunde kunde;
        TMessung messung;
        kunde.KN = u"1"_s;
        if (number < 0) {
            try {
                ReadCardValue(*mt, value, kunde, messung);
                QFAIL("no error");
            } catch (const TError& e) {
                QCOMPARE(e.message(), u"'%1' ist kein gültiger Integerwert"_s.arg(value));
            }
        } else {
            ReadCardValue(*mt, value, kunde, messung);
            QCOMPARE(messung.MT, value);
            QCOMPARE(messung.MTNR, number);
        }
        // The customer is not the test type's business.
        QCOMPARE(kunde.KN, u"1"_s);
    }
};

TQ5_TEST(TCardKeysTest)
#include "tst_CardKeys.moc"
