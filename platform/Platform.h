#pragma once

#include <functional>
#include <optional>
#include <QChar>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// The program's layer over the operating system: special folders, drives, the shell, locale and
// user, screen resolution, the millisecond tick and the temporary folder. The rest of the program
// stays portable; only this layer knows which system it runs on. Tests replace the drives, the
// shell, the resolution, the clock and the user's locale through the Set... seams below.
namespace Platform {

// The shell's special folders the program uses; the values are the system's own folder numbers.
enum class TSpecialFolder
{
    Personal = 0x0005,     // the user's documents
    CommonAppData = 0x0023 // application data shared by all users of the machine
};

// Path of a special folder without a trailing "/"; empty when the system cannot resolve it.
// On Linux the machine-wide data folder is the user's data folder ($XDG_DATA_HOME) and the
// documents folder is the user's documents folder.
QString SpecialFolder(TSpecialFolder folder);
// The same for a folder number; numbers other than the two above give an empty text on Linux.
QString SpecialFolder(int folderNumber);
// For tests: the two folders below a root instead of the system's, the machine-wide data folder as
// <root>/data and the documents folder as <root>/Documents (other numbers give an empty text);
// an empty root restores the system's. Gives the root set before. Windows resolves its folders
// through the shell and not through the environment, so a test home cannot move them otherwise.
QString SetSpecialFolderRoot(const QString& root);

// ---------------------------------------------------------------------------------------------
// Drives

enum class TDriveType
{
    Unknown,
    NoRootDir,
    Removable,
    Fixed,
    Remote,
    CDRom,
    RamDisk
};

struct TDriveInfo
{
    QChar letter; // upper case, "C", "D", ...
    TDriveType type = TDriveType::Unknown;
    QString label;             // volume label; empty when it cannot be read
    QString fileSystem;        // the system's name of the file system, e.g. "FAT32", "VFAT", "EXT4"
    QString root;              // the folder the letter stands for, with a trailing "/"
    qint64 total = -1;         // bytes; -1 when unknown
    qint64 free = -1;          // bytes available to the user; -1 when unknown
    bool mediumPresent = true; // false: the drive exists but holds no medium
};

// Where the drive list comes from. The system's drives by default; tests install their own.
class TDriveProvider
{
public:
    virtual ~TDriveProvider() = default;
    // Every drive letter present, in letter order.
    virtual QList<TDriveInfo> Drives() = 0;
    // The total size of one drive (letter in upper case); false when the drive is missing, holds no
    // medium or cannot be read. Never shows a system error box. Default: taken from Drives().
    virtual bool TotalSize(QChar letter, qint64* total);
    // The folders of the system and the user that no card may be or lie above: the root of the
    // system drive and the home folder.
    virtual QStringList SystemFolders();
};

// Installs a drive provider (nullptr restores the system's drives). The caller keeps ownership.
void SetDriveProvider(TDriveProvider* provider);

// For tests: drive letters mapped to folders. A mapped drive's sizes are the given ones, or the
// sizes of the file system the folder lies on when left at -1.
class TMappedDrives final : public TDriveProvider
{
public:
    // Maps a letter to a folder (which must exist for the drive to be readable).
    TDriveInfo& Add(QChar letter, const QString& folder, TDriveType type = TDriveType::Removable,
                    const QString& label = {}, const QString& fileSystem = QStringLiteral("FAT32"),
                    qint64 total = -1, qint64 free = -1);
    // A letter whose drive is present but holds no medium (an empty card reader).
    TDriveInfo& AddWithoutMedium(QChar letter, TDriveType type = TDriveType::Removable);
    void Remove(QChar letter);
    void Clear() { m_drives.clear(); }

    // Folders that stand in for the system's own (a scratch "root folder"); the real ones count too.
    QStringList systemFolders;

