#include "fuzz/FuzzTargets.h"

#include "app/uCustomerFile.h"
#include "browser/TDatabaseImpExpFrm.h"
#include "card/CardExchange.h"
#include "dialogs/Dialogs.h"
#include "dialogs/TLangResFrm.h"
#include "dialogs/TWaitFrm.h"
#include "dialogs/uWindowLanguage.h"
#include "pdf/uPDF.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "platform/Win1252.h"
#include "reports/page/ReducedPng.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/TDatabase.h"
#include "views/TCardWindowReport.h"
#include "views/uXLSExport.h"

#include <algorithm>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <QVBoxLayout>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace Fuzz {
namespace {

void Check(bool ok, const QString& what)
{
    if (!ok)
        throw TFuzzFailure(what);
}

QByteArray Bytes(const uint8_t* data, size_t size)
{
    return size ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
          u"cannot write the input to "_s + path);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A scratch folder for one input.
class TScratch
{
public:
    TScratch() : m_dir(QDir::tempPath() + u"/tq5fuzz-XXXXXX"_s)
    {
        Check(m_dir.isValid(), u"no scratch folder"_s);
    }
    QString Path(const QString& name) const { return m_dir.path() + u'/' + name; }
    QString Folder(const QString& name) const
    {
        QDir().mkpath(Path(name));
        return Path(name);
    }

private:
    QTemporaryDir m_dir;
};

// Answers every box with its first choice that changes nothing (OK, No) and every file dialog
// with "cancelled", so that no modal loop ever runs.
class TQuietDialogs final : public Dialogs::TResponder
{
public:
    TQuietDialogs() : m_previous(Dialogs::Responder()) { Dialogs::SetResponder(this); }
    ~TQuietDialogs() override { Dialogs::SetResponder(m_previous); }
    QMessageBox::StandardButton Message(QWidget*, const Dialogs::TMessage& message) override
    {
        messages.append(message.text);
        return (message.buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    }
    QString File(QWidget*, const Dialogs::TFileRequest&) override { return {}; }

    QStringList messages;

private:
    Dialogs::TResponder* m_previous;
};

// The data folder's entries, so that a target can tell what appeared in it.
QStringList DataFolderEntries()
{
    return QDir(GetDataFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Removes what a run left in the data folder beyond what was there before it.
void RemoveNewEntries(const QStringList& before)
{
    for (const QString& name : DataFolderEntries())
        if (!before.contains(name))
            QFile::remove(GetDataFolder() + u'/' + name);
}

qint64 Scalar(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

QString IntegrityCheck(sqlite3* h)
{
    sqlite3_stmt* st = nullptr;
    QStringList lines;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(h));
    while (sqlite3_step(st) == SQLITE_ROW)
        lines.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    return lines.join(u'\n');
}

// Rows of the three tables.
QString RowCounts(sqlite3* h)
{
    return u"%1 customers, %2 tests, %3 readings"_s.arg(Scalar(h, "SELECT COUNT(*) FROM \"KundenTable\""))
        .arg(Scalar(h, "SELECT COUNT(*) FROM \"MessungenTable\""))
        .arg(Scalar(h, "SELECT COUNT(*) FROM \"MessdatenTable\""));
}

void CheckStoreClean(TDatabase& db, const QString& when)
{
    Check(!db.Database->InTransaction(), u"a transaction is still open "_s + when);
    sqlite3* h = db.Database->Handle();
    Check(sqlite3_get_autocommit(h) != 0, u"SQLite is still inside a transaction "_s + when);
    const QString integrity = IntegrityCheck(h);
    Check(integrity == u"ok"_s, u"integrity_check "_s + when + u": "_s + integrity);
}

// The "SM" lines of a card file that stand before its first customer number ("KN=" with a value
// that is not blank), lines ending at CR, LF or CR LF and keys compared without regard to case:
// the most tests the import may leave on the card for want of a customer.
qsizetype BlocksBeforeFirstCustomer(const QByteArray& bytes)
{
    qsizetype blocks = 0;
    for (const QByteArray& crLine : bytes.split('\n'))
        for (const QByteArray& line : crLine.split('\r')) {
            const QByteArray key = line.left(3).toUpper();
            if (key == "SM=")
                ++blocks;
            else if (key == "KN=" &&
                     std::any_of(line.begin() + 3, line.end(), [](char c) { return uchar(c) > 0x20; }))
                return blocks;
        }
    return blocks;
}

// A database as a new one is: the program's tables without a row, their row ids counted from 1
// again. Each of the two is made once per process in the scratch home (in memory where the system
// has a memory file system, see FuzzMain.cpp) and emptied for each input: making, opening and
// checking a new file for every input cost many times what the input itself drives.
TDatabase& FreshDatabase(int which)
{
    static TDatabase* databases[2] = {};
    TDatabase*& db = databases[which];
    const QString path = QDir::tempPath() + u"/tq5fuzz-fresh-%1.DB"_s.arg(which);
    if (!db) {
        db = new TDatabase; // kept open to the end of the process
        db->OnNeedRepair = [] {};
    }
    if (!db->Database->Connected() || db->Database->FileName() != path)
        db->OpenOrCreate(path);
    // An input whose rule broke may have left its transaction open (the replay goes on after it).
    if (db->Database->InTransaction())
        db->Database->Rollback();
    db->EmptyTables();
    db->Database->Execute(u"DELETE FROM sqlite_sequence"_s);
    return *db;
}

// The card importer's world: drive "E" on a scratch folder, a fresh database, a progress window.
struct TCardWorld
{
    TCardWorld(const TScratch& scratch) : card(scratch.Folder(u"card"_s)), db(FreshDatabase(0))
    {
        drives.Add(u'E', card);
        Platform::SetDriveProvider(&drives);
        previousDrive = DataDrive;
        DataDrive = u'E';
        report.waitFrm = &wait;
        report.protocol = [this](const QString& line) { protocol.append(line); };
        host.database = &db;
        host.report = &report;
        host.importer = &importer;
    }
    ~TCardWorld()
    {
        Platform::SetDriveProvider(nullptr);
        DataDrive = previousDrive;
    }
    // The import's error text, or an empty text.
    QString Import()
    {
        try {
            ImportCardFiles(host);
        } catch (const TError& e) {
            return e.message().isEmpty() ? u"(empty error)"_s : e.message();
        }
        return {};
    }

    QString card;
    Platform::TMappedDrives drives;
    QChar previousDrive;
    TDatabase& db;
    TWaitFrm wait;
    TDatabaseImpExpFrm importer;
    TCardWindowReport report;
    TCardHost host;
    QStringList protocol;
};

} // namespace

const QList<TTarget>& Targets()
{
    static const QList<TTarget> targets = {
        {"card_import", CardImport},     {"inifile", IniFile},     {"language", LanguageFile},
        {"customer_file", CustomerFile}, {"worksheet", Worksheet}, {"pdf_strings", PdfStrings},
        {"database", Database},          {"logo_png", LogoPng},
    };
    return targets;
}

TBody Find(const QString& name)
{
    for (const TTarget& t : Targets())
        if (name == QLatin1StringView(t.name))
            return t.body;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Card file: imported into a fresh database, then again until an import adds nothing. After each
// run no transaction is open, the file passes integrity_check and every test has its customer; an
// error names the card file. An import adds rows only where the one before it left something
// unread: tests left on the card for want of a customer, which only tests before the file's first
// customer number may be, and which come back without a new customer; or, when an error ended the
// one before, what stood behind the error (the tests the error stopped at are on file now and
// skipped, so the next import reads further). Every import that adds rows reads further than the
// one before, so the imports come to rest.

namespace {

// The lines of a card file that start a test or a customer: no import may add rows more often.
qsizetype TestAndCustomerLines(const QByteArray& bytes)
{
    qsizetype count = 0;
    for (const QByteArray& crLine : bytes.split('\n'))
        for (const QByteArray& line : crLine.split('\r')) {
            const QByteArray key = line.left(3).toUpper();
            if (key == "SM=" || key == "KN=")
                ++count;
        }
    return count;
}

} // namespace

void CardImport(const uint8_t* data, size_t size)
{
    const QStringList before = DataFolderEntries();
    const QByteArray bytes = Bytes(data, size);
    TQuietDialogs dialogs;
    TScratch scratch;
    {
        TCardWorld world(scratch);
        WriteFile(world.card + u"/KUNDE.DAT"_s, bytes);
        sqlite3* h = world.db.Database->Handle();
        QString error;
        auto importChecked = [&](int run) {
            error = world.Import();
            const QString when = u"after import %1"_s.arg(run);
            CheckStoreClean(world.db, when);
            Check(error.isEmpty() || error.contains(u"KUNDE.DAT"_s),
                  u"the error does not name the file: "_s + error);
            Check(Scalar(h, "SELECT COUNT(*) FROM \"MessungenTable\" WHERE \"MKUNDENID\" IS NULL OR "
                            "\"MKUNDENID\" NOT IN (SELECT \"KUNDENID\" FROM \"KundenTable\")") == 0,
                  u"a test without its customer "_s + when);
            return RowCounts(h);
        };

        const char* countTests = "SELECT COUNT(*) FROM \"MessungenTable\"";
        QString rows = importChecked(1);
        const qsizetype mostRuns = TestAndCustomerLines(bytes) + 2;
        for (int run = 2;; ++run) {
            const QString previousError = error;
            const int leftOut = world.importer.MessungenOhneKunde;
            const qint64 testsBefore = Scalar(h, countTests);
            const QString now = importChecked(run);
            if (now == rows)
                break;
            const QString change = u"import %1 added rows: "_s.arg(run) + rows + u" -> "_s + now;
            Check(!previousError.isEmpty() || leftOut > 0, change);
            if (previousError.isEmpty()) {
                Check(now.section(u',', 0, 0) == rows.section(u',', 0, 0), u"customers: "_s + change);
                Check(leftOut <= BlocksBeforeFirstCustomer(bytes),
                      u"%1 tests left out for want of a customer, though the file named its customer "
                      u"before them"_s.arg(leftOut));
                const qint64 added = Scalar(h, countTests) - testsBefore;
                Check(added <= leftOut,
                      u"import %1 added %2 tests, %3 were left out"_s.arg(run).arg(added).arg(leftOut));
            }
            Check(run <= mostRuns, u"the imports do not come to rest: "_s + change);
            rows = now;
        }
        Check(dialogs.messages.isEmpty(), u"a message box: "_s + dialogs.messages.join(u" / "_s));
    }
    RemoveNewEntries(before);
}

// ---------------------------------------------------------------------------------------------
// Settings file: LoadSettings takes only a language that names a file in the data folder; every
// key a section lists can be read; a written value reads back and leaves every other value alone.

void IniFile(const uint8_t* data, size_t size)
{
    const QStringList before = DataFolderEntries();
    const QString path = GetSettingsFileName();
    const QByteArray bytes = Bytes(data, size);
    WriteFile(path, bytes);
    const QChar drive = DataDrive;
    const bool noProt = NoProt;
    const QString language = Language;

    LoadSettings();
    Check(IsLanguageName(Language), u"LoadSettings took the language "_s + Language);
    Check(QFileInfo(LanguageFileName(Language)).absolutePath() ==
              QFileInfo(GetDataFolder()).absoluteFilePath(),
          u"the language file lies outside the data folder: "_s + LanguageFileName(Language));

    TIniFile ini(path);
    QList<std::pair<QString, QString>> keys;
    QList<QString> values;
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections.mid(0, 20)) {
        for (const QString& key : ini.ReadSection(section).mid(0, 20)) {
            Check(ini.ValueExists(section, key), u"listed key not found: ["_s + section + u"] "_s + key);
            keys.append({section, key});
            values.append(ini.ReadString(section, key, QString()));
        }
    }

    // A value made of the input's first bytes, written under a key of its own.
    const QString value = Win1252::Decode(bytes.left(48));
    try {
        ini.WriteString(u"FuzzSection"_s, u"FuzzKey"_s, value);
    } catch (const TError& e) {
        Check(false, u"writing the settings file failed: "_s + e.message());
    }
    QString expected = Win1252::Decode(Win1252::Encode(value));
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    expected = expected.trimmed();
    const QString read = ini.ReadString(u"FuzzSection"_s, u"FuzzKey"_s, u"(missing)"_s);
    Check(read == expected, u"written \""_s + expected + u"\", read \""_s + read + u'"');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i].first.compare(u"FuzzSection"_s, Qt::CaseInsensitive) == 0)
            continue;
        Check(ini.ReadString(keys[i].first, keys[i].second, u"(missing)"_s) == values[i],
              u"writing one key changed ["_s + keys[i].first + u"] "_s + keys[i].second);
    }
    Check(!QFile::exists(path + u".new~"_s), u"a temporary file was left beside the settings file"_s);

