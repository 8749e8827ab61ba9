/*
 * Tests TBulkAppender, which adds rows to an open table inside a transaction. Each case makes a
 * fixture, appends with SetValue or the typed setters, and ends with Finish and Commit, or with
 * Discard or Rollback. What was stored is read back through a second cursor by Rows. It is then
 * compared with rows posted through the table, with an index order, with the master's link value,
 * and with what a rollback leaves. The last case checks the errors for a missing transaction, an
 * unknown field, values a field cannot take and a closed table.
 */
#include "platform/TError.h"
#include "tablestore/TBulkAppender.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Two people, Ann with one visit; the visits linked to the people.
void TwoPeople(TStoreFixture& f)
{
    // The tables are opened unlinked first, so the visit's PERSON 1 is stored as given; Ann, added
    // first, is the person with ID 1.
    f.Create();
    f.OpenTables(false);
    f.AddPerson(u"Ann"_s);
    f.AddPerson(u"Bob"_s);
    f.AddVisit(1, QDate(2020, 1, 1), u"a1"_s);
    // Closing drops the connection, so OpenTables(true) opens it again and links visits to people.
    f.db.Close();
    f.OpenTables(true);
}

// Every row of the table in the order they were added: the named fields as the cursor reads them.
QList<QVariantList> Rows(TStoreFixture& f, const QString& table, const QStringList& fields)
{
    // A cursor of its own on the same connection and not linked, so it sees every row of the
    // table, not only the master's.
    TTable all;
    all.SetDatabase(&f.db);
    all.SetTableName(table);
    all.Open();
    QList<QVariantList> rows;
    all.ForEachRow(fields, [&](const TRowValues& row) {
        QVariantList values;
        for (int k = 0; k < row.Count(); ++k)
            values.append(row.Value(k));
        rows.append(values);
        return true;
    });
    return rows;
}

} // namespace

