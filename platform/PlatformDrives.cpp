/*
 * Reports drives as letter-keyed TDriveInfo entries and decides whether a removable drive may be
 * emptied without touching a system folder or a folder the caller keeps. On Windows the list comes
 * from the system's drive functions; elsewhere DrivesFromMounts turns the mounts table into a "C"
 * drive for "/" plus removable mounts with letters from D to Z, which a letter table keeps stable
 * from one listing to the next. Every free function goes through Provider(), which
 * SetDriveProvider can point at another TDriveProvider, such as TMappedDrives with its
 * folder-backed drives. The default TotalSize and SystemFolders of TDriveProvider are the ones
 * TMappedDrives falls back on.
 */
#include "platform/Platform.h"

#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace Platform {
namespace {

// Provider set by SetDriveProvider; while null, Provider() answers with the platform's own drives.
TDriveProvider* g_drives = nullptr;

QChar Upper(QChar letter)
{
    return letter.toUpper();
}

bool IsDriveLetter(QChar letter)
{
    // Compares the upper-case form, so "e" and "E" both count; digits and letters outside A to Z
    // do not.
    const char16_t u = Upper(letter).unicode();
    return u >= u'A' && u <= u'Z';
}

// Sizes of the file system a folder lies on; false when the folder cannot be read.
bool FolderSizes(const QString& folder, qint64* total, qint64* free)
{
    // Both out-pointers may be null; a path that is no folder fails before QStorageInfo is asked.
    if (!QFileInfo(folder).isDir())
        return false;
    QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return false;
    if (total)
        *total = storage.bytesTotal();
    if (free)
        *free = storage.bytesAvailable();
    return true;
}

// Undoes the octal escapes of the mounts table ("\040" is a blank).
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Decodes only a backslash followed by a digit 0 to 3, so the three octal digits give at
        // most 0377 = 255 and fit one byte; anything else is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            bool ok = false;
            // Example: "\011" reads as octal 11 = 9, a tab, and the loop then skips the three
            // digits it used.
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

#ifdef Q_OS_WIN

// Suppresses the system's critical-error boxes ("There is no disk in the drive") for its lifetime.
class TNoErrorBoxes
{
public:
    // Keeps the previous mode so the destructor puts back exactly what was there, even when
    // several instances nest.
    TNoErrorBoxes() : m_previous(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~TNoErrorBoxes() { SetErrorMode(m_previous); }

private:
    UINT m_previous;
};

TDriveType FromWin(UINT type)
{
    switch (type) {
    case DRIVE_NO_ROOT_DIR:
        return TDriveType::NoRootDir;
    case DRIVE_REMOVABLE:
        return TDriveType::Removable;
    case DRIVE_FIXED:
        return TDriveType::Fixed;
    case DRIVE_REMOTE:
        return TDriveType::Remote;
    case DRIVE_CDROM:
        return TDriveType::CDRom;
    case DRIVE_RAMDISK:
        return TDriveType::RamDisk;
    default:
        return TDriveType::Unknown;
    }
}

class TSystemDrives final : public TDriveProvider
{
public:
    QList<TDriveInfo> Drives() override
    {
        QList<TDriveInfo> out;
        // An empty card reader or optical drive would otherwise raise a system box during the
        // volume and space queries below.
        TNoErrorBoxes quiet;
        // Bit i stands for letter A + i: a mask of 0b101 gives drives A and C.
        const DWORD mask = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if (!(mask & (1u << i)))
                continue;
            TDriveInfo d;
            d.letter = QChar(char16_t(u'A' + i));
            const wchar_t root[] = {wchar_t(L'A' + i), L':', L'\\', L'\0'};
            d.root = QString(d.letter) + u":/"_s;
            d.type = FromWin(GetDriveTypeW(root));
            wchar_t label[MAX_PATH + 1] = {};
            wchar_t fs[MAX_PATH + 1] = {};
            if (GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, fs,
                                      MAX_PATH + 1)) {
                d.label = QString::fromWCharArray(label);
                d.fileSystem = QString::fromWCharArray(fs);
            }
            ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
            // Only the free space the calling user may use is reported as free, which can be less
            // than the volume's free total under quotas.
            if (GetDiskFreeSpaceExW(root, &freeToCaller, &total, &totalFree)) {
                d.total = qint64(total.QuadPart);
                d.free = qint64(freeToCaller.QuadPart);
            } else {
                // A drive whose space cannot be read is listed all the same, only without a
                // medium; its sizes stay as TDriveInfo starts them.
                d.mediumPresent = false;
            }
            out.append(d);
        }
        return out;
    }

