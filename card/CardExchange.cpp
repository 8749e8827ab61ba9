#include "card/CardExchange.h"

#include "card/CardKeys.h"
#include "card/MeasurementFile.h"
#include "card/TCardImport.h"
#include "card/TCardReport.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

bool g_busy = false;

// One import or transfer: the busy flag and the held-back input, undone on leaving.
class TCardRun
{
public:
    explicit TCardRun(TCardReport& report) : m_report(report)
    {
        m_report.RunStarted();
        g_busy = true;
    }
    ~TCardRun()
    {
        g_busy = false;
        m_report.RunEnded();
    }
    TCardRun(const TCardRun&) = delete;
    TCardRun& operator=(const TCardRun&) = delete;

private:
    TCardReport& m_report;
};

// The hourglass for its lifetime.
class THourglass
{
public:
    explicit THourglass(TCardReport& report) : m_report(report) { m_report.Hourglass(true); }
    ~THourglass() { m_report.Hourglass(false); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    TCardReport& m_report;
};

// Hides the lists for its lifetime.
class THiddenLists
{
public:
    explicit THiddenLists(TCardReport& report) : m_report(report) { m_report.ShowLists(false); }
    ~THiddenLists() { m_report.ShowLists(true); }
    THiddenLists(const THiddenLists&) = delete;
    THiddenLists& operator=(const THiddenLists&) = delete;

private:
    TCardReport& m_report;
};

// Clears the status text when it goes, or leaves the closing text given.
class TStatusClear
{
public:
    explicit TStatusClear(TCardReport& report) : m_report(report) {}
    ~TStatusClear() { m_report.Status(m_closing); }
    void SetClosing(const QString& text) { m_closing = text; }

private:
    TCardReport& m_report;
    QString m_closing;
};

QString Letter(QChar letter)
{
    return letter.isNull() ? u" "_s : QString(letter);
}

// Why the card drive cannot be read: no drive chosen, a card reader without its card (what to do),
// or a letter no drive has.
QString NoCardText()
{
    if (DataDrive.isNull() || DataDrive == u' ')
        return Compose({Msg(u"Label1"_s), Msg(u"Label2"_s)});
    const QString letter = QString(DataDrive).toUpper();
    if (Platform::Drive(DataDrive.toUpper()))
        return MsgF(u"MsgNoCard"_s, {letter});
    return MsgF(u"MsgDriveNotFound"_s, {letter});
}

QString AppTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// The importer of the host, or one for this run; its protocol lines go to the report meanwhile.
class TImporter
{
public:
    explicit TImporter(const TCardHost& host)
    {
        m_importer = host.importer;
        if (!m_importer) {
            m_own = std::make_unique<TCardImport>();
            m_importer = m_own.get();
        }
        m_previous = m_importer->Protocol;
        TCardReport* report = host.report;
        m_importer->Protocol = [report](const QString& line) { report->Protocol(line); };
    }
    ~TImporter()
    {
        if (m_importer)
            m_importer->Protocol = m_previous;
    }
    TCardImport* operator->() const { return m_importer; }

private:
    TCardImport* m_importer = nullptr;
    std::unique_ptr<TCardImport> m_own;
    std::function<void(const QString&)> m_previous;
};

} // namespace

bool CardExchangeBusy()
{
    return g_busy;
}

Platform::TCardFault CardDriveFault(const Platform::TDriveInfo& drive, QString* folder)
{
    return Platform::CardFault(drive, {GetDataFolder(), GetSpecialFolder(CSIDL_PERSONAL)}, folder);
}

QString CardRoot()
{
    const QString root = Platform::DriveRoot(DataDrive);
    if (root.isEmpty())
        throw OwnMessages::Error(u"MsgDriveNotFound"_s, {Letter(DataDrive)});
    return root;
}