    QList<TDriveInfo> Drives() override;
    bool TotalSize(QChar letter, qint64* total) override;
    QStringList SystemFolders() override;

private:
    QList<TDriveInfo> m_drives;
};

// The drives of the installed provider, in letter order.
QList<TDriveInfo> Drives();
// The drive of a letter (either case); std::nullopt when there is none.
std::optional<TDriveInfo> Drive(QChar letter);
// The folder a drive letter stands for, with a trailing "/"; empty when there is no such drive.
QString DriveRoot(QChar letter);
// The total size of a drive (letter in either case). False for a blank or non-letter, a missing
// drive and a drive without medium; the system's critical-error boxes are suppressed meanwhile.
bool DriveTotalSize(QChar letter, qint64* total = nullptr);

// What keeps a drive from serving as the memory card.
enum class TCardFault
{
    None,
    NotRemovable, // a fixed disk, a network or optical drive, anything the system does not call removable
    SystemFolder  // its folder is a system folder, one of the program's, or lies above one of them
};
// The card operations delete and write files in the card's folder, so only a removable drive (a
// card reader, a USB stick) is a card, and never one whose folder is, or lies above, one of
// SystemFolders() or of the folders given (the data folder, the documents folder). *folder, when
// given, is set to the folder in the way.
TCardFault CardFault(const TDriveInfo& drive, const QStringList& keep, QString* folder = nullptr);
// The system folders of the installed provider (see TDriveProvider::SystemFolders).
QStringList SystemFolders();

// Which letter each mounted removable volume holds (mount point with its trailing "/" -> letter).
// A volume keeps its letter for as long as it stays mounted, so that a stick mounted later never
// takes the card's letter.
using TLetterTable = QList<QPair<QString, QChar>>;

// Linux: the drive list made from the lines of a mounts table (the format of /proc/self/mounts).
// "C" is the root file system; every removable volume gets a letter from "D" on. Without a letter
// table they are lettered in the order of their mount points; with one, a volume already in the
// table keeps its letter, volumes gone from the mounts leave it, and new ones take the free letters
// from "D" on in the order of their mount points (the table is updated).
// isRemovableDevice tells whether a device ("/dev/sdb1") sits on a removable disk; mounts below
// /media or /run/media count as removable anyway, unless their device is also mounted elsewhere as
// a fixed disk (a folder of it bound there). Sizes and labels are not filled in.
QList<TDriveInfo> DrivesFromMounts(const QByteArray& mounts,
                                   const std::function<bool(const QString& device)>& isRemovableDevice,
                                   TLetterTable* letters = nullptr);

// Asks the system's drive list to give the volume mounted at root (with or without a trailing "/")
// the letter, when neither the letter nor the volume is taken yet: the card then gets back the
// letter it had in the last run. Without effect on Windows, where the system keeps the letters.
void PreferDriveLetter(QChar letter, const QString& root);

// ---------------------------------------------------------------------------------------------
// Shell

class TShell
{
public:
    virtual ~TShell() = default;
    // Opens a file or folder with the program the system associates with it.
    virtual bool Open(const QString& path) = 0;
    // Starts a program with one parameter in a working folder.
    virtual bool Run(const QString& program, const QString& parameter, const QString& folder) = 0;
    // The program registered for a file extension ("XLS", without dot); empty when there is none.
    virtual QString AssociatedProgram(const QString& extension) = 0;
};

// Installs a shell (nullptr restores the system's shell). The caller keeps ownership.
void SetShell(TShell* shell);

// For tests: records what would have been opened or started, and answers program look-ups from a
// table.
class TShellRecorder final : public TShell
{
public:
    struct TRun
    {
        QString program, parameter, folder;
    };
    QStringList opened;
    QList<TRun> runs;
    // extension (upper case, no dot) -> program path
    QList<QPair<QString, QString>> programs;
    bool succeed = true;

