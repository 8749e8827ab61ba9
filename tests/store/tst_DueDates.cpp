/*
 * Tests the due date on tests: an older database file gaining the date field when opened, the
 * interval in months per test type as typed and as kept in the settings file, and the rule that a
 * test being added gets its start date plus its type's interval unless a date was set by hand.
 * Each case runs in its own TTestHome, and `Due` reads whichever MessungenTable row is current, so
 * the order of appends and moves decides which test is checked.
 */
#include "shell/uGlobal.h"
#include "store/DueDates.h"
#include "store/TDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void AddCustomer(TDatabase& db, const QString& kn)
{
    db.KundenTable->Append();
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(kn);
    db.KundenTable->Post();
}

// As the card import adds a test: type name, type number, then the date.
void AddTest(TDatabase& db, int mtnr, QDate sd, QDate handDue = {})
{
    db.MessungenTable->Append();
    db.MessungenTable->FieldByName(u"MT"_s).SetAsString(u"Typ "_s + QString::number(mtnr));
    db.MessungenTable->FieldByName(u"MTNR"_s).SetAsInteger(mtnr);
    // The hand-set date is written before the row is posted, and the "set while added" row shows
    // it takes precedence over the type's interval.
    if (handDue.isValid())
        db.MessungenTable->FieldByName(DueField).SetAsDate(handDue);
    db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(sd);
    db.MessungenTable->FieldByName(u"SU"_s).SetAsTime(QTime(10, 0));
    db.MessungenTable->Post();
}

QDate Due(TDatabase& db)
{
    // Reads the current row only; right after `AddTest` that is the test just posted.
    return db.MessungenTable->FieldByName(DueField).AsDate();
}

} // namespace

class TDueDatesTest : public QObject
{
    Q_OBJECT
private slots:
    // A file made before the due date existed: opened, it gains the field, keeps every row and is
    // not taken for a damaged file.
    void fileOfTheFirstVersionGainsTheDueField()
    {
        TTestHome home;
        const QString path = TDatabase::DatabasePath();
        {
            // The first version's schema is today's with FD, the last field of the second table,
            // removed; the QCOMPARE stops the case if that field is no longer last, so the wrong
            // field is never dropped.
            QList<TTableDef> old = TDatabase::Schema();
            QCOMPARE(old[1].fields.last().name, u"FD"_s);
            old[1].fields.removeLast();
            TDatabaseFile file;
            file.SetFileName(path);
            file.CreateDatabaseFile();
            file.Open();
            for (const TTableDef& table : old)
                file.CreateTable(table);
            file.Execute(u"INSERT INTO \"KundenTable\" (\"KN\", \"K1\") VALUES ('4711', 'Müller')"_s);
            file.Execute(u"INSERT INTO \"MessungenTable\" (\"MKUNDENID\", \"SD\", \"SU\", \"MT\", \"MTNR\", "
                         u"\"MMEMO\") VALUES (1, '2024-03-15', '10:00:00', 'Gebrauch', 3, 'Keller')"_s);
            file.Execute(u"INSERT INTO \"MessdatenTable\" (\"MESSDATENID\", \"DA\", \"UZ\", \"MW\") "
                         u"VALUES (1, '2024-03-15', '10:00:00', 1.5)"_s);
            // Confirms the file really lacks FD before it is reopened, so the later checks test
            // the migration and not a file that already had the field.
            QVERIFY(!file.TableDefinition(u"MessungenTable"_s)
                         .fields.contains(TFieldDef{u"FD"_s, TFieldType::Date, 0}));
        }
        {
            TDatabase db;
            // Counts NeedRepair signals; zero means the missing field was added rather than
            // treated as damage.
            QSignalSpy repair(&db, &TDatabase::NeedRepair);
            db.OpenOrCreate(path);
            QCOMPARE(repair.count(), 0);
            QVERIFY(db.Database->HoldsSchema());
            QCOMPARE(db.KundenTable->FieldByName(u"K1"_s).AsString(), u"Müller"_s);
            QCOMPARE(db.MessungenTable->FieldByName(u"MMEMO"_s).AsString(), u"Keller"_s);
            QCOMPARE(db.MessungenTable->FieldByName(u"SD"_s).AsDate(), QDate(2024, 3, 15));
            QVERIFY(db.MessungenTable->FieldByName(DueField).IsNull());
            QCOMPARE(db.MessdatenTable->RecordCount(), 1);
            // Writing the new field and reopening the file below shows the added column is stored,
            // not only present in the open table.
            SetDueDate(db, db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger(), QDate(2024, 4, 12));
            QCOMPARE(Due(db), QDate(2024, 4, 12));
        }
        TDatabase again;
        again.OpenOrCreate(path);
        QCOMPARE(Due(again), QDate(2024, 4, 12));
        QCOMPARE(again.MessungenTable->FieldByName(u"MMEMO"_s).AsString(), u"Keller"_s);
    }

