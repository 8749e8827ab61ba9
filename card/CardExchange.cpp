#include "card/CardExchange.h"

#include "card/MeasurementFile.h"
#include "card/TDatabaseImpExpFrm.h"
#include "dialogs/Dialogs.h"
#include "dialogs/TWaitCursor.h"
#include "dialogs/TWaitFrm.h"
#include "dialogs/WindowRegistry.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool g_busy = false;

// Clicks, keys and closing of windows are held back while a run goes on, so that the user cannot
// start a second import or change the tables from inside the first; the windows named by the
// caller (the protocol window) and modal message boxes still take them.
class TInputBlock final : public QObject
{
public:
    explicit TInputBlock(QList<QWidget*> allowed) : m_allowed(std::move(allowed))
    {
        if (qApp)
            qApp->installEventFilter(this);
    }
    ~TInputBlock() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        case QEvent::Shortcut:
            // Menu and button shortcuts of the blocked windows.
            return true;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        QWidget* top = widget->window();
        if (QWidget* modal = QApplication::activeModalWidget(); modal && top == modal)
            return false;
        for (QWidget* w : m_allowed)
            if (w && top == w->window())
                return false;
        event->ignore();
        return true;
    }

private:
    QList<QWidget*> m_allowed;
};

// One import or transfer: busy flag, held-back input, and the hourglass, all undone on leaving.
class TCardRun
{
public:
    TCardRun(const TCardHost& host, bool hourglass) : m_block(host.inputWindows)
    {
        g_busy = true;
        if (hourglass)
            m_hourglass.emplace();
    }
    ~TCardRun()
    {
        m_hourglass.reset();
        g_busy = false;
    }
    TCardRun(const TCardRun&) = delete;
    TCardRun& operator=(const TCardRun&) = delete;

private:
    TInputBlock m_block;
    std::optional<TWaitCursor> m_hourglass;
};

// Hides the lists for its lifetime.
class THiddenLists
{
public:
    explicit THiddenLists(const TCardHost& host) : m_host(host)
    {
        if (m_host.showLists)
            m_host.showLists(false);
    }
    ~THiddenLists()
    {
        if (m_host.showLists)
            m_host.showLists(true);
    }

private:
    const TCardHost& m_host;
};

// Clears the status text when it goes, or leaves the closing text given.
class TStatusClear
{
public:
    explicit TStatusClear(const TCardHost& host) : m_host(host) {}
    ~TStatusClear() { SetStatus(m_host, m_closing); }
    void SetClosing(const QString& text) { m_closing = text; }
    static void SetStatus(const TCardHost& host, const QString& text)
    {
        if (host.setStatus)
            host.setStatus(text);
    }

private:
    const TCardHost& m_host;
    QString m_closing;
};

TWaitFrm* WaitOf(const TCardHost& host)
{
    return host.waitFrm ? host.waitFrm : WaitFrm();
}

QString Letter(QChar letter)
{
    return letter.isNull() ? u" "_s : QString(letter);
}

QString AppTitle()
{
    return QGuiApplication::applicationDisplayName();
}

// The importer of the host, or the program's, or one for this run.
class TImporter
{
public:
    explicit TImporter(const TCardHost& host)
    {
        m_importer = host.importer;
        if (!m_importer)
            m_importer = Windows::Get<TDatabaseImpExpFrm>(u"DatabaseImpExpFrm"_s);
        if (!m_importer) {
            m_own = std::make_unique<TCardImport>();
            m_importer = m_own.get();
        }
        m_previous = m_importer->Protocol;
        m_importer->Protocol = host.protocol;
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
    TCardRun run(host, true);
    THiddenLists lists(host);
    TStatusClear status(host);
    QStringList files;
    QStringList skipped;
    ListCardFiles(Platform::DriveRoot(DataDrive), files, &skipped);
    if (!NoProt && host.protocol)
        for (const QString& line : skipped)
            host.protocol(line);
    if (files.isEmpty()) {
        Dialogs::Information(host.window, AppTitle(), Msg(u"Label43"_s));
        return 0;
    }
    TImporter importer(host);
    TDatabase& db = *host.database;
    const QString cardName = DataDriveDisplayName();
    const int count = int(files.size());
    TWaitScope wait(Msg(u"Label44"_s), 0, count - 1, WaitOf(host));
    TStatusClear::SetStatus(host, QString());
    // What the import added stays in the status bar, also when the protocol is switched off and
    // when a file ends it early.
    int customers = 0, tests = 0;
    int withoutCustomer = 0;
    for (int n = 1; n <= count; ++n) {
        wait.Step(n);
        TStatusClear::SetStatus(host, MsgF(u"Label45"_s, {QString::number(n), QString::number(count)}));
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
            if (host.protocol)
                host.protocol(MsgF(u"MsgImportStopped"_s, {file, ErrorText(e)}));
            throw TError(Compose({ErrorText(e), cardName}));
        }
    }
    return withoutCustomer;
}