    bool Open(const QString& path) override;
    bool Run(const QString& program, const QString& parameter, const QString& folder) override;
    QString AssociatedProgram(const QString& extension) override;
};

// Opens a file or folder with its associated program; false when the shell could not do it.
bool ShellOpen(const QString& path);
// Starts a program with the file name as its only parameter and the given working folder.
bool ShellRun(const QString& program, const QString& parameter, const QString& folder);
// The path of the program registered to open files of an extension ("XLS"); empty when none.
QString AssociatedProgram(const QString& extension);
// The program path in a registered open command: everything from the first "%" is cut, one
// leading double quote is removed, everything from a further double quote is cut, trailing blanks
// are removed. ("\"C:\\Office\\EXCEL.EXE\" /e \"%1\"" gives "C:\\Office\\EXCEL.EXE")
QString ProgramOfCommand(const QString& command);

// ---------------------------------------------------------------------------------------------
// Locale and user

// The logged-on user's name; empty when it cannot be obtained.
QString UserName();
// The three-letter abbreviation of the user's default language as Windows names it: "DEU" for
// German (Germany), "FRA" for French (France), "ENG" for English (United Kingdom), "ENU" for
// English (United States), ...
QString UserLanguageAbbreviation();
// The abbreviation for a given locale (the table behind UserLanguageAbbreviation on Linux).
QString LanguageAbbreviation(const QLocale& locale);
// The language the user's windows speak: on Windows the user's display language, elsewhere the
// language of the locale's messages (LANGUAGE, LC_MESSAGES, LANG). QLocale::AnyLanguage when the
// system does not tell.
QLocale::Language DisplayLanguage();
// Replaces the user's locale, and with it the display language (std::nullopt restores the system's).
void SetUserLocale(std::optional<QLocale> locale);

// ---------------------------------------------------------------------------------------------
// Window font

// The font the system draws its dialogs in: on Windows the message font of the non-client
// metrics (Tahoma, Segoe UI), elsewhere the platform's general font. The family may be one that
// is not installed for Qt (Wine names Tahoma whether or not its file is there).
QFont SystemDialogFont();
// Replaces the system's dialog font (std::nullopt restores the system's).
void SetSystemDialogFont(std::optional<QFont> font);
// The font of the program's windows: the system's dialog font where its family is installed,
// otherwise the same size in the first installed sans-serif family, never a serif stand-in.
QFont WindowFont();
// The sans-serif families WindowFont falls back on, in order of preference.
QStringList SansSerifFamilies();

// ---------------------------------------------------------------------------------------------
// Screen, time, files

// Logical resolution of the screen in dots per inch, horizontally and vertically (96 without a screen).
int ScreenDpiX();
int ScreenDpiY();
inline int ScreenDpi()
{
    return ScreenDpiX();
}
// Replaces the resolution; 0 restores the screen's.
void SetDpi(int dpiX, int dpiY = 0);

// Milliseconds since the system started, wrapping at 2^32.
quint32 TickCount();
// Local date and time now.
QDateTime Now();

class TClock
{
public:
    virtual ~TClock() = default;
    virtual quint32 TickCount() = 0;
    virtual QDateTime Now() = 0;
};
// Installs a clock (nullptr restores the system's). The caller keeps ownership.
void SetClock(TClock* clock);

// For tests: a clock that moves only when told to.
class TManualClock final : public TClock
{
public:
    quint32 tick = 0;
    QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    void Advance(quint32 ms)
    {
        tick += ms;
        now = now.addMSecs(ms);
    }
    quint32 TickCount() override { return tick; }
    QDateTime Now() override { return now; }
};

// The system's folder for temporary files, with a trailing "/".
QString TempFolder();

// True when a new file can be made in the folder. Linux asks the system (permissions, a read-only
// mount, the immutable flag); Windows makes and drops a probe file, since the folder's read-only
// attribute, which is all Qt looks at, says nothing about the user's access rights.
bool FolderTakesFiles(const QString& folder);
// True when this user may change an existing file. Linux asks the system as above; Windows opens
// the file for writing and closes it again, so that the file's access rights count, not only its
// read-only attribute. False for a missing file.
bool FileTakesWrites(const QString& path);

} // namespace Platform
