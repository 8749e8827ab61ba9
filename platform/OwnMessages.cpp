/*
 * Keeps a fixed table of named message templates with German built-in texts, and fills their "%s"
 * places with arguments in order to build TError values. FileErrorReason inspects the place on
 * disk, climbing to the nearest folder that exists, to choose the own message that explains a
 * failed read or write. FileError puts that reason, or the system's text when none fits, into the
 * MsgCannotWrite or MsgCannotRead template. FolderIsReadOnly uses the same climb together with
 * Platform::FolderTakesFiles and the medium's read-only flag.
 */
#include "platform/OwnMessages.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace OwnMessages {

const QList<TEntry>& Entries()
{
    // Built once, on the first call, as a function-local static. Callers get the entries in this
    // order, so an entry inserted in the middle moves every later one up by one position.
    static const QList<TEntry> entries{
        {u"MsgCannotWrite", u"Die Datei %s kann nicht geschrieben werden: %s"},
        {u"MsgCannotRead", u"Die Datei %s kann nicht gelesen werden: %s"},
        {u"MsgReadOnlyMedium", u"Der Datenträger ist schreibgeschützt."},
        {u"MsgAccessDenied", u"Zugriff verweigert."},
        {u"MsgNotFound", u"Die Datei oder der Ordner ist nicht vorhanden."},
        {u"MsgDiskFull", u"Der Datenträger ist voll."},
        {u"MsgNotAFolder", u"Ein Teil des Pfades ist eine Datei, kein Ordner."},
        {u"MsgIsAFolder", u"An dieser Stelle liegt ein Ordner, keine Datei."},
        {u"MsgNotRegular",
         u"Dies ist keine gewöhnliche Datei, sondern eine Pipe, ein Gerät oder ein Socket."},
        {u"MsgDataFolderReadOnly", u"Der Datenordner %s ist schreibgeschützt."},
        {u"MsgMediumChanged", u"In Laufwerk %s: liegt nicht mehr der gewählte Datenträger %s, sondern %s."},
        {u"MsgNothingDeleted",
         u"Es wurde nichts gelöscht. Bitte wählen Sie das Laufwerk in den Einstellungen erneut aus."},
        {u"MsgNotRemovable", u"Laufwerk %s ist kein Wechseldatenträger. Nur eine Speicherkarte oder ein "
                             u"USB-Stick kann das Kartenlaufwerk sein."},
        {u"MsgSystemFolder", u"Laufwerk %s enthält den Ordner %s des Systems oder des Programms und kann "
                             u"nicht das Kartenlaufwerk sein."},
        {u"MsgDriveFree", u"%s MB frei"},
        {u"MsgDriveAbsent", u"%s (nicht vorhanden)"},
        {u"MsgNoMoreHits", u"Keine weiteren Einträge gefunden."},
        {u"MsgNumberTooLong", u"Kundennummer %s ist länger als %s Zeichen (%s, Zeile %s): der Kunde und "
                              u"seine Messungen werden nicht gespeichert."},
        {u"MsgTestNotStored", u"Messung nicht gespeichert, ihre Kundennummer ist zu lang :"},
        {u"MsgAlreadyRunning", u"TQ5 Report läuft bereits."},
        {u"MsgAlreadyRunning2", u"Das geöffnete Programmfenster wurde nach vorn geholt."},
        // A data folder whose files this user may not change.
        {u"MsgNoWriteRights", u"Ihr Benutzerkonto darf die Datei %s nicht ändern."},
        {u"MsgAskAdministrator",
         u"Bitte wenden Sie sich an Ihren Administrator: Er kann den Benutzern dieses "
         u"Computers das Recht „Ändern“ für den Ordner %s geben (oder TQ5 Report "
         u"erneut installieren)."},
        // The customer base on a database server.
        {u"MsgServerUnreachable", u"Der Datenbankserver %s antwortet nicht auf Port %s."},
        {u"MsgServerRetry", u"„Wiederholen“ versucht es noch einmal, „Öffnen“ öffnet stattdessen die "
                            u"lokale Datenbank. Die Einstellung bleibt, wie sie ist."},
        {u"MsgServerNeedsPassword", u"Der Datenbankserver %s verlangt ein Kennwort für den Benutzer %s:"},
        {u"MsgServerLoginRefused", u"Der Datenbankserver %s hat die Anmeldung als %s abgelehnt: %s"},
        {u"MsgServerNoRights",
         u"Der Benutzer %s darf die Tabelle %s auf dem Datenbankserver %s nicht lesen und ändern. "
         u"Bitte wenden Sie sich an den Verwalter der Datenbank."},
        {u"MsgServerNoSchema", u"Die Datenbank %s enthält die Tabellen des Programms nicht. Der Eigentümer "
                               u"der Datenbank legt sie einmal an: TQ5Report --create-server-schema"},
        {u"MsgServerForeignTables", u"Die Datenbank %s enthält Tabellen, die nicht von diesem Programm "
                                    u"angelegt wurden (%s); sie wird nicht benutzt."},
        {u"MsgServerOtherVersion", u"Die Tabellen der Datenbank %s haben die Version %s, dieses Programm "
                                   u"braucht die Version %s; sie wird nicht benutzt."},
        {u"MsgServerNotAvailable",
         u"Dieses Programm kann auf diesem System keinen Datenbankserver benutzen (%s)."},
        {u"MsgServerLocalOpened", u"Die lokale Datenbank wird geöffnet."},
        {u"MsgServerSchemaMade",
         u"Die Tabellen des Programms wurden in der Datenbank %s angelegt (Version %s)."},
        {u"MsgServerSchemaThere", u"Die Tabellen des Programms sind in der Datenbank %s schon vorhanden "
                                  u"(Version %s); nichts wurde geändert."},
        {u"MsgServerDeskRole", u"Der Benutzer %s darf die Zeilen der Tabellen lesen und ändern."},
        {u"MsgServerNextStart", u"Die Wahl der Datenbank gilt ab dem nächsten Programmstart."},
        {u"MsgNoDate", u"'%s' ist kein gültiges Datum"},
        {u"MsgNoPicture", u"Die Datei %s ist kein lesbares Bild."},
        {u"MsgCannotOpen", u"Kein Programm zum Öffnen von %s gefunden."},
        {u"MsgLocation", u"Ort : %s"},
        {u"MsgImportStopped", u"Import abgebrochen bei Datei %s : %s"},
        {u"MsgNoTextFile", u"Die Datei %s ist keine Textdatei: Zeile %s enthält das Byte %s."},
        // Card files the import refuses, and where an import error stood.
        {u"ImportSkipped", u"Datei %s übersprungen: keine gewöhnliche Datei"},
        {u"ImportTooLarge", u"Datei %s übersprungen: größer als %s Byte"},
        {u"ImportLine", u"%s (%s, Zeile %s)"},
        {u"ImportFile", u"%s (Datei %s)"},
        // Values that do not convert.
        {u"MsgNoInteger", u"'%s' ist kein gültiger Integerwert"},
        {u"MsgNoFloat", u"'%s' ist kein gültiger Gleitkommawert"},
        {u"MsgNoTime", u"'%s' ist keine gültige Uhrzeit"},
        {u"MsgNoBoolean", u"'%s' ist kein gültiger Wahrheitswert"},
        {u"MsgOutOfRange", u"Der Wert %s liegt außerhalb des Bereichs des Feldes '%s'"},
        {u"MsgOutOfCalendar", u"Messwert %s: Zeitpunkt außerhalb des Kalenders (IN=%s)"},
        // The database and its file.
        {u"MsgNoDatabase", u"Die Datenbank ist nicht geöffnet."},
        {u"MsgEmptyTable", u"Die Tabelle %s ist leer: diese Aktion ist nicht möglich."},
        {u"MsgDbNotFound", u"Die Datenbankdatei %s ist nicht vorhanden."},
        {u"MsgDbIsFolder", u"Die Datenbankdatei %s ist ein Ordner."},
        {u"MsgDbNotRegular", u"Die Datenbankdatei %s ist keine gewöhnliche Datei."},
        {u"MsgDbNoFolder",
         u"Die Datenbankdatei %s kann nicht angelegt werden: der Ordner ist nicht vorhanden."},
        {u"MsgDbCannotCreate", u"Die Datenbankdatei %s kann nicht angelegt werden."},
        {u"MsgDbReadOnly", u"Die Datenbankdatei %s ist schreibgeschützt."},
        {u"MsgDbFolderReadOnly",
         u"Die Datenbankdatei %s kann nicht geändert werden: ihr Ordner ist schreibgeschützt."},
        {u"MsgDbLocked", u"Die Datenbankdatei %s wird von einem anderen Programm verwendet."},
        {u"MsgDbNotADatabase", u"Die Datei %s ist keine Datenbankdatei."},
        {u"MsgDbDamaged", u"Die Datenbankdatei %s ist beschädigt und muss repariert werden."},
        {u"MsgDbFull", u"Der Datenträger ist voll: die Datenbankdatei %s kann nicht wachsen."},
        {u"MsgDbCannotOpen", u"Die Datenbankdatei %s kann nicht geöffnet werden."},
        {u"MsgDbIoError", u"Lese- oder Schreibfehler in der Datenbankdatei %s."},
        {u"MsgDbNoPermission", u"Keine Berechtigung für die Datenbankdatei %s."},
        {u"MsgDbKeyViolation", u"Schlüsselverletzung in der Datenbankdatei %s."},
        {u"MsgDbNoMemory", u"Nicht genug Arbeitsspeicher für die Datenbankdatei %s."},
        {u"MsgDbError", u"Datenbankfehler in %s."},
        {u"MsgDbCannotCopy", u"Die Datenbankdatei %s kann für die Reparatur nicht kopiert werden."},
        {u"MsgDbNotReplaced",
         u"Die Datenbankdatei %s kann nicht durch ihre reparierte Kopie ersetzt werden; die "
         u"beschädigte Datei bleibt als %s erhalten."},
        // Worksheets.
        {u"MsgSheetRows", u"Ein Arbeitsblatt fasst höchstens %s Zeilen."},
        {u"MsgSheetColumns", u"Ein Arbeitsblatt fasst höchstens %s Spalten."},
        {u"MsgSheetText", u"Ein Text in Zeile %s, Spalte %s ist länger als %s Zeichen; das Arbeitsblatt kann "
                          u"ihn nicht aufnehmen."},
        // The card's files that the settings dialog could not delete.
        {u"MsgDriveNotFound", u"Laufwerk %s: nicht gefunden"},
        {u"MsgNoCard", u"Keine Karte in Laufwerk %s: \u2013 bitte die Karte einlegen."},
        {u"MsgDeleting", u"DELETE %s"},
        {u"MsgCreating", u"CREATE %s"},
        {u"MsgDeleteFailed", u"ERROR DELETE : %s"},
        {u"MsgUnknownError", u"Unbekannter Fehler"},
        // The last filter of the file dialogs that open any file.
        {u"MsgAllFiles", u"All files (*)"},
        // Hard cases told in words: a lock file that is none, characters that became "?", a repair
        // without room.
        {u"MsgLockReplaced", u"Die Sperrdatei %s war keine gewöhnliche Datei und wurde ersetzt."},
        {u"MsgLockRefused", u"Die Sperrdatei %s ist keine gewöhnliche Datei und lässt sich nicht ersetzen; "
                            u"das Programm läuft ohne sie."},
        {u"MsgExportReplaced",
         u"%s Zeichen, die es in Windows-1252 nicht gibt, wurden als \"?\" geschrieben, bei %s Kunden: %s"},
        {u"MsgDbRepairFull", u"Der Datenträger ist voll: für die Reparatur der Datenbankdatei %s ist kein "
                             u"Platz. Die Datei bleibt unverändert."},
        // The transfer of a local database onto the server and the backup from it.
        {u"MsgTransferDone", u"Übertragung abgeschlossen: %s Kunden und %s Messungen mit %s Messwerten auf "
                             u"den Server übertragen."},
        {u"MsgTransferCancelled",
         u"Übertragung abgebrochen: %s Kunden und %s Messungen mit %s Messwerten sind übertragen. Ein neuer "
         u"Lauf überträgt den Rest, ohne etwas doppelt anzulegen."},
        {u"MsgTransferPresent", u"Schon auf dem Server und nicht erneut angelegt: %s Kunden, %s Messungen."},
        {u"MsgTransferNoCustomer", u"%s Messungen ohne Kunden wurden nicht übertragen."},
        {u"MsgTransferDiffers", u"Bei %s Messungen weichen die Messwerte auf dem Server von der lokalen "
                                u"Datei ab (Anzahl oder Prüfsumme): %s"},
        {u"MsgTransferMismatch", u"Messung %s: auf dem Server kamen %s Messwerte an, die lokale Datei hat "
                                 u"%s, oder ihre Prüfsumme weicht ab. Die Messung wurde nicht übertragen."},
        {u"MsgBackupDone", u"Sicherung gespeichert in %s: %s Kunden, %s Messungen, %s Messwerte."},
        {u"MsgBackupCancelled", u"Sicherung abgebrochen; die Datei %s wurde nicht geschrieben."},
        {u"MsgNeedsServer",
         u"Diese Aktion braucht eine Verbindung zum Datenbankserver (Einstellungen: Datenbank: Server)."},
    };
    return entries;
}