    bool TotalSize(QChar letter, qint64* total) override
    {
        // The letter becomes a root such as "E:\", the form GetDiskFreeSpaceExW takes; the block
        // around the call keeps error boxes off only while it runs.
        const wchar_t root[] = {wchar_t(letter.toUpper().unicode()), L':', L'\\', L'\0'};
        ULARGE_INTEGER freeToCaller{}, size{}, totalFree{};
        BOOL ok = FALSE;
        {
            TNoErrorBoxes quiet;
            ok = GetDiskFreeSpaceExW(root, &freeToCaller, &size, &totalFree);
        }
        if (!ok)
            return false;
        if (total)
            *total = qint64(size.QuadPart);
        return true;
    }
};

#else

// Whether a block device ("/dev/sdb1") lies on a disk the kernel calls removable.
bool IsRemovableBlockDevice(const QString& device)
{
    // Only device nodes can be looked up under /sys; sources such as "tmpfs" are never removable.
    if (!device.startsWith(u"/dev/"_s))
        return false;
    // Resolves links such as /dev/disk/by-uuid entries to the real node; when resolving fails the
    // name as given is used.
    QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty())
        real = device;
    const QString name = QFileInfo(real).fileName();
    QString sys = QFileInfo(u"/sys/class/block/"_s + name).canonicalFilePath();
    if (sys.isEmpty())
        return false;
    // A partition has its own folder under the disk's; only the whole disk holds the "removable"
    // flag, so for sdb1 the flag is read from sdb.
    if (QFileInfo::exists(sys + u"/partition"_s))
        sys = QFileInfo(sys).path();
    QFile removable(sys + u"/removable"_s);
    if (!removable.open(QIODevice::ReadOnly))
        return false;
    // The kernel writes "1" followed by a newline, hence the trim.
    return removable.readAll().trimmed() == "1";
}

// Volume labels by device, from the links the system keeps in /dev/disk/by-label.
QHash<QString, QString> Labels()
{
    QHash<QString, QString> out;
    QDirIterator it(u"/dev/disk/by-label"_s, QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        // udev writes unsafe characters as "\xNN".
        QByteArray name = QFile::encodeName(it.fileName());
        QByteArray label;
        for (qsizetype i = 0; i < name.size(); ++i) {
            // Example: "USB\x20Stick" becomes "USB Stick", since hex 20 is a blank; an escape
            // whose two digits are not hex is kept as written.
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                bool ok = false;
                const int c = name.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    label += char(c);
                    i += 3;
                    continue;
                }
            }
            label += name[i];
        }
        // Keyed by the link's resolved device node, the same form Drives() resolves its device to.
        out.insert(it.fileInfo().canonicalFilePath(), QString::fromUtf8(label));
    }
    return out;
}

class TSystemDrives final : public TDriveProvider
{
public:
    QList<TDriveInfo> Drives() override
    {
        QFile f(u"/proc/self/mounts"_s);
        QByteArray mounts;
        if (f.open(QIODevice::ReadOnly))
            mounts = f.readAll();
        // The shared letter table is passed so that a volume keeps its letter for as long as it
        // stays mounted.
        QList<TDriveInfo> drives = DrivesFromMounts(mounts, IsRemovableBlockDevice, &m_letters);
        const QHash<QString, QString> labels = Labels();
        for (TDriveInfo& d : drives) {
            // Sizes come from the mounted folder; a mount that cannot be read is listed without a
            // medium.
            d.mediumPresent = FolderSizes(d.root, &d.total, &d.free);
            // DrivesFromMounts leaves the device in the label field; it is resolved and swapped
            // for its volume label, or for an empty text when the device has none.
            const QString device = QFileInfo(d.label).canonicalFilePath();
            d.label = labels.value(device);
        }
        return drives;
    }

