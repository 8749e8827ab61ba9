/*
 * Copies customers, tests and their readings from one database into another in one of two ways:
 * into an empty database with the source's identities kept (the backup from a server into a new
 * file), or merged into a server database that may already hold some of them (the transfer of a
 * local file). Copy reads the source's customer and test identities first. It then adds each
 * customer, and each test with its readings, in a transaction of its own, reporting progress over
 * customers + tests + readings. The readings of every copied test are checksummed on both sides
 * and must match. TransferText and BackupText turn the TResult into the message that is shown.
 */
#include "store/DatabaseCopy.h"

#include "store/TDatabase.h"

#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "tablestore/StoreSql.h"
#include "tablestore/TBulkAppender.h"
#include "tablestore/TTable.h"

#include <cstring>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace DatabaseCopy {

namespace {

// These are the table and field names the copy works on; ReadingTest links a reading to its test's
// TestId.
const QString Customers = u"KundenTable"_s, Tests = u"MessungenTable"_s, Readings = u"MessdatenTable"_s;
const QString CustomerId = u"KUNDENID"_s, TestId = u"MESSUNGENID"_s, TestCustomer = u"MKUNDENID"_s,
              ReadingTest = u"MESSDATENID"_s;

// The fields of a table of the program's schema, in field order.
QStringList FieldsOf(const QString& table, bool withoutLink = false)
{
    // withoutLink leaves out the readings' link to their test, so sums and bulk copies cover only
    // the reading values. Those values are the same on both sides even when the test got another
    // number in the target.
    QStringList names;
    for (const TTableDef& def : TDatabase::Schema())
        if (def.name == table)
            for (const TFieldDef& f : def.fields)
                if (!withoutLink || f.name != ReadingTest)
                    names.append(f.name);
    return names;
}

// One value into the checksum, so that null, empty and every other value differ.
void AddToSum(QCryptographicHash& hash, const QVariant& v)
{
    QByteArray text;
    // Each value goes in as its length, a colon and its bytes ("abc" gives "3:abc", an empty text
    // "0:"), so neighbouring values cannot run together. A null adds a lone byte without a length,
    // and no length-prefixed entry starts with that byte.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        hash.addData("\x01");
        return;
    case QMetaType::Double: {
        // A double goes in by its raw bytes, so two values that print alike but differ in their
        // last bits still differ.
        double f = v.toDouble();
        char bits[sizeof f];
        std::memcpy(bits, &f, sizeof f);
        text = QByteArray(bits, sizeof f);
        break;
    }
    case QMetaType::QDate:
        // Dates and times get fixed formats (times with milliseconds), so the sum does not depend
        // on regional settings.
        text = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QTime:
        text = v.toTime().toString(u"hh:mm:ss.zzz"_s).toLatin1();
        break;
    default:
        text = v.toString().toUtf8();
    }
    hash.addData(QByteArray::number(text.size()) + ':' + text);
}

// The cursors of one database that the copy walks or fills: customers, tests by number, and the
// readings of the current test.
struct TSide
{
    explicit TSide(TDatabaseFile& db) : db(db)
    {
        for (TTable* t : {&customers, &tests, &readings})
            t->SetDatabase(&db);
        customers.SetTableName(Customers);
        customers.Open();
        tests.SetTableName(Tests);
        tests.SetIndexFieldNames(TestId);
        tests.Open();
        readings.SetTableName(Readings);
        // readings is a detail of tests: once tests is moved to a test, readings holds only that
        // test's rows. Sum, and RecordCount and ForEachRow in Copy, rely on this.
        readings.SetMasterSource(&tests, TestId, ReadingTest);
        readings.SetIndexFieldNames(ReadingTest);
        readings.Open();
    }
    // The count and checksum of the current test's readings.
    TReadingsSum Sum()
    {
        TReadingsSum sum;
        // Sum uses the same value encoding as the sum Copy builds while adding rows, so the two
        // sums can be compared; the order of the rows counts.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QStringList fields = FieldsOf(Readings, true);
        readings.ForEachRow(fields, [&](const TRowValues& row) {
            for (int k = 0; k < row.Count(); ++k)
                AddToSum(hash, row.Value(k));
            ++sum.count;
            return true;
        });
        sum.hash = hash.result();
        return sum;
    }
    TDatabaseFile& db;
    TTable customers, tests, readings;
};

