/*
 * Tests how the desk chooses and opens a database server from its settings, and the command that
 * creates the server tables. The helpers make uniquely named databases and roles on the fixture's
 * test server, issuing the statements as its owner. They run the schema command into plain strings
 * and write the server choice into the settings file that the rig reads at start. The cases cover
 * the settings dialog, the schema command's exit codes and messages, an unreachable server
 * offering Retry or a local fallback in three languages, and refusals or password prompts at
 * start. Cases that need a live server skip when the fixture names none.
 */
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uServerStart.h"
#include "app/uShippedFiles.h"
#include "dialogs/WindowRegistry.h"
#include "platform/TIniFile.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/ServerSettings.h"
#include "store/TDatabase.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/tablestore/StoreFixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

QString FreshName(const QString& prefix)
{
    // Shared by every call in the process; the relaxed atomic increment still gives each call its
    // own number.
    static QAtomicInt cases;
    // Prefix, process id and counter keep names apart across runs sharing one server and across
    // calls in one run: FreshName("office") gives "office_<pid>_0", then "office_<pid>_1".
    return u"%1_%2_%3"_s.arg(prefix).arg(QCoreApplication::applicationPid()).arg(cases.fetchAndAddRelaxed(1));
}

// Statements of the test server's owner, past the program.
void AsOwner(const QStringList& statements)
{
    // Opened on the fixture's own address, so the statements run with the owner's rights rather
    // than those of a desk role.
    TDatabaseFile db;
    db.SetServer(TStoreFixture::TestServer());
    db.Open();
    // Statements run one by one in list order; a later one may rely on an earlier one.
    for (const QString& sql : statements)
        db.Execute(sql);
}

// A fresh database of the test server, as an office's administrator makes it; the test server goes
// with the run, and its databases and roles with it.
TServerAddress FreshDatabase()
{
    TServerAddress server = TStoreFixture::TestServer();
    server.database = FreshName(u"office"_s);
    // The name is double-quoted so the server keeps its case; it needs no escaping because
    // FreshName builds it only from the prefix, digits and underscores.
    AsOwner({u"CREATE DATABASE \"%1\""_s.arg(server.database)});
    return server;
}

int SchemaCommand(const QStringList& arguments, QString* out, QString* err)
{
    // The streams are locals, so they are destroyed, and flushed into the strings, before the
    // caller reads out or err.
    QTextStream o(out), e(err);
    return RunServerSchemaCommand(arguments, o, e);
}

QStringList Options(const TServerAddress& server)
{
    // The argument list names no password, and SSL is disabled.
    return {u"--create-server-schema"_s,
            u"--host"_s,
            server.host,
            u"--port"_s,
            QString::number(server.port),
            u"--dbname"_s,
            server.database,
            u"--user"_s,
            server.user,
            u"--sslmode"_s,
            u"disable"_s};
}

void ChooseServer(const TServerAddress& server)
{
    // The true flag selects the server rather than the local file; the rig must call this before
    // the program reads its settings.
    WriteDatabaseChoice(GetSettingsFileName(), {true, server});
}

} // namespace

