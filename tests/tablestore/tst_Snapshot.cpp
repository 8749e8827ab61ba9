#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Reads that must agree, as a chart's count and its readings, while another desk adds rows.
class TSnapshotTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!TStoreFixture::TestServer().IsSet())
            QSKIP("Another desk needs the test server: run as the class's server entry");
    }

    void concurrentInsert_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<int>("seen");
        QTest::newRow("in a snapshot") << true << 3;
        QTest::newRow("without") << false << 4;
    }
    // The rows counted first and the rows read after the other desk's insert are the same rows in a
    // snapshot; without one the second read sees the new row.
    void concurrentInsert()
    {
        QFETCH(bool, snapshot);
        QFETCH(int, seen);
        TStoreFixture f;
        f.Create();
        f.OpenTables(true);
        f.AddPerson(u"Anna"_s);
        f.people.First();
        const int person = f.people.FieldByName(u"ID"_s).AsInteger();
        for (int day = 1; day <= 3; ++day)
            f.AddVisit(person, QDate(2024, 5, day), u"v"_s);

        TDatabaseFile other;
        other.SetServer(f.db.Server());
        other.Open();
        {
            std::optional<TDatabaseFile::TSnapshot> reading;
            if (snapshot)
                reading.emplace(&f.db);
            f.visits.Refresh();
            QCOMPARE(f.visits.RecordCount(), 3);
            other.Execute(u"INSERT INTO \"Visits\" (\"PERSON\", \"DAY\") VALUES (?, '2024-05-09')"_s,
                          {person});
            const int read = f.visits.ForEachRow({u"DAY"_s}, [](const TRowValues&) { return true; });
            QCOMPARE(read, seen);
        }
        f.visits.Refresh();
        QCOMPARE(f.visits.RecordCount(), 4);
        // The snapshot is over: the connection writes again.
        f.AddVisit(person, QDate(2024, 5, 10), u"w"_s);
        QCOMPARE(f.visits.RecordCount(), 5);
    }
};

TQ5_TEST(TSnapshotTest)
#include "tst_Snapshot.moc"