// Copies the fields of from's current row that to has into to's row being added; numbered fields
// and those named in skip are left.
void CopyFields(TTable& from, TTable& to, bool numbers, const QStringList& skip = {})
{
    // Fields are matched by name, so a target field the source lacks keeps the new row's value.
    // With numbers false, the target's auto-increment fields are left to the target.
    for (TField* target : to.Fields()) {
        if (skip.contains(target->FieldName(), Qt::CaseInsensitive))
            continue;
        if (!numbers && target->DataType() == TFieldType::AutoInc)
            continue;
        if (TField* source = from.FindField(target->FieldName()))
            target->SetValue(source->Value());
    }
}

// On a server, what is done for one customer waits for another desk doing the same: its lookup
// and addition are one step. The lock ends with the transaction.
void LockCustomer(TDatabaseFile& db, const QString& number)
{
    if (!db.OnServer())
        return;
    // The lock key is the first eight bytes of a SHA-256 over the case-folded customer number, so
    // "K1" and "k1" share a lock; two different numbers that happen to share one only make a desk
    // wait. pg_advisory_xact_lock is PostgreSQL's lock that ends with the transaction.
    const QByteArray digest = QCryptographicHash::hash((u"tq5-customer:"_s + number.toCaseFolded()).toUtf8(),
                                                       QCryptographicHash::Sha256);
    qint64 key;
    std::memcpy(&key, digest.constData(), sizeof key);
    db.Execute(u"SELECT pg_advisory_xact_lock(?)"_s, {key});
}

// Runs step in a transaction of its own on db: committed when it returns true, rolled back when
// it returns false or throws.
template <typename F> void InTransaction(TDatabaseFile& db, const QList<TTable*>& cursors, F&& step)
{
    db.StartTransaction();
    bool keep = false;
    try {
        keep = step();
    } catch (...) {
        // On an exception, rows being edited or added on the given cursors are cancelled before
        // the rollback, which puts the cursors back into browse state; the exception then goes on
        // to the caller.
        for (TTable* t : cursors)
            if (t->State() != TDataSetState::Browse)
                t->Cancel();
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
    // A false result also rolls back: Copy returns false for a customer or test that is already
    // there and for a test stopped midway.
    if (keep)
        db.Commit();
    else
        db.Rollback();
}

bool IsKeyViolation(const std::exception_ptr& e)
{
    // Only a store error with SQLite's constraint code counts; a store error with any other code,
    // and every other exception, gives false.
    try {
        std::rethrow_exception(e);
    } catch (const StoreSql::TStoreError& error) {
        return error.code == SQLITE_CONSTRAINT;
    } catch (...) {
        return false;
    }
}

QString TestName(const QString& customer, TTable& tests)
{
    // A test is named in messages by its customer number, then its SD and SU fields, separated by
    // blanks.
    return customer + u' ' + tests.FieldByName(u"SD"_s).AsString() + u' ' +
           tests.FieldByName(u"SU"_s).AsString();
}

} // namespace

TReadingsSum ReadingsSum(TDatabaseFile& db, int testId)
{
    TSide side(db);
    // A test number that is not found gives a default TReadingsSum.
    if (!side.tests.Locate(TestId, testId))
        return {};
    return side.Sum();
}

