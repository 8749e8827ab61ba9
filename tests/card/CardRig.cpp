/*
 * Sets up a card drive mapped to a temporary folder and a fresh database, and gives the tests ways
 * to fill the card, add customers and read the database back as text. The constructor installs the
 * drive map and the manual clock as process-wide platform providers and sets the global data drive
 * and protocol switch. The destructor clears all of these again, so each rig starts from the same
 * state. The report's callbacks collect protocol lines, status texts and list-visibility calls
 * into the public lists that the tests compare.
 */
#include "tests/card/CardRig.h"

#include "shell/uGlobal.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestServer.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A reading's time of day, with its milliseconds where it has any.
QString Moment(QTime time)
{
    // The fraction is printed only when there is one. For example, 09:15:00.500 dumps as
    // "09:15:00.500" while 09:15:01 dumps as "09:15:01", so whole-second readings look the same as
    // in the fixtures.
    return time.toString(time.msec() ? u"HH:mm:ss.zzz"_s : u"HH:mm:ss"_s);
}

} // namespace

TCardRig::TCardRig()
{
    card = dir.path() + u"/card"_s;
    QDir().mkpath(card);
    // Drive letter E is mapped to the card folder; the import finds the card through DataDrive
    // below.
    drives.Add(u'E', card);
    Platform::SetDriveProvider(&drives);
    Platform::SetClock(&clock);
    DataDrive = u'E';
    // NoProt is a global that a test may switch on. Clearing it here and in the destructor means
    // every test begins with protocol lines written.
    NoProt = false;
    // The database on the run's test server when there is one, else the file in the folder.
    if (const TServerAddress server = FreshServerSchema(); server.IsSet())
        db.OpenServer(server);
    else
        db.OpenOrCreate(dir.path() + u"/TQ5Report.DB"_s);
    host.database = &db;
    host.report = &report;
    host.importer = &importer;
    report.waitFrm = &wait;
    // The line is appended before the hook runs, so onProtocol already sees it in protocol.
    report.protocol = [this](const QString& line) {
        protocol << line;
        if (onProtocol)
            onProtocol(line);
    };
    report.status = [this](const QString& text) { statusTexts << text; };
    report.showLists = [this](bool visible) { listCalls << visible; };
}

TCardRig::~TCardRig()
{
    // The tables are closed while the providers are still installed; only then are the globals
    // reset.
    db.CloseTables();
    Platform::SetClock(nullptr);
    Platform::SetDriveProvider(nullptr);
    // A blank letter is the "no drive chosen" state that noMedium checks.
    DataDrive = u' ';
    NoProt = false;
}

void TCardRig::CopyCard(const QString& fixtureCase)
{
    const QDir from(QStringLiteral(TQ5_FIXTURES) + u'/' + fixtureCase + u"/card"_s);
    // Only plain files are copied, with no subfolders. A failed copy records the failure and
    // returns from this helper only.
    for (const QString& name : from.entryList(QDir::Files))
        QVERIFY(QFile::copy(from.filePath(name), CardPath(name)));
}

void TCardRig::WriteCard(const QString& name, const QByteArray& bytes)
{
    QVERIFY(WriteAll(CardPath(name), bytes));
}

void TCardRig::AddCustomer(const QString& kn, const QString& k1)
{
    TTable& k = *db.KundenTable;
    k.Append();
    k.FieldByName(u"KN"_s).SetAsString(kn);
    k.FieldByName(u"K1"_s).SetAsString(k1);
    k.Post();
}

