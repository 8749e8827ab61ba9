#pragma once

#include <QStringList>

class QTextStream;
class QWidget;
class TDatabase;

// Connects db to the database the settings choose before the main window opens its tables. On the
// server: a server that does not answer is named with its host and port, and the user may try
// again or open the local database; a password the server asks for and libpq's password file does
// not hold is asked for and kept in memory for this run; any other refusal (wrong password, a role
// without rights, a database without the program's tables or with foreign ones) is told. The
// settings stay as they are. True when the server's tables are open; false when the local file is
// to be opened (db is set to it).
bool OpenChosenDatabase(QWidget* parent, TDatabase* db);

// "TQ5Report --create-server-schema [--host NAME] [--port NUMBER] [--dbname NAME] [--user NAME]
// [--sslmode MODE] [--desk-role NAME]" (arguments without the program's name): makes the
// program's tables on the server the settings name, each option in place of its setting; run
// with the role that owns the database. Tells what was done, in the user's language, on out, and
// why nothing could be done on err. Returns the exit status: 0 done (also when the tables were
// there already), 1 refused by the server, 2 a wrong command line.
int RunServerSchemaCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
