#include "store/TDatabase.h"

#include "store/DueDates.h"

#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

TDatabase* g_database = nullptr;

TFieldDef Text(const QString& name, int size)
{
    return {name, TFieldType::String, size};
}

TFieldDef Of(const QString& name, TFieldType type)
{
    return {name, type, 0};
}

TIndexDef Index(const QString& name, const QStringList& fields, TIndexOptions options = {})
{
    return {name, fields, options};
}

// Runs work as one transaction: committed when it ends, rolled back when it throws. Inside a
// transaction the caller holds, it is part of that one, and the caller commits or rolls back.
template <typename F> void InOneTransaction(TDatabaseFile& db, F&& work)
{
    const bool own = !db.InTransaction();
    if (own)
        db.StartTransaction();
    try {
        std::forward<F>(work)();
        if (own)
            db.Commit();
    } catch (...) {
        if (own && db.InTransaction())
            db.Rollback();
        throw;
    }
}

} // namespace

TDatabase* TQ5Database()
{
    return g_database;
}

void SetTQ5Database(TDatabase* database)
{
    g_database = database;
}

QList<TTableDef> TDatabase::Schema()
{
    TTableDef kunden{u"KundenTable"_s, {}, {}};
    kunden.fields = {Of(u"KUNDENID"_s, TFieldType::AutoInc),
                     Text(u"KN"_s, 20),
                     Text(u"K1"_s, 30),
                     Text(u"K2"_s, 30),
                     Text(u"K3"_s, 30),
                     Text(u"K4"_s, 30),
                     Text(u"K5"_s, 30),
                     Of(u"KMEMO"_s, TFieldType::Memo)};
    kunden.indexes = {Index(u"I_KUNDENID"_s, {u"KUNDENID"_s}, TIndexOption::Primary)};
    for (const QString& f : {u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s})
        kunden.indexes.append(Index(f, {f}));

    TTableDef messungen{u"MessungenTable"_s, {}, {}};
    messungen.fields = {Of(u"MKUNDENID"_s, TFieldType::Integer),
                        Of(u"MESSUNGENID"_s, TFieldType::AutoInc),
                        Of(u"SD"_s, TFieldType::Date),
                        Of(u"SU"_s, TFieldType::Time),
                        Text(u"MT"_s, 50),
                        Of(u"MTNR"_s, TFieldType::Integer)};
    for (const QString& f : {u"IN"_s, u"DS"_s, u"DE"_s, u"MD"_s, u"DM"_s, u"SZ"_s, u"ST"_s, u"ET"_s, u"EH"_s,
                             u"KS"_s, u"LD"_s, u"RD"_s, u"LR"_s, u"LU"_s, u"NR"_s})
        messungen.fields.append(Text(f, 20));
    messungen.fields.append(Of(u"MMEMO"_s, TFieldType::Memo));
    // Added after the first version: a file of that version gains it on opening (AddLaterFields).
    messungen.fields.append(Of(DueField, TFieldType::Date));
    // Every order of a customer's tests begins with the link field, so the link holds under each.
    messungen.indexes = {Index(u"I_MKUNDENID"_s, {u"MKUNDENID"_s}),
                         Index(u"I_MESSUNGENID"_s, {u"MESSUNGENID"_s}),
                         Index(u"IMT"_s, {u"MKUNDENID"_s, u"MT"_s}),
                         Index(u"ISD"_s, {u"MKUNDENID"_s, u"SD"_s}, TIndexOption::Descending),
                         Index(u"ISU"_s, {u"MKUNDENID"_s, u"SU"_s}, TIndexOption::Descending),
                         Index(u"IMD"_s, {u"MKUNDENID"_s, u"MD"_s})};

    // MESSDATENID holds the owning test's MESSUNGENID; the store never numbers it.
    TTableDef messdaten{u"MessdatenTable"_s, {}, {}};
    messdaten.fields = {Of(u"MESSDATENID"_s, TFieldType::Integer), Of(u"DA"_s, TFieldType::Date),
                        Of(u"UZ"_s, TFieldType::Time), Of(u"MW"_s, TFieldType::Float)};
    for (int i = 2; i <= 7; ++i)
        messdaten.fields.append(Of(u"MW"_s + QString::number(i), TFieldType::Float));
    messdaten.indexes = {Index(u"I_MESSDATENID"_s, {u"MESSDATENID"_s})};

    return {kunden, messungen, messdaten};
}