    DataDrive = drive;
    NoProt = noProt;
    Language = language;
    QFile::remove(path);
    RemoveNewEntries(before);
}

// ---------------------------------------------------------------------------------------------
// Language file. The input's first line is the language code, the rest the file. The file lies in
// the data folder whatever the code; after a translation every control shows the file's value
// and the file holds every key; a second translation changes neither the captions nor the file.

namespace {

// A window with one control of every kind the language files translate.
class TFuzzWindow : public QWidget
{
public:
    TFuzzWindow()
    {
        setObjectName(u"FuzzFrm"_s);
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QMenuBar(this);
        bar->setObjectName(u"MainMenu1"_s);
        QMenu* menu = bar->addMenu(u"&Datei"_s);
        menu->setObjectName(u"Datei1"_s);
        QAction* action = menu->addAction(u"&Beenden"_s);
        action->setObjectName(u"Beenden1"_s);
        auto* label = new QLabel(u"Kunde"_s, this);
        label->setObjectName(u"Label1"_s);
        auto* button = new QPushButton(u"Suchen"_s, this);
        button->setObjectName(u"Button1"_s);
        auto* check = new QCheckBox(u"Vorgabe"_s, this);
        check->setObjectName(u"CheckBox1"_s);
        auto* tabs = new QTabWidget(this);
        tabs->setObjectName(u"PageControl1"_s);
        auto* page = new QWidget;
        page->setObjectName(u"TabSheet1"_s);
        tabs->addTab(page, u"Messungen"_s);
        layout->addWidget(label);
        layout->addWidget(button);
        layout->addWidget(check);
        layout->addWidget(tabs);
    }
};

} // namespace