void LoadMesFromCard(const TCardHost& host)
{
    if (CardExchangeBusy())
        return;
    if (!DriveAccessible(DataDrive)) {
        Dialogs::Information(host.window, AppTitle(), Msg(u"Label58"_s) + u' ' + Letter(DataDrive));
        return;
    }
    if (const QString refusal = DataDriveRefusal(); !refusal.isEmpty()) {
        Dialogs::Information(host.window, Msg(u"Label3"_s), refusal);
        return;
    }
    const quint32 start = Platform::TickCount();
    const int withoutCustomer = ImportCardFiles(host);
    // The duration is reported one second longer than it took.
    const quint32 elapsed = Platform::TickCount() + 1000u - start;
    if (!NoProt && host.protocol)
        host.protocol(Msg(u"Label59"_s) + u" : "_s + TCardImport::ElapsedText(elapsed));
    // The card keeps those tests: with a customer chosen, the next import attaches them.
    if (withoutCustomer > 0)
        Dialogs::Information(
            host.window, Msg(u"Label57"_s),
            Compose({MsgF(u"Label105"_s, {QString::number(withoutCustomer)}), Msg(u"Label106"_s)}));
}

bool ClearCard(const QString& root, TWaitFrm* waitFrm)
{
    QCursor previous;
    if (waitFrm) {
        previous = waitFrm->cursor();
        waitFrm->setCursor(Qt::WaitCursor);
    }
    bool failed = false;
    {
        const QFileInfoList entries =
            QDir(root).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        const int count = int(entries.size());
        TWaitScope wait(Msg(u"Label32"_s), 0, count == 0 ? 10 : count, waitFrm);
        for (int k = 0; k < count; ++k) {
            if (!RemoveCardFile(entries[k]))
                failed = true;
            wait.Step(k);
        }
    }
    if (waitFrm)
        waitFrm->setCursor(previous);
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
    return KeyLine(u"KN", PadRight(kn)) + KeyLine(u"K1", PadRight(k1)) + KeyLine(u"K2", PadRight(k2)) +
           KeyLine(u"K3", PadRight(k3)) + KeyLine(u"K4", PadRight(k4)) + KeyLine(u"K5", PadRight(k5));
}

void TransferCustomersToCard(const TCardHost& host, const QList<TBookmark>& selection)
{
    if (CardExchangeBusy())
        return;
    // The limit comes before the card is emptied: a refused transfer must not cost the card's tests.
    if (selection.size() > 500) {
        Dialogs::Information(host.window, Msg(u"Label57"_s), Msg(u"Label103"_s));
        return;
    }
    // Only the card the user chose is emptied: asked before the question and again after it, since
    // the medium may change while the question waits.
    auto refused = [&] {
        const QString refusal = DataDriveRefusal();
        if (!refusal.isEmpty())
            Dialogs::Information(host.window, Msg(u"Label3"_s), refusal);
        return !refusal.isEmpty();
    };
    if (refused())
        return;
    const QString question =
        Compose({Msg(u"Label52"_s), MsgF(u"Label53"_s, {Letter(DataDrive)}), DataDriveDisplayName()});
    if (Dialogs::Message(host.window, Msg(u"Label48"_s), question, Dialogs::Icon::Question,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    if (refused())
        return;
    {
        TCardRun run(host, false);
        const QString root = CardRoot();
        ClearCard(root, WaitOf(host));

        TTable& kunden = *host.database->KundenTable;
        const int count = int(selection.size());
        TWaitScope wait(Msg(u"Label54"_s), 0, count, WaitOf(host));
        for (int n = 1; n <= count; ++n) {
            wait.Step(n);
            kunden.GotoBookmark(selection[n - 1]);
            auto text = [&](const char16_t* field) {
                return kunden.FieldByName(QString::fromUtf16(field)).AsString();
            };
            const QByteArray bytes = CustomerFileBytes(text(u"KN"), text(u"K1"), text(u"K2"), text(u"K3"),
                                                       text(u"K4"), text(u"K5"));
            const QString path = root + u"TQ5_"_s + QString::number(n) + u".DAT"_s;
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
                !file.commit())
                throw OwnMessages::FileWriteError(path, file.errorString());
        }
    }
    Dialogs::Information(host.window, Msg(u"Label57"_s), Compose({Msg(u"Label55"_s), Msg(u"Label56"_s)}));
}
