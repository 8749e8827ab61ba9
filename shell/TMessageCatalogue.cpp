/*
 * Keeps every message text of the program in one process-wide object, independent of any widget:
 * one text per name, in a QStringList indexed in the order of Names(). Positions() maps a name to
 * its index once, and Text, SetText, Load and Reset all work on that list, each change emitting
 * Changed. Msg and MsgF read through Instance(), so a language loaded with Load reaches every
 * later lookup. Load also routes errors through TranslateError, which formats them with the same
 * catalogue.
 */
#include "shell/TMessageCatalogue.h"

#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "shell/uLanguage.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The built-in German texts of Label1 .. Label110.
const QString kTexts[TMessageCatalogue::EntryCount] = {
    u"Es ist noch kein Laufwerk für den Wechseldatenträger ausgewählt."_s,
    u"Bitte wählen Sie zuerst in den Einstellungen das Laufwerk aus."_s,
    u"Kein Zugriff möglich"_s,
    u"Auf Laufwerk %s: kann nicht zugegriffen werden."_s,
    u"Prüfen Sie, ob sich ein Datenträger in dem Laufwerk befindet."_s,
    u"Die Datenbank wurde beschädigt."_s,
    u"Bitte führen Sie die Reparaturfunktion aus."_s,
    u"Datenbankfehler"_s,
    u"Kundendaten wurden exportiert !"_s,
    u"Kundendaten wurden importiert !"_s,
    u"Kunde bereits vorhanden"_s,
    u"Kunde noch nicht vorhanden, wird neu angelegt"_s,
    u"Loggerbetrieb (Druck)"_s,
    u"Belastungs- und Dichtheitsprüfung (Belastung)"_s,
    u"Belastungs- und Dichtheitsprüfung (Dichtheit)"_s,
    u"Gebrauchsfähigkeitprüfung (Leckmenge)"_s,
    u"Heizungsanlagenprüfung (Belastung)"_s,
    u"Kanalprüfung (Belastungsmessung)"_s,
    u"Trinkwasser, nass (Funktion)"_s,
    u"Trinkwasser, nass (Druck)"_s,
    u"Trinkwasser, nass (erweiterte Druck)"_s,
    u"Trinkwasser, trocken (Dichtheit)"_s,
    u"Trinkwasser, trocken (Belastung)"_s,
    u"Loggerbetrieb Druck / Dauermessung Druck"_s,
    u"Loggerbetrieb (alle Kanäle)"_s,
    u"Flüssiggas (Dichtheit)"_s,
    u"Flüssiggas (Druck)"_s,
    u"Messung ist bereits vorhanden"_s,
    u"Messung ist nicht vorhanden, wird neu angelegt"_s,
    u"Insgesamt %s Kunde(n) neu angelegt"_s,
    u"Insgesamt %s Messung(en) neu angelegt"_s,
    u"Kartendaten werden gelöscht"_s,
    u"Kundennummer"_s,
    u"Name"_s,
    u"Straße"_s,
    u"PLZ / Ort"_s,
    u"Telefon"_s,
    u"Sonstiges"_s,
    u"Messungstyp"_s,
    u"Datum"_s,
    u"Uhrzeit"_s,
    u"Messdauer (Minuten)"_s,
    u"Es sind keine Messdaten auf der Karte vorhanden !"_s,
    u"Daten einlesen"_s,
    u"Importiere Datei %s von %s"_s,
    u"Sollen der Kunde und die diesem Kunden zugeordneten"_s,
    u"Messungen wirklich gelöscht werden ?"_s,
    u"Sicherheitsabfrage"_s,
    u"Sollen die Kunden und die diesen Kunden zugeordneten"_s,
    u"Soll die Messung wirklich gelöscht werden ?"_s,
    u"Sollen die Messungen wirklich gelöscht werden ?"_s,
    u"Vor Übertragung der Kunden werden alle Daten auf"_s,
    u"der Karte in Laufwerk %s: gelöscht. Fortfahren ?"_s,
    u"Kundendaten werden übertragen"_s,
    u"Die Übertragung der Kundendaten ist abgeschlossen."_s,
    u"Sie können die Karte nun entnehmen."_s,
    u"Information"_s,
    u"Kein Datenträger in Laufwerk"_s,
    u"Dauer des Importvorgangs"_s,
    u"Kein Eintrag gefunden."_s,
    u"Lösche Datei %s von %s"_s,
    u"Fehler beim Löschen der Datei"_s,
    u"Fertig !"_s,
    u"Maximal %s Kunden möglich !"_s,
    u"Erzeuge Kunde %s von %s"_s,
    u"Datenbank erfolgreich gelöscht !"_s,
    u"Datenbank nicht erfolgreich gelöscht !"_s,
    u"Messwert"_s,
    u"T1 / °C"_s,
    u"T2 / °C"_s,
    u"dT / °C"_s,
    u"Druck / hPa"_s,
    u"20bar / Bar"_s,
    u"4Pa / Pa"_s,
    u"Flow / m/s"_s,
    u"Daten werden angezeigt..."_s,
    u"Klicken um aktuelle Messung zu übernehmen"_s,
    u"Das Formular kann nicht angezeigt werden."_s,
    u"Es ist kein Programm zur Anzeige von PDF Dokumenten installiert."_s,
    u"Bitte installieren Sie z.B. den kostenlosen Adobe Reader®."_s,
    u"Programm zur Anzeige von PDF Dokumenten nicht gefunden"_s,
    u"PDF wird generiert..."_s,
    u"Die Reparatur der Datenbank kann länger dauern."_s,
    u"Fortfahren ?"_s,
    u"Datenbankreparatur"_s,
    u"Die Reparatur wurde durchgeführt."_s,
    u"Sie müssen das Programm nun neu starten."_s,
    u"Die Komprimierung der Datenbank kann länger dauern."_s,
    u"Datenbankkomprimierung"_s,
    u"Die Komprimierung wurde durchgeführt."_s,
    u"Das Löschen der Tabellen entfernt alle Daten aus der Datenbank."_s,
    u"Tabellen löschen"_s,
    u"Das Löschen der Tabellen wurde durchgeführt."_s,
    u"Diese Funktion erweitert die Datenbank um Kundendatensätze."_s,
    u"Die Daten müssen als Textdatei mit Semikolons getrennt vorliegen."_s,
    u"Die Feldreihenfolge beim Import ist :"_s,
    u"Kundennummer;Kunde1;Kunde2;Kunde3;Kunde4;Kunde5<CR/LF>"_s,
    u"Import von Kundendaten"_s,
    u"Daten auf der Speicherkarte werden gelöscht !"_s,
    u"Fortfahren ?"_s,
    u"Demodaten erzeugen"_s,
    u"Fertig !"_s,
    u"Es können maximal 500 Kunden gespeichert werden."_s,
    u"Kein Kunde gewählt, Messung wird nicht gespeichert"_s,
    u"%s Messung(en) ohne Kunde wurde(n) nicht gespeichert."_s,
    u"Wählen Sie einen Kunden aus oder legen Sie einen an und laden Sie die Karte erneut."_s,
    u"Messung wurde nicht gespeichert"_s,
    u"Datei %s, Zeile %s: Die Zeile ist länger als %s Zeichen und wurde nicht gelesen."_s,
    u"Die Datenbank konnte nicht repariert werden."_s,
    u"Die beschädigte Datei bleibt unverändert erhalten:"_s,
};

