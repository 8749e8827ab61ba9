/*
 * Checks each code path that reads a file from outside the program: a regular file, or a link to
 * one except on the card, is read, while a pipe, a folder or a link to /dev/null is refused. A
 * refusal must name the path and leave everything unchanged. Readers() maps a name to a TReader,
 * which gives the path under the test home, a valid body for the file, and a call that runs the
 * real reading code and reports "read", "refused" or what went wrong. The data function crosses
 * every reader with the five entry kinds. The test builds the entry with MakeEntry, runs the
 * reader while TPipeWatch watches the path, and compares the outcome with what the entry kind and
 * followsLinks allow.
 */
#include "app/TSettingsFrm.h"
#include "app/uCustomerFile.h"
#include "card/TCardImport.h"
#include "dialogs/uWindowLanguage.h"
#include "platform/TError.h"
#include "reports/page/TImage.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/TDatabase.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "views/uXLSExport.h"

#include <functional>
#include <memory>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

// What the user may pick, or what may stand in the data folder under a file's name.
enum class TEntry
{
    // Only Regular and LinkToRegular carry the reader's good content; the other kinds hold nothing
    // readable.
    Regular,
    LinkToRegular,
    Pipe,
    Folder,
    Device, // through a link to /dev/null, so that no test ever writes beside a real device
};
// Lets TEntry be used as a QTest data column type and fetched with QFETCH.
Q_DECLARE_METATYPE(TEntry)

namespace {

// A 40 by 20 blue picture saved as BMP in memory. The logo reader checks for exactly that size.
QByteArray Bitmap()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes;
}

// The inner block ends db's life before the file is read back, so the returned bytes are those of
// a freshly created database.
QByteArray DatabaseBytes(const QString& scratch)
{
    const QString path = scratch + u"/made.DB"_s;
    {
        TDatabase db;
        db.CreateDatabase(path);
    }
    return ReadAll(path);
}

// One reader of outside files: where its file lies, what a good one holds, and the reading, which
// gives "read", "refused" (naming the file where the reader tells the user, and having changed
// nothing) or what went wrong.
struct TReader
{
    // Gives the path where this reader looks for its file.
    std::function<QString(const TTestHome&)> place;
    // Gives the bytes of a file this reader accepts.
    std::function<QByteArray(const TTestHome&)> content;
    // The refusal flag tells the call that a refusal is expected, so it can script the message
    // that the refusal shows.
    std::function<QString(const TTestHome&, const QString& path, bool refusal)> read;
    // When false, a link to a regular file must be refused like any other non-regular entry.
    bool followsLinks = true;
};

// The only two outcomes a row can expect. Any other text describes a failure and appears in the
// QCOMPARE output.
const QString Read = u"read"_s;
const QString Refused = u"refused"_s;

// A refusal counts only if its text contains the path. Example: a message without the path gives
// "the refusal does not name …". A message with the path gives Refused only when the caller found
// nothing changed.
QString RefusalNaming(const QString& text, const QString& named, bool unchanged)
{
    if (!text.contains(named))
        return u"the refusal does not name "_s + named + u": "_s + text;
    return unchanged ? Refused : u"refused, but changed something"_s;
}

// A database of our own for the readers that import into one.
struct TStore
{
    // The empty repair handler keeps a repair step from asking anything. The database lies in its
    // own store folder, apart from the data folder.
    explicit TStore(const TTestHome& home)
    {
        db.OnNeedRepair = [] {};
        db.OpenOrCreate(home.MakeFolder(u"store"_s) + u"/TQ5Report.DB"_s);
    }
    ~TStore() { db.CloseTables(); }
    TDatabase db;
};

