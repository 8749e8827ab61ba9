/*
 * Tests the table cursor against a freshly created store: walking each sort order forwards and
 * backwards, jumping by record number, by value and by bookmark, appending, editing, deleting and
 * cancelling rows, posting a new row only when its unique key is absent, converting and storing
 * field values, and showing a large table through a list model. Each test slot builds its own
 * TStoreFixture and calls Create and then OpenTables(false) before touching f.people, so no state
 * is shared between slots. The order test builds its expected row order in memory by stably
 * sorting a mirror of the rows it added, then compares that with what the cursor walks.
 */
#include "platform/TError.h"
#include "tablestore/TTableModel.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <QItemSelectionModel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The people the order tests walk: many equal keys, empty names and dates, mixed letter case,
// grades that sort differently as text and as numbers; more rows than one fetch window.
struct TPerson
{
    // The number the row is expected to get: rows are numbered 1..150 in the order they are added,
    // and the order test compares these numbers with the stored ID field.
    int id;
    // std::nullopt marks an empty value; the same empty value goes to the store as an empty
    // QString or QDate.
    std::optional<QString> name;
    std::optional<QDate> born;
    std::optional<QString> grade;
};

// Adds 150 people in one transaction and returns their mirror in added order. For example, i = 5
// gives no name (names[5] is empty), no birth date (5 % 5 == 0) and grade "11" (35 % 12). i = 12
// gives no name, born 1980-01-01 and no grade.
QList<TPerson> OrderFixture(TStoreFixture& f)
{
    // Slot 5 is the empty name. "anna" and "Anna" differ only in letter case, so a case-blind
    // order ties them.
    static const QString names[] = {u"anna"_s, u"Bert"_s, u"carl"_s, u"Dora"_s,
                                    u"emil"_s, QString(), u"Anna"_s};
    QList<TPerson> people;
    // One transaction around all 150 inserts; it is committed only after the loop.
    f.db.StartTransaction();
    for (int i = 1; i <= 150; ++i) {
        TPerson p{i, {}, {}, {}};
        if (!names[i % 7].isEmpty())
            p.name = names[i % 7];
        // Every fifth row has no birth date; the others take one of only six dates (year 1980 to
        // 1982, January or February, day 1), so many rows share a key.
        if (i % 5)
            p.born = QDate(1980 + i % 3, 1 + i % 2, 1);
        // Every fourth row has no grade. The rest get i * 7 % 12, a value from 0 to 11 kept as
        // text, so "10" and "11" sort before "2".
        if (i % 4)
            p.grade = QString::number(i * 7 % 12);
        // Absent values go to the store as empty QString or QDate, while the mirror keeps
        // std::nullopt. CompareOpt ranks nullopt lowest, so the test expects the store to sort
        // empty values first in ascending order.
        f.AddPerson(p.name.value_or(QString()), p.born.value_or(QDate()), p.grade.value_or(QString()));
        people.append(p);
    }
    f.db.Commit();
    return people;
}

// -1, 0, 1 with an empty value below every other one.
template <typename T> int CompareOpt(const std::optional<T>& a, const std::optional<T>& b, auto less)
{
    // Two empty values are equal, which leaves them to the stable sort's added order.
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // The comparison is tried in both directions so that a pair with neither one less counts as
    // equal. For example, with std::less<QString>, "10" against "2" gives -1.
    if (less(*a, *b))
        return -1;
    if (less(*b, *a))
        return 1;
    return 0;
}

// Raises only the ASCII letters a to z by 32. Every other character, umlauts included, stays as it
// is: "anna" becomes "ANNA", the same as "Anna" raised.
QString AsciiUpper(const QString& s)
{
    QString u = s;
    for (QChar& c : u)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return u;
}

using TCompare = std::function<int(const TPerson&, const TPerson&)>;

// Compares names with QString's operator<, which goes by UTF-16 code units, so capitals sort
// before small letters. The expected order is: empty, "Anna", "Bert", "Dora", "anna", "carl",
// "emil".
TCompare ByName()
{
    return
        [](const TPerson& a, const TPerson& b) { return CompareOpt(a.name, b.name, std::less<QString>()); };
}

} // namespace