// The desk at start on the database the settings choose, and the settings and the schema command
// that prepare it.
class TServerStartTest : public QObject
{
    Q_OBJECT
private slots:
    // Written when confirmed, read back as written, the password never; the server choice is
    // offered only where the program can use a server.
    void settingsKeepTheChoice()
    {
        // Shows the main window, so the settings dialog exists in the window registry.
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        auto* dlg = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        // Loads the stored choice into the dialog; nothing has been written yet, so the local file
        // is selected and the server fields are locked.
        dlg->FormShow();
        QVERIFY(dlg->DbLocalRadio->isChecked());
        QVERIFY(!dlg->HostEdit->isEnabled());
        // The server option is usable only in a build whose database layer can reach a server.
        QCOMPARE(dlg->DbServerRadio->isEnabled(), TDatabaseFile::ServerAvailable());
        // isVisibleTo checks visibility relative to the tab page, so the result does not depend on
        // the dialog being on screen.
        QCOMPARE(dlg->ServerMissingLabel->isVisibleTo(dlg->TabSheet1), !TDatabaseFile::ServerAvailable());
        // The remaining steps need the server option, so they end here without it.
        if (!TDatabaseFile::ServerAvailable())
            return;

        TScriptedDialogs dialogs;
        dlg->DbServerRadio->setChecked(true);
        QVERIFY(dlg->HostEdit->isEnabled());
        // Surrounding blanks are typed on purpose; the written address must hold the host trimmed.
        dlg->HostEdit->setText(u" db.office.example "_s);
        dlg->PortEdit->setValue(5433);
        dlg->DbNameEdit->setText(u"tq5report"_s);
        dlg->UserEdit->setText(u"desk1"_s);
        dlg->SslBox->setCurrentText(u"verify-full"_s);
        // Queues one answer before the click; the scripted dialogs fail the test if a box appears
        // that was not expected.
        dialogs.ExpectMessage();
        dlg->ServerOKButtonClick();
        // A changed choice tells once that it takes effect at the next start.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, u"Die Wahl der Datenbank gilt ab dem nächsten Programmstart."_s);
        const TDatabaseChoice written = ReadDatabaseChoice(GetSettingsFileName());
        QVERIFY(written.server);
        // The last two members of the address stay empty, because the dialog writes no password.
        QCOMPARE(written.address,
                 (TServerAddress{
                     u"db.office.example"_s, 5433, u"tq5report"_s, u"desk1"_s, u"verify-full"_s, {}, {}}));
        // The section's keys in order: no key for a password is ever written.
        QCOMPARE(TIniFile(GetSettingsFileName()).ReadSection(u"Database"_s),
                 (QStringList{u"Place"_s, u"Host"_s, u"Port"_s, u"Database"_s, u"User"_s, u"SslMode"_s}));
        // Confirmed again unchanged: nothing to tell.
        dlg->ServerOKButtonClick();
        // Still one message: an unchanged confirmation writes nothing new and tells nothing.
        QCOMPARE(dialogs.messages.size(), 1);

        // Back to the local file; the server's data wait for the next switch.
        dlg->DbLocalRadio->setChecked(true);
        // Switching back to the local file is a change, so it is told again.
        dialogs.ExpectMessage();
        dlg->ServerOKButtonClick();
        QVERIFY(!ReadDatabaseChoice(GetSettingsFileName()).server);
        // Reloading after the switch shows that the server fields were kept in the file although
        // the local place is chosen.
        dlg->FormShow();
        QVERIFY(dlg->DbLocalRadio->isChecked());
        QCOMPARE(dlg->HostEdit->text(), u"db.office.example"_s);
        QCOMPARE(dlg->PortEdit->value(), 5433);
        QCOMPARE(dlg->SslBox->currentText(), u"verify-full"_s);
        // Every queued answer must have been used.
        QVERIFY(dialogs.Done());
    }

    // The schema command once and once more, then a desk starts on the server instead of the file.
    void startOpensTheServer()
    {
        // QSKIP ends the case as skipped when the fixture names no test server.
        if (!TStoreFixture::TestServer().IsSet())
            QSKIP("runs against the test server (the entry tst_app:TServerStartTest:server)");
        const TServerAddress server = FreshDatabase();
        // A separate home for the command, so its run does not touch the rig's home made below.
        TTestHome commandHome;
        QString out, err;
        // A fresh database gets the tables, and exit status 0 reports the schema as version 1.
        QCOMPARE(SchemaCommand(Options(server), &out, &err), 0);
        QCOMPARE(out.trimmed(),
                 u"Die Tabellen des Programms wurden in der Datenbank %1 angelegt (Version 1)."_s.arg(
                     server.Display()));
        out.clear();
        // A second run also succeeds with status 0, reports the tables as already present, and
        // writes nothing to err.
        QCOMPARE(SchemaCommand(Options(server), &out, &err), 0);
        QVERIFY2(out.contains(u"schon vorhanden"_s), qPrintable(out));
        QVERIFY2(err.isEmpty(), qPrintable(err));

        // The lambda runs inside the rig's home before start, so the desk finds the server choice
        // on its first read.
        TMainFrmRig rig([&](TTestHome&) { ChooseServer(server); });
        QVERIFY(rig.Show());
        QVERIFY(rig.main->Db->OnServer());
        rig.AddCustomer(u"K-1"_s, u"Meier"_s);
        // Opening on the server must not have created the local database file.
        QVERIFY(!QFile::exists(TDatabase::DatabasePath()));
        TDatabase other;
        other.SetServer(server);
        other.OpenTables();
        // A second, independent connection reads the added customer, so the row reached the server
        // rather than a cache.
        QCOMPARE(other.KundenTable->FieldByName(u"K1"_s).AsString(), u"Meier"_s);
    }