    bool TotalSize(QChar letter, qint64* total) override
    {
        // Lists the mounts anew, which also updates the letter table, instead of going through
        // Drives() and its label lookup.
        for (const TDriveInfo& d : DrivesFromMounts(MountsTable(), IsRemovableBlockDevice, &m_letters))
            if (d.letter == letter)
                return FolderSizes(d.root, total, nullptr);
        return false;
    }

    void Prefer(QChar letter, const QString& root)
    {
        // A root or a letter already in the table keeps its pairing, so a preference never moves a
        // letter that is in use.
        for (const auto& kept : m_letters)
            if (kept.first == root || kept.second == letter)
                return;
        // Kept only while the root is a removable mount: the next listing drops the pair when it
        // is not.
        m_letters.append({root, letter});
    }

private:
    TLetterTable m_letters;

    static QByteArray MountsTable()
    {
        QFile f(u"/proc/self/mounts"_s);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
};

#endif

TSystemDrives g_systemDrives;

TDriveProvider* Provider()
{
    // Each call looks at the pointer again, so a provider set later takes effect at once.
    return g_drives ? g_drives : &g_systemDrives;
}

} // namespace

// Default for providers that know sizes only through their list: the first drive with that letter
// decides, and a letter with no drive gives false.
bool TDriveProvider::TotalSize(QChar letter, qint64* total)
{
    for (const TDriveInfo& d : Drives()) {
        if (d.letter != letter)
            continue;
        // A drive without a medium, or with a negative total for an unknown size, has no size to
        // report.
        if (!d.mediumPresent || d.total < 0)
            return false;
        if (total)
            *total = d.total;
        return true;
    }
    return false;
}

QStringList TDriveProvider::SystemFolders()
{
    return {QDir::rootPath(), QDir::homePath()};
}

QStringList SystemFolders()
{
    return Provider()->SystemFolders();
}

namespace {

// A folder as the file system knows it (links resolved), without a trailing "/" except for a root.
QString PlainFolder(const QString& folder)
{
    // canonicalFilePath is empty for a folder that does not exist; the cleaned absolute path then
    // stands in, with its links left as they are.
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Trims "/media/u/CARD/" to "/media/u/CARD" but keeps "/" and "E:/", where the slash is the
    // root itself.
    while (path.size() > 1 && path.endsWith(u'/') && !path.endsWith(u":/"_s))
        path.chop(1);
    return path;
}

// True when folder is root itself or lies below it.
bool Within(const QString& folder, const QString& root)
{
    // Drive letters and folder names on Windows do not heed letter case.
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (folder.compare(root, cs) == 0)
        return true;
    // The slash stops a near match: "/media/u/CARD2" is not within "/media/u/CARD", since it does
    // not start with "/media/u/CARD/".
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return folder.startsWith(prefix, cs);
}

} // namespace

TCardFault CardFault(const TDriveInfo& drive, const QStringList& keep, QString* folder)
{
    // Fixed, remote and other drive types are refused before any folder is compared.
    if (drive.type != TDriveType::Removable)
        return TCardFault::NotRemovable;
    // A drive without a folder of its own would stand for the current folder.
    if (drive.root.isEmpty())
        return TCardFault::SystemFolder;
    const QString root = PlainFolder(drive.root);
    // The provider's system folders are checked first, then the caller's; the first folder found
    // inside the drive is the one reported.
    for (const QString& kept : SystemFolders() + keep) {
        if (kept.isEmpty())
            continue;
        // Both sides go through PlainFolder, so a link into the card, or a trailing slash, still
        // matches.
        if (Within(PlainFolder(kept), root)) {
            if (folder)
                *folder = QDir::toNativeSeparators(PlainFolder(kept));
            return TCardFault::SystemFolder;
        }
    }
    return TCardFault::None;
}

void PreferDriveLetter(QChar letter, const QString& root)
{
#ifdef Q_OS_WIN
    Q_UNUSED(letter);
    Q_UNUSED(root);
#else
    // Letters below D are refused, as C is the root drive; so are relative roots and "/" itself.
    if (!IsDriveLetter(letter) || Upper(letter) < u'D' || !root.startsWith(u'/') || root == u"/"_s)
        return;
    // The trailing slash makes the root match the form DrivesFromMounts gives its roots.
    g_systemDrives.Prefer(Upper(letter), root.endsWith(u'/') ? root : root + u'/');
#endif
}