QString DefaultText(const QString& name)
{
    // A linear search that compares each stored name as a QString; if a name appeared twice, the
    // first entry would win. A name not in the table falls through to the empty answer.
    for (const TEntry& e : Entries())
        if (name == QString::fromUtf16(e.name))
            return QString::fromUtf16(e.text);
    return {};
}

QString Filled(const QString& name, const QStringList& args)
{
    // An unknown name gives an empty pattern, so the result is empty whatever the arguments.
    const QString pattern = DefaultText(name);
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A "%s" takes the next argument only while arguments remain. Example: "%s MB frei" with
        // {"12"} gives "12 MB frei"; with no arguments the "%s" is copied as it stands, and
        // arguments beyond the last "%s" are ignored.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's' && next < args.size()) {
            out += args[next++];
            // Steps over the "s" as well, so it is not copied after the argument.
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

TError Error(const QString& name, const QStringList& args)
{
    // The name and the raw arguments go along with the filled German text, so the message can be
    // filled again later from its name.
    return TError(name, Filled(name, args), args);
}

namespace {

// The folder itself when it exists, else the nearest one above it that does: a folder that could
// not be made was stopped there.
QString NearestExisting(const QString& folder)
{
    // absoluteFilePath resolves a relative path against the current folder first, so the climb
    // always has a parent to move to.
    QString existing = QFileInfo(folder).absoluteFilePath();
    // Example: for "/a/b/c" where only "/a" exists, the result is "/a". At a root, absolutePath
    // returns the path unchanged, and that ends the loop even when the root itself does not exist.
    while (!existing.isEmpty() && !QFileInfo(existing).exists()) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    return existing;
}

} // namespace

bool FolderIsReadOnly(const QString& folder)
{
    const QFileInfo existing(NearestExisting(folder));
    // When the nearest existing entry is not a folder (a file stands where a folder should be),
    // the answer is false; that case is not reported as read-only.
    if (!existing.isDir())
        return false;
    const QStorageInfo storage(existing.absoluteFilePath());
    // Either cause is enough: the folder refuses a new file, or its medium is mounted read-only.
    // An invalid QStorageInfo adds nothing to the test.
    return !Platform::FolderTakesFiles(existing.absoluteFilePath()) ||
           (storage.isValid() && storage.isReadOnly());
}

QString FileErrorReason(const QString& path, bool writing)
{
    const QFileInfo file(path);
    // The file's own folder; later checks test whether this exact folder exists, while the nearest
    // existing one describes the medium.
    QFileInfo folder(file.absolutePath());
    // The nearest folder that exists tells about the medium.
    const QString existing = NearestExisting(folder.absoluteFilePath());
    // A file where a folder should be.
    if (QFileInfo(existing).exists() && !QFileInfo(existing).isDir())
        return u"MsgNotAFolder"_s;
    // Taken from the nearest existing folder, because the file's folder may not exist yet.
    const QStorageInfo storage(existing);
    // Checked before the missing-folder case, so writing to a read-only medium reports the medium
    // even when the target folder is also missing.
    if (writing && storage.isValid() && storage.isReadOnly())
        return u"MsgReadOnlyMedium"_s;
    // A folder that is missing because the one above it takes no files is no matter of a missing
    // folder: the user may not write there.
    if (!folder.exists())
        return writing && !Platform::FolderTakesFiles(existing) ? u"MsgAccessDenied"_s : u"MsgNotFound"_s;
    // Only a read can fail on a missing file; a write would create it, so writing goes on to the
    // rights checks.
    if (!writing && !file.exists())
        return u"MsgNotFound"_s;
    // A folder under the file's name: no file can be read or written there, whatever the rights.
    if (file.isDir())
        return u"MsgIsAFolder"_s;
    // A pipe, a device or a socket under the file's name (a link counts as what it names).
    if (file.exists() && !file.isFile())
        return u"MsgNotRegular"_s;
    // For a write, an existing file must be writable, and a new file needs a folder that takes
    // files; the folder exists at this point. For a read, the file must be readable.
    if (writing
            ? (file.exists() ? !file.isWritable() : !Platform::FolderTakesFiles(folder.absoluteFilePath()))
            : !file.isReadable())
        return u"MsgAccessDenied"_s;
    // Only a free space of exactly zero bytes counts as full; a medium with a few bytes left falls
    // through to the empty answer.
    if (writing && storage.isValid() && storage.bytesAvailable() == 0)
        return u"MsgDiskFull"_s;
    // No own reason fits; the caller then uses the system's text.
    return {};
}

namespace {

TError FileError(const QString& entry, const QString& path, const QString& systemText, bool writing)
{
    // The path is shown with the system's separators, backslashes on Windows.
    const QString shown = QDir::toNativeSeparators(path);
    const QString reason = FileErrorReason(path, writing);
    // Example: a write to a full medium shows the built-in MsgDiskFull text after the path; when
    // no own reason is found, the system's text takes its place.
    const QString reasonText = reason.isEmpty() ? systemText : DefaultText(reason);
    // The two arguments match the two "%s" of MsgCannotWrite and MsgCannotRead. The reason's name
    // goes in as a fourth value and is empty when the system's text was used.
    return TError(entry, Filled(entry, {shown, reasonText}), {shown, reasonText}, reason);
}

} // namespace

// Passes true to FileError, so the checks for writing apply: the medium, the folder's rights and
// free space.
TError FileWriteError(const QString& path, const QString& systemText)
{
    return FileError(u"MsgCannotWrite"_s, path, systemText, true);
}

// Passes false to FileError, so the checks for reading apply: a missing file and read rights.
TError FileReadError(const QString& path, const QString& systemText)
{
    return FileError(u"MsgCannotRead"_s, path, systemText, false);
}

} // namespace OwnMessages