QString DataDriveRefusal()
{
    const std::optional<Platform::TDriveInfo> drive = Platform::Drive(DataDrive);
    if (drive && DriveAccessible(DataDrive)) {
        const QString shown = DriveDisplayName(DataDrive, MediumOnDrive(DataDrive));
        QString folder;
        switch (CardDriveFault(*drive, &folder)) {
        case Platform::TCardFault::NotRemovable:
            return Compose({MsgF(u"MsgNotRemovable"_s, {shown}), Msg(u"MsgNothingDeleted"_s)});
        case Platform::TCardFault::SystemFolder:
            return Compose({MsgF(u"MsgSystemFolder"_s, {shown, folder}), Msg(u"MsgNothingDeleted"_s)});
        case Platform::TCardFault::None:
            break;
        }
    }
    // Another medium on the card's letter (a stick that took it) is never read or emptied.
    if (DataDriveMediumChanged())
        return DataDriveChangedText();
    return {};
}

QString CardFileRefusal(const QFileInfo& entry)
{
    // Only the entry itself counts: a link is not followed to whatever it names. An entry that is
    // gone is left to the opening, which names the system's reason.
    if (entry.isSymLink() || (entry.exists() && !entry.isFile()))
        return FormatPattern(Msg(u"ImportSkipped"_s), {QDir::toNativeSeparators(entry.filePath())});
    if (entry.size() > MaxCardFileSize)
        return FormatPattern(Msg(u"ImportTooLarge"_s),
                             {QDir::toNativeSeparators(entry.filePath()), QString::number(MaxCardFileSize)});
    return {};
}

void ListCardFiles(const QString& root, QStringList& list, QStringList* skipped)
{
    if (root.isEmpty())
        return;
    const QDir dir(root);
    // System entries are listed too, so that a pipe or a device named like a card file is reported.
    const QFileInfoList entries =
        dir.entryInfoList({u"*.DAT"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        if (const QString refusal = CardFileRefusal(info); !refusal.isEmpty()) {
            if (skipped)
                skipped->append(refusal);
            continue;
        }
        list.append(info.filePath());
    }
}

int ImportCardFiles(const TCardHost& host)
{
    if (CardExchangeBusy())
        return 0;
    TCardReport& report = *host.report;
    TCardRun run(report);
    THourglass hourglass(report);
    THiddenLists lists(report);
    TStatusClear status(report);
    QStringList files;
    QStringList skipped;
    ListCardFiles(Platform::DriveRoot(DataDrive), files, &skipped);
    if (!NoProt)
        for (const QString& line : skipped)
            report.Protocol(line);
    if (files.isEmpty()) {
        report.Information(AppTitle(), Msg(u"Label43"_s));
        return 0;
    }
    TImporter importer(host);
    TDatabase& db = *host.database;
    const QString cardName = DataDriveDisplayName();
    const int count = int(files.size());
    TCardProgress wait(report, Msg(u"Label44"_s), 0, count - 1);
    report.Status(QString());
    // What the import added stays in the status bar, also when the protocol is switched off and
    // when a file ends it early.
    int customers = 0, tests = 0;
    int withoutCustomer = 0;
    for (int n = 1; n <= count; ++n) {
        wait.Step(n);
        report.Status(MsgF(u"Label45"_s, {QString::number(n), QString::number(count)}));
        struct TCount
        {
            TCardImport* importer;
            int &customers, &tests;
            TStatusClear& status;
            ~TCount()
            {
                customers += importer->KundenNeu;
                tests += importer->MessungenNeu;
                status.SetClosing(MsgF(u"Label30"_s, {QString::number(customers)}) + u", "_s +
                                  MsgF(u"Label31"_s, {QString::number(tests)}));
            }
        } counted{importer.operator->(), customers, tests, status};
        try {
            importer->ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable, files[n - 1]);
            withoutCustomer += importer->MessungenOhneKunde;
        } catch (const std::exception& e) {
            // The file it stopped at goes into the protocol, and the message names the card as the
            // user knows it (a card pulled out has no label left to read).
            const QString file = QDir::toNativeSeparators(files[n - 1]);
            report.Protocol(MsgF(u"MsgImportStopped"_s, {file, ErrorText(e)}));
            throw TError(Compose({ErrorText(e), cardName}));
        }
    }
    return withoutCustomer;
}