QList<TTableDef> TDatabase::FirstSchema()
{
    QList<TTableDef> schema = Schema();
    for (TTableDef& table : schema)
        if (table.name == u"MessungenTable"_s)
            table.fields.removeIf([](const TFieldDef& f) { return f.name == DueField; });
    return schema;
}

QList<TTableDef> TDatabase::ServerSchema()
{
    QList<TTableDef> schema = Schema();
    schema[0].indexes.append(
        Index(CustomerKey, {u"KN"_s}, TIndexOption::Unique | TIndexOption::CaseInsensitive));
    schema[1].indexes.append(Index(TestKey, {u"MKUNDENID"_s, u"SD"_s, u"SU"_s}, TIndexOption::Unique));
    return schema;
}

void TDatabase::AddLaterFields()
{
    const TTableDef have = Database->TableDefinition(u"MessungenTable"_s);
    const bool present = std::any_of(have.fields.begin(), have.fields.end(), [](const TFieldDef& f) {
        return f.name.compare(DueField, Qt::CaseInsensitive) == 0;
    });
    if (!present)
        Database->Execute(u"ALTER TABLE \"MessungenTable\" ADD COLUMN \""_s + DueField + u"\" DATE TEXT"_s);
}

void TDatabase::SetDueIntervals(const QHash<int, int>& months)
{
    m_dueMonths = months;
}

// A test added with a type that has an interval falls due that many months after its date, unless
// something else set its due date while it was added.
void TDatabase::FillDueFromInterval(TField* field)
{
    if (!field || MessungenTable->State() != TDataSetState::Insert)
        return;
    const QString name = field->FieldName();
    if (name.compare(u"SD"_s, Qt::CaseInsensitive) != 0 && name.compare(u"MTNR"_s, Qt::CaseInsensitive) != 0)
        return;
    TField& due = MessungenTable->FieldByName(DueField);
    if (!due.IsNull() && due.AsDate() != m_dueFilled)
        return;
    TField& mtnr = MessungenTable->FieldByName(u"MTNR"_s);
    const QDate date = MessungenTable->FieldByName(u"SD"_s).AsDate();
    const int months = mtnr.IsNull() ? 0 : m_dueMonths.value(mtnr.AsInteger());
    m_dueFilled = months > 0 && date.isValid() ? date.addMonths(months) : QDate();
    due.SetAsDate(m_dueFilled);
}

TDatabase::TDatabase(QObject* parent)
    : QObject(parent), Database(new TDatabaseFile(this)), KundenTable(new TTable(this)),
      MessungenTable(new TTable(this)), MessdatenTable(new TTable(this))
{
    // Dates and times of the fields read and write text the way the rest of the program does.
    TableStore::SetTextConversion({&FormatDate, &ParseDate, &FormatTime, &ParseTime});
    Database->setObjectName(u"Database"_s);
    Database->SetDatabaseName(DatabaseName);
    KundenTable->setObjectName(u"KundenTable"_s);
    MessungenTable->setObjectName(u"MessungenTable"_s);
    MessdatenTable->setObjectName(u"MessdatenTable"_s);
    for (TTable* t : {KundenTable, MessungenTable, MessdatenTable}) {
        t->SetDatabase(Database);
        t->SetExclusive(true);
    }
    Database->SetSchema(Schema());
    Database->OnNeedRepair = [this] {
        emit NeedRepair();
        if (OnNeedRepair)
            OnNeedRepair();
    };
    connect(MessungenTable, &TTable::DataChange, this, &TDatabase::FillDueFromInterval);
    connect(MessungenTable, &TTable::StateChange, this, [this] { m_dueFilled = {}; });
    if (!g_database)
        g_database = this;
}

TDatabase::~TDatabase()
{
    if (g_database == this)
        g_database = nullptr;
    try {
        CloseTables();
    } catch (...) {
    }
}

QString TDatabase::DatabasePath()
{
    return GetDataFolder() + u'/' + DatabaseName;
}

void TDatabase::DefineTables()
{
    const QList<TTableDef> schema = Schema();
    TTable* const tables[] = {KundenTable, MessungenTable, MessdatenTable};
    for (int i = 0; i < 3; ++i) {
        TTable* t = tables[i];
        t->Close();
        t->SetTableName(schema[i].name);
        if (t->Exists())
            t->DeleteTable();
        t->FieldDefs().clear();
        t->IndexDefs().clear();
        t->FieldDefs() = schema[i].fields;
        t->IndexDefs() = schema[i].indexes;
        t->SetTableName(schema[i].name);
        t->CreateTable();
    }
}