    void intervalAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("months");
        // Blank text is accepted as "no interval" with 0 months; accepted values run from 1 to 600
        // (fifty years).
        QTest::newRow("empty: none") << u""_s << true << 0;
        QTest::newRow("blanks: none") << u"   "_s << true << 0;
        QTest::newRow("one month") << u"1"_s << true << 1;
        QTest::newRow("blanks around") << u" 24 "_s << true << 24;
        QTest::newRow("fifty years") << u"600"_s << true << 600;
        QTest::newRow("more than fifty years") << u"601"_s << false << 0;
        QTest::newRow("zero") << u"0"_s << false << 0;
        QTest::newRow("negative") << u"-3"_s << false << 0;
        QTest::newRow("text") << u"jährlich"_s << false << 0;
        QTest::newRow("number and word") << u"12 Monate"_s << false << 0;
        QTest::newRow("fraction") << u"1.5"_s << false << 0;
        QTest::newRow("beyond int") << u"99999999999"_s << false << 0;
    }
    void intervalAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(int, months);
        // Starts at -1 so each row also checks that a rejected text still sets the output to 0.
        int got = -1;
        QCOMPARE(ParseDueInterval(text, &got), taken);
        QCOMPARE(got, months);
    }

    // Kept in the settings file; a value garbled there by hand counts as none.
    void intervalsInTheSettingsFile()
    {
        TTestHome home;
        const QString ini = GetSettingsFileName();
        WriteDueIntervals(ini, {{3, 12}, {1, 24}});
        QCOMPARE(ReadDueIntervals(ini), (QHash<int, int>{{3, 12}, {1, 24}}));
        WriteDueIntervals(ini, {{1, 6}});
        QCOMPARE(ReadDueIntervals(ini), (QHash<int, int>{{1, 6}}));
        // Written raw to mimic hand edits: MT2 is not a number, MT4 is zero, MTx has no type
        // number and MT5 exceeds 600, so only MT1=6 survives.
        QVERIFY(WriteAll(ini, "[Faelligkeit]\r\nMT1=6\r\nMT2=zwei\r\nMT4=0\r\nMTx=5\r\nMT5=9000\r\n"));
        QCOMPARE(ReadDueIntervals(ini), (QHash<int, int>{{1, 6}}));
    }

    void addedTestFallsDueAfterItsTypesInterval_data()
    {
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<QDate>("sd");
        QTest::addColumn<QDate>("handDue");
        QTest::addColumn<QDate>("due");
        QTest::newRow("type with interval") << 3 << QDate(2024, 3, 15) << QDate() << QDate(2025, 3, 15);
        // Type 1 has a one-month interval; 2024-01-31 plus one month clamps to 2024-02-29, the
        // last day of February in a leap year.
        QTest::newRow("end of month") << 1 << QDate(2024, 1, 31) << QDate() << QDate(2024, 2, 29);
        // Type 2 has no entry in the settings, so the test gets no due date.
        QTest::newRow("type without interval") << 2 << QDate(2024, 3, 15) << QDate() << QDate();
        QTest::newRow("set while added") << 3 << QDate(2024, 3, 15) << QDate(2024, 5, 1) << QDate(2024, 5, 1);
    }
    void addedTestFallsDueAfterItsTypesInterval()
    {
        QFETCH(int, mtnr);
        QFETCH(QDate, sd);
        QFETCH(QDate, handDue);
        QFETCH(QDate, due);
        TTestHome home;
        // Written before the database is opened, so the intervals are in place when the first test
        // is added.
        WriteDueIntervals(GetSettingsFileName(), {{3, 12}, {1, 1}});
        TDatabase db;
        db.OpenOrCreate(TDatabase::DatabasePath());
        AddCustomer(db, u"1"_s);
        AddTest(db, mtnr, sd, handDue);
        QCOMPARE(Due(db), due);
    }

    // Only a test being added gets it: the date of a stored test changes by hand only, and a changed
    // interval leaves the tests already stored as they are.
    void storedTestsKeepTheirDueDate()
    {
        TTestHome home;
        TDatabase db;
        db.OpenOrCreate(TDatabase::DatabasePath());
        AddCustomer(db, u"1"_s);
        AddTest(db, 3, QDate(2024, 3, 15));
        QVERIFY(Due(db).isNull());
        // Setting the interval after the first test, then changing that test's start date, must
        // leave its due date empty.
        db.SetDueIntervals({{3, 12}});
        db.MessungenTable->Edit();
        db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(QDate(2024, 3, 16));
        db.MessungenTable->Post();
        QVERIFY(Due(db).isNull());

        const int id = db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger();
        AddTest(db, 3, QDate(2024, 6, 1));
        // 2024-06-01 plus type 3's 12 months gives 2025-06-01.
        QCOMPARE(Due(db), QDate(2025, 6, 1));
        // By hand: changed, then cleared, each on the test named, whichever test is current.
        SetDueDate(db, id, QDate(2024, 9, 30));
        // Setting the first test's date by id leaves the current row, the second test, unchanged.
        QCOMPARE(Due(db), QDate(2025, 6, 1));
        db.MessungenTable->First();
        QCOMPARE(Due(db), QDate(2024, 9, 30));
        db.MessungenTable->Last();
        // An invalid QDate clears the due date of the test named.
        SetDueDate(db, db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger(), QDate());
        QVERIFY(Due(db).isNull());
        // Reopening shows both hand changes were stored: the first test keeps 2024-09-30 and the
        // last stays empty.
        db.CloseTables();
        db.OpenTables(TDatabase::DatabasePath());
        QCOMPARE(Due(db), QDate(2024, 9, 30));
        db.MessungenTable->Last();
        QVERIFY(Due(db).isNull());
    }
};

TQ5_TEST(TDueDatesTest)
#include "tst_DueDates.moc"
