#pragma once

#include "tablestore/TDatabaseFile.h"

#include <functional>
#include <QString>
#include <QStringList>

// Customers, tests and readings from one database to another: a desk's local file onto the
// office's server, and the server into a local file kept as a backup.
//
// A transfer merges: a customer already on the server (the same customer number, letter case
// aside, as the card import finds it) is not added again, and neither is a test the server
// already holds for that customer with the same start date and time, which is how the import knows
// a test it meets a second time. So the transfer can run again, and a second desk can merge its
// own file, without doubling anything. Each test goes over in a transaction of its own together
// with its readings; before it is committed the readings on the server are counted and their
// checksum compared with the file's, and a test whose readings differ is not committed. A test
// the server held already is compared in the same way and told when its readings differ.
//
// A backup copies exactly, numbers included, into a fresh file that the program opens as any
// database file; it takes the place of the file of that name only once it is complete.
namespace DatabaseCopy {

struct TResult
{
    int customersAdded = 0;
    int customersPresent = 0;
    int testsAdded = 0;
    int testsPresent = 0;
    // Tests whose customer is not in the database: invisible in the program, left behind.
    int testsWithoutCustomer = 0;
    qint64 readingsCopied = 0;
    // Tests already present whose readings differ in count or checksum: "customer date time".
    QStringList differing;
    bool cancelled = false;
};

// Told how much of the work is done (customers, tests and readings, each one unit) of how much;
// returning false cancels: the test in progress is not stored, those before it stay.
using TProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies from the open database from into the open database to. merge: as a transfer (see above);
// otherwise every row goes over with its numbers, into a database without customers and tests.
// Throws TError on a failure of either database, and when a test's readings on the target differ
// from the source's after the copy (that test is not stored).
TResult Copy(TDatabaseFile& from, TDatabaseFile& to, bool merge, const TProgress& progress = {});

// The local database file at path onto the server.
TResult TransferToServer(const QString& path, const TServerAddress& server, const TProgress& progress = {});
// The server into a new database file at path; a file there is replaced only when the backup is
// complete, and left as it was when it is cancelled or fails.
TResult BackupFromServer(const TServerAddress& server, const QString& path, const TProgress& progress = {});

// The readings' checksum as the copy compares it: the count and a hash of every value of each
// reading of the test, in the order they were stored.
struct TReadingsSum
{
    qint64 count = 0;
    QByteArray hash;
    friend bool operator==(const TReadingsSum&, const TReadingsSum&) = default;
};
TReadingsSum ReadingsSum(TDatabaseFile& db, int testId);

// What the user is told when a transfer or backup has ended, in the current language.
QString TransferText(const TResult& result);
QString BackupText(const TResult& result, const QString& path);

} // namespace DatabaseCopy