void SetDriveProvider(TDriveProvider* provider)
{
    g_drives = provider;
}

QList<TDriveInfo> Drives()
{
    return Provider()->Drives();
}

std::optional<TDriveInfo> Drive(QChar letter)
{
    if (!IsDriveLetter(letter))
        return std::nullopt;
    const QChar upper = Upper(letter);
    for (const TDriveInfo& d : Drives())
        if (d.letter == upper)
            return d;
    return std::nullopt;
}

QString DriveRoot(QChar letter)
{
    const std::optional<TDriveInfo> d = Drive(letter);
    return d ? d->root : QString();
}

bool DriveTotalSize(QChar letter, qint64* total)
{
    if (!IsDriveLetter(letter))
        return false;
    // Stays -1 unless the provider writes a size, and *total is written only on success.
    qint64 size = -1;
    if (!Provider()->TotalSize(Upper(letter), &size))
        return false;
    if (total)
        *total = size;
    return true;
}

QList<TDriveInfo> DrivesFromMounts(const QByteArray& mounts,
                                   const std::function<bool(const QString& device)>& isRemovableDevice,
                                   TLetterTable* letters)
{
    struct TMount
    {
        QString device, point, type;
    };
    // A later mount on the same point hides the earlier one.
    QList<TMount> table;
    // Each line reads "device point type ..."; lines with fewer than three fields are skipped, and
    // so are points that do not start with "/".
    for (const QByteArray& line : mounts.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        TMount m{Unescape(fields[0]), Unescape(fields[1]), QString::fromLatin1(fields[2])};
        if (!m.point.startsWith(u'/'))
            continue;
        // Drops every earlier entry with the same point, so the table keeps the last mount of each
        // point, placed at the end.
        table.erase(
            std::remove_if(table.begin(), table.end(), [&](const TMount& o) { return o.point == m.point; }),
            table.end());
        table.append(m);
    }

    auto removableDevice = [&](const QString& device) {
        return isRemovableDevice && isRemovableDevice(device);
    };
    auto belowMedia = [](const QString& point) {
        return point.startsWith(u"/media/"_s) || point.startsWith(u"/run/media/"_s);
    };
    // Devices of the fixed disks: a folder of theirs shown again below /media (a bind mount) is no
    // medium of its own, and emptying it would empty that folder.
    QStringList fixedDevices;
    // A device counts as fixed when it is mounted outside /media and /run/media, starts with "/"
    // and is not reported removable.
    for (const TMount& m : table)
        if (!belowMedia(m.point) && m.device.startsWith(u'/') && !removableDevice(m.device))
            fixedDevices.append(m.device);

    QList<TDriveInfo> drives;
    QList<TMount> removable;
    for (const TMount& m : table) {
        if (m.point == u"/"_s) {
            TDriveInfo c;
            c.letter = u'C';
            c.type = TDriveType::Fixed;
            c.fileSystem = m.type.toUpper();
            c.root = u"/"_s;
            c.label = m.device; // the device, until the caller puts the label in its place
            drives.append(c);
            continue;
        }
        // Example: a USB stick at /run/media/u/STICK is taken, but /dev/sda2 shown again below
        // /media is not when sda2 is also mounted at /home.
        if (removableDevice(m.device) || (belowMedia(m.point) && !fixedDevices.contains(m.device)))
            removable.append(m);
    }
    // Sorting by mount point gives new letters in a repeatable order: CAM before STICK below the
    // same folder.
    std::sort(removable.begin(), removable.end(),
              [](const TMount& a, const TMount& b) { return a.point < b.point; });
    auto rootOf = [](const QString& point) { return point.endsWith(u'/') ? point : point + u'/'; };
    TLetterTable fresh;
    // Without a caller's table, a fresh one makes letters depend only on this listing.
    TLetterTable& given = letters ? *letters : fresh;
    // Volumes no longer mounted give their letters back.
    given.removeIf([&](const QPair<QString, QChar>& kept) {
        return std::none_of(removable.begin(), removable.end(),
                            [&](const TMount& m) { return rootOf(m.point) == kept.first; });
    });
    auto letterOf = [&](const QString& root) {
        for (const auto& kept : given)
            if (kept.first == root)
                return kept.second;
        return QChar();
    };
    auto taken = [&](QChar letter) {
        return std::any_of(given.begin(), given.end(),
                           [&](const auto& kept) { return kept.second == letter; });
    };
    // Mounts with a letter are skipped; the others each take the lowest free letter from D
    // upwards.
    for (const TMount& m : removable) {
        const QString root = rootOf(m.point);
        if (!letterOf(root).isNull())
            continue;
        char16_t letter = u'D';
        while (letter <= u'Z' && taken(QChar(letter)))
            ++letter;
        // With D to Z all taken, this mount and every later one get no letter and are left out
        // below.
        if (letter > u'Z')
            break;
        given.append({root, QChar(letter)});
    }
    // A second pass, so that each entry is built only after all letters are settled.
    for (const TMount& m : removable) {
        const QChar letter = letterOf(rootOf(m.point));
        if (letter.isNull())
            continue;
        TDriveInfo d;
        d.letter = letter;
        d.type = TDriveType::Removable;
        d.fileSystem = m.type.toUpper();
        d.root = rootOf(m.point);
        d.label = m.device;
        drives.append(d);
    }
    // The C drive for "/" comes first, and removable drives follow in letter order, not in mount
    // order.
    std::sort(drives.begin(), drives.end(),
              [](const TDriveInfo& a, const TDriveInfo& b) { return a.letter < b.letter; });
    return drives;
}