void LoadMesFromCard(const TCardHost& host)
{
    if (CardExchangeBusy())
        return;
    TCardReport& report = *host.report;
    if (!DriveAccessible(DataDrive)) {
        report.Information(AppTitle(), NoCardText());
        return;
    }
    if (const QString refusal = DataDriveRefusal(); !refusal.isEmpty()) {
        report.Information(Msg(u"Label3"_s), refusal);
        return;
    }
    const quint32 start = Platform::TickCount();
    const int withoutCustomer = ImportCardFiles(host);
    // The duration is reported one second longer than it took.
    const quint32 elapsed = Platform::TickCount() + 1000u - start;
    if (!NoProt)
        report.Protocol(Msg(u"Label59"_s) + u" : "_s + TCardImport::ElapsedText(elapsed));
    // The card keeps those tests: with a customer chosen, the next import attaches them.
    if (withoutCustomer > 0)
        report.Information(
            Msg(u"Label57"_s),
            Compose({MsgF(u"Label105"_s, {QString::number(withoutCustomer)}), Msg(u"Label106"_s)}));
}

bool ClearCard(const QString& root, TCardReport& report)
{
    bool failed = false;
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    const int count = int(entries.size());
    TCardProgress wait(report, Msg(u"Label32"_s), 0, count == 0 ? 10 : count, true);
    for (int k = 0; k < count; ++k) {
        if (!RemoveCardFile(entries[k]))
            failed = true;
        wait.Step(k);
    }
    return !failed;
}

bool RemoveCardFile(const QFileInfo& entry)
{
    const QString path = entry.absoluteFilePath();
    if (!entry.isSymLink())
        QFile::setPermissions(path,
                              QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    // Windows may report a deletion that happens only once every other handle is closed, or never
    // (Wine on a file the host will not let go): what counts is that the file is gone.
    QFile::remove(path);
    const QFileInfo after(path);
    return !after.exists() && !after.isSymLink();
}

QByteArray CustomerFileBytes(const QString& kn, const QString& k1, const QString& k2, const QString& k3,
                             const QString& k4, const QString& k5)
{
    TKunde kunde;
    kunde.KN = kn;
    kunde.K1 = k1;
    kunde.K2 = k2;
    kunde.K3 = k3;
    kunde.K4 = k4;
    kunde.K5 = k5;
    return CustomerKeyLines(kunde);
}

void TransferCustomersToCard(const TCardHost& host, const QList<TBookmark>& selection)
{
    if (CardExchangeBusy())
        return;
    TCardReport& report = *host.report;
    // The limit comes before the card is emptied: a refused transfer must not cost the card's tests.
    if (selection.size() > 500) {
        report.Information(Msg(u"Label57"_s), Msg(u"Label103"_s));
        return;
    }
    // Only the card the user chose is emptied: asked before the question and again after it, since
    // the medium may change while the question waits.
    auto refused = [&] {
        const QString refusal = DataDriveRefusal();
        if (!refusal.isEmpty())
            report.Information(Msg(u"Label3"_s), refusal);
        return !refusal.isEmpty();
    };
    if (refused())
        return;
    const QString question =
        Compose({Msg(u"Label52"_s), MsgF(u"Label53"_s, {Letter(DataDrive)}), DataDriveDisplayName()});
    if (report.Question(Msg(u"Label48"_s), question) != TCardReport::TAnswer::Yes)
        return;
    if (refused())
        return;
    {
        TCardRun run(report);
        const QString root = CardRoot();
        ClearCard(root, report);

        TTable& kunden = *host.database->KundenTable;
        const int count = int(selection.size());
        TCardProgress wait(report, Msg(u"Label54"_s), 0, count);
        for (int n = 1; n <= count; ++n) {
            wait.Step(n);
            kunden.GotoBookmark(selection[n - 1]);
            auto text = [&](const char16_t* field) {
                return kunden.FieldByName(QString::fromUtf16(field)).AsString();
            };
            const QByteArray bytes = CustomerFileBytes(text(u"KN"), text(u"K1"), text(u"K2"), text(u"K3"),
                                                       text(u"K4"), text(u"K5"));
            const QString path = root + u"TQ5_"_s + QString::number(n) + u".DAT"_s;
            TSafeFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
                !file.commit())
                throw OwnMessages::FileWriteError(path, file.errorString());
        }
    }
    report.Information(Msg(u"Label57"_s), Compose({Msg(u"Label55"_s), Msg(u"Label56"_s)}));
}