    void schemaCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        // Status 2 covers usage errors found before any connection: an unknown option, an option
        // missing its value, a port that is not a number, and no server named at all.
        QTest::newRow("unknown option") << QStringList{u"--create-server-schema"_s, u"--drop"_s} << 2;
        QTest::newRow("option without value") << QStringList{u"--create-server-schema"_s, u"--host"_s} << 2;
        QTest::newRow("port not a number")
            << QStringList{u"--create-server-schema"_s, u"--host"_s, u"h"_s, u"--port"_s, u"x"_s} << 2;
        QTest::newRow("no server") << QStringList{u"--create-server-schema"_s} << 2;
        // Port 1 on the loopback address is expected to refuse the connection, giving status 1.
        QTest::newRow("server not there") << QStringList{u"--create-server-schema"_s,
                                                         u"--host"_s,
                                                         u"127.0.0.1"_s,
                                                         u"--port"_s,
                                                         u"1"_s,
                                                         u"--dbname"_s,
                                                         u"x"_s}
                                          << 1;
    }
    void schemaCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        TTestHome home;
        QString out, err;
        QCOMPARE(SchemaCommand(arguments, &out, &err), status);
        // No row writes to out; every message goes to err.
        QVERIFY(out.isEmpty());
        // Usage errors print the usage line; a connection failure depends on the build: with a
        // server engine the unanswered port is named, without one the command says it cannot use a
        // server and echoes host:port/database.
        if (status == 2)
            QVERIFY2(err.startsWith(u"usage: TQ5Report --create-server-schema"_s), qPrintable(err));
        else if (TDatabaseFile::ServerAvailable())
            QCOMPARE(err.trimmed(), u"Der Datenbankserver 127.0.0.1 antwortet nicht auf Port 1."_s);
        else
            QCOMPARE(
                err.trimmed(),
                u"Dieses Programm kann auf diesem System keinen Datenbankserver benutzen (127.0.0.1:1/x)."_s);
    }

    // Nothing answers: host and port are named in the user's language; Retry tries again, Open opens
    // the local database, and the setting stays. A build without the server engine says that it has
    // none and opens the local database.
    void unreachableServerOffersRetryOrLocal_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("German") << u"DEU"_s << u"Der Datenbankserver 127.0.0.1 antwortet nicht auf Port 1."_s;
        QTest::newRow("English") << u"ENG"_s << u"The database server 127.0.0.1 does not answer on port 1."_s;
        QTest::newRow("French") << u"FRA"_s
                                << u"Le serveur de base de données 127.0.0.1 ne répond pas sur le port 1."_s;
    }
    void unreachableServerOffersRetryOrLocal()
    {
        QFETCH(QString, language);
        QFETCH(QString, told);
        const bool available = TDatabaseFile::ServerAvailable();
        TScriptedDialogs dialogs;
        // With a server engine the first box is answered Retry, which tries the same server once
        // more, and the second Open, which falls back to the local database; without an engine a
        // single box is acknowledged with Ok.
        dialogs.ExpectMessage(available ? QMessageBox::Retry : QMessageBox::Ok);
        if (available)
            dialogs.ExpectMessage(QMessageBox::Open);
        // Port 1 on the loopback address is expected to refuse, so every attempt fails at once.
        const TServerAddress server{u"127.0.0.1"_s, 1, u"tq5report"_s, u"desk1"_s, u"disable"_s, {}, {}};
        TMainFrmRig rig([&](TTestHome&) {
            // Installs the language files, so the boxes can be phrased in the chosen language.
            InstallShippedFiles();
            TIniFile(GetSettingsFileName()).WriteString(u"Main"_s, u"Language"_s, language);
            ChooseServer(server);
        });
        QVERIFY(rig.Show());
        QVERIFY(dialogs.Done());
        if (!available) {
            // A build without the server engine says so, in the user's language, and goes on locally.
            const QString pattern = TIniFile(LanguageFileName(language))
                                        .ReadString(u"LangResFrm"_s, u"MsgServerNotAvailable"_s, {});
            QVERIFY(!pattern.isEmpty());
            QVERIFY2(dialogs.messages[0].text.startsWith(FormatPattern(pattern, {server.Display()}) + u'\r'),
                     qPrintable(dialogs.messages[0].text));
        }
        // With an engine both boxes, the first and the retried one, carry the same text and the
        // same Retry and Open buttons; every box is a warning.
        for (const Dialogs::TMessage& m : std::as_const(dialogs.messages)) {
            if (available) {
                QVERIFY2(m.text.startsWith(told + u'\r'), qPrintable(m.text));
                QCOMPARE(m.buttons, QMessageBox::Retry | QMessageBox::Open);
            }
            QCOMPARE(m.icon, Dialogs::Icon::Warning);
        }
        // The desk runs on the new local file, while the settings still name the server for the
        // next start.
        QVERIFY(!rig.main->Db->OnServer());
        QVERIFY(QFile::exists(TDatabase::DatabasePath()));
        QVERIFY(ReadDatabaseChoice(GetSettingsFileName()).server);
    }

    // What the server refuses is told, a password it asks for is asked for (and asked again when
    // wrong); the local database opens when the server cannot be used.
    void refusalsAtStart_data()
    {
        // Empty means the desk logs in as the owner; otherwise a fresh role is created with these
        // options.
        QTest::addColumn<QString>("role");      // options of the desk's role; empty: the owner's
        QTest::addColumn<bool>("made");         // the schema command ran, granting the desk's role
        QTest::addColumn<QStringList>("typed"); // the answers of the password boxes (null: cancel)
        QTest::addColumn<QStringList>("told");  // a piece of each message, in order
        QTest::addColumn<bool>("onServer");
        const QString local = u"Die lokale Datenbank wird geöffnet."_s;
        // Neither a desk role nor a schema: the message names the schema command, then says that
        // the local database opens.
        QTest::newRow("no tables") << QString() << false << QStringList()
                                   << QStringList{u"--create-server-schema\r"_s + local} << false;
        // A role that may log in but to which no rights were granted: it is refused on the schema
        // table.
        QTest::newRow("no rights") << u"LOGIN"_s << false << QStringList()
                                   << QStringList{u"darf die Tabelle tq5_schema"_s} << false;
        // The role needs the password 'pw'; the schema grants it access, so typing pw reaches the
        // server.
        QTest::newRow("password typed") << u"LOGIN PASSWORD 'pw' IN ROLE tq5_password"_s << true
                                        << QStringList{u"pw"_s} << QStringList() << true;
        // A wrong password is refused and asked for again; the null answer cancels the second box,
        // and the local database opens after two messages.
        QTest::newRow("wrong password, then cancelled")
            << u"LOGIN PASSWORD 'pw' IN ROLE tq5_password"_s << true << QStringList{u"wrong"_s, QString()}
            << QStringList{u"hat die Anmeldung als"_s, u"verlangt ein Kennwort"_s} << false;
    }
    void refusalsAtStart()
    {
        QFETCH(QString, role);
        QFETCH(bool, made);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, told);
        QFETCH(bool, onServer);
        if (!TStoreFixture::TestServer().IsSet())
            QSKIP("runs against the test server (the entry tst_app:TServerStartTest:server)");
        const TServerAddress owner = FreshDatabase();
        TServerAddress desk = owner;
        // Each row with a role gets its own freshly named role, so rows cannot see each other's
        // grants.
        if (!role.isEmpty()) {
            desk.user = FreshName(u"desk"_s);
            AsOwner({u"CREATE ROLE \"%1\" %2"_s.arg(desk.user, role)});
        }
        // With made set, the schema grants the desk's role access; without it, a schema is still
        // created for a role row, but without the grant; a row without a role gets no schema at
        // all.
        if (made)
            QVERIFY(TDatabase::CreateServerSchema(owner, desk.user));
        else if (!role.isEmpty())
            QVERIFY(TDatabase::CreateServerSchema(owner));
        TScriptedDialogs dialogs;
        // Password answers are queued in order, one per expected box.
        for (const QString& password : typed)
            dialogs.ExpectPassword(password);
        for (int i = 0; i < told.size(); ++i)
            dialogs.ExpectMessage();
        TMainFrmRig rig([&](TTestHome&) { ChooseServer(desk); });
        QVERIFY(rig.Show());
        // Exactly one box per queued answer, each naming the desk's user.
        QCOMPARE(dialogs.passwordBoxes.size(), typed.size());
        for (const Dialogs::TMessage& box : std::as_const(dialogs.passwordBoxes))
            QVERIFY2(box.text.contains(u"verlangt ein Kennwort für den Benutzer "_s + desk.user),
                     qPrintable(box.text));
        // One message per expected piece, each piece found in the message at the same position.
        QCOMPARE(dialogs.messages.size(), told.size());
        for (int i = 0; i < told.size(); ++i)
            QVERIFY2(dialogs.messages[i].text.contains(told[i]), qPrintable(dialogs.messages[i].text));
        QCOMPARE(rig.main->Db->OnServer(), onServer);
        QVERIFY(dialogs.Done());
    }
};

TQ5_TEST(TServerStartTest)
#include "tst_ServerStart.moc"
