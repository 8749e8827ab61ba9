#pragma once

#include <QString>
#include <QStringList>

// Language files: one INI file per language in the data folder ("Language.ENG", "Language.DEU",
// "Language.FRA"). Each language-aware window has a section named after its object name; its title
// sits under object name + "Caption" and every label, push button, menu item, tab page and check
// box under its own object name. Keys the file lacks are filled in with the text shown at that
// moment, so running the program once and translating the file makes a new language.

// The language codes the language dialog offers, in this order: "ENG", "DEU", "FRA".
QStringList OfferedLanguages();
// The object names of the language-aware windows, in the order ApplyLanguage translates them.
QStringList LanguageAwareWindows();
// A language code names a file beside the others in the data folder: one to sixteen ASCII
// letters and digits. A path, dots or blanks make no language.
bool IsLanguageName(const QString& code);
// The code when it is a language name (offered or not); anything else gives "ENG" and a note on
// stderr naming the refused value and where it came from.
QString CheckedLanguage(const QString& code, const QString& source);
// data folder + "/Language." + code; a code the program does not offer is used unchanged, one
// that is no language name gives the file of "ENG".
QString LanguageFileName(const QString& code);

// One section of a language file read the way a window takes its captions: the title comes from
// the key section + "Caption" (default: the section's name) and is written back unless the file holds it so
// already; each key, in order, comes from the file with its text shown now (shown, same order) as default and
// is written only when the file lacks it. A file that cannot be written still gives what it holds.
struct TSectionTexts
{
    QString title;
    QStringList texts; // in the order of the keys
};
TSectionTexts TranslateSection(const QString& code, const QString& section, const QStringList& keys,
                               const QStringList& shown);

// The main window's title once a language is applied.
QString MainWindowTitle();

// The three-letter abbreviation of the user's default language as Windows names it (DEU, FRA,
// ENG, ENU, ...); on other systems taken from the user's locale.
QString GetUserLanguageAbbreviation();