// Lists every entry, including hidden and system ones but not . and .., so that a listing taken
// before a read can be compared with one taken after it.
QStringList DataFolderEntries()
{
    return QDir(GetDataFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QMap<QString, TReader> Readers()
{
    QMap<QString, TReader> readers;
    readers[u"logo"_s] = {[](const TTestHome& h) { return h.path() + u"/logo.bmp"_s; },
                          [](const TTestHome&) { return Bitmap(); },
                          [](const TTestHome&, const QString& path, bool refusal) {
                              // The file dialog is scripted to return the path, and a message is
                              // scripted only when a refusal is expected.
                              TSettingsFrm dlg;
                              TScriptedDialogs dialogs;
                              dialogs.ExpectFile(path);
                              if (refusal)
                                  dialogs.ExpectMessage();
                              dlg.Button2Click();
                              // Read means the path shows in Edit8, no message appeared, and the
                              // loaded picture is the 40 by 20 bitmap.
                              if (dlg.Edit8->text() == path && dialogs.messages.isEmpty() &&
                                  dlg.Image1->Picture().size() == QSize(40, 20))
                                  return Read;
                              if (dialogs.messages.size() != 1)
                                  return u"%1 messages"_s.arg(dialogs.messages.size());
                              // For a refusal there must be exactly one message, naming the path
                              // with native separators. Unchanged means Edit8 is empty and the
                              // picture is still the default logo.
                              return RefusalNaming(dialogs.messages[0].text, QDir::toNativeSeparators(path),
                                                   dlg.Edit8->text().isEmpty() &&
                                                       dlg.Image1->Picture() == TSettingsFrm::DefaultLogo());
                          }};
    readers[u"customer list"_s] = {[](const TTestHome& h) { return h.path() + u"/f.txt"_s; },
                                   [](const TTestHome&) { return QByteArray("4711;Meier\r\n"); },
                                   [](const TTestHome& h, const QString& path, bool) {
                                       TStore store(h);
                                       try {
                                           // The good content holds one customer line, so a count
                                           // of 1 means the file was read.
                                           return ImportCustomers(*store.db.KundenTable, path) == 1
                                                      ? Read
                                                      : u"not one customer"_s;
                                       } catch (const TError& e) {
                                           return RefusalNaming(e.message(), QDir::toNativeSeparators(path),
                                                                store.db.KundenTable->IsEmpty());
                                       }
                                   }};
    readers[u"card file"_s] = {[](const TTestHome& h) { return h.path() + u"/card/KUNDE.DAT"_s; },
                               [](const TTestHome&) { return QByteArray("KN=4711\r\nK1=Meier\r\n"); },
                               [](const TTestHome& h, const QString& path, bool) {
                                   TStore store(h);
                                   // Imports into a database of its own, so a refusal counts as
                                   // unchanged only when its customer table is still empty.
                                   TCardImport import;
                                   try {
                                       import.ImportFile(store.db.KundenTable, store.db.MessungenTable,
                                                         store.db.MessdatenTable, path);
                                       return store.db.KundenTable->RecordCount() == 1
                                                  ? Read
                                                  : u"not one customer"_s;
                                   } catch (const TError& e) {
                                       return RefusalNaming(e.message(), QDir::toNativeSeparators(path),
                                                            store.db.KundenTable->IsEmpty());
                                   }
                               },
                               // The card's files are its own: a link on the card is not followed.
                               false};
    // The settings and language files are read silently: what cannot be read gives the defaults.
    readers[u"settings file"_s] = {[](const TTestHome&) { return GetSettingsFileName(); },
                                   [](const TTestHome&) { return QByteArray("[System]\r\nNoProt=1\r\n"); },
                                   [](const TTestHome&, const QString&, bool) {
                                       // Cleared first, so NoProt can become true only through the
                                       // file's NoProt=1 line. Since this path is silent, a
                                       // refusal shows only as the default.
                                       NoProt = false;
                                       LoadSettings();
                                       return NoProt ? Read : Refused;
                                   }};
    readers[u"language file"_s] = {
        [](const TTestHome&) { return LanguageFileName(u"DEU"_s); },
        [](const TTestHome&) { return QByteArray("[OutsideFrm]\r\nLabel1=Client\r\n"); },
        [](const TTestHome&, const QString&, bool) {
            QWidget window;
            window.setObjectName(u"OutsideFrm"_s);
            auto* label = new QLabel(u"Kunde"_s, &window);
            label->setObjectName(u"Label1"_s);
            // The good file maps Label1 of OutsideFrm to Client. Kunde left in place means the
            // file was not used, and any other text is returned as the failure.
            TranslateForm(&window, u"DEU"_s);
            return label->text() == u"Client"_s  ? Read
                   : label->text() == u"Kunde"_s ? Refused
                                                 : label->text();
        }};
    readers[u"logger export"_s] = {
        [](const TTestHome&) { return GetDataFolder() + u"/20100314091500.CSV"_s; },
        [](const TTestHome&) { return QByteArray("14.03.10;09:15:00;1.5\r\n"); },
        [](const TTestHome&, const QString& path, bool) {
            const QString xls = GetDataFolder() + u"/20100314091500.xls"_s;
            try {
                // The worksheet is expected beside the CSV, under the same base name with an xls
                // extension. A refusal must leave no such file behind.
                return ConvertCsvToXls(path) == xls && QFileInfo(xls).size() > 0 ? Read : u"no worksheet"_s;
            } catch (const TError& e) {
                return RefusalNaming(e.message(), QDir::toNativeSeparators(path), !QFileInfo::exists(xls));
            }
        }};
    readers[u"database, opened"_s] = {
        [](const TTestHome&) { return TDatabase::DatabasePath(); },
        [](const TTestHome& h) { return DatabaseBytes(h.MakeFolder(u"made"_s)); },
        [](const TTestHome&, const QString& path, bool) {
            // A refusal counts as unchanged only if the data folder lists the same entries
            // afterwards, so a new file created beside the database fails the row.
            const QStringList before = DataFolderEntries();
            TDatabase db;
            db.OnNeedRepair = [] {};
            try {
                db.OpenOrCreate(path);
                db.CloseTables();
                return Read;
            } catch (const TError& e) {
                return RefusalNaming(e.message(), QDir::toNativeSeparators(path),
                                     DataFolderEntries() == before);
            }
        }};
    readers[u"database, repaired"_s] = {
        [](const TTestHome&) { return TDatabase::DatabasePath(); },
        [](const TTestHome& h) { return DatabaseBytes(h.MakeFolder(u"made"_s)); },
        [](const TTestHome&, const QString& path, bool) {
            const QStringList before = DataFolderEntries();
            try {
                // Read means Repair produced a damaged copy that exists on disk.
                return QFileInfo::exists(TDatabaseFile::Repair(path, TDatabase::Schema()).damagedCopy)
                           ? Read
                           : u"no damaged copy"_s;
            } catch (const TError& e) {
                return RefusalNaming(e.message(), QDir::toNativeSeparators(path),
                                     DataFolderEntries() == before);
            }
        }};
    return readers;
}

bool MakeEntry(TEntry entry, const QString& path, const QByteArray& content)
{
    // A link points to a regular file with the same name in an elsewhere subfolder next to the
    // entry.
    const QString aside = QFileInfo(path).absolutePath() + u"/elsewhere/"_s + QFileInfo(path).fileName();
    // The parent folder is created first, because paths such as the card's subfolder may not exist
    // yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    switch (entry) {
    case TEntry::Regular:
        return WriteAll(path, content);
    case TEntry::LinkToRegular:
        return WriteAll(aside, content) && MakeSymLink(aside, path);
    case TEntry::Pipe:
        return MakePipe(path);
    case TEntry::Folder:
        return QDir().mkpath(path);
    case TEntry::Device:
        // Only where /dev/null exists; otherwise false is returned and the row is skipped.
        return QFileInfo::exists(u"/dev/null"_s) && MakeSymLink(u"/dev/null"_s, path);
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace

// Every reader of a file from outside reads it only when it is a regular file (or, but for the
// card, a link to one); a pipe, a folder or a device is refused at once, saying which file, and
// nothing changes.
class TOutsideFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // Each data row gets a fresh home, so an entry from one row never stands in the path of the
    // next.
    void init() { m_home = std::make_unique<TTestHome>(); }
    void cleanup() { m_home.reset(); }

    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<TEntry>("entry");
        const QList<std::pair<const char*, TEntry>> entries{{"regular file", TEntry::Regular},
                                                            {"link to a regular file", TEntry::LinkToRegular},
                                                            {"pipe", TEntry::Pipe},
                                                            {"folder", TEntry::Folder},
                                                            {"device", TEntry::Device}};
        // QMap keys come in sorted order, and each reader is paired with every entry kind. A row
        // name reads like "logo, pipe".
        for (const QString& reader : Readers().keys())
            for (const auto& [name, entry] : entries)
                QTest::addRow("%s, %s", qPrintable(reader), name) << reader << entry;
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, reader);
        QFETCH(TEntry, entry);
        const TReader r = Readers().value(reader);
        const QString path = r.place(*m_home);
        // An entry this system cannot make skips the row instead of failing it.
        if (!MakeEntry(entry, path, r.content(*m_home)))
            QSKIP("this system cannot make such an entry (tests/windows/linux-only.txt)");
        // Example: "card file" with LinkToRegular expects Refused, because followsLinks is false
        // for that reader.
        const bool read = entry == TEntry::Regular || (entry == TEntry::LinkToRegular && r.followsLinks);

        TPipeWatch watch(path);
        const QString outcome = r.read(*m_home, path, !read);
        // The row fails when the watch reports that the reader waited on the pipe, even if the
        // outcome itself was right.
        QVERIFY2(!watch.Unblocked(), "the reader waited on the pipe");
        QCOMPARE(outcome, read ? Read : Refused);
    }

private:
    std::unique_ptr<TTestHome> m_home;
};

TQ5_TEST(TOutsideFilesTest)
#include "tst_OutsideFiles.moc"