// The entry number of a name "Label<n>", or 0.
int EntryNumber(const QString& entry)
{
    if (!entry.startsWith(u"Label"_s))
        return 0;
    const QString digits = entry.mid(5);
    // Only the spelling Names() builds is accepted: "Label07" and "Label+7" give 0 instead of 7.
    if (digits.isEmpty() || digits.startsWith(u'0') || digits.startsWith(u'+'))
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok, 10);
    // Only 1 .. 110 pass; "Label111" and "Label-1" give 0.
    return ok && n >= 1 && n <= TMessageCatalogue::EntryCount ? n : 0;
}

// The position of every name in Names().
const QHash<QString, int>& Positions()
{
    // Built once, on first use, from Names(); a name listed twice would keep its last position,
    // since insert overwrites.
    static const QHash<QString, int> positions = [] {
        QHash<QString, int> out;
        const QStringList& names = TMessageCatalogue::Names();
        // Index i is also the index into m_texts, so "Label1" maps to 0 and the first own message
        // to EntryCount, i.e. 110.
        for (int i = 0; i < names.size(); ++i)
            out.insert(names[i], i);
        return out;
    }();
    return positions;
}

QStringList DefaultTexts()
{
    QStringList out;
    // One text per name, in the same order, so the result lines up with Positions().
    for (const QString& name : TMessageCatalogue::Names())
        out.append(TMessageCatalogue::DefaultText(name));
    return out;
}

