#include "platform/TError.h"
#include "store/TDatabase.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TServerError::Kind)

namespace {

// A name no other case and no other run uses.
QString FreshName(const QString& prefix)
{
    static QAtomicInt cases;
    return u"%1_%2_%3"_s.arg(prefix).arg(QCoreApplication::applicationPid()).arg(cases.fetchAndAddRelaxed(1));
}

// Statements of the test server's owner, past the program.
void AsOwner(const TServerAddress& server, const QStringList& statements)
{
    TDatabaseFile db;
    db.SetServer(server);
    db.Open();
    for (const QString& sql : statements)
        db.Execute(sql);
}

// The program's server database in a fresh schema of the test server (the desks' role in tests is
// the owner's, unless a case logs in as another).
struct TServerCase
{
    TServerCase()
    {
        owner = TStoreFixture::TestServer();
        if (!owner.IsSet())
            return;
        owner.schema = FreshName(u"office"_s);
        TDatabaseFile schema;
        schema.SetServer(owner);
        schema.CreateDatabaseFile();
    }
    ~TServerCase()
    {
        if (!roles.isEmpty() && owner.IsSet()) {
            TServerAddress server = owner;
            server.schema.clear();
            QStringList drops{u"DROP SCHEMA \"%1\" CASCADE"_s.arg(owner.schema)};
            for (const QString& role : std::as_const(roles))
                drops.append(u"DROP ROLE \"%1\""_s.arg(role));
            try {
                AsOwner(server, drops);
            } catch (const TError& e) {
                qWarning("%s", qPrintable(e.message()));
            }
        }
    }
    // A role that may log in and do nothing else, on this case's schema.
    TServerAddress Role(const QString& options = {})
    {
        TServerAddress desk = owner;
        desk.user = FreshName(u"desk"_s);
        roles.append(desk.user);
        AsOwner(owner, {u"CREATE ROLE \"%1\" LOGIN %2"_s.arg(desk.user, options)});
        return desk;
    }

    TServerAddress owner;
    QStringList roles;
};

void AddCustomerWithTest(TDatabase& db, const QString& kn, int readings)
{
    db.KundenTable->Append();
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(kn);
    db.KundenTable->Post();
    db.MessungenTable->Append();
    db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(QDate(2026, 3, 4));
    db.MessungenTable->FieldByName(u"MT"_s).SetAsString(u"Gas"_s);
    db.MessungenTable->Post();
    for (int i = 0; i < readings; ++i) {
        db.MessdatenTable->Append();
        db.MessdatenTable->FieldByName(u"MW"_s).SetAsFloat(i / 4.0);
        db.MessdatenTable->Post();
    }
}

TServerError::Kind RefusalOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const TServerError& e) {
        return e.kind;
    }
    return TServerError::Kind(-1);
}

} // namespace

