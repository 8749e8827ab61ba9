/*
 * Checks how the visits table follows the people table once linked as its detail: which rows it
 * shows, where its cursor stands, what new rows receive and what it fetches. Family fills both
 * tables unlinked, then closes and reopens with OpenTables(true), after which each test moves the
 * master and reads the detail. The tests also cover an index under the link, Locate limited to
 * visible rows, a pending detail edit meeting a master move, and refused link fields.
 */
#include "platform/TError.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Three people; Ann has three visits, Bob none, Cy two, added in mixed order.
void Family(TStoreFixture& f)
{
    // Opening unlinked lets AddVisit write rows for any person; the people get ids 1, 2 and 3 in
    // the order added, as Dee's id 4 later shows.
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
    // Reopening with true links visits to people, so every test starts from freshly opened, linked
    // tables.
    f.db.Close();
    f.OpenTables(true);
}

} // namespace

class TLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void detailFollowsMaster()
    {
        TStoreFixture f;
        Family(f);
        f.people.First();
        QCOMPARE(f.visits.RecordCount(), 3);
        // Without an index the detail keeps the order of adding, so Ann's 2022 visit a2 comes
        // before a3 of 2021.
        QCOMPARE(Walk(f.visits, u"WHAT"_s), QStringList({u"a1"_s, u"a2"_s, u"a3"_s}));
        f.visits.Last();
        // RecNo counts within the visible rows: a3 is the fifth row of the table but 3 here.
        QCOMPARE(f.visits.RecNo(), 3);

        f.people.Next();
        // Bob has no visits: the empty detail is at Bof and Eof at once, with RecNo 0 and null
        // fields.
        QCOMPARE(f.visits.RecordCount(), 0);
        QVERIFY(f.visits.Eof());
        QVERIFY(f.visits.Bof());
        QCOMPARE(f.visits.RecNo(), 0);
        QVERIFY(f.visits.FieldByName(u"WHAT"_s).IsNull());

        f.people.Next();
        // After the master moved the detail stands on its first row.
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"c1"_s);
        QCOMPARE(f.visits.RecNo(), 1);
        QCOMPARE(Walk(f.visits, u"WHAT"_s), QStringList({u"c1"_s, u"X"_s}));

        // Under an index that begins with the link field the link holds; newest first.
        f.visits.SetIndexName(u"IPD"_s);
        QCOMPARE(Walk(f.visits, u"WHAT"_s), QStringList({u"c1"_s, u"X"_s}));
        f.people.First();
        // Under IPD Cy's rows run 2021 then 2019, and Ann's run 2022, 2021-06, 2020, which gives
        // a2, a3, a1.
        QCOMPARE(Walk(f.visits, u"WHAT"_s), QStringList({u"a2"_s, u"a3"_s, u"a1"_s}));

        // Unlinked, the detail shows every row again.
        f.visits.SetMasterSource(nullptr, {}, {});
        // Five is every visit in the table, Ann's three and Cy's two.
        QCOMPARE(f.visits.RecordCount(), 5);
    }

    void appendedDetailRowGetsLinkValue()
    {
        TStoreFixture f;
        Family(f);
        f.people.Last();
        f.visits.Append();
        // Append fills PERSON from the master's current row, Cy with id 3, before any field is
        // set.
        QCOMPARE(f.visits.FieldByName(u"PERSON"_s).AsInteger(), 3);
        f.visits.FieldByName(u"WHAT"_s).SetAsString(u"c3"_s);
        f.visits.Post();
        // Cy now has c1, X and c3, and after Post the cursor stays on the new row.
        QCOMPARE(f.visits.RecordCount(), 3);
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"c3"_s);

        // A master row that is itself new: its details attach to it once it is posted.
        f.people.Append();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"Dee"_s);
        // While the master row is still being inserted, the detail shows no rows.
        QCOMPARE(f.visits.RecordCount(), 0);
        f.people.Post();
        const int dee = f.people.FieldByName(u"ID"_s).AsInteger();
        QCOMPARE(dee, 4);
        QCOMPARE(f.visits.RecordCount(), 0);
        // AddVisit is given person 0, yet the test expects the posted row to carry Dee's id from
        // the link.
        f.AddVisit(0, QDate(2023, 1, 1), u"d1"_s);
        QCOMPARE(f.visits.FieldByName(u"PERSON"_s).AsInteger(), dee);

        f.visits.SetMasterSource(nullptr, {}, {});
        // Unlinked, Locate reaches the rows of every person, so the stored PERSON values can be
        // checked.
        QVERIFY(f.visits.Locate(u"WHAT"_s, u"c3"_s));
        QCOMPARE(f.visits.FieldByName(u"PERSON"_s).AsInteger(), 3);
        QVERIFY(f.visits.Locate(u"WHAT"_s, u"d1"_s));
        QCOMPARE(f.visits.FieldByName(u"PERSON"_s).AsInteger(), dee);
    }

    void locateSeesOnlyVisibleRows_data()
    {
        QTest::addColumn<int>("person");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("found");
        // Cy (3) owns X; Ann (1) has no X, so it is not found although the table holds it; Bob (2)
        // has no rows to search.
        QTest::newRow("own row") << 3 << u"X"_s << false << true;
        QTest::newRow("own row, case ignored") << 3 << u"x"_s << true << true;
        QTest::newRow("another person's row") << 1 << u"X"_s << false << false;
        QTest::newRow("another person's row, case ignored") << 1 << u"x"_s << true << false;
        QTest::newRow("no rows at all") << 2 << u"a1"_s << false << false;
    }
    void locateSeesOnlyVisibleRows()
    {
        QFETCH(int, person);
        QFETCH(QString, what);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, found);
        TStoreFixture f;
        Family(f);
        // Locating on the master moves it, and the detail follows before it is searched.
        QVERIFY(f.people.Locate(u"ID"_s, person));
        QCOMPARE(f.visits.Locate(u"WHAT"_s, what, caseInsensitive), found);
        if (found)
            QCOMPARE(f.visits.FieldByName(u"PERSON"_s).AsInteger(), person);
    }

    void movingTheMasterLoadsNoDetailRows()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.db.StartTransaction();
        for (int p = 1; p <= 3; ++p) {
            f.AddPerson(u"P%1"_s.arg(p));
            for (int v = 0; v < 5000; ++v)
                f.AddVisit(p, QDate(2020, 1, 1).addDays(v), u"v%1"_s.arg(v));
        }
        f.db.Commit();
        f.db.Close();
        f.OpenTables(true);

        QSignalSpy rows(&f.visits, &TTable::RowsChange);
        // Counting 5000 rows per person as the master moves must leave this number unchanged.
        const qint64 before = f.visits.RowsFetched();
        for (f.people.First(); !f.people.Eof(); f.people.Next())
            QCOMPARE(f.visits.RecordCount(), 5000);
        // The loop ends at Eof; Prior steps back onto a person whose detail again counts 5000.
        f.people.Prior();
        QCOMPARE(f.visits.RecordCount(), 5000);
        QCOMPARE(f.visits.RowsFetched(), before);
        QVERIFY(rows.count() >= 3); // grids over the detail were told each time

        // Reading the detail fetches a window, not the test's rows.
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"v0"_s);
        // RecNo is 1-based and v starts at 0, so row 4000 is v3999.
        f.visits.SetRecNo(4000);
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"v3999"_s);
        // Reading rows 1 and 4000 stays under 500 fetched rows, far fewer than the 4000 a full
        // read would take.
        QVERIFY(f.visits.RowsFetched() - before < 500);
    }

    void pendingDetailChangeIsPostedBeforeTheMasterMoves()
    {
        TStoreFixture f;
        Family(f);
        f.people.First();
        f.visits.Edit();
        f.visits.FieldByName(u"WHAT"_s).SetAsString(u"edited"_s);
        f.people.Next();
        // Moving the master posted the edit, leaving the detail in Browse.
        QCOMPARE(f.visits.State(), TDataSetState::Browse);
        f.people.First();
        QCOMPARE(f.visits.FieldByName(u"WHAT"_s).AsString(), u"edited"_s);

        // A new detail row without a change is dropped instead.
        f.visits.Append();
        // The Append set no field, so the master's move drops the row and Ann still counts 3.
        f.people.Next();
        f.people.First();
        QCOMPARE(f.visits.RecordCount(), 3);
    }

    void linkToMissingFieldIsRefused()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        try {
            f.visits.SetMasterSource(&f.people, u"ID"_s, u"NOPE"_s);
            QFAIL("linked by a field that is not there");
        } catch (const TError& e) {
            QCOMPARE(e.message(), u"Visits: Field 'NOPE' not found"_s);
        }
        // A table made its own master is refused as well.
        QVERIFY_THROWS_EXCEPTION(TError, f.people.SetMasterSource(&f.people, u"ID"_s, u"ID"_s));
        QCOMPARE(f.visits.MasterSource(), nullptr);
    }
};

TQ5_TEST(TLinksTest)
#include "tst_Links.moc"
