#include "uGlobal.h"

#include "OwnMessages.h"
#include "Platform.h"
#include "TError.h"
#include "TIniFile.h"
#include "TLangResFrm.h"

#include <algorithm>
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
    const bool unixRoot =
        root.startsWith(u'/') && root.endsWith(u'/') && root.size() > 1 && !root.contains(u"/../"_s);
    const bool driveRoot = root.size() == 3 && root.at(0).isLetter() && root.at(1) == u':' &&
                           (root.at(2) == u'/' || root.at(2) == u'\\');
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
    const QString name = QFileInfo(programFileName).fileName();
#ifdef Q_OS_WIN
    return name.left(name.size() - 4);
#else
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
#endif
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
    Language = ini.ReadString(u"Main"_s, u"Language"_s, u"ENG"_s);
}

void SaveSettings()
{
    TIniFile ini(GetSettingsFileName());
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

void DeleteReportPdfs()
{
    const QString folder = GetDataFolder();
    // Files of any attribute, hidden and system ones included; folders stay.
    const QStringList names = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files | QDir::Hidden | QDir::System |
                                                                       QDir::NoDotAndDotDot);
    for (const QString& name : names)
        QFile::remove(folder + u'/' + name); // a file a viewer holds open stays, without a message
}
