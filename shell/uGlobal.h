#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

// Settings and folders of the program, and the program-wide date format.

// The three global settings, loaded once at start-up and saved once at the end of the run.
// DataDrive: upper-case drive letter of the memory card, or a blank when none was chosen
// (the settings file may hold a lower-case one, which is then kept as it is).
extern QChar DataDrive;
// The medium that was on the DataDrive letter when the user chose it, so that a card operation can
// tell it from another medium that got the letter since: its folder ("/media/anna/CARD/", "E:/")
// and volume label. Not known (empty root) for settings of earlier versions or a garbled entry;
// then the letter alone counts.
struct TCardMedium
{
    QString root;
    QString label;
    bool Known() const { return !root.isEmpty(); }
    bool operator==(const TCardMedium&) const = default;
};
extern TCardMedium DataDriveMedium;
// NoProt: do not show the protocol window during the card import.
extern bool NoProt;
// Language: the current language code, "ENG", "DEU", "FRA" (or whatever the file said).
extern QString Language;

// The system's numbers of the two special folders GetSpecialFolder is used with.
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;

// The running program's file name without folder and extension ("TQ5Report").
QString ProgramBaseName();
// The same rule for a given file name: on Windows the last four characters (".exe") go, elsewhere
// the extension and its dot, if there is one.
QString ProgramBaseNameOf(const QString& programFileName);

// machine-wide data folder + "/Kestrom GmbH/" + program base name, without a trailing "/".
// Created with its parents when missing; when that fails the path is returned all the same and the
// file operation that follows fails with the system's message.
QString GetDataFolder();
// user's documents folder + "/" + program base name, created like the data folder.
QString GetDocumentsFolder();
// data folder + "/TQ5Report.INI"
QString GetSettingsFileName();
// Path of a shell special folder (CSIDL_PERSONAL, CSIDL_COMMON_APPDATA); empty text on failure.
QString GetSpecialFolder(int folderNumber);

// Reads DataDrive (with its medium), NoProt and Language from the settings file; missing or
// unreadable file: defaults. A file without a language (the first start) gives
// FirstStartLanguage().
void LoadSettings();
// The language of a first start: the user's display language where the program speaks it and its
// language file is in the data folder (German "DEU", French "FRA"), otherwise "ENG".
QString FirstStartLanguage();
// Writes the three settings; throws TError when the settings file cannot be written. Called when
// the user confirms a setting, at the end of a Windows session and at the end of the run.
void SaveSettings();

// Chooses the card drive: DataDrive := letter, and DataDriveMedium := the medium on it now (not
// known when the drive holds none).
void ChooseDataDrive(QChar letter);
// The medium on a drive letter now; not known when there is no drive or no medium.
TCardMedium MediumOnDrive(QChar letter);
// True when a medium is remembered for DataDrive and the one on that letter now is another (or
// none): then nothing may be deleted there.
bool DataDriveMediumChanged();
// A drive as the user sees it: "E: CARD (/media/anna/CARD)" on Linux, "E: CARD" on Windows; the
// label is left out when there is none.
QString DriveDisplayName(QChar letter, const TCardMedium& medium);
// DataDrive as the user sees it now, for the question before the card is emptied.
QString DataDriveDisplayName();
// The message that the medium on DataDrive is not the chosen one and nothing was deleted.
QString DataDriveChangedText();

// True when the drive of the letter (either case) can be read: its total size is known. A blank,
// a missing drive and a drive without medium give false; no system error box appears.
bool DriveAccessible(QChar letter);

// Date separator "." and short date format "dd.mm.yy" for the whole program, whatever the
// regional settings say. FormatDate and ParseDate follow it (it is also their initial state).
void SetDateFormat();
// The short date format in the program's notation ("dd.mm.yy") and the date separator.
QString ShortDateFormat();
QChar DateSeparator();

// A date in the short date format: "15.03.24".
QString FormatDate(QDate date);
// A date in the short date format; day, month and year may have one or two digits (the year also
// four). Two-digit years lie within the 50 years before and the 49 years after the current year;
// without a year the date lies in the current one.
// An invalid QDate when the text is not a date.
QDate ParseDate(const QString& text);
// As ParseDate, but throws TError("'<text>' ist kein gültiges Datum", own message MsgNoDate) when the
// text is not a date.
QDate StrToDate(const QString& text);
// The long time format "hh:mm:ss".
QString FormatTime(QTime time);
// The same with the first digits (0 to 3) of the milliseconds after a ".": "hh:mm:ss.z" for 1.
// No digits give FormatTime's text.
QString FormatTime(QTime time, int fractionDigits);
// The digits of a second's fractions that show every moment start + k × interval (both in
// milliseconds): none when both are whole seconds, one for tenths (a half-second interval), two
// for hundredths, three otherwise. The same for all readings of a test, so that they read evenly.
int TimeFractionDigits(int startMsecs, double intervalMs);
// "h:m" or "h:m:s" with one or two digits each; an invalid QTime when the text is not a time.
QTime ParseTime(const QString& text);

// The list in the data folder of the report files the program wrote there.
inline const QString ReportFileListName = QStringLiteral("ReportFiles.lst");
// Adds a report file the program has just written to the list of its folder.
void RecordReportPdf(const QString& path);
// Deletes the report files of the list that still have the size and time the program wrote; a
// file the user changed, and every file the program did not write, stays. One that cannot be
// deleted is left, silently, and stays listed. A list that is not ours deletes nothing.
void DeleteReportPdfs();
