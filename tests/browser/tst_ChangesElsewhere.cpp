#include "browser/TDBGrid.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Two desks on one server: the rows one adds, changes or deletes reach the other's open lists
// by themselves.
class TChangesElsewhereTest : public QObject
{
    Q_OBJECT

    // The other desk: a connection of its own to the same database.
    struct TOtherDesk
    {
        explicit TOtherDesk(const TStoreFixture& f)
        {
            db.SetDatabaseName(u"Other"_s);
            db.SetServer(f.db.Server());
            db.Open();
        }
        TDatabaseFile db;
    };

private slots:
    void init()
    {
        if (!TStoreFixture::TestServer().IsSet())
            QSKIP("Changes at another desk need the test server: run as the class's server entry");
    }

    void listFollows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstName");
        // Each change lies above the rows the user looks at.
        QTest::newRow("added") << u"INSERT INTO \"People\" (\"NAME\") VALUES ('A-new')"_s << 121
                               << u"A-new"_s;
        QTest::newRow("changed") << u"UPDATE \"People\" SET \"NAME\" = 'A-changed' WHERE \"NAME\" = 'P001'"_s
                                 << 120 << u"A-changed"_s;
        QTest::newRow("deleted") << u"DELETE FROM \"People\" WHERE \"NAME\" = 'P001'"_s << 119 << u"P002"_s;
    }
    // The list shows the other desk's change while the current row, the marked rows and the place the
    // list was scrolled to stay as the user left them.
    void listFollows()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        QFETCH(QString, firstName);
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        for (int i = 1; i <= 120; ++i)
            f.AddPerson(u"P%1"_s.arg(i, 3, 10, QChar(u'0')));
        f.people.SetIndexName(u"INAME"_s);

        TDBGrid grid;
        grid.resize(400, 300);
        grid.SetTable(&f.people);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        f.people.SetRecNo(60);
        grid.SetRowSelected(58, true);
        grid.SetRowSelected(90, true);
        grid.verticalScrollBar()->setValue(80);
        const QString current = f.people.FieldByName(u"NAME"_s).AsString();
        const QList<TBookmark> marks = grid.SelectedBookmarks();
        QCOMPARE(marks.size(), 2);

        TOtherDesk other(f);
        other.db.Execute(sql);

        QTRY_COMPARE(grid.Model()->rowCount(), rows);
        QTRY_COMPARE(grid.Model()->index(0, grid.Model()->ColumnOf(u"NAME"_s)).data().toString(), firstName);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), current);
        QCOMPARE(grid.Model()->CurrentRow(), f.people.RecNo() - 1);
        QCOMPARE(grid.SelectedBookmarks(), marks);
        QCOMPARE(grid.verticalScrollBar()->value(), 80);
    }

    // A row being edited stays as the user has it while another desk changes the table; the list
    // follows once it is saved.
    void editWaits()
    {
        TStoreFixture f;
        f.Create();
        f.OpenTables(false);
        f.AddPerson(u"Anna"_s);
        f.AddPerson(u"Bert"_s);
        QSignalSpy told(&f.db, &TDatabaseFile::ChangedElsewhere);
        f.people.First();
        f.people.Edit();
        f.people.FieldByName(u"NAME"_s).SetAsString(u"Anne"_s);

        TOtherDesk other(f);
        other.db.Execute(u"INSERT INTO \"People\" (\"NAME\") VALUES ('Carl')"_s);
        QVERIFY(told.wait());
        QCOMPARE(f.people.State(), TDataSetState::Edit);
        QCOMPARE(f.people.FieldByName(u"NAME"_s).AsString(), u"Anne"_s);

        f.people.Post();
        QTRY_COMPARE(Walk(f.people, u"NAME"_s), QStringList({u"Anne"_s, u"Bert"_s, u"Carl"_s}));
    }

    // A desk's own changes are no news to it, and tables of another database on the same server
    // (here another schema) are not its own.
    void ownAndForeignChangesAreNotTold()
    {
        TStoreFixture f, foreign;
        f.Create();
        foreign.Create();
        f.OpenTables(false);
        foreign.OpenTables(false);
        QSignalSpy told(&f.db, &TDatabaseFile::ChangedElsewhere);
        f.AddPerson(u"Own"_s);
        foreign.AddPerson(u"Foreign"_s);
        TOtherDesk other(f);
        other.db.Execute(u"INSERT INTO \"Visits\" (\"WHAT\") VALUES ('x')"_s);
        QVERIFY(told.wait());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toStringList(), QStringList{u"Visits"_s});
    }
};

TQ5_TEST(TChangesElsewhereTest)
#include "tst_ChangesElsewhere.moc"
