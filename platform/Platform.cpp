/*
 * Puts the operating system behind free functions: opening files and starting programs, time,
 * special folders, user name and language, the dialog font, screen DPI, the temp folder and write
 * probes. Shell and time go through a TShell and a TClock pointer that fall back to built-in
 * system objects when unset. Locale, font, DPI and folder root are held in globals that the Set
 * functions fill and that override the system's answer while set, which lets tests swap in fixed
 * values such as TShellRecorder. Windows code uses the wide-character API; on other systems the
 * code goes through Qt, xdg-mime and POSIX calls.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the shell's headers build on its types.
#include <knownfolders.h>
#include <lmcons.h>
#include <shellapi.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <time.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Platform {
namespace {

// Null means the built-in system shell. It is set by SetShell and never deleted here.
TShell* g_shell = nullptr;
// Null means the built-in system clock. It is set by SetClock and never deleted here.
TClock* g_clock = nullptr;
// Zero or less means the screen is asked.
int g_dpiX = 0;
// Read only while g_dpiX is set; zero or less means it follows g_dpiX.
int g_dpiY = 0;
// Empty means the system's locale and language.
std::optional<QLocale> g_locale;
// Empty means the system's dialog font.
std::optional<QFont> g_dialogFont;

// Empty means the real system folders. Otherwise SpecialFolder answers below this root.
QString g_specialFolderRoot;

#ifdef Q_OS_WIN
// The wide-character calls throughout: folder, user and medium names keep every character,
// whatever the system's ANSI code page.
QString FromWide(const wchar_t* text)
{
    return QString::fromWCharArray(text);
}
std::wstring ToWide(const QString& text)
{
    // The separators become backslashes as well, because ShellExecuteW and CreateFileW receive
    // these strings.
    return QDir::toNativeSeparators(text).toStdWString();
}

// The default value of a key below the classes root; false when the key does not exist.
bool ClassesRootDefault(const QString& key, QString* value)
{
    HKEY h = nullptr;
    // Cleared first, so an existing key without a string default still returns true with an empty
    // value.
    value->clear();
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.toStdWString().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks only for the type and the size in bytes; only REG_SZ and REG_EXPAND_SZ
    // values are read.
    if (RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Room for a terminating zero the stored value may lack.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD bytes = size;
        if (RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &bytes) ==
            ERROR_SUCCESS)
            *value = FromWide(buffer.c_str());
    }
    RegCloseKey(h);
    // True as soon as the key opened, whether or not a default value was read.
    return true;
}
#endif

class TSystemShell final : public TShell
{
public:
    bool Open(const QString& path) override
    {
#ifdef Q_OS_WIN
        const std::wstring file = ToWide(path);
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteW returns a value above 32 on success; 32 or less is an error code.
        return result > 32;
#else
        // Opens the file through the desktop, as a file URL.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
    }

    bool Run(const QString& program, const QString& parameter, const QString& folder) override
    {
#ifdef Q_OS_WIN
        const std::wstring exe = ToWide(program);
        // One parameter: quoted, so that a file name with blanks stays one.
        const std::wstring param = (u'"' + QDir::toNativeSeparators(parameter) + u'"').toStdWString();
        const std::wstring dir = ToWide(folder);
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", exe.c_str(), param.c_str(), dir.c_str(), SW_SHOWNORMAL));
        return result > 32;
#else
        // The parameter is one element of the argument list, so blanks in it need no quotes here.
        return QProcess::startDetached(program, {parameter}, folder);
#endif
    }

    QString AssociatedProgram(const QString& extension) override
    {
#ifdef Q_OS_WIN
        // The open command of the extension itself, else that of its file type; a file type
        // without an open command stands for itself.
        QString command;
        // Example for "txt": ".txt\shell\open\command" is tried first. Failing that, the default
        // of ".txt" names a file type, and that type's "\shell\open\command" is read. When the
        // type has no such key, its name itself is passed on.
        if (!ClassesRootDefault(u'.' + extension + u"\\shell\\open\\command"_s, &command)) {
            QString typeName;
            ClassesRootDefault(u'.' + extension, &typeName);
            command.clear();
            if (!typeName.isEmpty() && !ClassesRootDefault(typeName + u"\\shell\\open\\command"_s, &command))
                command = typeName;
        }
        // ProgramOfCommand strips quotes and "%1"-style arguments from the command, leaving the
        // program path.
        return ProgramOfCommand(command);
#else
        // The desktop entry the user's desktop opens this type of file with, and its program.
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(u"file."_s + extension.toLower(), QMimeDatabase::MatchExtension);
        if (!mime.isValid() || mime.isDefault())
            return {};
        const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
        if (xdgMime.isEmpty())
            return {};
        QProcess query;
        query.start(xdgMime, {u"query"_s, u"default"_s, mime.name()});
        // Waits at most five seconds; a hung or failing xdg-mime gives an empty answer.
        if (!query.waitForFinished(5000) || query.exitCode() != 0)
            return {};
        const QString desktop = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
        if (desktop.isEmpty())
            return {};
        const QString entry =
            QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktop, QStandardPaths::LocateFile);
        QFile f(entry);
        if (entry.isEmpty() || !f.open(QIODevice::ReadOnly))
            return {};
        bool inEntry = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            // Only an Exec line inside the [Desktop Entry] group counts; the Exec lines of other
            // groups are skipped.
            if (line.startsWith(u'['))
                inEntry = line == u"[Desktop Entry]"_s;
            else if (inEntry && line.startsWith(u"Exec="_s)) {
                // splitCommand honours quotes. The first word is the program, and field codes such
                // as %f in the later words are dropped with them.
                const QStringList parts = QProcess::splitCommand(line.mid(5));
                if (parts.isEmpty())
                    return {};
                const QString program = parts.first();
                // A bare name is looked up on the search path, which gives an empty answer when it
                // is not found.
                return QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
            }
        }
        return {};
#endif
    }
};

TSystemShell g_systemShell;

TShell* Shell()
{
    // Falls back to the system shell whenever none is set, so SetShell(nullptr) restores it.
    return g_shell ? g_shell : &g_systemShell;
}

class TSystemClock final : public TClock
{
public:
    quint32 TickCount() override
    {
#ifdef Q_OS_WIN
        return quint32(GetTickCount());
#else
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Milliseconds since a fixed start, cut to 32 bits like GetTickCount, so the value wraps
        // after about 49.7 days on both systems. A difference taken in unsigned arithmetic stays
        // right across the wrap.
        return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
#endif
    }
    QDateTime Now() override
    {
        // Local wall-clock time, which matches the program's zone-free day numbers.
        return QDateTime::currentDateTime();
    }
};

TSystemClock g_systemClock;

TClock* Clock()
{
    // Falls back to the system clock whenever none is set.
    return g_clock ? g_clock : &g_systemClock;
}

struct TAbbreviation
{
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: the language's entry for any other territory
    const char* code;
};

// The Windows abbreviations of the common locales: two letters of the language and one of the
// country. The first row of a language also serves its other countries.
const TAbbreviation kAbbreviations[] = {
    {QLocale::German, QLocale::Germany, "DEU"},
    {QLocale::German, QLocale::Austria, "DEA"},
    {QLocale::German, QLocale::Switzerland, "DES"},
    {QLocale::German, QLocale::Luxembourg, "DEL"},
    {QLocale::German, QLocale::Liechtenstein, "DEC"},
    {QLocale::English, QLocale::UnitedStates, "ENU"},
    {QLocale::English, QLocale::UnitedKingdom, "ENG"},
    {QLocale::English, QLocale::Australia, "ENA"},
    {QLocale::English, QLocale::Canada, "ENC"},
    {QLocale::English, QLocale::NewZealand, "ENZ"},
    {QLocale::English, QLocale::Ireland, "ENI"},
    {QLocale::English, QLocale::SouthAfrica, "ENS"},
    {QLocale::English, QLocale::Jamaica, "ENJ"},
    {QLocale::English, QLocale::Belize, "ENL"},
    {QLocale::English, QLocale::TrinidadAndTobago, "ENT"},
    {QLocale::English, QLocale::Zimbabwe, "ENW"},
    {QLocale::English, QLocale::Philippines, "ENP"},
    {QLocale::French, QLocale::France, "FRA"},
    {QLocale::French, QLocale::Belgium, "FRB"},
    {QLocale::French, QLocale::Canada, "FRC"},
    {QLocale::French, QLocale::Switzerland, "FRS"},
    {QLocale::French, QLocale::Luxembourg, "FRL"},
    {QLocale::French, QLocale::Monaco, "FRM"},
    {QLocale::Italian, QLocale::Italy, "ITA"},
    {QLocale::Italian, QLocale::Switzerland, "ITS"},
    {QLocale::Spanish, QLocale::Spain, "ESN"},
    {QLocale::Spanish, QLocale::Mexico, "ESM"},
    {QLocale::Dutch, QLocale::Netherlands, "NLD"},
    {QLocale::Dutch, QLocale::Belgium, "NLB"},
    {QLocale::Portuguese, QLocale::Portugal, "PTG"},
    {QLocale::Portuguese, QLocale::Brazil, "PTB"},
    {QLocale::Danish, QLocale::Denmark, "DAN"},
    {QLocale::Swedish, QLocale::Sweden, "SVE"},
    {QLocale::Swedish, QLocale::Finland, "SVF"},
    {QLocale::NorwegianBokmal, QLocale::Norway, "NOR"},
    {QLocale::NorwegianNynorsk, QLocale::Norway, "NON"},
    {QLocale::Finnish, QLocale::Finland, "FIN"},
    {QLocale::Icelandic, QLocale::Iceland, "ISL"},
    {QLocale::Polish, QLocale::Poland, "PLK"},
    {QLocale::Czech, QLocale::CzechRepublic, "CSY"},
    {QLocale::Slovak, QLocale::Slovakia, "SKY"},
    {QLocale::Slovenian, QLocale::Slovenia, "SLV"},
    {QLocale::Croatian, QLocale::Croatia, "HRV"},
    {QLocale::Hungarian, QLocale::Hungary, "HUN"},
    {QLocale::Romanian, QLocale::Romania, "ROM"},
    {QLocale::Bulgarian, QLocale::Bulgaria, "BGR"},
    {QLocale::Greek, QLocale::Greece, "ELL"},
    {QLocale::Turkish, QLocale::Turkey, "TRK"},
    {QLocale::Russian, QLocale::Russia, "RUS"},
    {QLocale::Ukrainian, QLocale::Ukraine, "UKR"},
    {QLocale::Estonian, QLocale::Estonia, "ETI"},
    {QLocale::Latvian, QLocale::Latvia, "LVI"},
    {QLocale::Lithuanian, QLocale::Lithuania, "LTH"},
    {QLocale::Catalan, QLocale::Spain, "CAT"},
    {QLocale::Hebrew, QLocale::Israel, "HEB"},
    {QLocale::Arabic, QLocale::SaudiArabia, "ARA"},
    {QLocale::Japanese, QLocale::Japan, "JPN"},
    {QLocale::Korean, QLocale::SouthKorea, "KOR"},
    {QLocale::Chinese, QLocale::China, "CHS"},
    {QLocale::Chinese, QLocale::Taiwan, "CHT"},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Special folders

QString SpecialFolder(TSpecialFolder folder)
{
    // Forwards to the number form, where the enum value is the folder number.
    return SpecialFolder(int(folder));
}

QString SpecialFolder(int folderNumber)
{
    // With a root set, only the two folders the program uses are answered, as "data" and
    // "Documents" below the root; any other number gives an empty answer.
    if (!g_specialFolderRoot.isEmpty()) {
        if (folderNumber == int(TSpecialFolder::CommonAppData))
            return g_specialFolderRoot + u"/data"_s;
        if (folderNumber == int(TSpecialFolder::Personal))
            return g_specialFolderRoot + u"/Documents"_s;
        return {};
    }
#ifdef Q_OS_WIN
    // The known-folder call for the two folders the program uses; the old folder numbers for any
    // other.
    QString out;
    const KNOWNFOLDERID* id = nullptr;
    if (folderNumber == int(TSpecialFolder::CommonAppData))
        id = &FOLDERID_ProgramData;
    else if (folderNumber == int(TSpecialFolder::Personal))
        id = &FOLDERID_Documents;
    if (id) {
        PWSTR path = nullptr;
        if (SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
            out = FromWide(path);
        // The known-folder call's buffer must be freed even when the call fails; CoTaskMemFree
        // accepts null.
        CoTaskMemFree(path);
    } else {
        wchar_t path[MAX_PATH + 1] = {};
        // Any other number goes straight to the older SHGetFolderPathW call.
        if (SHGetFolderPathW(nullptr, folderNumber, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
            out = FromWide(path);
    }
    out = QDir::fromNativeSeparators(out);
    // Removes trailing slashes but keeps a drive root: "C:/Data/" becomes "C:/Data", and "C:/"
    // stays as it is.
    while (out.endsWith(u'/') && out.size() > 3)
        out.chop(1);
    return out;
#else
    QString out;
    // Any other number gives an empty answer on these systems.
    if (folderNumber == int(TSpecialFolder::CommonAppData))
        out = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    else if (folderNumber == int(TSpecialFolder::Personal))
        out = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Keeps a lone "/" as the root.
    while (out.endsWith(u'/') && out.size() > 1)
        out.chop(1);
    return out;
#endif
}

// ---------------------------------------------------------------------------------------------
// Shell

QString SetSpecialFolderRoot(const QString& root)
{
    // Returns the previous root, so a caller can put it back. Trailing slashes are trimmed while
    // keeping "/", and an empty root switches back to the real folders.
    QString previous = std::exchange(g_specialFolderRoot, root);
    while (g_specialFolderRoot.size() > 1 && g_specialFolderRoot.endsWith(u'/'))
        g_specialFolderRoot.chop(1);
    return previous;
}

void SetShell(TShell* shell)
{
    // Null restores the system shell. The object is not owned here and must outlive its use
    // through ShellOpen, ShellRun and AssociatedProgram.
    g_shell = shell;
}

bool ShellOpen(const QString& path)
{
    return Shell()->Open(path);
}

bool ShellRun(const QString& program, const QString& parameter, const QString& folder)
{
    return Shell()->Run(program, parameter, folder);
}

QString AssociatedProgram(const QString& extension)
{
    return Shell()->AssociatedProgram(extension);
}

QString ProgramOfCommand(const QString& command)
{
    // Example: "\"C:\\Prog\\app.exe\" \"%1\"" is cut at "%", loses its leading quote and is cut
    // again at the next quote, giving C:\Prog\app.exe. "notepad.exe %1" gives notepad.exe once the
    // trailing blank is chopped.
    QString text = command;
    if (const qsizetype percent = text.indexOf(u'%'); percent >= 0)
        text.truncate(percent);
    if (text.startsWith(u'"'))
        text.remove(0, 1);
    if (const qsizetype quote = text.indexOf(u'"'); quote >= 0)
        text.truncate(quote);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

bool TShellRecorder::Open(const QString& path)
{
    opened.append(path);
    // Records the call and answers with the configured succeed value, without touching the system.
    return succeed;
}

bool TShellRecorder::Run(const QString& program, const QString& parameter, const QString& folder)
{
    runs.append({program, parameter, folder});
    return succeed;
}

QString TShellRecorder::AssociatedProgram(const QString& extension)
{
    // The first pair whose extension matches, case ignored, gives the program; with no match the
    // answer is empty.
    for (const auto& [ext, program] : programs)
        if (ext.compare(extension, Qt::CaseInsensitive) == 0)
            return program;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Locale and user

QString UserName()
{
#ifdef Q_OS_WIN
    // UNLEN + 1 leaves room for the terminating zero. A failed call gives an empty name.
    wchar_t name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size))
        return {};
    return FromWide(name);
#else
    // The account name of the effective user; empty when the system has no entry for it.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
#endif
}

QString LanguageAbbreviation(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    // The C locale counts as US English.
    if (language == QLocale::C)
        return u"ENU"_s;
    // The first row of the language serves as fallback when its territory has no row: German in
    // Belgium gives "DEU".
    const TAbbreviation* first = nullptr;
    for (const TAbbreviation& a : kAbbreviations) {
        if (a.language != language)
            continue;
        if (a.territory == locale.territory())
            return QString::fromLatin1(a.code);
        if (!first)
            first = &a;
    }
    if (first)
        return QString::fromLatin1(first->code);
    // A language outside the table: its two-letter code and the first letter of the country, as
    // Windows builds most abbreviations.
    const QString name = locale.name(); // "xx_YY"
    QString code = name.left(2).toUpper();
    // Example: "vi_VN", which is not in the table, gives "VIV".
    code += name.size() >= 4 ? name.at(3).toUpper() : QChar(u'X');
    return code;
}

QString UserLanguageAbbreviation()
{
    // A locale set by SetUserLocale overrides the system's on every platform.
    if (g_locale)
        return LanguageAbbreviation(*g_locale);
#ifdef Q_OS_WIN
    wchar_t buffer[16] = {};
    // On Windows the system supplies the abbreviation itself; a failed call gives an empty answer.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buffer, 16) <= 0)
        return {};
    return FromWide(buffer);
#else
    return LanguageAbbreviation(QLocale::system());
#endif
}

QLocale::Language DisplayLanguage()
{
    if (g_locale)
        return g_locale->language();
#ifdef Q_OS_WIN
    // The language of the user's menus and dialogs, not the regional format.
    const LANGID id = GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(id, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return QLocale::AnyLanguage;
    // LCIDToLocaleName writes names like "de-DE", while QLocale is given "de_DE".
    return QLocale(FromWide(name).replace(u'-', u'_')).language();
#else
    // The messages' language comes first in the list ("fr", "fr-Latn-FR", ...).
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return QLocale::system().language();
    // Only the language of the first entry is used; its script and region parts do not matter.
    return QLocale(QString(languages.first()).replace(u'-', u'_')).language();
#endif
}

void SetUserLocale(std::optional<QLocale> locale)
{
    // std::nullopt returns to the system's locale.
    g_locale = std::move(locale);
}

// ---------------------------------------------------------------------------------------------
// Window font

QFont SystemDialogFont()
{
    // A font set by SetSystemDialogFont wins on every platform.
    if (g_dialogFont)
        return *g_dialogFont;
#ifdef Q_OS_WIN
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0] != L'\0') {
        QFont font(FromWide(metrics.lfMessageFont.lfFaceName));
        // The height is in the screen's pixels; a negative one is the character height.
        const int pixels = std::abs(int(metrics.lfMessageFont.lfHeight));
        HDC dc = GetDC(nullptr);
        // Falls back to 96 dpi when no screen device context is available.
        const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ReleaseDC(nullptr, dc);
        if (pixels > 0)
            font.setPointSizeF(pixels * 72.0 / (dpi > 0 ? dpi : 96));
        return font;
    }
#endif
    // Also used on Windows when the call fails or returns no face name.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

void SetSystemDialogFont(std::optional<QFont> font)
{
    g_dialogFont = std::move(font);
}

QStringList SansSerifFamilies()
{
    // The order in which WindowFont tries substitutes.
    return {u"Segoe UI"_s,    u"Tahoma"_s,    u"Liberation Sans"_s, u"Arial"_s,
            u"DejaVu Sans"_s, u"Noto Sans"_s, u"Sans Serif"_s};
}

QFont WindowFont()
{
    QFont font = SystemDialogFont();
    font.setStyleHint(QFont::SansSerif);
    // Qt would stand in for a missing family with whatever it finds first, often a serif one. A
    // family may also be listed without a face behind it: Wine lists its "MS Shell Dlg", which
    // stands for a Tahoma it may not have, and Qt then draws in the first family it knows (under
    // Wine a serif one). Only a family that is drawn as itself is kept.
    const auto drawnAsItself = [](const QFont& candidate) {
        // QFontInfo reports the family that was actually matched, which differs from the requested
        // one when Qt substituted.
        return QFontInfo(candidate).family().compare(candidate.family(), Qt::CaseInsensitive) == 0;
    };
    if (drawnAsItself(font))
        return font;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : SansSerifFamilies()) {
        // Only installed families are tried, in list order. When none is drawn as itself, the
        // system font is returned with just the sans-serif hint added.
        if (!installed.contains(family, Qt::CaseInsensitive))
            continue;
        QFont candidate = font;
        candidate.setFamily(family);
        if (drawnAsItself(candidate))
            return candidate;
    }
    return font;
}

// ---------------------------------------------------------------------------------------------
// Screen, time, files

namespace {
// Falls back to 96 dpi when no screen can be asked.
int ScreenDpi(bool horizontal)
{
#ifdef Q_OS_WIN
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 96;
    const int dpi = GetDeviceCaps(dc, horizontal ? LOGPIXELSX : LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
#else
    // QGuiApplication::primaryScreen needs a GUI application; a console-only QCoreApplication gets
    // 96.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    const qreal dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? qRound(dpi) : 96;
#endif
}
} // namespace

int ScreenDpiX()
{
    // A value set by SetDpi replaces the screen's.
    return g_dpiX > 0 ? g_dpiX : ScreenDpi(true);
}

int ScreenDpiY()
{
    // Y follows the X override: SetDpi(120, 0) gives 120 for both. A Y value set without an X
    // value is ignored.
    if (g_dpiX > 0)
        return g_dpiY > 0 ? g_dpiY : g_dpiX;
    return ScreenDpi(false);
}

void SetDpi(int dpiX, int dpiY)
{
    // SetDpi(0, 0) returns both axes to the screen.
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}

quint32 TickCount()
{
    // Goes through the replaceable clock, so a test clock can control timeouts.
    return Clock()->TickCount();
}

QDateTime Now()
{
    return Clock()->Now();
}

void SetClock(TClock* clock)
{
    // Null restores the system clock; the object is not owned here.
    g_clock = clock;
}

QString TempFolder()
{
#ifdef Q_OS_WIN
    wchar_t path[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 2, path);
    // A result of zero is a failure, and one at or beyond the buffer size means the path did not
    // fit; both fall back to Qt's temp path. Either way the answer ends in "/".
    if (n > 0 && n < MAX_PATH + 2) {
        QString out = QDir::fromNativeSeparators(FromWide(path));
        if (!out.endsWith(u'/'))
            out += u'/';
        return out;
    }
#endif
    QString out = QDir::tempPath();
    if (!out.endsWith(u'/'))
        out += u'/';
    return out;
}

bool FolderTakesFiles(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
#ifdef Q_OS_WIN
    // isWritable reflects only the attribute here; the user's rights are tested by really creating
    // a file.
    if (!info.isWritable()) // the read-only attribute
        return false;
    // The probe name carries the process id and an attempt number, so two processes do not
    // collide. CREATE_NEW never opens an existing file, so at most 16 names are tried while the
    // name is taken.
    const QString stem = info.absoluteFilePath() + u"/~tq5probe-"_s + QString::number(GetCurrentProcessId());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring probe = ToWide(stem + u'-' + QString::number(attempt) + u".tmp"_s);
        // Gone again when closed, whatever happens to the program.
        const HANDLE h = CreateFileW(
            probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        // Any other error, such as access denied, means the folder takes no files.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
#else
    // On these systems the answer is the permission check for the current user.
    return info.isWritable();
#endif
}

bool FileTakesWrites(const QString& path)
{
    const QFileInfo info(path);
    // A folder, a missing path or a special file gets false.
    if (!info.isFile())
        return false;
#ifdef Q_OS_WIN
    if (!info.isWritable()) // the read-only attribute
        return false;
    // Opening changes nothing; every sharing mode, so that a reader elsewhere does not count.
    const HANDLE h = CreateFileW(ToWide(info.absoluteFilePath()).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        // A file another program holds open is not one this user may not change.
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return true;
#else
    return info.isWritable();
#endif
}

} // namespace Platform
