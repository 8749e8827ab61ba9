#pragma once

#include "tablestore/TDatabaseFile.h"

#include <QByteArray>
#include <QList>

// The PostgreSQL server of a test run: when the environment variable TQ5_TEST_SERVER names a file
// of libpq connection parameters (the test server of the CTest fixture "pgserver"), the tests that
// can run against both engines take their database from it.

// The server named by a file of libpq parameters ("host=... port=... user=... dbname=..."), as the
// fixture writes it; an address that is not set when the file cannot be read.
TServerAddress ServerAddressFromFile(const QString& file);
// The server of the run, or an address that is not set.
TServerAddress TestServer();
// The same with a schema no other case and no other run uses; an address that is not set without
// a server.
TServerAddress FreshServerSchema();
// The first row of a query of our own run on the server past the store, in the address's schema,
// each value as its text; empty (with a warning) when it fails.
QList<QByteArray> ServerRow(const TServerAddress& server, const QByteArray& sql);
// The program's tables on the server: readings without their test and tests without their
// customer, as "<readings>, <tests>"; empty when there are none.
QString ServerOrphans(const TServerAddress& server);
