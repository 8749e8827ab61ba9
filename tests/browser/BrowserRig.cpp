/*
 * Sets up a browser form on a fresh database and adds customers, tests and readings through its
 * three tables. Each add appends a row, fills its fields and posts it. AddReadings takes its date
 * and start time from the test that is current at the time of the call, so a test must be added or
 * made current first. The counts bypass the tables and query the SQLite file directly. The column
 * helpers read the rows as the table currently lists and displays them.
 */
#include "tests/browser/BrowserRig.h"

#include "store/TDatabase.h"
#include "tablestore/TTable.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

TBrowserRig::TBrowserRig(bool open)
{
    frm = std::make_unique<TDatabaseFrm>();
    // With open false the form is only constructed, so no database file is created or opened until
    // the caller shows the form or inits the view.
    if (open)
        frm->InitDatabaseView();
}

TBrowserRig::~TBrowserRig()
{
    frm.reset();
}

int TBrowserRig::AddCustomer(const QString& kn, const QString& k1, const QString& k2, const QString& k3)
{
    TTable* t = frm->KundenTable;
    t->Append();
    t->FieldByName(u"KN"_s).SetAsString(kn);
    t->FieldByName(u"K1"_s).SetAsString(k1);
    t->FieldByName(u"K2"_s).SetAsString(k2);
    t->FieldByName(u"K3"_s).SetAsString(k3);
    t->Post();
    // The id is read after Post, from the row that was just stored and is still current.
    return t->FieldByName(u"KUNDENID"_s).AsInteger();
}

int TBrowserRig::AddTest(QDate sd, QTime su, int mtnr, const QString& md, const QString& mt)
{
    TTable* t = frm->MessungenTable;
    t->Append();
    t->FieldByName(u"SD"_s).SetAsDate(sd);
    t->FieldByName(u"SU"_s).SetAsTime(su);
    t->FieldByName(u"MTNR"_s).SetAsInteger(mtnr);
    // An empty type name becomes "Typ " plus the number, e.g. mtnr 4 gives "Typ 4".
    t->FieldByName(u"MT"_s).SetAsString(mt.isEmpty() ? u"Typ "_s + QString::number(mtnr) : mt);
    t->FieldByName(u"MD"_s).SetAsString(md);
    t->FieldByName(u"IN"_s).SetAsString(u"1"_s);
    t->FieldByName(u"KS"_s).SetAsString(u"1"_s);
    t->FieldByName(u"EH"_s).SetAsString(u"mbar"_s);
    t->Post();
    return t->FieldByName(u"MESSUNGENID"_s).AsInteger();
}

void TBrowserRig::AddReadings(int count, double first)
{
    TTable* tests = frm->MessungenTable;
    // Every reading shares the current test's date, and reading i is timed i seconds after its
    // start. For example, count 3 and first 1.0 at 09:15:00 give 09:15:00/1.0, 09:15:01/2.0 and
    // 09:15:02/3.0; QTime::addSecs wraps past midnight while the date stays the same.
    const QDate date = tests->FieldByName(u"SD"_s).AsDate();
    const QTime start = tests->FieldByName(u"SU"_s).AsTime();
    TTable* t = frm->MessdatenTable;
    for (int i = 0; i < count; ++i) {
        t->Append();
        t->FieldByName(u"DA"_s).SetAsDate(date);
        t->FieldByName(u"UZ"_s).SetAsTime(start.addSecs(i));
        t->FieldByName(u"MW"_s).SetAsFloat(first + i);
        t->Post();
    }
}

// Returns column 0 of the first result row, or -1 when the statement fails to prepare or yields no
// row. Finalize runs in every case, and for a null statement it does nothing.
qint64 TBrowserRig::Scalar(const QString& sql) const
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(frm->Db->Database->Handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

qint64 TBrowserRig::Customers() const
{
    return Scalar(u"SELECT COUNT(*) FROM \"KundenTable\""_s);
}

qint64 TBrowserRig::Tests() const
{
    return Scalar(u"SELECT COUNT(*) FROM \"MessungenTable\""_s);
}

qint64 TBrowserRig::Readings() const
{
    return Scalar(u"SELECT COUNT(*) FROM \"MessdatenTable\""_s);
}

namespace {
// Walks record numbers 1 to RecordCount and takes each value's display text, so the result follows
// the table's current order and dates come out formatted (e.g. "14.03.10").
QStringList Column(TTable* t, const QString& field)
{
    QStringList values;
    const int index = t->FieldByName(field).Index();
    for (int recNo = 1; recNo <= t->RecordCount(); ++recNo)
        values << t->DisplayTextAt(recNo, index);
    return values;
}
} // namespace

QStringList TBrowserRig::CustomerColumn(const QString& field) const
{
    return Column(frm->KundenTable, field);
}

QStringList TBrowserRig::TestColumn(const QString& field) const
{
    return Column(frm->MessungenTable, field);
}