void LanguageFile(const uint8_t* data, size_t size)
{
    const QStringList before = DataFolderEntries();
    const QByteArray bytes = Bytes(data, size);
    const qsizetype eol = bytes.indexOf('\n');
    const QString code = Win1252::Decode(eol < 0 ? bytes : bytes.left(eol)).trimmed();
    const QByteArray content = eol < 0 ? QByteArray() : bytes.mid(eol + 1);

    const QString path = LanguageFileName(code);
    Check(QFileInfo(path).absolutePath() == QFileInfo(GetDataFolder()).absoluteFilePath(),
          u"the language file of \""_s + code + u"\" lies outside the data folder: "_s + path);
    Check(QFileInfo(path).fileName().startsWith(u"Language."_s), u"not a language file name: "_s + path);
    WriteFile(path, content);
    const QString effective = QFileInfo(path).suffix();

    TFuzzWindow window;
    TLangResFrm catalogue;
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&catalogue)}) {
        TranslateForm(w, code);
        TIniFile file(path);
        const QString section = w->objectName();
        Check(w->windowTitle() == file.ReadString(section, section + u"Caption"_s, u"(missing)"_s),
              u"the title is not the file's"_s);
        QStringList captions;
        for (const TCaption& item : TranslatableControls(w)) {
            Check(file.ValueExists(section, item.key), u"key not written back: "_s + item.key);
            Check(CaptionOf(item.control) == file.ReadString(section, item.key, QString()),
                  u"caption of "_s + item.key + u" is not the file's value"_s);
            captions.append(CaptionOf(item.control));
        }
        const QByteArray once = ReadFile(path);
        TranslateForm(w, code);
        QStringList again;
        for (const TCaption& item : TranslatableControls(w))
            again.append(CaptionOf(item.control));
        Check(again == captions, u"a second translation changed the captions of "_s + section);
        Check(ReadFile(path) == once, u"a second translation changed the file"_s);
    }
    // Nothing but the language file may have appeared.
    for (const QString& name : DataFolderEntries())
        Check(before.contains(name) || name == u"Language."_s + effective, u"unexpected file "_s + name);
    QFile::remove(path);
    RemoveNewEntries(before);
}

