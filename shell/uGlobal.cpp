#include "shell/uGlobal.h"

#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uLanguage.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QChar DataDrive = u' ';
TCardMedium DataDriveMedium;
bool NoProt = false;
QString Language = u"ENG"_s;

namespace {

// The program-wide date format. It starts as "dd.mm.yy" with "." and SetDateFormat sets it again.
struct TDateFormat
{
    QString shortDate = u"dd.mm.yy"_s; // in the program's notation: d day, m month, y year
    QChar separator = u'.';
};
TDateFormat g_dateFormat;

// The Qt form of the short date format ("dd.MM.yy").
QString QtDateFormat()
{
    QString out = g_dateFormat.shortDate;
    out.replace(u'm', u'M');
    out.replace(u'/', g_dateFormat.separator);
    return out;
}

// A remembered medium as the settings file gives it; garbled entries (not an absolute folder,
// control characters) count as none.
TCardMedium CheckedMedium(const QString& root, const QString& label)
{
    auto clean = [](const QString& text) {
        return std::none_of(text.begin(), text.end(),
                            [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
    };
    auto separator = [](QChar c) { return c == u'/' || c == u'\\'; };
    const bool unixRoot =
        root.startsWith(u'/') && root.endsWith(u'/') && root.size() > 1 && !root.contains(u"/../"_s);
    // "E:/", or a folder a volume is mounted in ("C:/Karten/Leser/").
    const bool driveRoot = root.size() >= 3 && root.at(0).isLetter() && root.at(1) == u':' &&
                           separator(root.at(2)) && separator(root.back()) &&
                           !QString(root).replace(u'\\', u'/').contains(u"/../"_s);
    if (!(unixRoot || driveRoot) || !clean(root) || !clean(label))
        return {};
    return {root, label};
}

QString CreatedFolder(const QString& path)
{
    // A folder that cannot be created is not reported here: the file operation that follows fails
    // with the system's own message.
    QDir().mkpath(path);
    return path;
}

} // namespace

QString ProgramBaseNameOf(const QString& programFileName)
{
    // The name without its extension (".exe" on Windows); a name without one stays whole.
    const QString name = QFileInfo(programFileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString ProgramBaseName()
{
    return ProgramBaseNameOf(QCoreApplication::applicationFilePath());
}

QString GetSpecialFolder(int folderNumber)
{
    return Platform::SpecialFolder(folderNumber);
}

QString GetDataFolder()
{
    return CreatedFolder(GetSpecialFolder(CSIDL_COMMON_APPDATA) + u"/Kestrom GmbH/"_s + ProgramBaseName());
}

QString GetDocumentsFolder()
{
    return CreatedFolder(GetSpecialFolder(CSIDL_PERSONAL) + u'/' + ProgramBaseName());
}

QString GetSettingsFileName()
{
    return GetDataFolder() + u"/TQ5Report.INI"_s;
}

void LoadSettings()
{
    const TIniFile ini(GetSettingsFileName());
    const QString drive = ini.ReadString(u"System"_s, u"DataDrive"_s, QString());
    DataDrive = drive.isEmpty() ? QChar(u' ') : drive.at(0);
    DataDriveMedium = CheckedMedium(ini.ReadString(u"System"_s, u"DataDriveRoot"_s, QString()),
                                    ini.ReadString(u"System"_s, u"DataDriveLabel"_s, QString()));
    // The card gets back its letter of the last run, unless another volume holds it already.
    if (DataDriveMedium.Known())
        Platform::PreferDriveLetter(DataDrive, DataDriveMedium.root);
    NoProt = ini.ReadBool(u"System"_s, u"NoProt"_s, false);
    // The code becomes part of a file name: only a plain name is taken.
    Language = ini.ValueExists(u"Main"_s, u"Language"_s)
                   ? CheckedLanguage(ini.ReadString(u"Main"_s, u"Language"_s, u"ENG"_s), ini.FileName())
                   : FirstStartLanguage();
}

QString FirstStartLanguage()
{
    QString code = u"ENG"_s;
    switch (Platform::DisplayLanguage()) {
    case QLocale::German:
        code = u"DEU"_s;
        break;
    case QLocale::French:
        code = u"FRA"_s;
        break;
    default:
        break;
    }
    return RegularFile::Is(LanguageFileName(code)) ? code : u"ENG"_s;
}

void SaveSettings()
{
    TIniFile ini(GetSettingsFileName());
    ini.BeginGroup();
    ini.WriteString(u"System"_s, u"DataDrive"_s, QString(DataDrive));
    // The medium goes beside the letter; a letter without a known medium leaves no stale one behind.
    if (DataDriveMedium.Known()) {
        ini.WriteString(u"System"_s, u"DataDriveRoot"_s, DataDriveMedium.root);
        ini.WriteString(u"System"_s, u"DataDriveLabel"_s, DataDriveMedium.label);
    } else {
        for (const QString& key : {u"DataDriveRoot"_s, u"DataDriveLabel"_s})
            if (ini.ValueExists(u"System"_s, key))
                ini.DeleteKey(u"System"_s, key);
    }
    ini.WriteBool(u"System"_s, u"NoProt"_s, NoProt);
    ini.WriteString(u"Main"_s, u"Language"_s, Language);
    ini.EndGroup();
}

TCardMedium MediumOnDrive(QChar letter)
{
    const std::optional<Platform::TDriveInfo> drive = Platform::Drive(letter);
    if (!drive || !drive->mediumPresent || drive->root.isEmpty())
        return {};
    return {drive->root, drive->label};
}

void ChooseDataDrive(QChar letter)
{
    DataDrive = letter;
    DataDriveMedium = MediumOnDrive(letter);
}

bool DataDriveMediumChanged()
{
    return DataDriveMedium.Known() && MediumOnDrive(DataDrive) != DataDriveMedium;
}

QString DriveDisplayName(QChar letter, const TCardMedium& medium)
{
    QString out = QString(letter.toUpper()) + u':';
    if (!medium.label.isEmpty())
        out += u' ' + medium.label;
#ifndef Q_OS_WIN
    if (medium.Known()) {
        QString root = medium.root;
        if (root.size() > 1 && root.endsWith(u'/'))
            root.chop(1);
        out += u" ("_s + root + u')';
    }
#endif
    return out;
}

QString DataDriveDisplayName()
{
    return DriveDisplayName(DataDrive, MediumOnDrive(DataDrive));
}

QString DataDriveChangedText()
{
    const TCardMedium now = MediumOnDrive(DataDrive);
    const QString shownNow = now.Known() ? DriveDisplayName(DataDrive, now) : Msg(u"Label58"_s);
    return Compose({MsgF(u"MsgMediumChanged"_s, {QString(DataDrive.toUpper()),
                                                 DriveDisplayName(DataDrive, DataDriveMedium), shownNow}),
                    Msg(u"MsgNothingDeleted"_s)});
}

bool DriveAccessible(QChar letter)
{
    return Platform::DriveTotalSize(letter.toUpper());
}

void SetDateFormat()
{
    g_dateFormat.separator = u'.';
    g_dateFormat.shortDate = u"dd.mm.yy"_s;
}

QString ShortDateFormat()
{
    return g_dateFormat.shortDate;
}

QChar DateSeparator()
{
    return g_dateFormat.separator;
}

QString FormatDate(QDate date)
{
    return date.toString(QtDateFormat());
}

QDate ParseDate(const QString& text)
{
    // Numbers in the order of the short date format, separated by the date separator; without the
    // year the date lies in the current year.
    const QStringList parts = text.trimmed().split(g_dateFormat.separator);
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    QString order; // "dmy": the fields of the format in their order
    for (const QChar c : g_dateFormat.shortDate)
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
            order += c;
    if (order.size() != 3)
        return {};
    if (parts.size() == 2)
        order.remove(u'y');
    const int current = Platform::Now().date().year();
    int day = 0, month = 0, year = current;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        bool ok = false;
        const int n = p.toInt(&ok, 10);
        if (!ok || p.isEmpty() || p.startsWith(u'-') || p.startsWith(u'+'))
            return {};
        if (order[i] == u'd' && p.size() <= 2)
            day = n;
        else if (order[i] == u'm' && p.size() <= 2)
            month = n;
        else if (order[i] == u'y' && p.size() <= 4) {
            year = n;
            if (p.size() <= 2) {
                // Two-digit years fall within the 50 years before and the 49 after this year.
                const int base = current - 50;
                year += base / 100 * 100;
                if (year < base)
                    year += 100;
            }
        } else
            return {};
    }
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

QDate StrToDate(const QString& text)
{
    const QDate date = ParseDate(text);
    if (!date.isValid())
        throw TError(u"MsgNoDate"_s, OwnMessages::Filled(u"MsgNoDate"_s, {text}), {text});
    return date;
}

QString FormatTime(QTime time)
{
    return time.toString(u"hh:mm:ss"_s);
}

QString FormatTime(QTime time, int fractionDigits)
{
    QString text = FormatTime(time);
    if (fractionDigits <= 0 || !time.isValid())
        return text;
    const int digits = std::min(fractionDigits, 3);
    // Cut, not rounded, as the seconds are: a reading at 11:00:00.96 is still in 11:00:00.
    int fraction = time.msec();
    for (int i = digits; i < 3; ++i)
        fraction /= 10;
    text += u'.' + QString::number(fraction).rightJustified(digits, u'0');
    return text;
}

int TimeFractionDigits(int startMsecs, double intervalMs)
{
    const double whole = std::round(intervalMs);
    if (!std::isfinite(intervalMs) || std::abs(intervalMs - whole) > 1e-6 * std::max(1.0, std::abs(whole)))
        return 3;
    const qint64 step = qint64(std::fmod(std::abs(whole), 1000.0));
    for (int digits = 0; digits < 3; ++digits) {
        const qint64 unit = digits == 0 ? 1000 : digits == 1 ? 100 : 10;
        if (step % unit == 0 && startMsecs % unit == 0)
            return digits;
    }
    return 3;
}

QTime ParseTime(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        bool ok = false;
        numbers[i] = p.toInt(&ok, 10);
        if (!ok || p.isEmpty() || p.size() > 2 || p.startsWith(u'-') || p.startsWith(u'+'))
            return {};
    }
    const QTime time(numbers[0], numbers[1], numbers[2]);
    return time.isValid() ? time : QTime();
}

namespace {

// The report files the program wrote into the data folder, one line each: name, size and
// modification time (milliseconds since 1970, UTC) as they were when written.
const QByteArray kReportListHeader = "TQ5 Report PDF files 1";

struct TReportFile
{
    QString name;
    qint64 size = 0;
    qint64 modified = 0;
};

QString ReportListPath(const QString& folder)
{
    return folder + u"/"_s + ReportFileListName;
}

// The list's entries; false when there is a list that is not one of ours (or a cut one).
bool ReadReportList(const QString& folder, QList<TReportFile>* entries)
{
    QFile file(ReportListPath(folder));
    if (!file.exists())
        return true;
    if (!RegularFile::Is(file.fileName()) || !file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A complete list is the header, its entries, each ended by a line break.
    if (lines.size() < 2 || lines.first() != kReportListHeader || !lines.last().isEmpty())
        return false;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        bool sizeOk = false, timeOk = false;
        TReportFile entry;
        if (parts.size() == 3) {
            entry.name = QString::fromUtf8(parts[0]);
            entry.size = parts[1].toLongLong(&sizeOk);
            entry.modified = parts[2].toLongLong(&timeOk);
        }
        if (!sizeOk || !timeOk || entry.name.isEmpty() || entry.name.contains(u'/') ||
            entry.name.contains(u'\\') || entry.name == u".."_s)
            return false;
        entries->append(entry);
    }
    return true;
}

void WriteReportList(const QString& folder, const QList<TReportFile>& entries)
{
    QByteArray bytes = kReportListHeader + '\n';
    for (const TReportFile& entry : entries)
        bytes += entry.name.toUtf8() + '\t' + QByteArray::number(entry.size) + '\t' +
                 QByteArray::number(entry.modified) + '\n';
    TSafeFile file(ReportListPath(folder));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

bool Unchanged(const QFileInfo& info, const TReportFile& entry)
{
    return info.isFile() && info.size() == entry.size &&
           info.lastModified().toMSecsSinceEpoch() == entry.modified;
}

} // namespace

void RecordReportPdf(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QList<TReportFile> entries;
    if (!ReadReportList(folder, &entries))
        entries.clear();
    entries.removeIf([&](const TReportFile& e) { return e.name == info.fileName(); });
    entries.append({info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    WriteReportList(folder, entries);
}

void DeleteReportPdfs()
{
    const QString folder = GetDataFolder();
    QList<TReportFile> entries;
    if (!ReadReportList(folder, &entries)) {
        // Not a list of ours: nothing is deleted, and a list of ours takes its place.
        WriteReportList(folder, {});
        return;
    }
    if (entries.isEmpty())
        return;
    QList<TReportFile> left;
    for (const TReportFile& entry : std::as_const(entries)) {
        const QString path = folder + u'/' + entry.name;
        // A file the user changed (a viewer saved over it) is the user's now.
        if (!Unchanged(QFileInfo(path), entry))
            continue;
        if (!QFile::remove(path)) // a file a viewer holds open stays, without a message
            left.append(entry);
    }
    WriteReportList(folder, left);
}