// An error in the program's own words, in the current language.
QString TranslateError(const TError& error)
{
    QStringList args = error.args();
    // Replaces the last argument with the reason entry's text in the catalogue's current language;
    // an error without arguments shows no reason.
    if (!error.reasonEntry().isEmpty() && !args.isEmpty())
        args.last() = Msg(error.reasonEntry());
    return MsgF(error.entry(), args);
}

} // namespace

// Starts in German with the section name as title, the same state Reset returns to.
TMessageCatalogue::TMessageCatalogue() : m_texts(DefaultTexts()), m_title(Section()) {}

TMessageCatalogue& TMessageCatalogue::Instance()
{
    // A function-local static: created once, on the first call, and kept until the program ends.
    static TMessageCatalogue catalogue;
    return catalogue;
}

QString TMessageCatalogue::Section()
{
    return u"LangResFrm"_s;
}

const QStringList& TMessageCatalogue::Names()
{
    // Label1 .. Label110 come first, then the own messages; language files and m_texts both rely
    // on this order, so changing it shifts every stored text.
    static const QStringList names = [] {
        QStringList out;
        for (int n = 1; n <= EntryCount; ++n)
            out.append(u"Label"_s + QString::number(n));
        for (const OwnMessages::TEntry& entry : OwnMessages::Entries())
            out.append(QString::fromUtf16(entry.name));
        return out;
    }();
    return names;
}

QString TMessageCatalogue::DefaultText(const QString& name)
{
    const int n = EntryNumber(name);
    // "Label3" reads kTexts[2]; names outside Label1 .. Label110 go to OwnMessages.
    return n ? kTexts[n - 1] : OwnMessages::DefaultText(name);
}

QString TMessageCatalogue::Text(const QString& name) const
{
    // -1 marks a name outside Names(), which has no stored text and so reads as an empty string.
    const int at = Positions().value(name, -1);
    return at < 0 ? QString() : m_texts[at];
}

void TMessageCatalogue::SetText(const QString& name, const QString& text)
{
    const int at = Positions().value(name, -1);
    // An equal text emits nothing, so listeners only hear of real changes.
    if (at < 0 || m_texts[at] == text)
        return;
    m_texts[at] = text;
    emit Changed();
}

void TMessageCatalogue::Load(const QString& code)
{
    // The current texts go in as defaults, so an entry the file lacks keeps the text it has now
    // rather than falling back to German.
    const TSectionTexts loaded = TranslateSection(code, Section(), Names(), m_texts);
    m_title = loaded.title;
    // Text indexes this list through Positions(), so TranslateSection must return one text per
    // name in Names() order.
    m_texts = loaded.texts;
    TranslateErrors();
    // Emitted after title, texts and translator are all in place, so a listener reading Text or
    // Title sees the new language.
    emit Changed();
}

void TMessageCatalogue::Reset()
{
    // Title and texts go back together before the single Changed.
    m_texts = DefaultTexts();
    m_title = Section();
    emit Changed();
}

void TMessageCatalogue::TranslateErrors()
{
    // A plain assignment, so calling it again only installs the same function.
    ErrorTranslator() = &TranslateError;
}

QString Msg(const QString& entry)
{
    // Reads the singleton, creating it on the first call, so the text follows the last Load,
    // SetText or Reset.
    return TMessageCatalogue::Instance().Text(entry);
}

QString FormatPattern(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    qsizetype next = 0;
    // One scan: "%%" gives "%", and "%s" or "%S" takes the next argument, e.g. "Lösche Datei %s
    // von %s" with {"2", "9"} gives "Lösche Datei 2 von 9"; a "%s" left without an argument stays
    // as it is.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar f = pattern[i + 1];
            if (f == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if ((f == u's' || f == u'S') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        // Other characters, including a '%' before any other letter or at the very end, are copied
        // unchanged.
        out += c;
    }
    return out;
}

QString MsgF(const QString& entry, const QStringList& args)
{
    // An unknown entry gives an empty pattern and so an empty result.
    return FormatPattern(Msg(entry), args);
}

QString Compose(std::initializer_list<QString> texts)
{
    QString out;
    bool first = true;
    for (const QString& t : texts) {
        // A CR goes only between texts: {"A"} stays "A", and {"A", "B", "C"} gives "A\rB\rC".
        if (!first)
            out += u'\r';
        out += t;
        first = false;
    }
    return out;
}