// ---------------------------------------------------------------------------------------------
// Customer text file: a refused file appends nothing and its error names the file; an accepted
// one appends one customer per line, and its export imported into a second database gives the
// same customers (but for characters of a UTF-8 list outside Windows-1252, which come back as "?").

namespace {

QString CustomerRows(TDatabase& db)
{
    sqlite3* h = db.Database->Handle();
    sqlite3_stmt* st = nullptr;
    QStringList rows;
    const char* sql = "SELECT ifnull(KN,''), ifnull(K1,''), ifnull(K2,''), ifnull(K3,''), ifnull(K4,''), "
                      "ifnull(K5,'') FROM \"KundenTable\" ORDER BY rowid";
    Check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK, QString::fromUtf8(sqlite3_errmsg(h)));
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < 6; ++i)
            fields.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        rows.append(fields.join(u'|'));
    }
    sqlite3_finalize(st);
    return rows.join(u'\n');
}

} // namespace

void CustomerFile(const uint8_t* data, size_t size)
{
    TQuietDialogs dialogs;
    TScratch scratch;
    const QString input = scratch.Path(u"kunden.txt"_s);
    WriteFile(input, Bytes(data, size));
    TDatabase& db = FreshDatabase(0);
    int appended = -1;
    try {
        appended = ImportCustomers(*db.KundenTable, input);
    } catch (const TError& e) {
        Check(e.message().contains(input), u"the refusal does not name the file: "_s + e.message());
        Check(Scalar(db.Database->Handle(), "SELECT COUNT(*) FROM \"KundenTable\"") == 0,
              u"a refused file appended customers"_s);
        CheckStoreClean(db, u"after a refused customer file"_s);
        return;
    }
    CheckStoreClean(db, u"after the customer import"_s);
    Check(Scalar(db.Database->Handle(), "SELECT COUNT(*) FROM \"KundenTable\"") == appended,
          u"the import's count differs from the rows appended"_s);

    const QString output = scratch.Path(u"export.txt"_s);
    const int exported = ExportCustomers(*db.KundenTable, output);
    Check(exported == appended, u"export wrote %1 lines for %2 customers"_s.arg(exported).arg(appended));

    TDatabase& second = FreshDatabase(1);
    int again = -1;
    try {
        again = ImportCustomers(*second.KundenTable, output);
    } catch (const TError& e) {
        Check(false, u"the program's own export was refused: "_s + e.message());
    }
    Check(again == appended, u"the export gave %1 customers back of %2"_s.arg(again).arg(appended));
    // The program's own file is Windows-1252: a character of a UTF-8 list outside that set comes
    // back as "?".
    Check(CustomerRows(second) == Win1252::Decode(Win1252::Encode(CustomerRows(db))),
          u"the export round trip changed the customers"_s);
}

