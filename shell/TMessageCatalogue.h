#pragma once

#include <initializer_list>
#include <QObject>
#include <QString>
#include <QStringList>

// The message catalogue: every message text of the program, and a few column titles and axis
// captions, under its entry name ("Label4") or own message name ("MsgCannotWrite"). It starts with
// the built-in German texts; loading a language puts in that language's texts from the language
// file, so a message fetched by name is always in the current language. It needs no window: the
// catalogue window (LangResFrm) only shows it.
class TMessageCatalogue : public QObject
{
    Q_OBJECT
public:
    // The number of entries, Label1 .. Label110 (Label109 and Label110: a repair that failed).
    static constexpr int EntryCount = 110;

    // The program's one catalogue.
    static TMessageCatalogue& Instance();

    // The language files' section of the catalogue, named after its window: "LangResFrm".
    static QString Section();
    // Every name in the order the language files list them: the entries Label1 .. Label110, then
    // the own messages (OwnMessages) in their order.
    static const QStringList& Names();
    // The built-in German text of an entry or own message; empty for an unknown name.
    static QString DefaultText(const QString& name);

    // The current text of an entry or own message; empty for an unknown name.
    QString Text(const QString& name) const;
    // Changes the current text of an entry or own message; an unknown name changes nothing.
    void SetText(const QString& name, const QString& text);
    // The catalogue's title in the current language (the key Section() + "Caption").
    QString Title() const { return m_title; }

    // Takes the texts of the language file of the code, as every window takes its captions: the
    // title from Section() + "Caption" (default: the section's name), always written back; every
    // name from the file with its current text as default, written only when the file lacks it.
    // A file that cannot be written still gives what it holds. From then on an error in the
    // program's own words is shown in the catalogue's language.
    void Load(const QString& code);
    // Back to the built-in German texts and title.
    void Reset();
    // Errors in the program's own words are shown in the catalogue's current language.
    void TranslateErrors();

signals:
    // Any text or the title changed.
    void Changed();

private:
    TMessageCatalogue();

    QStringList m_texts; // in the order of Names()
    QString m_title;
};

// The current text of a catalogue entry ("Label4") or own message; empty for an unknown name.
QString Msg(const QString& entry);
// The entry's text with each "%s" filled with the next argument, in order ("%%" gives "%").
// A "%s" without an argument left stays as it is.
QString MsgF(const QString& entry, const QStringList& args);
// The same filling for a pattern text.
QString FormatPattern(const QString& pattern, const QStringList& args);
// Several texts of one message joined with a single CR.
QString Compose(std::initializer_list<QString> texts);