// ---------------------------------------------------------------------------------------------
// Test drives

TDriveInfo& TMappedDrives::Add(QChar letter, const QString& folder, TDriveType type, const QString& label,
                               const QString& fileSystem, qint64 total, qint64 free)
{
    // Removing first keeps one entry per letter, so adding a letter again replaces it.
    Remove(letter);
    TDriveInfo d;
    d.letter = letter.toUpper();
    d.type = type;
    d.label = label;
    d.fileSystem = fileSystem;
    d.root = folder.endsWith(u'/') ? folder : folder + u'/';
    d.total = total;
    d.free = free;
    d.mediumPresent = true;
    m_drives.append(d);
    // Sorting may move the new entry, so it is found again by letter; the returned reference lasts
    // only until the list changes.
    std::sort(m_drives.begin(), m_drives.end(),
              [](const TDriveInfo& a, const TDriveInfo& b) { return a.letter < b.letter; });
    for (TDriveInfo& x : m_drives)
        if (x.letter == d.letter)
            return x;
    return m_drives.last();
}

TDriveInfo& TMappedDrives::AddWithoutMedium(QChar letter, TDriveType type)
{
    // A root that does not exist, so that whatever tries to use the drive fails as it would.
    TDriveInfo& d = Add(letter, QDir::tempPath() + u"/no-medium-"_s + letter.toUpper(), type, QString(),
                        QString(), -1, -1);
    // Add marks every drive as having a medium, so this drive is set back afterwards.
    d.mediumPresent = false;
    return d;
}

void TMappedDrives::Remove(QChar letter)
{
    const QChar upper = letter.toUpper();
    m_drives.removeIf([&](const TDriveInfo& d) { return d.letter == upper; });
}

QList<TDriveInfo> TMappedDrives::Drives()
{
    // Works on a copy, so sizes found here never overwrite the -1 that asks for them again next
    // time.
    QList<TDriveInfo> out = m_drives;
    for (TDriveInfo& d : out) {
        if (!d.mediumPresent)
            continue;
        qint64 total = -1, free = -1;
        if (!FolderSizes(d.root, &total, &free)) {
            // The folder is gone: the drive is there, its medium is not.
            d.mediumPresent = false;
            d.total = d.free = -1;
            continue;
        }
        // Sizes given to Add are kept; only a negative one is filled from the folder, so Add(...,
        // -1, 500) reports the real total and a free space of 500.
        if (d.total < 0)
            d.total = total;
        if (d.free < 0)
            d.free = free;
    }
    return out;
}

bool TMappedDrives::TotalSize(QChar letter, qint64* total)
{
    // Uses the default, which reads the size through Drives() above and so sees a folder that has
    // disappeared.
    return TDriveProvider::TotalSize(letter, total);
}

QStringList TMappedDrives::SystemFolders()
{
    // The caller's systemFolders come on top of the root and home folders, never in their place.
    return TDriveProvider::SystemFolders() + systemFolders;
}

} // namespace Platform