void TDatabase::CreateDatabase(const QString& path)
{
    CloseTables();
    Database->SetServer({});
    Database->SetDatabaseName(DatabaseName);
    // A new file is made under a name of its own beside its place and put there when its tables are
    // complete, so that a start stopped half-way leaves no file without tables behind.
    const bool fresh = !QFileInfo::exists(path);
    const QString building = fresh ? path + u".new"_s : path;
    auto remove = [](const QString& file) {
        for (const QString& p : {file, file + u"-wal"_s, file + u"-shm"_s, file + u"-journal"_s})
            QFile::remove(p);
    };
    if (fresh)
        remove(building);
    // The half-made file has no tables yet: that is no damage.
    const QList<TTableDef> schema = Database->Schema();
    Database->SetSchema({});
    Database->SetFileName(building);
    try {
        Database->CreateDatabaseFile();
        Database->Open();
        DefineTables();
        Database->Close();
    } catch (...) {
        Database->Close();
        Database->SetSchema(schema);
        Database->SetFileName(path);
        if (fresh)
            remove(building);
        throw;
    }
    Database->SetSchema(schema);
    Database->SetFileName(path);
    if (fresh) {
        // Log files of an earlier file of that name would be taken for the new file's.
        remove(path);
        if (!QFile::rename(building, path)) {
            remove(building);
            throw TError(u"MsgDbCannotCreate"_s,
                         u"Database file '%1' cannot be created"_s.arg(QDir::toNativeSeparators(path)),
                         {QDir::toNativeSeparators(path)});
        }
    }
}

void TDatabase::OpenTables()
{
    OpenTables(DatabasePath());
}

void TDatabase::OpenTables(const QString& path)
{
    if (Database->Connected() && (Database->Server() != m_server ||
                                  (!OnServer() && QFileInfo(Database->FileName()) != QFileInfo(path))))
        CloseTables();
    Database->SetDatabaseName(DatabaseName);
    if (!Database->Connected() && OnServer()) {
        // A server's tables are made by the schema command in the program's version, never changed
        // by a desk.
        Database->SetServer(m_server);
        Database->SetSchemaVersion(ServerSchemaVersion);
        Database->SetSchema(ServerSchema());
        Database->Open();
    } else if (!Database->Connected()) {
        Database->SetServer({});
        Database->SetSchemaVersion(0);
        Database->SetFileName(path);
        // A file of an earlier version lacks the fields added since: it is checked against the
        // tables it was made with and then given them, rather than taken for a damaged file.
        Database->SetSchema(FirstSchema());
        try {
            Database->Open();
        } catch (...) {
            Database->SetSchema(Schema());
            throw;
        }
        Database->SetSchema(Schema());
        if (!Database->NeedsRepair())
            AddLaterFields();
    }
    OpenLinkedTables();
}

void TDatabase::OpenServer(const TServerAddress& server)
{
    // What the schema command does once for an office, done here where it has not been done.
    CreateServerSchema(server);
    CloseTables();
    SetServer(server);
    OpenTables();
}

void TDatabase::OpenLinkedTables()
{
    SetDueIntervals(ReadDueIntervals(GetSettingsFileName()));
    // A file without the program's tables and fields has been told to need a repair; the tables
    // stay closed until it has had one.
    if (Database->NeedsRepair() && !Database->HoldsSchema())
        return;
    KundenTable->SetTableName(u"KundenTable"_s);
    KundenTable->Open();

    MessungenTable->SetTableName(u"MessungenTable"_s);
    MessungenTable->SetMasterSource(KundenTable, u"KUNDENID"_s, u"MKUNDENID"_s);
    if (!MessungenTable->Active())
        MessungenTable->SetIndexFieldNames(u"MKUNDENID"_s);
    MessungenTable->Open();
    MessungenTable->FieldByName(u"SD"_s).SetDisplayFormat(u"dd.mm.yy"_s);
    MessungenTable->FieldByName(u"SU"_s).SetDisplayFormat(u"hh:mm:ss"_s);
    MessungenTable->FieldByName(DueField).SetDisplayFormat(u"dd.mm.yy"_s);

    MessdatenTable->SetTableName(u"MessdatenTable"_s);
    MessdatenTable->SetMasterSource(MessungenTable, u"MESSUNGENID"_s, u"MESSDATENID"_s);
    if (!MessdatenTable->Active())
        MessdatenTable->SetIndexFieldNames(u"MESSDATENID"_s);
    MessdatenTable->Open();
}

