#include "OwnMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace OwnMessages {

const QList<TEntry>& Entries()
{
    static const QList<TEntry> entries{
        {u"MsgCannotWrite", u"Die Datei %s kann nicht geschrieben werden: %s"},
        {u"MsgCannotRead", u"Die Datei %s kann nicht gelesen werden: %s"},
        {u"MsgReadOnlyMedium", u"Der Datenträger ist schreibgeschützt."},
        {u"MsgAccessDenied", u"Zugriff verweigert."},
        {u"MsgNotFound", u"Die Datei oder der Ordner ist nicht vorhanden."},
        {u"MsgDiskFull", u"Der Datenträger ist voll."},
        {u"MsgDataFolderReadOnly", u"Der Datenordner %s ist schreibgeschützt."},
        {u"MsgMediumChanged", u"In Laufwerk %s: liegt nicht mehr der gewählte Datenträger %s, sondern %s."},
        {u"MsgNothingDeleted",
         u"Es wurde nichts gelöscht. Bitte wählen Sie das Laufwerk in den Einstellungen erneut aus."},
        {u"MsgAlreadyRunning", u"TQ5 Report läuft bereits."},
        {u"MsgAlreadyRunning2", u"Das geöffnete Programmfenster wurde nach vorn geholt."},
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
    };
    return entries;
}

QString DefaultText(const QString& name)
{
    for (const TEntry& e : Entries())
        if (name == QString::fromUtf16(e.name))
            return QString::fromUtf16(e.text);
    return {};
}

QString Filled(const QString& name, const QStringList& args)
{
    const QString pattern = DefaultText(name);
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's' && next < args.size()) {
            out += args[next++];
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

QString FileErrorReason(const QString& path, bool writing)
{
    const QFileInfo file(path);
    QFileInfo folder(file.absolutePath());
    // The nearest folder that exists tells about the medium.
    QString existing = folder.absoluteFilePath();
    while (!existing.isEmpty() && !QFileInfo(existing).exists()) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    // A file where a folder should be: only the system can name that.
    if (QFileInfo(existing).exists() && !QFileInfo(existing).isDir())
        return {};
    const QStorageInfo storage(existing);
    if (writing && storage.isValid() && storage.isReadOnly())
        return u"MsgReadOnlyMedium"_s;
    if (!folder.exists())
        return u"MsgNotFound"_s;
    if (!writing && !file.exists())
        return u"MsgNotFound"_s;
    if (writing ? (file.exists() ? !file.isWritable() : !folder.isWritable()) : !file.isReadable())
        return u"MsgAccessDenied"_s;
    if (writing && storage.isValid() && storage.bytesAvailable() == 0)
        return u"MsgDiskFull"_s;
    return {};
}

namespace {

TError FileError(const QString& entry, const QString& path, const QString& systemText, bool writing)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString reason = FileErrorReason(path, writing);
    const QString reasonText = reason.isEmpty() ? systemText : DefaultText(reason);
    return TError(entry, Filled(entry, {shown, reasonText}), {shown, reasonText}, reason);
}

} // namespace

TError FileWriteError(const QString& path, const QString& systemText)
{
    return FileError(u"MsgCannotWrite"_s, path, systemText, true);
}

TError FileReadError(const QString& path, const QString& systemText)
{
    return FileError(u"MsgCannotRead"_s, path, systemText, false);
}

} // namespace OwnMessages