TResult Copy(TDatabaseFile& from, TDatabaseFile& to, bool merge, const TProgress& progress)
{
    TResult result;
    TSide src(from), dst(to);
    // Without merge the source's identities are kept, so the target must hold no customers and no
    // tests.
    if (!merge && !(dst.customers.IsEmpty() && dst.tests.IsEmpty()))
        throw TError(u"The database to copy into holds customers or tests already"_s);

    struct TCustomer
    {
        qint64 id;
        QString number;
    };
    QList<TCustomer> customers;
    // The customer and test identities are read up front; each row is located again before it is
    // copied, and a row no longer found is skipped.
    src.customers.ForEachRow({CustomerId, u"KN"_s}, [&](const TRowValues& row) {
        customers.append({row.Value(0).toLongLong(), row.Value(1).toString()});
        return true;
    });
    QList<std::pair<qint64, qint64>> tests; // test, customer
    src.tests.ForEachRow({TestId, TestCustomer}, [&](const TRowValues& row) {
        tests.append({row.Value(0).toLongLong(), row.Value(1).toLongLong()});
        return true;
    });
    qint64 readingsTotal;
    {
        TTable all;
        all.SetDatabase(&from);
        all.SetTableName(Readings);
        all.Open();
        readingsTotal = all.RecordCount();
    }
    // The progress total counts each customer, each test and each reading once: 2 customers, 3
    // tests and 10 readings give 15.
    const qint64 total = customers.size() + tests.size() + readingsTotal;
    qint64 done = 0;
    // Without a progress callback the copy never stops; a callback returning false cancels it, and
    // result.cancelled tells the caller. The first call lets the copy be cancelled before anything
    // is written.
    auto goOn = [&](qint64 at) { return !progress || progress(at, total); };
    if (!goOn(0)) {
        result.cancelled = true;
        return result;
    }

    // The customers first, each in a step of its own: number on the source -> number on the target.
    QHash<qint64, qint64> customerOf;
    QHash<qint64, QString> numberOf;
    for (const TCustomer& c : std::as_const(customers)) {
        if (!src.customers.Locate(CustomerId, c.id))
            continue;
        numberOf.insert(c.id, c.number);
        InTransaction(to, {&dst.customers}, [&] {
            // In a merge, a customer whose number the target already has is not added: its target
            // identity is mapped, and the transaction is rolled back. The lock is taken before the
            // lookup, so a second desk doing the same waits until this addition is committed.
            if (merge) {
                LockCustomer(to, c.number);
                const QVariant number = src.customers.FieldByName(u"KN"_s).Value();
                if (dst.customers.Locate(u"KN"_s, number, true)) {
                    customerOf.insert(c.id, dst.customers.FieldByName(CustomerId).AsInteger());
                    ++result.customersPresent;
                    return false;
                }
            }
            dst.customers.Append();
            CopyFields(src.customers, dst.customers, !merge);
            dst.customers.Post();
            // With merge the target assigns a new identity, so every later test of this customer
            // is linked through customerOf; without merge the identity equals the source's.
            customerOf.insert(c.id, dst.customers.FieldByName(CustomerId).AsInteger());
            ++result.customersAdded;
            return true;
        });
        if (!goOn(++done)) {
            result.cancelled = true;
            return result;
        }
    }

    const QStringList readingFields = FieldsOf(Readings, true);
    for (const auto& [testId, customerId] : std::as_const(tests)) {
        if (!src.tests.Locate(TestId, testId))
            continue;
        // readings follows the located test, so this is that test's number of readings.
        const qint64 readingsOfTest = src.readings.RecordCount();
        // A test whose customer was not mapped (because its row was no longer found) is counted
        // and skipped, and its readings are counted as done for the progress.
        if (merge && !customerOf.contains(customerId)) {
            ++result.testsWithoutCustomer;
            done += 1 + readingsOfTest;
            if (!goOn(done)) {
                result.cancelled = true;
                return result;
            }
            continue;
        }
        // Without merge the customer kept its identity, so the source's link is used as it is.
        const qint64 target = merge ? customerOf.value(customerId) : customerId;
        const QString number = numberOf.value(customerId);
        // A test that another desk adds at the same moment is met as a key violation by a store that
        // keys tests by their identity: the step is then taken once more and finds it.
        for (int attempt = 0;; ++attempt) {
            // There is at most one retry: a key violation on the first attempt of a merge runs the
            // step again, and the lookup then finds the test. Any other failure, or a second
            // violation, goes to the caller.
            bool present = false, stopped = false;
            try {
                InTransaction(to, {&dst.tests}, [&] {
                    if (merge) {
                        LockCustomer(to, number);
                        // A test counts as present when the target holds one for the same customer
                        // with equal SD and SU. Its readings are then not copied but compared
                        // after the transaction.
                        present = dst.tests.Locate({TestCustomer, u"SD"_s, u"SU"_s},
                                                   {target, src.tests.FieldByName(u"SD"_s).Value(),
                                                    src.tests.FieldByName(u"SU"_s).Value()});
                        if (present)
                            return false;
                    }
                    dst.tests.Append();
                    // The test's customer link is skipped here and then set to the target
                    // customer.
                    CopyFields(src.tests, dst.tests, !merge, {TestCustomer});
                    dst.tests.FieldByName(TestCustomer).SetValue(target);
                    dst.tests.Post();

                    // The readings are appended in bulk and summed in the same pass, using the
                    // same encoding as TSide::Sum.
                    TBulkAppender bulk(dst.readings, readingFields);
                    QCryptographicHash hash(QCryptographicHash::Sha256);
                    TReadingsSum sum;
                    src.readings.ForEachRow(readingFields, [&](const TRowValues& row) {
                        for (int k = 0; k < row.Count(); ++k) {
                            const QVariant v = row.Value(k);
                            bulk.SetValue(k, v);
                            AddToSum(hash, v);
                        }
                        bulk.Append();
                        // Every 4096 readings the callback is asked, with done plus the readings
                        // of this test so far. Stopping discards the bulk rows and rolls back the
                        // whole test, so a test is either copied whole or not at all.
                        if (++sum.count % 4096 == 0 && !goOn(done + sum.count)) {
                            stopped = true;
                            return false;
                        }
                        return true;
                    });
                    if (stopped) {
                        bulk.Discard();
                        return false;
                    }
                    bulk.Finish();
                    sum.hash = hash.result();
                    // The readings stored under the new test are read back and must match in count
                    // and checksum. Otherwise the error, which gives both counts, rolls the test
                    // back.
                    const TReadingsSum stored = dst.Sum();
                    if (stored != sum)
                        throw OwnMessages::Error(u"MsgTransferMismatch"_s,
                                                 {TestName(number, src.tests), QString::number(stored.count),
                                                  QString::number(sum.count)});
                    return true;
                });
            } catch (...) {
                if (merge && attempt == 0 && IsKeyViolation(std::current_exception()))
                    continue;
                throw;
            }
            if (stopped) {
                result.cancelled = true;
                return result;
            }
            // Nothing is written for a present test; when its readings differ from the source's,
            // its name is listed for the message.
            if (present) {
                ++result.testsPresent;
                if (src.Sum() != dst.Sum())
                    result.differing.append(TestName(number, src.tests));
            } else {
                ++result.testsAdded;
                result.readingsCopied += readingsOfTest;
            }
            break;
        }
        // Progress moves on by the test plus its readings, whether the test was added or found
        // present.
        done += 1 + readingsOfTest;
        if (!goOn(done)) {
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

namespace {

void OpenServer(TDatabaseFile& db, const TServerAddress& server)
{
    db.SetDatabaseName(TDatabase::DatabaseName);
    db.SetServer(server);
    // The office's tables as the schema command made them, in the program's version.
    db.SetSchemaVersion(TDatabase::ServerSchemaVersion);
    db.SetSchema(TDatabase::ServerSchema());
    db.Open();
    // A server database without the program's tables is refused before anything is copied.
    if (!db.HoldsSchema())
        throw TError(
            u"The database on server '%1' does not hold the program's tables"_s.arg(server.Display()));
}

void RemoveFile(const QString& path)
{
    // The file goes together with the side files SQLite keeps beside it; files that are not there
    // are passed over.
    for (const QString& p : {path, path + u"-wal"_s, path + u"-shm"_s, path + u"-journal"_s})
        QFile::remove(p);
}

} // namespace

TResult TransferToServer(const QString& path, const TServerAddress& server, const TProgress& progress)
{
    TDatabaseFile from;
    from.SetDatabaseName(TDatabase::DatabaseName);
    from.SetFileName(path);
    // A file of an earlier version lacks the fields added since; they go over empty.
    from.SetSchema(TDatabase::FirstSchema());
    from.Open();
    // A file that needs repair is not transferred, so none of its data reaches the server.
    if (from.NeedsRepair())
        throw OwnMessages::Error(u"MsgDbDamaged"_s, {QDir::toNativeSeparators(path)});
    TDatabaseFile to;
    OpenServer(to, server);
    return Copy(from, to, true, progress);
}

TResult BackupFromServer(const TServerAddress& server, const QString& path, const TProgress& progress)
{
    // The backup is built under path + ".part" and renamed to path only when it is complete. The
    // scope guard removes the part file on any throw or cancel, and a file already at path stays
    // untouched until the copy is complete.
    const QString building = path + u".part"_s;
    RemoveFile(building);
    auto cleanup = qScopeGuard([&] { RemoveFile(building); });
    TResult result;
    {
        TDatabaseFile from;
        OpenServer(from, server);
        TDatabaseFile to;
        to.SetDatabaseName(u"Backup"_s);
        to.SetFileName(building);
        to.CreateDatabaseFile();
        to.Open();
        // Every table of the schema is created with its fields and indexes; the copy then runs
        // without merge into these empty tables and keeps all identities.
        for (const TTableDef& def : TDatabase::Schema()) {
            TTable table;
            table.SetDatabase(&to);
            table.SetTableName(def.name);
            table.FieldDefs() = def.fields;
            table.IndexDefs() = def.indexes;
            table.CreateTable();
        }
        result = Copy(from, to, false, progress);
        to.Close();
    }
    if (result.cancelled)
        return result;
    // An older file at path and its side files are removed first, because QFile::rename does not
    // overwrite an existing file.
    RemoveFile(path);
    if (!QFile::rename(building, path))
        throw OwnMessages::Error(u"MsgDbCannotCreate"_s, {QDir::toNativeSeparators(path)});
    // The guard is dismissed only after the rename, once no part file is left under the old name.
    cleanup.dismiss();
    return result;
}

QString TransferText(const TResult& r)
{
    QStringList lines;
    // The first line is either the done or the cancelled message, with the added counts; the other
    // lines appear only when their counts are non-zero. All lines are joined with a carriage
    // return.
    lines.append(MsgF(r.cancelled ? u"MsgTransferCancelled"_s : u"MsgTransferDone"_s,
                      {QString::number(r.customersAdded), QString::number(r.testsAdded),
                       QString::number(r.readingsCopied)}));
    if (r.customersPresent || r.testsPresent)
        lines.append(MsgF(u"MsgTransferPresent"_s,
                          {QString::number(r.customersPresent), QString::number(r.testsPresent)}));
    if (r.testsWithoutCustomer)
        lines.append(MsgF(u"MsgTransferNoCustomer"_s, {QString::number(r.testsWithoutCustomer)}));
    if (!r.differing.isEmpty())
        lines.append(
            MsgF(u"MsgTransferDiffers"_s, {QString::number(r.differing.size()), r.differing.join(u", "_s)}));
    return lines.join(u'\r');
}

QString BackupText(const TResult& r, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    // A cancelled backup names only the file, because the file at path was not replaced.
    if (r.cancelled)
        return MsgF(u"MsgBackupCancelled"_s, {file});
    return MsgF(u"MsgBackupDone"_s, {file, QString::number(r.customersAdded), QString::number(r.testsAdded),
                                     QString::number(r.readingsCopied)});
}

} // namespace DatabaseCopy
