/*
 * Reads the test server's libpq parameters from the file named by TQ5_TEST_SERVER and gives each
 * case its own schema name. When built with the server engine, it runs one query directly through
 * libpq to inspect the program's tables. Without the variable the address stays unset, and a named
 * file that yields no address stops the run.
 */
#include "tests/common/TestServer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#ifdef TQ5_SERVER_ENGINE
#include <libpq-fe.h>
#endif

using namespace Qt::StringLiterals;

TServerAddress ServerAddressFromFile(const QString& file)
{
    TServerAddress server;
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return server;
    // The file holds space-separated key=value pairs, such as "host=h port=5432 user=u dbname=d".
    // Each pair is split at its first '=', and unknown keys are ignored.
    for (const QByteArray& pair : in.readAll().trimmed().split(' ')) {
        const QByteArray key = pair.left(pair.indexOf('=')), value = pair.mid(pair.indexOf('=') + 1);
        if (key == "host")
            server.host = QString::fromUtf8(value);
        else if (key == "port")
            server.port = value.toInt();
        else if (key == "user")
            server.user = QString::fromUtf8(value);
        else if (key == "dbname")
            server.database = QString::fromUtf8(value);
    }
    // TLS is switched off whatever the file holds, since no sslmode key is read.
    server.sslMode = u"disable"_s;
    return server;
}

TServerAddress TestServer()
{
    const QString file = qEnvironmentVariable("TQ5_TEST_SERVER");
    if (file.isEmpty())
        return {};
    const TServerAddress server = ServerAddressFromFile(file);
    if (!server.IsSet())
        qFatal("The test server's address file %s cannot be read", qPrintable(file));
    return server;
}

TServerAddress FreshServerSchema()
{
    TServerAddress server = TestServer();
    if (server.IsSet()) {
        // Counts calls across the process, so with process id 4711 the schemas are case_4711_0,
        // case_4711_1 and so on.
        static QAtomicInt cases;
        server.schema =
            u"case_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(cases.fetchAndAddRelaxed(1));
    }
    return server;
}

QList<QByteArray> ServerRow(const TServerAddress& server, const QByteArray& sql)
{
    QList<QByteArray> values;
#ifdef TQ5_SERVER_ENGINE
    // The schema goes in as a server option setting search_path, so unqualified table names in sql
    // resolve there.
    const QByteArray info =
        "host=" + server.host.toUtf8() + " port=" + QByteArray::number(server.port) +
        " user=" + server.user.toUtf8() + " dbname=" + server.database.toUtf8() +
        (server.schema.isEmpty() ? QByteArray() : " options=-csearch_path=" + server.schema.toUtf8());
    PGconn* conn = PQconnectdb(info.constData());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(conn, sql.constData());
    // Only the first row is read. A command or an empty result gives an empty list without a
    // warning.
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
        for (int i = 0; i < PQnfields(r); ++i)
            values.append(QByteArray(PQgetvalue(r, 0, i)));
    else if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
        qWarning("%s", PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(conn);
#else
    Q_UNUSED(server);
    Q_UNUSED(sql);
#endif
    return values;
}

QString ServerOrphans(const TServerAddress& server)
{
    const QList<QByteArray> orphans = ServerRow(
        server,
        "SELECT (SELECT count(*) FROM \"MessdatenTable\" d WHERE NOT EXISTS (SELECT 1 FROM "
        "\"MessungenTable\" m WHERE m.\"MESSUNGENID\" = d.\"MESSDATENID\")), (SELECT count(*) FROM "
        "\"MessungenTable\" m WHERE NOT EXISTS (SELECT 1 FROM \"KundenTable\" k WHERE k.\"KUNDENID\" = "
        "m.\"MKUNDENID\"))");
    if (orphans == QList<QByteArray>{"0", "0"})
        return {};
    // An empty list means the query failed, which is always the case without the server engine.
    // Otherwise the text reads, for example, "3, 0" for three readings without a test.
    return orphans.isEmpty() ? u"the query failed"_s : QString::fromUtf8(orphans.join(", "));
}