bool CardUsable(TCardReport& report, const QString& title)
{
    if (!DriveAccessible(DataDrive)) {
        report.Information(title, NoCardText());
        return false;
    }
    const QString refusal = DataDriveRefusal();
    if (!refusal.isEmpty())
        report.Information(title, refusal);
    return refusal.isEmpty();
}

void DeleteCardFiles(TCardReport& report, const QString& title)
{
    if (!CardUsable(report, title))
        return;
    const QString root = CardRoot();
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const int n = int(entries.size());
    for (int i = 1; i <= n; ++i) {
        report.Status(MsgF(u"Label61"_s, {QString::number(i), QString::number(n)}));
        if (!RemoveCardFile(entries[i - 1]))
            report.Information(title, Msg(u"Label62"_s));
    }
    report.Status(Msg(u"Label63"_s));
}

void CopyDemoDataToCard(TCardReport& report, const QString& programTitle)
{
    // Only the card the user chose is emptied: asked before the question and again after it,
    // since the medium may change while the question waits.
    auto refused = [&] {
        QString refusal = DataDriveRefusal();
        // A chosen drive without its medium: nothing to empty, nowhere to copy to.
        if (DataDrive != u' ' && !DriveAccessible(DataDrive))
            refusal = NoCardText();
        if (!refusal.isEmpty())
            report.Information(Msg(u"Label101"_s), refusal);
        return !refusal.isEmpty();
    };
    if (refused())
        return;
    const QString question = DataDrive == u' '
                                 ? Compose({Msg(u"Label99"_s), Msg(u"Label100"_s)})
                                 : Compose({Msg(u"Label99"_s), DataDriveDisplayName(), Msg(u"Label100"_s)});
    if (report.Question(Msg(u"Label101"_s), question) != TCardReport::TAnswer::Yes)
        return;
    if (refused())
        return;
    THourglass busy(report);
    auto finish = [&] {
        report.Hourglass(false);
        report.Status(QString());
        report.Information(programTitle, Msg(u"Label102"_s));
    };
    // Without a drive (none chosen, or gone) there is nothing to list and nowhere to copy to.
    const QString card = Platform::DriveRoot(DataDrive);
    if (!card.isEmpty()) {
        const QFileInfoList present =
            QDir(card).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& entry : present) {
            const QString path = QDir::toNativeSeparators(entry.absoluteFilePath());
            report.Status(MsgF(u"MsgDeleting"_s, {path}));
            if (!RemoveCardFile(entry)) {
                report.Hourglass(false);
                report.Information(programTitle, MsgF(u"MsgDeleteFailed"_s, {path}));
                finish();
                return;
            }
        }
        const QDir demo(GetDataFolder() + u"/Demodata"_s);
        for (const QFileInfo& file :
             demo.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            // A pipe or a device among the demonstration files would hold the copy for ever.
            if (!RegularFile::Is(file.absoluteFilePath()))
                continue;
            const QString target = card + file.fileName();
            QFile::remove(target);
            QFile::copy(file.absoluteFilePath(), target);
            report.Status(MsgF(u"MsgCreating"_s, {QDir::toNativeSeparators(target)}));
        }
    }
    finish();
}
