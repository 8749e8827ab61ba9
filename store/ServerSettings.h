#pragma once

#include "tablestore/TDatabaseFile.h"

#include <QString>

// Where the customer base lives: the local database file (the default) or a database on a
// PostgreSQL server. Kept in the section "Database" of the settings file; the password never is.
struct TDatabaseChoice
{
    bool server = false;
    // Host, port, database, user and TLS mode (libpq's sslmode); kept while the file is chosen, so
    // that switching back to the server finds them again.
    TServerAddress address;
    friend bool operator==(const TDatabaseChoice&, const TDatabaseChoice&) = default;
};

// The TLS modes libpq knows, from none to a checked certificate and host name.
QStringList ServerSslModes();
// Missing or garbled keys read as their defaults: the local file, port 5432, TLS mode "prefer"; a
// server chosen without host and database name reads as the local file.
TDatabaseChoice ReadDatabaseChoice(const QString& settingsFile);
// Throws TError when the settings file cannot be written.
void WriteDatabaseChoice(const QString& settingsFile, const TDatabaseChoice& choice);