// The current customer is saved first and restored at the end, because tests rely on which
// customer is current. The inner cursors are walked afresh for each parent row, so the dump shows
// what the tables give for that customer and test.
QString TCardRig::Dump()
{
    TTable& k = *db.KundenTable;
    TTable& m = *db.MessungenTable;
    TTable& d = *db.MessdatenTable;
    const TBookmark here = k.GetBookmark();
    k.SetIndexName(u"KN"_s);
    m.SetIndexFieldNames(u"SD;SU"_s);
    QStringList out;
    for (k.First(); !k.Eof(); k.Next()) {
        QString line = u"K"_s;
        for (const char16_t* f : {u"KN", u"K1", u"K2", u"K3", u"K4", u"K5"}) {
            const QString v = k.FieldByName(QString::fromUtf16(f)).AsString();
            if (!v.isEmpty())
                line += u'|' + QString::fromUtf16(f) + u'=' + v;
        }
        out << line;
        for (m.First(); !m.Eof(); m.Next()) {
            QString t = u" M"_s;
            if (!m.FieldByName(u"SD"_s).IsNull())
                t += u"|SD="_s + m.FieldByName(u"SD"_s).AsDate().toString(u"dd.MM.yyyy"_s);
            if (!m.FieldByName(u"SU"_s).IsNull())
                t += u"|SU="_s + m.FieldByName(u"SU"_s).AsTime().toString(u"HH:mm:ss"_s);
            if (!m.FieldByName(u"MT"_s).AsString().isEmpty())
                t += u"|MT="_s + m.FieldByName(u"MT"_s).AsString();
            // MTNR is printed even when it is zero, e.g. "MTNR=0" for a block without MT; the
            // other test fields appear only when they are not empty.
            t += u"|MTNR="_s + QString::number(m.FieldByName(u"MTNR"_s).AsInteger());
            for (const char16_t* f : {u"IN", u"DS", u"DE", u"MD", u"DM", u"SZ", u"ST", u"ET", u"EH", u"KS",
                                      u"LD", u"RD", u"LR", u"LU", u"NR"}) {
                const QString v = m.FieldByName(QString::fromUtf16(f)).AsString();
                if (!v.isEmpty())
                    t += u'|' + QString::fromUtf16(f) + u'=' + v;
            }
            out << t;
            for (d.First(); !d.Eof(); d.Next()) {
                const TField& mw = d.FieldByName(u"MW"_s);
                // A null MW gives an empty last field. With 9 significant digits, the largest
                // single value prints as 3.40282347e+38.
                out << u"  D|"_s + d.FieldByName(u"DA"_s).AsDate().toString(u"dd.MM.yyyy"_s) + u'|' +
                           Moment(d.FieldByName(u"UZ"_s).AsTime()) + u'|' +
                           (mw.IsNull() ? QString() : QString::number(mw.AsFloat(), 'g', 9));
            }
        }
    }
    // Clearing the orders and going back to the saved customer leaves the tables as the test left
    // them.
    m.SetIndexFieldNames(QString());
    k.SetIndexName(QString());
    if (here.IsValid())
        k.GotoBookmark(here);
    return out.join(u'\n');
}

int TCardRig::Count(const QString& table)
{
    // A cursor of its own, linked to nothing: every row of the table.
    TTable all;
    all.SetDatabase(db.Database);
    all.SetTableName(table);
    all.Open();
    // Because this cursor is not linked, the count covers the whole table, not just the current
    // customer's rows.
    return all.RecordCount();
}

QString TCardRig::IntegrityCheck()
{
    if (db.Database->OnServer()) {
        // The server keeps its pages whole itself: what is checked is that every reading has its
        // test and every test its customer.
        const QString orphans = ServerOrphans(db.Database->Server());
        return orphans.isEmpty() ? u"ok"_s : u"readings without test, tests without customer: "_s + orphans;
    }
    sqlite3_stmt* st = nullptr;
    // On success, SQLite's check yields the single row "ok". A failed prepare returns a text that
    // never equals "ok", so callers comparing with "ok" fail.
    if (sqlite3_prepare_v2(db.Database->Handle(), "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return u"prepare failed"_s;
    QStringList rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return rows.join(u'\n');
}

QStringList FixtureLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadAll(path)).split(u'\n');
    // A file ending in LF splits with a trailing empty string: "a\nb\n" gives a, b and "", and
    // only that last empty entry is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