// The program's database on a server: made once by the schema command, used by desks whose role
// may only read and write its rows, and refused where it is not the program's.
class TServerDatabaseTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!TStoreFixture::TestServer().IsSet())
            QSKIP("runs against the test server (the entry tst_store:TServerDatabaseTest:server)");
    }

    void schemaCommandMakesTheTablesOnce()
    {
        TServerCase server;
        QVERIFY(TDatabase::CreateServerSchema(server.owner));
        {
            TDatabase db;
            db.SetServer(server.owner);
            db.OpenTables();
            QVERIFY(db.Database->OnServer());
            QVERIFY(!db.Database->NeedsRepair());
            AddCustomerWithTest(db, u"K-1"_s, 3);
        }
        // A second run finds them and changes nothing.
        QVERIFY(!TDatabase::CreateServerSchema(server.owner));
        TDatabase db;
        db.SetServer(server.owner);
        db.OpenTables();
        QCOMPARE(db.KundenTable->RecordCount(), 1);
        QCOMPARE(db.KundenTable->FieldByName(u"KN"_s).AsString(), u"K-1"_s);
        QCOMPARE(db.MessdatenTable->RecordCount(), 3);
        QCOMPARE(db.Database->Execute(u"UPDATE tq5_schema SET version = version WHERE version = ?"_s,
                                      {TDatabase::ServerSchemaVersion}),
                 1);
    }

    // What is not the program's database in its version is used neither by a desk nor by the
    // schema command, and stays as it was.
    void foreignDatabasesAreRefused_data()
    {
        QTest::addColumn<QStringList>("made");    // statements after the schema command (none: no command)
        QTest::addColumn<QStringList>("foreign"); // statements of the owner before the desk comes
        QTest::addColumn<TServerError::Kind>("desk");
        QTest::addColumn<TServerError::Kind>("command"); // -1: the command makes the tables
        const auto none = TServerError::Kind(-1);
        QTest::newRow("empty database") << QStringList() << QStringList() << TServerError::NoSchema << none;
        QTest::newRow("a table of the same name")
            << QStringList() << QStringList{u"CREATE TABLE \"MessungenTable\" (id integer)"_s}
            << TServerError::ForeignTables << TServerError::ForeignTables;
        QTest::newRow("another version")
            << QStringList{u"UPDATE tq5_schema SET version = 2"_s} << QStringList()
            << TServerError::OtherVersion << TServerError::OtherVersion;
        QTest::newRow("a field gone")
            << QStringList{u"ALTER TABLE \"KundenTable\" DROP COLUMN \"K5\""_s} << QStringList()
            << TServerError::ForeignTables << TServerError::ForeignTables;
    }
    void foreignDatabasesAreRefused()
    {
        QFETCH(QStringList, made);
        QFETCH(QStringList, foreign);
        QFETCH(TServerError::Kind, desk);
        QFETCH(TServerError::Kind, command);
        TServerCase server;
        if (!made.isEmpty()) {
            QVERIFY(TDatabase::CreateServerSchema(server.owner));
            AsOwner(server.owner, made);
        }
        AsOwner(server.owner, foreign);
        TDatabase db;
        db.SetServer(server.owner);
        QCOMPARE(RefusalOf([&] { db.OpenTables(); }), desk);
        QVERIFY(!db.Database->Connected());
        QVERIFY(!db.KundenTable->Active());
        if (int(command) < 0)
            return;
        QCOMPARE(RefusalOf([&] { TDatabase::CreateServerSchema(server.owner); }), command);
        // Nothing was added: the refusal comes again, for the same reason.
        QCOMPARE(RefusalOf([&] { db.OpenTables(); }), desk);
        TDatabaseFile check;
        check.SetServer(server.owner);
        check.Open();
        QCOMPARE(check.TableExists(u"KundenTable"_s), !made.isEmpty());
    }

    // The desk's role reads and writes rows of the program's tables, nothing else; a role that may
    // not is told at connect, naming itself and the table.
    void deskRoles_data()
    {
        QTest::addColumn<bool>("granted");  // the schema command grants the role
        QTest::addColumn<QString>("grant"); // what the owner grants besides ("%1": the role)
        QTest::addColumn<QString>("table"); // the table the refusal names; empty: none
        QTest::newRow("granted by the command") << true << QString() << QString();
        QTest::newRow("no rights") << false << QString() << u"tq5_schema"_s;
        QTest::newRow("reading only")
            << false << u"GRANT SELECT ON ALL TABLES IN SCHEMA \"%2\" TO \"%1\""_s << u"KundenTable"_s;
    }
    void deskRoles()
    {
        QFETCH(bool, granted);
        QFETCH(QString, grant);
        QFETCH(QString, table);
        TServerCase server;
        TServerAddress desk = server.Role();
        QVERIFY(TDatabase::CreateServerSchema(server.owner, granted ? desk.user : QString()));
        QStringList grants{u"GRANT USAGE ON SCHEMA \"%2\" TO \"%1\""_s.arg(desk.user, desk.schema)};
        if (!grant.isEmpty())
            grants.append(grant.arg(desk.user, desk.schema));
        if (!granted)
            AsOwner(server.owner, grants);
        TDatabase db;
        db.SetServer(desk);
        if (!table.isEmpty()) {
            try {
                db.OpenTables();
                QFAIL("a role without rights was let in");
            } catch (const TServerError& e) {
                QCOMPARE(e.kind, TServerError::NoRights);
                QCOMPARE(e.entry(), u"MsgServerNoRights"_s);
                QCOMPARE(e.args().mid(0, 2), (QStringList{desk.user, table}));
            }
            return;
        }
        db.OpenTables();
        AddCustomerWithTest(db, u"K-7"_s, 2);
        db.KundenTable->Edit();
        db.KundenTable->FieldByName(u"K1"_s).SetAsString(u"Meier"_s);
        db.KundenTable->Post();
        db.DeleteCurrentMeasurement();
        QCOMPARE(db.MessdatenTable->RecordCount(), 0);
        QCOMPARE(db.KundenTable->FieldByName(u"K1"_s).AsString(), u"Meier"_s);
        // The tables themselves are the owner's.
        for (const QString& sql :
             {u"CREATE TABLE other (id integer)"_s, u"DROP TABLE \"KundenTable\""_s,
              u"ALTER TABLE \"KundenTable\" ADD COLUMN x integer"_s, u"DELETE FROM tq5_schema"_s}) {
            try {
                db.Database->Execute(sql);
                QFAIL(qPrintable(u"the desk's role ran: "_s + sql));
            } catch (const TError& e) {
                QVERIFY2(e.message().contains(u"denied"_s) || e.message().contains(u"owner"_s),
                         qPrintable(e.message()));
            }
        }
    }

    // A role that logs in with a password: from libpq's password file, or given by the program
    // (typed by the user); none, or a wrong one, is told as such.
    void passwords_data()
    {
        QTest::addColumn<QString>("inFile"); // the password file's password; empty: no file line
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("refusal"); // -1: connected
        QTest::newRow("from the password file") << u"s3cret"_s << QString() << -1;
        QTest::newRow("given") << QString() << u"s3cret"_s << -1;
        QTest::newRow("none") << QString() << QString() << int(TServerError::NeedsPassword);
        QTest::newRow("wrong in the file") << u"wrong"_s << QString() << int(TServerError::LoginRefused);
        QTest::newRow("wrong given") << QString() << u"wrong"_s << int(TServerError::LoginRefused);
    }
    void passwords()
    {
        QFETCH(QString, inFile);
        QFETCH(QString, given);
        QFETCH(int, refusal);
        TServerCase server;
        TServerAddress desk = server.Role(u"PASSWORD 's3cret' IN ROLE tq5_password"_s);
        QVERIFY(TDatabase::CreateServerSchema(server.owner, desk.user));
        QTemporaryDir dir;
        const QString passFile = dir.filePath(u"pgpass"_s);
        QFile file(passFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!inFile.isEmpty())
            file.write(u"%1:%2:%3:%4:%5\n"_s.arg(desk.host)
                           .arg(desk.port)
                           .arg(desk.database, desk.user, inFile)
                           .toUtf8());
        file.close();
        // libpq reads only a file that its owner alone may read.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QByteArray before = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", passFile.toLocal8Bit());
        desk.password = given;
        TDatabase db;
        db.SetServer(desk);
        const int kind = int(RefusalOf([&] { db.OpenTables(); }));
        before.isNull() ? qunsetenv("PGPASSFILE") : qputenv("PGPASSFILE", before);
        QCOMPARE(kind, refusal);
        QCOMPARE(db.KundenTable->Active(), refusal < 0);
    }
};

TQ5_TEST(TServerDatabaseTest)
#include "tst_ServerDatabase.moc"