void TDatabase::CloseTables()
{
    MessdatenTable->Close();
    MessungenTable->Close();
    KundenTable->Close();
    Database->Close();
}

void TDatabase::OpenOrCreate(const QString& path)
{
    if (OnServer())
        return OpenTables(path);
    // Told as what it is, not as a file that cannot be made or a folder that is missing.
    if (const QString folder = QFileInfo(path).absolutePath(); OwnMessages::FolderIsReadOnly(folder))
        throw OwnMessages::Error(u"MsgDataFolderReadOnly"_s, {QDir::toNativeSeparators(folder)});
    if (!QFileInfo::exists(path))
        CreateDatabase(path);
    OpenTables(path);
}

bool TDatabase::CreateServerSchema(const TServerAddress& server, const QString& deskRole)
{
    TDatabaseFile db;
    db.SetDatabaseName(DatabaseName);
    db.SetServer(server);
    db.SetSchema(ServerSchema());
    db.SetSchemaVersion(ServerSchemaVersion);
    return db.CreateServerSchema(deskRole);
}

namespace {

// A repair that could not mend the file, told in the user's language.
[[noreturn]] void NotRepaired(const QString& path)
{
    throw TError(Compose({Msg(u"Label109"_s), Msg(u"Label110"_s), QDir::toNativeSeparators(path)}));
}

} // namespace

TDatabaseFile::TRepairResult TDatabase::RepairDatabase(const TDatabaseFile::TProgress& progress)
{
    if (OnServer())
        throw TError(
            u"The database on server '%1' is kept by the server, not repaired or compacted here"_s.arg(
                m_server.Display()));
    const QString path = Database->FileName().isEmpty() ? DatabasePath() : Database->FileName();
    CloseTables();
    TDatabaseFile::TRepairResult result;
    try {
        result = TDatabaseFile::Repair(path, Schema(), progress);
    } catch (const TDatabaseFile::TRepairFailed&) {
        NotRepaired(path);
    }
    Database->SetFileName(path);
    Database->Open();
    return result;
}

void TDatabase::CompactDatabase(const TDatabaseFile::TProgress& progress)
{
    if (OnServer())
        throw TError(
            u"The database on server '%1' is kept by the server, not repaired or compacted here"_s.arg(
                m_server.Display()));
    const QString path = Database->FileName().isEmpty() ? DatabasePath() : Database->FileName();
    CloseTables();
    try {
        TDatabaseFile::Compact(path, Schema(), progress);
    } catch (const TDatabaseFile::TRepairFailed&) {
        NotRepaired(path);
    }
    Database->SetFileName(path);
    Database->Open();
}

void TDatabase::EmptyTables()
{
    KundenTable->Close();
    MessungenTable->Close();
    MessdatenTable->Close();
    KundenTable->EmptyTable();
    MessungenTable->EmptyTable();
    MessdatenTable->EmptyTable();
    MessdatenTable->Open();
    MessungenTable->Open();
    KundenTable->Open();
}

void TDatabase::DeleteCurrentMeasurement()
{
    if (MessungenTable->IsEmpty())
        throw TError(u"MsgEmptyTable"_s,
                     u"MessungenTable: Cannot perform this operation on an empty dataset"_s,
                     {u"MessungenTable"_s});
    InOneTransaction(*Database, [&] {
        Database->Execute(u"DELETE FROM \"MessdatenTable\" WHERE \"MESSDATENID\" = ?"_s,
                          {MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger()});
        MessungenTable->Delete();
    });
}

void TDatabase::DeleteCurrentCustomer()
{
    if (KundenTable->IsEmpty())
        throw TError(u"MsgEmptyTable"_s, u"KundenTable: Cannot perform this operation on an empty dataset"_s,
                     {u"KundenTable"_s});
    InOneTransaction(*Database, [&] {
        const int id = KundenTable->FieldByName(u"KUNDENID"_s).AsInteger();
        Database->Execute(u"DELETE FROM \"MessdatenTable\" WHERE \"MESSDATENID\" IN "
                          u"(SELECT \"MESSUNGENID\" FROM \"MessungenTable\" WHERE \"MKUNDENID\" = ?)"_s,
                          {id});
        Database->Execute(u"DELETE FROM \"MessungenTable\" WHERE \"MKUNDENID\" = ?"_s, {id});
        KundenTable->Delete();
    });
}