// ---------------------------------------------------------------------------------------------
// CSV to worksheet: a BOF record, one well-formed cell record per field inside the worksheet's
// bounds in row order, an EOF record and nothing after it; a refusal names the file and leaves
// no worksheet.

void Worksheet(const uint8_t* data, size_t size)
{
    TScratch scratch;
    const QString input = scratch.Path(u"20100314091500.CSV"_s);
    const QByteArray bytes = Bytes(data, size);
    WriteFile(input, bytes);
    const QString xls = scratch.Path(u"20100314091500.xls"_s);
    try {
        Check(ConvertCsvToXls(input) == xls, u"the worksheet is not beside the text file"_s);
    } catch (const TError& e) {
        Check(e.message().contains(u"20100314091500"_s),
              u"the refusal does not name the file: "_s + e.message());
        Check(!QFile::exists(xls), u"a refused conversion left a worksheet"_s);
        return;
    }

    // What the text file holds: its lines (LF ends a line, a CR before it is dropped) and fields.
    qint64 cells = 0;
    int lines = 0;
    for (qsizetype start = 0; start < bytes.size(); ++lines) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        cells += SplitFields(Win1252::Decode(line), u';').size();
        start = end + 1;
    }

    const QByteArray out = ReadFile(xls);
    auto word = [&](qsizetype at) { return qFromLittleEndian<quint16>(out.constData() + at); };
    Check(out.size() >= 22 && word(0) == 0x0809 && word(2) == 8, u"no BOF record first"_s);
    Check(word(12) == 0x0042 && word(14) == 2 && word(16) == 1252,
          u"no Windows-1252 code page after the BOF"_s);
    qsizetype at = 18;
    qint64 seen = 0;
    int lastRow = -1;
    bool eof = false;
    while (at + 4 <= out.size()) {
        const quint16 type = word(at);
        const quint16 length = word(at + 2);
        Check(at + 4 + length <= out.size(), u"a record runs past the end of the file"_s);
        if (type == 0x000A) {
            Check(length == 0 && at + 4 == out.size(), u"EOF record not last, or not empty"_s);
            eof = true;
            break;
        }
        Check(type == 0x0203 || type == 0x0204, u"unknown record 0x%1"_s.arg(uint(type), 4, 16, QChar(u'0')));
        Check(length >= 8, u"short cell record"_s);
        const int row = word(at + 4);
        const int column = word(at + 6);
        Check(row < lines, u"cell in row %1 of %2 lines"_s.arg(row).arg(lines));
        Check(row >= lastRow, u"cells out of row order"_s);
        Check(column < XlsMaxColumns, u"column out of range"_s);
        lastRow = row;
        if (type == 0x0203)
            Check(length == 14, u"number record of length %1"_s.arg(length));
        else
            Check(length >= 8 && word(at + 10) == length - 8,
                  u"text record whose length word does not fit its length"_s);
        ++seen;
        at += 4 + length;
    }
    Check(eof, u"no EOF record"_s);
    Check(seen == cells, u"%1 cells for %2 fields"_s.arg(seen).arg(cells));
}