// A QtTest object whose private slots are the test cases. Each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TCursorTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row names either an index or a list of field names, plus the in-memory order that the
    // walk must match. The "iname" row expects index names to match regardless of letter case.
    void walksEveryOrderBothWays_data()
    {
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<QString>("fieldNames");
        QTest::addColumn<int>("order");
        // 0 as added, 1 name, 2 name without regard to case, 3 birth newest first, 4 grade as text then name
        QTest::newRow("as added") << QString() << QString() << 0;
        QTest::newRow("index on name") << u"INAME"_s << QString() << 1;
        QTest::newRow("index name in other case") << u"iname"_s << QString() << 1;
        QTest::newRow("name without regard to case") << u"INAMECI"_s << QString() << 2;
        QTest::newRow("birth descending") << u"IBORN"_s << QString() << 3;
        QTest::newRow("grade as text, then name") << u"IGRADE"_s << QString() << 4;
        QTest::newRow("field names") << QString() << u"NAME"_s << 1;
    }
    // Builds the expected list of IDs, walks it forwards, walks it backwards from a fresh state,
    // and then checks positioning by record number, by Locate, by Next and Prior, and by MoveBy in
    // the chosen order.
    void walksEveryOrderBothWays()
    {
        QFETCH(QString, indexName);
        QFETCH(QString, fieldNames);
        QFETCH(int, order);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        QList<TPerson> people = OrderFixture(f);

        // Each comparison returns a negative, zero or positive number. The lambda passed to
        // stable_sort turns it into a less-than test.
        TCompare cmp;
        switch (order) {
        case 1:
            cmp = ByName();
            break;
        case 2:
            cmp = [](const TPerson& a, const TPerson& b) {
                auto up = [](const std::optional<QString>& s) {
                    return s ? std::optional<QString>(AsciiUpper(*s)) : std::nullopt;
                };
                return CompareOpt(up(a.name), up(b.name), std::less<QString>());
            };
            break;
        case 3:
            // Newest first; a person without a date sorts below every date, so last.
            cmp = [](const TPerson& a, const TPerson& b) {
                // Negating the comparison puts newer dates first. Rows with equal dates still keep
                // their added order, because the stable sort does not reverse ties.
                return -CompareOpt(a.born, b.born, std::less<QDate>());
            };
            break;
        case 4:
            cmp = [](const TPerson& a, const TPerson& b) {
                // The grade is compared as text ("10" < "11" < "2"), and the name decides only
                // between equal grades.
                const int g = CompareOpt(a.grade, b.grade, std::less<QString>());
                return g ? g : CompareOpt(a.name, b.name, std::less<QString>());
            };
            break;
        default:
            // Every pair is equal here, so the stable sort leaves the rows in the order they were
            // added, which is also ID order.
            cmp = [](const TPerson&, const TPerson&) { return 0; };
        }
        // Rows with equal keys stay in the order they were added.
        std::stable_sort(people.begin(), people.end(),
                         [&](const TPerson& a, const TPerson& b) { return cmp(a, b) < 0; });
        QStringList expected;
        for (const TPerson& p : people)
            expected.append(QString::number(p.id));

        // The order is chosen only after all rows exist, so the table has to sort the rows it
        // already holds.
        if (!indexName.isEmpty())
            f.people.SetIndexName(indexName);
        if (!fieldNames.isEmpty())
            f.people.SetIndexFieldNames(fieldNames);

        QCOMPARE(Walk(f.people, u"ID"_s), expected);
        QStringList back = expected;
        std::reverse(back.begin(), back.end());
        f.people.Refresh(); // nothing fetched: walking back reads every window from its end
        QCOMPARE(WalkBack(f.people, u"ID"_s), back);
        // The count stays 150 after both walks; walking neither adds rows nor drops them.
        QCOMPARE(f.people.RecordCount(), 150);

        // Jumping to a row by position, and moving on from a row found by value.
        TField& id = f.people.FieldByName(u"ID"_s);
        // Positions near the start, in the middle, at the very end, and then back near the start
        // again, so the cursor is moved in both directions.
        for (int recNo : {1, 64, 65, 99, 128, 150, 3}) {
            f.people.SetRecNo(recNo);
            // RecNo counts from 1, while expected counts from 0.
            QCOMPARE(id.AsString(), expected[recNo - 1]);
            QCOMPARE(f.people.RecNo(), recNo);
        }
        // These positions are 0-based. Locate is called again before Next and before Prior because
        // each move shifts the cursor away from the row that was found.
        for (int at : {0, 5, 63, 64, 100, 149}) {
            QVERIFY(f.people.Locate(u"ID"_s, expected[at].toInt()));
            QCOMPARE(f.people.RecNo(), at + 1);
            QVERIFY(f.people.Locate(u"ID"_s, expected[at].toInt()));
            f.people.Next();
            // At the last row Next stays put and sets Eof; at the first row Prior stays put and
            // sets Bof.
            QCOMPARE(id.AsString(), expected[std::min(at + 1, 149)]);
            QCOMPARE(f.people.Eof(), at == 149);
            QVERIFY(f.people.Locate(u"ID"_s, expected[at].toInt()));
            f.people.Prior();
            QCOMPARE(id.AsString(), expected[std::max(at - 1, 0)]);
            QCOMPARE(f.people.Bof(), at == 0);
        }
        f.people.SetRecNo(10);
        // MoveBy returns how many rows it actually moved. From row 10, asking for -1000 moves only
        // 9 rows, to row 1.
        QCOMPARE(f.people.MoveBy(-1000), -9);
        QVERIFY(f.people.Bof());
        QCOMPARE(id.AsString(), expected[0]);
        // From row 1, moving 70 rows lands on row 71, which is expected[70].
        QCOMPARE(f.people.MoveBy(70), 70);
        QCOMPARE(id.AsString(), expected[70]);
        // From row 71 only 79 rows remain before row 150, so the cursor stops there with Eof set.
        QCOMPARE(f.people.MoveBy(1000), 79);
        QVERIFY(f.people.Eof());
        QCOMPARE(id.AsString(), expected[149]);
    }

    // A rejected index name or field list throws, and the earlier order stays in force.
    void unknownIndexIsRefusedAndOrderStays()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"b"_s);
        f.AddPerson(u"a"_s);
        f.people.SetIndexName(u"INAME"_s);
        try {
            f.people.SetIndexName(u"ILD"_s);
            QFAIL("an unknown index was accepted");
        } catch (const TError& e) {
            // The message begins with the table name, followed by the unknown index name in
            // quotes.
            QCOMPARE(e.message(), u"People: Index 'ILD' not found"_s);
        }
        QCOMPARE(f.people.IndexName(), u"INAME"_s);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"a"_s, u"b"_s}));
        // Field names in the list are separated by ';'. One unknown name rejects the whole list.
        QVERIFY_THROWS_EXCEPTION(TError, f.people.SetIndexFieldNames(u"NAME;NOPE"_s));
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"a"_s, u"b"_s}));
    }

    // On an empty table First sets both Bof and Eof, RecNo is 0, and fields read as null.
    void emptyTableIsBofAndEof()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.people.First();
        QVERIFY(f.people.Bof());
        QVERIFY(f.people.Eof());
        QVERIFY(f.people.IsEmpty());
        QCOMPARE(f.people.RecNo(), 0);
        QCOMPARE(f.people.RecordCount(), 0);
        QVERIFY(f.people.FieldByName(u"NAME"_s).IsNull());
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), QString());
        QVERIFY(!f.people.GetBookmark().IsValid());
        try {
            f.people.Delete();
            QFAIL("deleting in an empty table");
        } catch (const TError& e) {
            // Delete with no current row throws instead of doing nothing.
            QCOMPARE(e.message(), u"People: Cannot perform this operation on an empty dataset"_s);
        }
    }

    void bookmarkFindsRowAfterReordering()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        OrderFixture(f);
        // Row 77 in added order; its ID and bookmark are kept so the row can be found again after
        // the order changes.
        f.people.SetRecNo(77);
        const QString id = f.people.FieldByName(u"ID"_s).AsString();
        const TBookmark mark = f.people.GetBookmark();

        f.people.SetIndexName(u"IBORN"_s);
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsString(), id); // the current row stays current
        // The same row usually has a different record number in birth order, so its number is read
        // again here.
        const int recNoByBirth = f.people.RecNo();
        f.people.Last();
        f.people.GotoBookmark(mark);
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsString(), id);
        QCOMPARE(f.people.RecNo(), recNoByBirth);
        // BookmarkAt looks up the bookmark for a record number without moving the cursor, and it
        // gives back the bookmark taken earlier.
        QCOMPARE(f.people.BookmarkAt(recNoByBirth), mark);

        // This deletes the bookmarked row itself, which leaves the bookmark pointing nowhere.
        f.people.Delete();
        QVERIFY(!f.people.BookmarkValid(mark));
        try {
            f.people.GotoBookmark(mark);
            QFAIL("went to a deleted row");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"People: Record not found"_s);
        }
    }

    void appendPostsAtEndAndCancelLeavesNothing()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"one"_s);
        f.AddPerson(u"two"_s);
        f.people.First();

        // Append starts a new row in Insert state. ID stays null until Post assigns it.
        f.people.Append();
        QCOMPARE(f.people.State(), TDataSetState::Insert);
        QVERIFY(f.people.FieldByName(u"ID"_s).IsNull());
        f.people.FieldByName(u"NAME"_s).SetAsString(u"never"_s);
        // Cancel discards the new row and returns to the row that was current before Append, which
        // is "one" after First.
        f.people.Cancel();
        QCOMPARE(f.people.State(), TDataSetState::Browse);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"one"_s);
        QCOMPARE(f.people.RecordCount(), 2);

        f.people.Append();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"three"_s);
        f.people.Post();
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsInteger(), 3);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"three"_s);
        QCOMPARE(f.people.RecordCount(), 3);
        // The posted row is current and sits last in added order.
        QCOMPARE(f.people.RecNo(), 3);
        QCOMPARE(Walk(f.people, u"NAME"_s), QStringList({u"one"_s, u"two"_s, u"three"_s}));

        // Numbers once given are not given again.
        f.people.Last();
        // Last is ID 3. Deleting it must not let the next insert reuse number 3.
        f.people.Delete();
        f.AddPerson(u"four"_s);
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsInteger(), 4);
    }

    // UKEY is unique and case-insensitive over NAME and DAY together, so "MEIER" on the same day
    // counts as a duplicate of "Meier".
    void postUnlessPresentAddsOnlyANewKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("added");
        QTest::newRow("new name") << u"Schulz"_s << QDate(2010, 3, 14) << true;
        QTest::newRow("same name and day") << u"Meier"_s << QDate(2010, 3, 14) << false;
        QTest::newRow("same name in other letter case") << u"MEIER"_s << QDate(2010, 3, 14) << false;
        QTest::newRow("same name, other day") << u"Meier"_s << QDate(2010, 3, 15) << true;
        // On the server an empty day is a value of the key like any other; the local file (whose
        // program tables have no such key) takes two empty values as different.
        QTest::newRow("same name, both days empty")
            << u"Lehmann"_s << QDate() << !TStoreFixture::TestServer().IsSet();
    }
    void postUnlessPresentAddsOnlyANewKey()
    {
        QFETCH(QString, name);
        QFETCH(QDate, day);
        QFETCH(bool, added);
        TStoreFixture f;
        f.Create();
        // Builds a table that has a primary key, a unique key over two fields and a plain index
        // over NAME. PostUnlessPresent needs such a unique key.
        f.db.CreateTable(
            {u"Keyed"_s,
             {{u"ID"_s, TFieldType::AutoInc, 0},
              {u"NAME"_s, TFieldType::String, 10},
              {u"DAY"_s, TFieldType::Date, 0},
              {u"NOTE"_s, TFieldType::String, 10}},
             {{u"I_ID"_s, {u"ID"_s}, TIndexOption::Primary},
              {u"UKEY"_s, {u"NAME"_s, u"DAY"_s}, TIndexOption::Unique | TIndexOption::CaseInsensitive},
              {u"INAME"_s, {u"NAME"_s}, {}}}});
        TTable keyed;
        keyed.SetDatabase(&f.db);
        keyed.SetTableName(u"Keyed"_s);
        keyed.Open();
        // UniqueIndexOver finds a unique index over exactly the given fields. NAME alone has only
        // the non-unique INAME, so the result is empty.
        QCOMPARE(keyed.UniqueIndexOver({u"NAME"_s, u"DAY"_s}), u"UKEY"_s);
        QVERIFY(keyed.UniqueIndexOver({u"NAME"_s}).isEmpty());
        // Appends a row with the given values and returns whether PostUnlessPresent stored it.
        auto add = [&](const QString& n, QDate d, const QString& note) {
            keyed.Append();
            keyed.FieldByName(u"NAME"_s).SetAsString(n);
            keyed.FieldByName(u"DAY"_s).SetAsDate(d);
            keyed.FieldByName(u"NOTE"_s).SetAsString(note);
            return keyed.PostUnlessPresent(u"UKEY"_s);
        };
        QVERIFY(add(u"Meier"_s, QDate(2010, 3, 14), u"first"_s));
        QVERIFY(add(u"Lehmann"_s, QDate(), u"first"_s));
        // After the two seed rows the Lehmann row is current, so id is Lehmann's and its NOTE is
        // "first".
        const int id = keyed.FieldByName(u"ID"_s).AsInteger();

        QCOMPARE(add(name, day, u"second"_s), added);
        // Whether or not the row is stored, the table leaves Insert state and returns to Browse.
        QCOMPARE(keyed.State(), TDataSetState::Browse);
        QCOMPARE(keyed.RecordCount(), added ? 3 : 2);
        // Added, the new row is current; refused, the row current before stays so.
        QCOMPARE(keyed.FieldByName(u"NOTE"_s).AsString(), added ? u"second"_s : u"first"_s);
        QCOMPARE(keyed.FieldByName(u"ID"_s).AsInteger() == id, !added);
        QCOMPARE(Walk(keyed, u"NOTE"_s).count(u"second"_s), added ? 1 : 0);
        // Only a new row is posted so.
        keyed.Edit();
        keyed.FieldByName(u"NOTE"_s).SetAsString(u"third"_s);
        // While editing an existing row, PostUnlessPresent throws; it accepts only a row being
        // inserted.
        QVERIFY_THROWS_EXCEPTION(TError, keyed.PostUnlessPresent(u"UKEY"_s));
        keyed.Cancel();
    }

    void postUnlessPresentNeedsAUniqueIndex()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"one"_s);
        f.people.Append();
        // INAME is not unique and NOSUCH does not exist, so both calls throw. The row being
        // appended stays unposted until Cancel.
        QVERIFY_THROWS_EXCEPTION(TError, f.people.PostUnlessPresent(u"INAME"_s));
        QVERIFY_THROWS_EXCEPTION(TError, f.people.PostUnlessPresent(u"NOSUCH"_s));
        f.people.Cancel();
        QCOMPARE(f.people.RecordCount(), 1);
    }

    void editPostsOrCancels()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"one"_s, QDate(2001, 2, 3));
        f.AddPerson(u"two"_s);
        f.people.First();
        f.people.Edit();
        QCOMPARE(f.people.State(), TDataSetState::Edit);
        f.people.FieldByName(u"NAME"_s).SetAsString(u"changed"_s);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"changed"_s);
        f.people.Cancel();
        // Cancel restores the value the row held before Edit.
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"one"_s);

        f.people.Edit();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"changed"_s);
        // Clear stores the field as null, which a second table later reads back with IsNull.
        f.people.FieldByName(u"BORN"_s).Clear();
        f.people.Post();
        QCOMPARE(f.people.RecNo(), 1);

        // A second table on the same database reads the row from the store, which shows that Post
        // wrote it there.
        TTable other;
        other.SetDatabase(&f.db);
        other.SetTableName(u"People"_s);
        other.Open();
        QCOMPARE(other.FieldByName(u"NAME"_s).AsString(), u"changed"_s);
        QVERIFY(other.FieldByName(u"BORN"_s).IsNull());

        // Moving with a changed row posts it first.
        f.people.Edit();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"moved"_s);
        // Next posts the pending edit before moving, so the state is Browse again.
        f.people.Next();
        QCOMPARE(f.people.State(), TDataSetState::Browse);
        // other was already open on that row; Refresh is needed before it shows the new value.
        other.Refresh();
        QCOMPARE(other.FieldByName(u"NAME"_s).AsString(), u"moved"_s);
    }

    void deleteMakesNeighbourCurrent_data()
    {
        QTest::addColumn<int>("recNo");
        QTest::addColumn<QString>("nowCurrent");
        // Deleting the first or a middle row makes the following row current; deleting the last
        // row makes the row before it current.
        QTest::newRow("first") << 1 << u"b"_s;
        QTest::newRow("middle") << 2 << u"c"_s;
        QTest::newRow("last") << 3 << u"b"_s;
    }
    void deleteMakesNeighbourCurrent()
    {
        QFETCH(int, recNo);
        QFETCH(QString, nowCurrent);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        for (const QString& n : {u"a"_s, u"b"_s, u"c"_s})
            f.AddPerson(n);
        f.people.SetRecNo(recNo);
        f.people.Delete();
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), nowCurrent);
        QCOMPARE(f.people.RecordCount(), 2);
        // RecNo stays where it was, except after deleting the last row, where it drops to 2.
        QCOMPARE(f.people.RecNo(), std::min(recNo, 2));
        // Two more deletes empty the table, which leaves the cursor at Eof.
        f.people.Delete();
        f.people.Delete();
        QVERIFY(f.people.IsEmpty());
        QVERIFY(f.people.Eof());
    }

    void textIsCutToFieldLength()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        // NAME holds 10 characters, so the 15-character name is cut to its first 10, both right
        // after posting and after the tables are reopened.
        f.AddPerson(u"ABCDEFGHIJKLMNO"_s);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"ABCDEFGHIJ"_s);
        f.db.Close();
        f.OpenTables(false);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"ABCDEFGHIJ"_s);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).Size(), 10);
    }

    void changesOutsideEditingAreRefused()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"a"_s);
        try {
            // Setting a field while browsing throws, and so does Post with nothing being edited.
            f.people.FieldByName(u"NAME"_s).SetAsString(u"x"_s);
            QFAIL("changed a field while browsing");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"People: Dataset not in edit or insert mode"_s);
        }
        QVERIFY_THROWS_EXCEPTION(TError, f.people.Post());
        try {
            f.people.FieldByName(u"NOPE"_s);
            QFAIL("found a field that is not there");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"People: Field 'NOPE' not found"_s);
        }
        f.people.Close();
        // After Close, even First throws.
        QVERIFY_THROWS_EXCEPTION(TError, f.people.First());
    }

    void valuesThatDoNotConvertKeepTheRowInEditing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Dates are read as day.month.two-digit year, so month 13 is rejected. Floats need a
        // point, not a comma.
        QTest::newRow("month 13") << u"BORN"_s << u"14.13.10"_s << u"'14.13.10' is not a valid date"_s;
        QTest::newRow("not a date") << u"BORN"_s << u"gestern"_s << u"'gestern' is not a valid date"_s;
        QTest::newRow("hour 25") << u"AT"_s << u"25:00:00"_s << u"'25:00:00' is not a valid time"_s;
        QTest::newRow("comma") << u"SCORE"_s << u"1,5"_s << u"'1,5' is not a valid floating point value"_s;
        QTest::newRow("number") << u"ID"_s << u"12a"_s << u"'12a' is not a valid integer value"_s;
    }
    // A value that fails to convert throws but leaves the row in Insert state with its other
    // fields as they were, so the row can still be posted.
    void valuesThatDoNotConvertKeepTheRowInEditing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.people.Append();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"kept"_s);
        try {
            f.people.FieldByName(field).SetAsString(text);
            QFAIL("took a value it cannot read");
        } catch (const TError& e) {
            QCOMPARE(e.message(), error);
        }
        QCOMPARE(f.people.State(), TDataSetState::Insert);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"kept"_s);
        f.people.Post();
        QCOMPARE(f.people.RecordCount(), 1);
    }

    void datesAndTimesAreKeptAsSortableText()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.people.Append();
        // "14.03.10" is read as 14 March 2010, and AsString gives back the same short form.
        f.people.FieldByName(u"BORN"_s).SetAsString(u"14.03.10"_s);
        f.people.FieldByName(u"AT"_s).SetAsString(u"9:15"_s);
        f.people.FieldByName(u"SCORE"_s).SetAsString(u"2.5"_s);
        f.people.Post();
        QCOMPARE(f.people.FieldByName(u"BORN"_s).AsDate(), QDate(2010, 3, 14));
        QCOMPARE(f.people.FieldByName(u"BORN"_s).AsString(), u"14.03.10"_s);
        // A time given as "9:15" is read back padded and with seconds: "09:15:00".
        QCOMPARE(f.people.FieldByName(u"AT"_s).AsString(), u"09:15:00"_s);
        QCOMPARE(f.people.FieldByName(u"SCORE"_s).AsFloat(), 2.5);

        // StoredRow runs raw SQL and returns the columns of the first row as bytes. The server
        // form quotes the mixed-case names and asks pg_typeof for the column type, while SQLite
        // asks typeof.
        const QList<QByteArray> stored =
            f.OnServer() ? f.StoredRow("SELECT \"BORN\", \"AT\", pg_typeof(\"SCORE\") FROM \"People\"")
                         : f.StoredRow("SELECT BORN, AT, typeof(SCORE) FROM People");
        const QByteArray floatType = f.OnServer() ? "double precision" : "real";
        // The date is stored as "2010-03-14" and the time as "09:15:00", so sorting the text sorts
        // by time. The float is stored as a real number, not as text.
        QCOMPARE(stored, QList<QByteArray>({"2010-03-14", "09:15:00", floatType}));

        TField& born = f.people.FieldByName(u"BORN"_s);
        // Here "mm" stands for the month, as the expected "14.03.2010" shows.
        born.SetDisplayFormat(u"dd.mm.yyyy"_s);
        QCOMPARE(born.DisplayText(), u"14.03.2010"_s);
        TField& at = f.people.FieldByName(u"AT"_s);
        at.SetDisplayFormat(u"hh:mm:ss"_s);
        QCOMPARE(at.DisplayText(), u"09:15:00"_s);
    }

    // A time keeps its milliseconds, written only where there are any: a whole second is stored
    // as files have always held it, and the stored texts sort in time order.
    void timesKeepTheirMilliseconds_data()
    {
        // Each row gives one time and the exact text it must be stored as: milliseconds appear
        // only when they are not zero.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("whole second") << QTime(9, 15, 0) << QByteArray("09:15:00");
        QTest::newRow("half a second") << QTime(9, 15, 0, 500) << QByteArray("09:15:00.500");
        QTest::newRow("a quarter") << QTime(9, 15, 1, 250) << QByteArray("09:15:01.250");
        QTest::newRow("last of the day") << QTime(23, 59, 59, 999) << QByteArray("23:59:59.999");
    }
    void timesKeepTheirMilliseconds()
    {
        QFETCH(QTime, time);
        QFETCH(QByteArray, stored);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        // Three fixed neighbours are added around the tested time, so sorting must place texts
        // with and without milliseconds correctly.
        for (const QTime& t : {QTime(9, 15, 0, 750), time, QTime(9, 15, 0, 1), QTime(9, 15, 1)}) {
            f.people.Append();
            f.people.FieldByName(u"AT"_s).SetAsTime(t);
            f.people.Post();
        }
        const QByteArray at = f.OnServer() ? "\"AT\"" : "AT";
        const QByteArray table = f.OnServer() ? "\"People\"" : "People";
        // The WHERE clause matches the stored text exactly, so the row is found only if the time
        // was written in exactly the expected form.
        QCOMPARE(
            f.StoredRow("SELECT " + at + " FROM " + table + " WHERE " + at + " = '" + stored + "'").value(0),
            stored);

        f.people.Close();
        // After reopening, the times come back in added order with their milliseconds intact.
        f.OpenTables(false);
        QList<QTime> read;
        for (f.people.First(); !f.people.Eof(); f.people.Next())
            read.append(f.people.FieldByName(u"AT"_s).AsTime());
        QCOMPARE(read, (QList<QTime>{QTime(9, 15, 0, 750), time, QTime(9, 15, 0, 1), QTime(9, 15, 1)}));

        // In the file's own order of the texts, as an index on the field sorts them.
        QList<QTime> sorted = read;
        std::sort(sorted.begin(), sorted.end());
        // SQLite concatenates from a subquery ordered by AT, while the server's string_agg orders
        // inside the aggregate. Both join the texts with spaces.
        const QByteArray order = f.OnServer()
                                     ? "string_agg(\"AT\", ' ' ORDER BY \"AT\")"
                                     : "group_concat(AT, ' ') FROM (SELECT AT FROM People ORDER BY AT)";
        QByteArray expected;
        for (const QTime& t : sorted)
            expected += (expected.isEmpty() ? "" : " ") +
                        t.toString(t.msec() ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s).toLatin1();
        QCOMPARE(f.StoredRow("SELECT " + order + (f.OnServer() ? " FROM \"People\"" : "")).value(0),
                 expected);
    }

    // A server database made when times were kept to the second has time columns of eight
    // characters: opening it widens them, and its rows stay as they were.
    void serverTimeColumnsOfEightCharactersAreWidened()
    {
        TStoreFixture f;
        if (!f.OnServer())
            QSKIP("the file keeps texts of any length; this is the server's case");
        f.Create();
        // Narrows AT to 8 characters, which is enough for "09:15:00" but not for a time with
        // milliseconds.
        f.db.Execute(u"ALTER TABLE \"People\" ALTER COLUMN \"AT\" TYPE varchar(8)"_s);
        f.OpenTables(false);
        f.people.Append();
        f.people.FieldByName(u"AT"_s).SetAsTime(QTime(9, 15));
        f.people.Post();
        f.people.Close();
        // Closing the database is needed so that the next OpenTables opens it again with the
        // schema set.
        f.db.Close();

        f.db.SetSchema(TStoreFixture::Schema());
        f.OpenTables(false);
        // The narrow column is not reported as needing repair; opening simply widens it.
        QVERIFY(!f.db.NeedsRepair());
        f.people.Append();
        // "09:15:00.500" has 12 characters and fits only after the widening, which the query
        // confirms with a maximum length of 12.
        f.people.FieldByName(u"AT"_s).SetAsTime(QTime(9, 15, 0, 500));
        f.people.Post();
        QCOMPARE(
            f.StoredRow("SELECT string_agg(\"AT\", ' ' ORDER BY \"AT\"), max(character_maximum_length) "
                        "FROM \"People\", information_schema.columns WHERE table_schema = current_schema() "
                        "AND table_name = 'People' AND column_name = 'AT'"),
            (QList<QByteArray>{"09:15:00 09:15:00.500", "12"}));
    }

    // id is the ID of the row that Locate must land on, or 0 when it must fail. Rows are added as
    // 1 "Müller", 2 "müller", 3 "Bert", 4 "BERT" with SCORE 2.5, and 5 with no name, born
    // 1999-09-09.
    void locateFindsFirstInOrder_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<int>("id"); // 0: not found
        QTest::newRow("exact") << QString() << u"NAME"_s << QVariant(u"Bert"_s) << false << 3;
        QTest::newRow("case differs") << QString() << u"NAME"_s << QVariant(u"bert"_s) << false << 0;
        QTest::newRow("case ignored") << QString() << u"NAME"_s << QVariant(u"bert"_s) << true << 3;
        // A case-blind search folds the umlaut as well: "MÜLLER" finds row 1 before row 2.
        QTest::newRow("case ignored, umlaut") << QString() << u"NAME"_s << QVariant(u"MÜLLER"_s) << true << 1;
        QTest::newRow("umlaut exact") << QString() << u"NAME"_s << QVariant(u"müller"_s) << false << 2;
        // In INAME order "BERT" comes before "Bert", because capitals sort first, so a case-blind
        // search finds ID 4 first.
        QTest::newRow("first in current order")
            << u"INAME"_s << u"NAME"_s << QVariant(u"bert"_s) << true << 4;
        QTest::newRow("date") << QString() << u"BORN"_s << QVariant(QDate(1999, 9, 9)) << false << 5;
        QTest::newRow("date as text") << QString() << u"BORN"_s << QVariant(u"09.09.99"_s) << false << 5;
        QTest::newRow("float") << QString() << u"SCORE"_s << QVariant(2.5) << false << 4;
        QTest::newRow("nothing") << QString() << u"NAME"_s << QVariant(u"Zora"_s) << true << 0;
    }
    void locateFindsFirstInOrder()
    {
        QFETCH(QString, index);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(int, id);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"Müller"_s);
        f.AddPerson(u"müller"_s);
        f.AddPerson(u"Bert"_s);
        f.AddPerson(u"BERT"_s, {}, {}, 2.5);
        f.AddPerson({}, QDate(1999, 9, 9));
        if (!index.isEmpty())
            f.people.SetIndexName(index);
        // Starting from the last row (ID 5) shows where the cursor stays when nothing is found.
        f.people.Last();
        const int before = f.people.FieldByName(u"ID"_s).AsInteger();
        QCOMPARE(f.people.Locate(field, value, caseInsensitive), id != 0);
        // A failed Locate leaves the cursor on the row it started from.
        QCOMPARE(f.people.FieldByName(u"ID"_s).AsInteger(), id ? id : before);
    }

    void modelShowsMillionsWithoutCopying()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        // 100,000 rows are added through the cursor in a single transaction. The name and note
        // field references are taken once and used for every row.
        constexpr int rows = 100000;
        f.db.StartTransaction();
        TField& name = f.people.FieldByName(u"NAME"_s);
        TField& note = f.people.FieldByName(u"NOTE"_s);
        for (int i = 1; i <= rows; ++i) {
            f.people.Append();
            name.SetAsString(u"N%1"_s.arg(i));
            note.SetAsString(u"note"_s);
            f.people.Post();
        }
        f.db.Commit();
        f.people.First();

        TTableModel model(&f.people);
        // SetColumn returns false for an unknown field. An empty title hides the field, so
        // ColumnOf then returns -1 for it.
        QVERIFY(model.SetColumn(u"NAME"_s, u"Name"_s));
        QVERIFY(model.SetColumn(u"NOTE"_s, QString())); // hidden
        QVERIFY(!model.SetColumn(u"NOPE"_s, u"x"_s));
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.ColumnOf(u"NOTE"_s), -1);
        const int nameCol = model.ColumnOf(u"NAME"_s);
        QCOMPARE(model.FieldName(nameCol), u"NAME"_s);
        QCOMPARE(model.headerData(nameCol, Qt::Horizontal).toString(), u"Name"_s);

        // RowsFetched counts the rows the table has read. The difference measures what the model
        // pulled to answer rowCount and data.
        const qint64 fetchedBefore = f.people.RowsFetched();
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.data(model.index(rows - 1, nameCol)).toString(), u"N%1"_s.arg(rows));
        // Rows count from 0 while names count from 1, so row 50000 shows "N50001".
        QCOMPARE(model.data(model.index(rows / 2, nameCol)).toString(), u"N%1"_s.arg(rows / 2 + 1));
        for (int r = 70000; r < 70040; ++r) // a screenful
            QCOMPARE(model.data(model.index(r, nameCol)).toString(), u"N%1"_s.arg(r + 1));
        QVERIFY2(f.people.RowsFetched() - fetchedBefore < 1000,
                 "the model read far more rows than it showed");
        // The model reads rows without moving the table's cursor away from row 1.
        QCOMPARE(f.people.RecNo(), 1); // reading rows does not move the cursor

        // The view's current row and the table's current row follow each other.
        QItemSelectionModel selection(&model);
        // BindSelection ties the two current rows together in both directions.
        model.BindSelection(&selection);
        QCOMPARE(selection.currentIndex().row(), 0);
        f.people.SetRecNo(65000);
        // RecNo 65000 is model row 64999, and model row 12 makes RecNo 13.
        QCOMPARE(selection.currentIndex().row(), 64999);
        selection.setCurrentIndex(model.index(12, nameCol), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(f.people.RecNo(), 13);
        QCOMPARE(name.AsString(), u"N13"_s);

        // Rows added through the table appear in the model.
        f.AddPerson(u"last"_s);
        QCOMPARE(model.rowCount(), rows + 1);
        QCOMPARE(model.data(model.index(rows, nameCol)).toString(), u"last"_s);
        QCOMPARE(selection.currentIndex().row(), rows);
    }
};

TQ5_TEST(TCursorTest)
#include "tst_Cursor.moc"