class TBulkAppenderTest : public QObject
{
    Q_OBJECT
private slots:
    // A value goes into the file as a posted row's value does: the same value reads back, and
    // dates and times sort as the cursor's own rows do.
    void storesValuesAsPostDoes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("date") << u"BORN"_s << QVariant(QDate(1999, 12, 31)) << QVariant(QDate(1999, 12, 31));
        QTest::newRow("first day of year 1")
            << u"BORN"_s << QVariant(QDate(1, 1, 1)) << QVariant(QDate(1, 1, 1));
        QTest::newRow("last day of 9999")
            << u"BORN"_s << QVariant(QDate(9999, 12, 31)) << QVariant(QDate(9999, 12, 31));
        // Day.month.two-digit-year text: "01.02.03" reads as 1 February 2003.
        QTest::newRow("date as text") << u"BORN"_s << QVariant(u"01.02.03"_s) << QVariant(QDate(2003, 2, 1));
        QTest::newRow("time, whole second")
            << u"AT"_s << QVariant(QTime(9, 5, 7)) << QVariant(QTime(9, 5, 7));
        QTest::newRow("time with milliseconds")
            << u"AT"_s << QVariant(QTime(9, 5, 7, 900)) << QVariant(QTime(9, 5, 7, 900));
        QTest::newRow("float") << u"SCORE"_s << QVariant(1234.5) << QVariant(1234.5);
        QTest::newRow("float as text") << u"SCORE"_s << QVariant(u" 2.5e3"_s) << QVariant(2500.0);
        // NAME holds 10 characters, so "Bartholomew Jones" keeps "Bartholome".
        QTest::newRow("text cut to its field")
            << u"NAME"_s << QVariant(u"Bartholomew Jones"_s) << QVariant(u"Bartholome"_s);
        // An empty string is stored as null, not as an empty text.
        QTest::newRow("empty text is empty") << u"GRADE"_s << QVariant(QString()) << QVariant();
        // Bulk rows may travel as text with separators and escapes of their own.
        const QString hostile = u"tab\there, line\nbreak, \\N, back\\slash, 'single' \"double\" \r"_s;
        QTest::newRow("separators, escapes and quotes")
            << u"NOTE"_s << QVariant(hostile) << QVariant(hostile);
        QTest::newRow("the null marker as text") << u"NOTE"_s << QVariant(u"\\N"_s) << QVariant(u"\\N"_s);
        // The cut counts characters, not bytes: eleven characters become the ten of "Müßiggänge".
        QTest::newRow("umlauts") << u"NAME"_s << QVariant(u"Müßiggänger"_s) << QVariant(u"Müßiggänge"_s);
        QTest::newRow("null") << u"BORN"_s << QVariant() << QVariant();
    }
    void storesValuesAsPostDoes()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QVariant, read);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.people.Append();
        f.people.FieldByName(field).SetValue(value);
        f.people.Post();
        f.db.StartTransaction();
        TBulkAppender rows(f.people, {field});
        rows.SetValue(0, value);
        rows.Append();
        rows.Finish();
        f.db.Commit();

        const QList<QVariantList> stored = Rows(f, u"People"_s, {field});
        QCOMPARE(stored.size(), 2);
        // Row 0 was posted and row 1 came from the appender; both must read as expected and as
        // each other.
        QCOMPARE(stored[1][0], read);
        QCOMPARE(stored[1][0], stored[0][0]);
    }

    // The typed setters keep what SetValue keeps, also when a row's day repeats the last one's or
    // a value came the other way in between.
    void typedSettersKeepWhatSetValueKeeps()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.db.StartTransaction();
        // Each Append starts an empty row: the second row sets only BORN, and its AT and SCORE
        // read back null.
        TBulkAppender rows(f.people, {u"BORN"_s, u"AT"_s, u"SCORE"_s});
        const QDate d1(2010, 3, 14), d2(2010, 3, 15);
        rows.SetDate(0, d1);
        rows.SetTime(1, QTime(23, 59, 59, 999));
        // 0.1f is kept at float precision, so it reads back as double(0.1f), not as 0.1.
        rows.SetFloat(2, 0.1f);
        rows.Append();
        rows.SetDate(0, d1);
        rows.Append();
        // "02.01.20" reads as 2 January 2020; the SetDate of d1 that follows a value set as text
        // must still store d1.
        rows.SetValue(0, u"02.01.20"_s);
        rows.Append();
        rows.SetDate(0, d1);
        rows.Append();
        rows.SetDate(0, d2);
        // An invalid QTime stores null.
        rows.SetTime(1, QTime());
        rows.Append();
        rows.SetDate(0, QDate());
        rows.SetFloat(2, 7);
        rows.Append();
        // A day past 9999 throws and adds no row, so this appender gives six rows.
        QVERIFY_THROWS_EXCEPTION(TError, rows.SetDate(0, QDate(10000, 1, 1)));
        // A field of another type takes the value as SetValue does.
        TBulkAppender names(f.people, {u"NAME"_s});
        // A date set into the text field NAME becomes "14.03.10", the day.month.two-digit-year
        // text; its row is the last in the table.
        names.SetDate(0, d1);
        names.Append();
        rows.Finish();
        names.Finish();
        f.db.Commit();

        const QVariant none;
        QCOMPARE(Rows(f, u"People"_s, {u"BORN"_s, u"AT"_s, u"SCORE"_s, u"NAME"_s}),
                 QList<QVariantList>({{d1, QTime(23, 59, 59, 999), double(0.1f), none},
                                      {d1, none, none, none},
                                      {QDate(2020, 1, 2), none, none, none},
                                      {d1, none, none, none},
                                      {d2, none, none, none},
                                      {none, none, 7.0, none},
                                      {none, none, none, u"14.03.10"_s}}));
    }

    void datesAndTimesSortInTimeOrder()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.db.StartTransaction();
        TBulkAppender rows(f.people, {u"NAME"_s, u"BORN"_s});
        // Year 999 is the oldest. A text compare of an unpadded year would put "999" ahead of
        // "2010" in a descending order, so the walk checks that the order follows time.
        const QList<std::pair<QString, QDate>> people = {
            {u"mid"_s, QDate(2010, 3, 14)}, {u"old"_s, QDate(999, 1, 2)}, {u"new"_s, QDate(2010, 11, 2)}};
        for (const auto& [name, born] : people) {
            rows.SetValue(0, name);
            rows.SetValue(1, born);
            rows.Append();
        }
        rows.Finish();
        f.db.Commit();
        // IBORN is descending, so the latest birth comes first.
        f.people.SetIndexName(u"IBORN"_s);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"new"_s, u"mid"_s, u"old"_s}));
    }

    // The rows of a linked table belong to the master's current row, and the table's cursors
    // see them without being refreshed.
    void linkedRowsGetTheMastersValue()
    {
        TStoreFixture f;
        TwoPeople(f);
        // Last is Bob, ID 2, who has no visits yet.
        f.people.Last();
        QCOMPARE(f.visits.RecordCount(), 0);
        f.db.StartTransaction();
        // PERSON is not among the fields, so each row takes the master's current ID, 2.
        TBulkAppender rows(f.visits, {u"DAY"_s, u"WHAT"_s});
        for (const QString& what : {u"b1"_s, u"b2"_s}) {
            rows.SetValue(0, QDate(2024, 5, 6));
            rows.SetValue(1, what);
            rows.Append();
        }
        QCOMPARE(rows.RowCount(), 2);
        // The visits cursor counts both rows before Finish, without a refresh.
        QCOMPARE(f.visits.RecordCount(), 2);
        QCOMPARE(Walk(f.visits, u"WHAT"_s), QStringList({u"b1"_s, u"b2"_s}));
        rows.Finish();
        f.db.Commit();

        const QList<QVariantList> stored = Rows(f, u"Visits"_s, {u"PERSON"_s, u"WHAT"_s});
        QCOMPARE(stored,
                 QList<QVariantList>({{qint64(1), u"a1"_s}, {qint64(2), u"b1"_s}, {qint64(2), u"b2"_s}}));
        // Back on Ann, the linked cursor shows only her visit.
        f.people.First();
        QCOMPARE(Walk(f.visits, u"WHAT"_s), QStringList({u"a1"_s}));
    }

    // Discard takes back the appender's rows only: what the transaction held before stays, and the
    // transaction goes on. Rows that were kept go with a rollback of their transaction.
    void discardTakesBackOnlyItsOwnRows()
    {
        TStoreFixture f;
        TwoPeople(f);
        f.db.StartTransaction();
        // Cy is written in the transaction before the appender exists, so Discard must leave him.
        f.AddPerson(u"Cy"_s);
        {
            TBulkAppender rows(f.visits, {u"WHAT"_s});
            rows.SetValue(0, u"c1"_s);
            rows.Append();
            rows.Append();
            QCOMPARE(f.visits.RecordCount(), 2);
            rows.Discard();
            QCOMPARE(rows.RowCount(), 0);
            QCOMPARE(f.visits.RecordCount(), 0);
            // After Discard the appender takes no more rows.
            QVERIFY_THROWS_EXCEPTION(TError, rows.Append());
        }
        // The transaction stays open after Discard, so Cy and the later rows commit together.
        QVERIFY(f.db.InTransaction());
        {
            TBulkAppender rows(f.visits, {u"WHAT"_s});
            rows.SetValue(0, u"c2"_s);
            rows.Append();
            rows.Finish();
        }
        f.db.Commit();
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"Ann"_s, u"Bob"_s, u"Cy"_s}));
        QCOMPARE(Rows(f, u"Visits"_s, {u"WHAT"_s}), QList<QVariantList>({{u"a1"_s}, {u"c2"_s}}));

        f.db.StartTransaction();
        {
            TBulkAppender rows(f.visits, {u"WHAT"_s});
            rows.SetValue(0, u"c3"_s);
            rows.Append();
            rows.Finish();
        }
        // c3 was finished but not committed, so the rollback removes it.
        f.db.Rollback();
        QCOMPARE(Rows(f, u"Visits"_s, {u"WHAT"_s}), QList<QVariantList>({{u"a1"_s}, {u"c2"_s}}));
    }

    void refusals()
    {
        TStoreFixture f;
        TwoPeople(f);
        try {
            TBulkAppender rows(f.visits, {u"WHAT"_s});
            QFAIL("appended outside a transaction");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"No transaction is active on database 'Test'"_s);
        }
        f.db.StartTransaction();
        try {
            TBulkAppender rows(f.visits, {u"WHAT"_s, u"NOPE"_s});
            QFAIL("appended to a field that is not there");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"Visits: Field 'NOPE' not found"_s);
        }
        // A value the field cannot take stores nothing; the next row goes in as given.
        TBulkAppender rows(f.visits, {u"DAY"_s, u"WHAT"_s});
        // WHAT is set before the bad day, so the case shows that a failed SetValue leaves the
        // row's other fields.
        rows.SetValue(1, u"kept"_s);
        try {
            // 31 February does not exist, so the text is refused.
            rows.SetValue(0, u"31.02.20"_s);
            QFAIL("a day that is not in the calendar");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"'31.02.20' is not a valid date"_s);
        }
        // Days the file's "YYYY-MM-DD" cannot hold.
        for (const QDate day : {QDate(10000, 1, 1), QDate(-1, 12, 31)})
            QVERIFY_THROWS_EXCEPTION(TError, rows.SetValue(0, day));
        // DAY reads back null, since neither the bad text nor the two out-of-range days reached
        // the row.
        rows.Append();
        rows.Finish();
        f.db.Commit();
        QCOMPARE(Rows(f, u"Visits"_s, {u"DAY"_s, u"WHAT"_s}),
                 QList<QVariantList>({{QDate(2020, 1, 1), u"a1"_s}, {QVariant(), u"kept"_s}}));

        f.visits.Close();
        // A closed table is refused when the appender is constructed.
        QVERIFY_THROWS_EXCEPTION(TError, TBulkAppender(f.visits, {u"WHAT"_s}));
    }
};

TQ5_TEST(TBulkAppenderTest)
#include "tst_BulkAppender.moc"