// ---------------------------------------------------------------------------------------------
// PDF strings: the input, cut at NUL bytes, gives the six information strings and the texts of
// two pages. Every string closes where it should and reads back as its Windows-1252 bytes; the
// cross-reference table points at every object.

namespace {

// The index just past the ")" that closes the literal string whose "(" is at start, or -1.
qsizetype LiteralEnd(const QByteArray& bytes, qsizetype start)
{
    int depth = 0;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// The bytes of a literal string's inside with its escapes undone (only the ones the writer uses).
QByteArray Unescape(const QByteArray& inside)
{
    QByteArray out;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (inside[i] == '\\' && i + 1 < inside.size())
            ++i;
        out.append(inside[i]);
    }
    return out;
}

void CheckLiteral(const QByteArray& inside, const QString& what)
{
    const QByteArray literal = '(' + inside + ')';
    Check(LiteralEnd(literal, 0) == literal.size(), what + u" does not close where it ends"_s);
}

} // namespace

void PdfStrings(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = Bytes(data, size).split('\0');
    QStringList texts;
    for (const QByteArray& p : parts)
        texts.append(QString::fromUtf8(p));
    while (texts.size() < 8)
        texts.append(QString());

    for (const QString& t : texts) {
        const QByteArray content = PdfText::ContentString(t);
        CheckLiteral(content, u"a content string"_s);
        Check(Unescape(content) == Win1252::Encode(t), u"a content string does not read back"_s);
        CheckLiteral(PdfText::InfoString(t), u"an information string"_s);
    }

    // The same texts as a plain document and as an archive (PDF/A) document.
    for (const bool archive : {false, true}) {
        TScratch scratch;
        TPrintPDF pdf;
        pdf.FileName = scratch.Path(u"fuzz.pdf"_s);
        pdf.PdfA = archive;
        pdf.Title = texts[0];
        pdf.Author = texts[1];
        pdf.Creator = texts[2];
        pdf.Keywords = texts[3];
        pdf.Subject = texts[4];
        pdf.Producer = texts[5];
        pdf.BeginDocument();
        for (qsizetype i = 6; i < texts.size(); ++i) {
            if (i == 7 || i == texts.size() / 2 + 3)
                pdf.NewPage();
            pdf.PlaceText(int(i % 15), 48, 10.0 + double(i % 5), 20.0 + double(i % 40) * 6, texts[i]);
        }
        pdf.FinishDocument();
        const QByteArray doc = ReadFile(pdf.FileName);
        Check(doc == pdf.Document(), u"the file is not the document"_s);

        // Information strings in the document close before their line ends: a literal string, or
        // in an archive document one in UTF-16 as hex digits (an empty one is left out there).
        const QByteArray info = doc.left(doc.indexOf("\r\nendobj\r\n"));
        for (const char* key :
             {"/Title (", "/Author (", "/Creator (", "/Keywords (", "/Subject (", "/Producer ("}) {
            const QByteArray name = QByteArray(key).chopped(1);
            const qsizetype hex = archive ? info.indexOf(name + "<") : -1;
            if (hex >= 0) {
                const qsizetype close = info.indexOf('>', hex);
                const QByteArray digits = info.mid(hex + name.size() + 1, close - hex - name.size() - 1);
                Check(close > 0 && digits.startsWith("FEFF") && digits.size() % 4 == 0 &&
                          QByteArray::fromHex(digits).toHex().toUpper() == digits &&
                          info.mid(close + 1, 2) == "\r\n",
                      u"the UTF-16 string of "_s + QLatin1StringView(key) + u"is not whole"_s);
                continue;
            }
            const qsizetype at = doc.indexOf(key);
            if (archive && (at < 0 || at > info.size()))
                continue;
            Check(at >= 0, u"no "_s + QLatin1StringView(key));
            const qsizetype end = LiteralEnd(doc, at + qsizetype(qstrlen(key)) - 1);
            Check(end > 0 && (doc.mid(end, 1) == "\r" || doc.mid(end, 1) == "\n" || doc.mid(end, 1) == " " ||
                              doc.mid(end, 1) == "/" || doc.mid(end, 1) == ">"),
                  u"the string of "_s + QLatin1StringView(key) + u"does not close"_s);
        }

        // The cross-reference table: "startxref" points at "xref", whose entries point at the objects.
        const qsizetype sx = doc.lastIndexOf("startxref");
        Check(sx > 0, u"no startxref"_s);
        const qint64 xref = doc.mid(sx + 9).trimmed().split('\r').first().split('\n').first().toLongLong();
        Check(xref > 0 && doc.mid(xref, 4) == "xref", u"startxref does not point at xref"_s);
        const QList<qint64>& offsets = pdf.ObjectOffsets();
        Check(!offsets.isEmpty() && offsets.last() == xref, u"the writer's xref offset is not the table's"_s);
        qsizetype line = doc.indexOf('\n', xref + 4) + 1;
        const QList<QByteArray> head = doc.mid(line, doc.indexOf('\n', line) - line).trimmed().split(' ');
        Check(head.size() == 2 && head[0] == "0" && head[1].toLongLong() == offsets.size(),
              u"the xref table does not list every object"_s);
        line = doc.indexOf('\n', line) + 1 + 20; // the entry of object 0
        for (qsizetype j = 0; j + 1 < offsets.size(); ++j) {
            const qint64 listed = doc.mid(line + 20 * j, 10).toLongLong();
            Check(listed == offsets[j],
                  u"xref entry %1 is %2, the object is at %3"_s.arg(j + 1).arg(listed).arg(offsets[j]));
            Check(doc.mid(listed).startsWith(QByteArray::number(j + 1) + " 0 obj"),
                  u"xref entry %1 does not point at its object"_s.arg(j + 1));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A logo file read by the PNG reader that reduces while it reads: no picture, or one of at most the
// size asked for and of the file's own, in one of the two formats it gives, with no colour above
// its opacity (the colours are kept multiplied by it).

void LogoPng(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(Bytes(data, size));
    for (const QSize wanted : {QSize(64, 64), QSize(3, 1000)}) {
        buffer.open(QIODevice::ReadOnly);
        const QImage picture = ReadReducedPng(buffer, wanted);
        buffer.close();
        if (picture.isNull())
            continue;
        const QByteArray header = buffer.data().mid(16, 8);
        const quint32 width = qFromBigEndian<quint32>(header.constData());
        const quint32 height = qFromBigEndian<quint32>(header.constData() + 4);
        Check(picture.width() <= wanted.width() && picture.height() <= wanted.height() &&
                  quint32(picture.width()) <= width && quint32(picture.height()) <= height,
              u"a reduced picture larger than asked for or than the file's"_s);
        Check(picture.format() == QImage::Format_RGB32 ||
                  picture.format() == QImage::Format_ARGB32_Premultiplied,
              u"a reduced picture in another format"_s);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                Check(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p),
                      u"a colour brighter than its opacity allows"_s);
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Database file: opened (a damaged file is noted, not fatal), every row of the three tables read,
// closed, repaired; the repaired file opens without damage and passes integrity_check.

void Database(const uint8_t* data, size_t size)
{
    TQuietDialogs dialogs;
    TScratch scratch;
    const QString path = scratch.Path(u"TQ5Report.DB"_s);
    WriteFile(path, Bytes(data, size));
    {
        TDatabase db;
        db.OnNeedRepair = [] {};
        try {
            db.OpenTables(path);
            for (TTable* t : {db.KundenTable, db.MessungenTable, db.MessdatenTable}) {
                int rows = 0;
                for (t->First(); !t->Eof() && rows < 5000; t->Next(), ++rows)
                    for (TField* f : t->Fields())
                        (void)f->AsString();
            }
        } catch (const TError&) {
            // A file that is no database, or damage met on reading: the repair is next.
        }
        try {
            db.CloseTables();
        } catch (const TError&) {
        }
    }
    TDatabaseFile::TRepairResult result;
    try {
        result = TDatabaseFile::Repair(path, TDatabase::Schema());
    } catch (const TError& e) {
        Check(e.message().contains(u"TQ5Report.DB"_s),
              u"the refusal does not name the file: "_s + e.message());
        return;
    }
    TDatabaseFile repaired;
    repaired.SetFileName(path);
    try {
        repaired.Open();
    } catch (const TError& e) {
        Check(false, u"the repaired file does not open: "_s + e.message());
    }
    Check(!repaired.NeedsRepair(), u"the repaired file needs repair"_s);
    for (const char* table : {"KundenTable", "MessungenTable", "MessdatenTable"})
        Check(repaired.TableExists(QLatin1StringView(table)),
              u"the repaired file lacks "_s + QLatin1StringView(table));
    const QString integrity = IntegrityCheck(repaired.Handle());
    Check(integrity == u"ok"_s, u"integrity_check of the repaired file: "_s + integrity);
    repaired.Close();
}

QByteArray DatabaseSeed()
{
    TScratch scratch;
    const QString path = scratch.Path(u"TQ5Report.DB"_s);
    {
        TDatabase db;
        db.CreateDatabase(path);
        db.OpenTables(path);
        for (int k = 1; k <= 2; ++k) {
            TTable& c = *db.KundenTable;
            c.Append();
            c.FieldByName(u"KN"_s).SetAsString(u"K%1"_s.arg(k));
            c.FieldByName(u"K1"_s).SetAsString(u"Kunde %1"_s.arg(k));
            c.Post();
            TTable& m = *db.MessungenTable;
            m.Append();
            m.FieldByName(u"MTNR"_s).SetAsInteger(k);
            m.FieldByName(u"SD"_s).SetAsDate(QDate(2010, 3, 14));
            m.FieldByName(u"SU"_s).SetAsTime(QTime(9, 15, k));
            m.Post();
            TTable& r = *db.MessdatenTable;
            for (int i = 0; i < 3; ++i) {
                r.Append();
                r.FieldByName(u"DA"_s).SetAsDate(QDate(2010, 3, 14));
                r.FieldByName(u"UZ"_s).SetAsTime(QTime(9, 15, i));
                r.FieldByName(u"MW"_s).SetAsFloat(1.5 * i);
                r.Post();
            }
        }
        db.CloseTables();
    }
    return ReadFile(path);
}

} // namespace Fuzz
