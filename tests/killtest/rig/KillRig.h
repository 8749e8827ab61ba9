#pragma once

#include "tablestore/TDatabaseFile.h"

#include <QByteArray>
#include <QString>

// The kill test: a child process imports a card, creates a new database or repairs a damaged one
// and is killed with SIGKILL at a chosen moment of that work. What it leaves must open without a
// repair prompt (after creation and repair: or be offered a repair that passes), pass the store's
// integrity check, hold every test with all its readings or not at all, and, after the work is
// done again, hold the same rows as work that was never stopped.
namespace KillRig {

enum class TOperation
{
    Import,
    Create,
    Repair
};
QString Name(TOperation operation);
bool ParseOperation(const QString& text, TOperation* operation);

// The size of the generated card: files, tests per file, readings per test (types 1 to 11).
struct TCardSize
{
    int files = 4;
    int tests = 3;
    int rows = 2000;
    qint64 Readings() const { return qint64(files) * tests * rows; }
};

// The child's side: runs the operation on the database at path (with the card's folder for the
// import), writing "start" on its standard output just before the work begins and "done" after it.
// A path "server:<schema>" names that schema on the test server (TQ5_TEST_SERVER) instead.
int RunChild(TOperation operation, const QString& path, const QString& card);

// One kill: whether the child was killed before it ended, and what was found afterwards.
struct TKill
{
    bool killed = false;
    bool survived = false;
    bool repairOffered = false;
    QString verdict; // what failed, or how it stood
};

// The parent's side, in a folder of its own: the card (or damaged file), the reference of work
// never stopped, and the time that work takes.
class TKillRun
{
public:
    TKillRun(const QString& helper, TOperation operation, const QString& folder, TCardSize size);
    // Builds the card, the reference rows and (for the repair) the damaged file; runs the child once
    // without a kill to learn how long the work takes. Returns an error text, empty when ready.
    QString Prepare();
    // The import into a database on a server instead of a file: the reference and the work go into
    // schemas of their own, named after the address's schema. Before Prepare.
    void SetServer(const TServerAddress& server) { m_server = server; }
    double WorkMs() const { return m_workMs; }
    // Runs the child on a fresh start, kills it after ms milliseconds of work and checks what it left.
    TKill KillAt(double ms);

private:
    QString Check(bool* repairOffered);
    QString Database() const;
    // Empties the work's database (its folder, or its schema on the server).
    void ClearWork();

    QString m_helper;
    TOperation m_operation;
    QString m_folder;
    TCardSize m_size;
    TServerAddress m_server;
    QByteArray m_reference;
    double m_workMs = 0;
};

} // namespace KillRig
