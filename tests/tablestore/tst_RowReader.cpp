#include "platform/TError.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using TRowList = QList<QVariantList>;

// What ForEachRow hands over for the fields, row by row.
TRowList Read(TTable& table, const QStringList& fields)
{
    TRowList rows;
    table.ForEachRow(fields, [&](const TRowValues& row) {
        QVariantList values;
        for (int k = 0; k < row.Count(); ++k) {
            if (row.IsNull(k) != row.Value(k).isNull())
                values.append(u"IsNull disagrees"_s);
            values.append(row.Value(k));
        }
        rows.append(values);
        return true;
    });
    return rows;
}

// The same fields read by walking the cursor from First to Eof.
TRowList WalkValues(TTable& table, const QStringList& fields)
{
    TRowList rows;
    for (table.First(); !table.Eof(); table.Next()) {
        QVariantList values;
        for (const QString& f : fields)
            values.append(table.FieldByName(f).Value());
        rows.append(values);
    }
    return rows;
}

// People in an order of their own, more than one fetch window of them, with nulls in every
// nullable field now and then and names that differ only in letter case.
void Crowd(TStoreFixture& f)
{
    f.Create();
    f.OpenTables(false);
    for (int i = 0; i < 150; ++i) {
        const QString name = (i % 2 ? u"p"_s : u"P"_s) + QString::number((i * 37) % 150);
        const QDate born = i % 7 == 0 ? QDate() : QDate(1950, 1, 1).addDays((i * 53) % 9000);
        const QString grade = i % 5 == 0 ? QString() : QString(QChar(u'A' + i % 4));
        f.AddPerson(name, born, grade, i * 0.25 - 10);
    }
}

} // namespace

class TRowReaderTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows come in the cursor's order with the values its fields give, fields in the order
    // asked for; the cursor stays where it was.
    void readsWhatTheCursorShows_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("order of adding") << QString();
        QTest::newRow("by name") << u"INAME"_s;
        QTest::newRow("by name, any case") << u"INAMECI"_s;
        QTest::newRow("born, newest first, nulls") << u"IBORN"_s;
        QTest::newRow("grade and name") << u"IGRADE"_s;
    }
    void readsWhatTheCursorShows()
    {
        QFETCH(QString, index);
        TStoreFixture f;
        Crowd(f);
        f.people.SetIndexName(index);
        const QStringList fields{u"GRADE"_s, u"ID"_s, u"BORN"_s, u"SCORE"_s, u"NAME"_s};
        const TRowList walked = WalkValues(f.people, fields);
        QCOMPARE(walked.size(), 150);

        f.people.SetRecNo(70);
        const TBookmark at = f.people.GetBookmark();
        QCOMPARE(Read(f.people, fields), walked);
        QCOMPARE(f.people.GetBookmark(), at);
        QCOMPARE(f.people.RecNo(), 70);
    }

    // A linked detail hands over the rows of the master's current row only.
    void linkedDetailReadsItsMastersRows()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"Ann"_s);
        f.AddPerson(u"Bob"_s);
        f.AddPerson(u"Cy"_s);
        f.AddVisit(1, QDate(2020, 1, 1), u"a1"_s);
        f.AddVisit(3, QDate(2021, 1, 1), u"c1"_s);
        f.AddVisit(1, QDate(2022, 1, 1), u"a2"_s);
        f.AddVisit(3, QDate(2019, 1, 1), u"X"_s);
        f.AddVisit(1, QDate(2021, 6, 1), u"a3"_s);
        f.db.Close();
        f.OpenTables(true);
        f.visits.SetIndexName(u"IPD"_s);
        const QStringList fields{u"WHAT"_s, u"DAY"_s};

        f.people.First();
        QCOMPARE(Read(f.visits, fields), TRowList({{u"a2"_s, QDate(2022, 1, 1)},
                                                   {u"a3"_s, QDate(2021, 6, 1)},
                                                   {u"a1"_s, QDate(2020, 1, 1)}}));
        f.people.Next();
        QCOMPARE(f.visits.ForEachRow(fields, [](const TRowValues&) { return true; }), 0);
        f.people.Next();
        QCOMPARE(Read(f.visits, fields),
                 TRowList({{u"c1"_s, QDate(2021, 1, 1)}, {u"X"_s, QDate(2019, 1, 1)}}));
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"c1"_s);
    }

    // A changed row being edited is stored first and read as stored; returning false stops the
    // pass; an unknown field is refused before any row is handed over.
    void editsStopsAndUnknownFields()
    {
        TStoreFixture f;
        Crowd(f);
        f.people.SetRecNo(3);
        f.people.Edit();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"changed"_s);
        QStringList names;
        const int handed = f.people.ForEachRow({u"NAME"_s}, [&](const TRowValues& row) {
            names.append(row.Value(0).toString());
            return names.size() < 4;
        });
        QCOMPARE(handed, 4);
        QCOMPARE(names.value(2), u"changed"_s);
        QCOMPARE(f.people.State(), TDataSetState::Browse);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"changed"_s);

        bool called = false;
        QVERIFY_THROWS_EXCEPTION(TError, f.people.ForEachRow({u"NAME"_s, u"NOPE"_s}, [&](const TRowValues&) {
            called = true;
            return true;
        }));
        QVERIFY(!called);
    }

    // Date, Time and Number give a value exactly where Value gives a valid date, time or number,
    // and the same one, whatever the file holds in the field (written past the store, as an old or
    // damaged file may hold it); a field of another type gives none.
    void typedReadsAgreeWithValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored"); // an SQL literal
        QTest::newRow("date") << u"BORN"_s << u"'2024-02-29'"_s;
        QTest::newRow("date that does not exist") << u"BORN"_s << u"'2023-02-29'"_s;
        QTest::newRow("date, empty text") << u"BORN"_s << u"''"_s;
        QTest::newRow("date, other text") << u"BORN"_s << u"'29.02.2024'"_s;
        QTest::newRow("date, a number") << u"BORN"_s << u"20240229"_s;
        QTest::newRow("date, null") << u"BORN"_s << u"NULL"_s;
        QTest::newRow("time") << u"AT"_s << u"'23:59:58'"_s;
        QTest::newRow("time out of range") << u"AT"_s << u"'24:00:00'"_s;
        QTest::newRow("time, a number") << u"AT"_s << u"1.5"_s;
        QTest::newRow("number") << u"SCORE"_s << u"-2.25"_s;
        QTest::newRow("number, whole") << u"SCORE"_s << u"7"_s;
        QTest::newRow("number as text") << u"SCORE"_s << u"'1.5'"_s;
        QTest::newRow("number, empty text") << u"SCORE"_s << u"''"_s;
        QTest::newRow("number, other text") << u"SCORE"_s << u"'1,5'"_s;
        QTest::newRow("number, null") << u"SCORE"_s << u"NULL"_s;
        QTest::newRow("text field with a date") << u"NAME"_s << u"'2024-02-29'"_s;
        QTest::newRow("text field with a number") << u"GRADE"_s << u"'1.5'"_s;
    }
    void typedReadsAgreeWithValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"Ann"_s);
        try {
            f.db.Execute(u"UPDATE \"People\" SET \"%1\" = %2"_s.arg(field, stored));
        } catch (const TError&) {
            if (!f.OnServer())
                throw;
            QSKIP("the server's column of this type holds no such value");
        }
        int rows = 0;
        f.people.ForEachRow({field}, [&](const TRowValues& row) {
            ++rows;
            const QVariant v = row.Value(0);
            QDate date;
            QTime time;
            double number = 0;
            const bool isDate = v.typeId() == QMetaType::QDate && v.toDate().isValid();
            const bool isTime = v.typeId() == QMetaType::QTime && v.toTime().isValid();
            const bool isNumber = v.typeId() == QMetaType::Double;
            [&] {
                QCOMPARE(row.Date(0, &date), isDate);
                QCOMPARE(row.Time(0, &time), isTime);
                QCOMPARE(row.Number(0, &number), isNumber);
                if (isDate)
                    QCOMPARE(date, v.toDate());
                if (isTime)
                    QCOMPARE(time, v.toTime());
                if (isNumber)
                    QCOMPARE(number, v.toDouble());
            }();
            return true;
        });
        QCOMPARE(rows, 1);
    }
};

TQ5_TEST(TRowReaderTest)
#include "tst_RowReader.moc"
