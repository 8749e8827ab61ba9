#pragma once

#include "platform/TError.h"

#include <QString>
#include <QStringList>

// Messages of the program's own beyond the message catalogue's numbered entries. The catalogue
// (shell/TMessageCatalogue.h) holds them after those under these names, so that the language files
// translate them like its entries; code below the windows names them in the errors it raises.
namespace OwnMessages {

struct TEntry
{
    const char16_t* name;
    const char16_t* text; // built-in German text; "%s" is filled with the arguments in order
};

// Every own message, in the order the catalogue holds them.
const QList<TEntry>& Entries();
// The built-in text of an own message; empty for an unknown name.
QString DefaultText(const QString& name);
// The built-in text with each "%s" filled with the next argument.
QString Filled(const QString& name, const QStringList& args);
// An error in the words of an own message, with its built-in text filled with the arguments; the
// error box shows it in the current language.
TError Error(const QString& name, const QStringList& args);

// True when no file can be made in the folder: it, or when it is missing the nearest folder above
// it, is a folder the user may not write into or lies on a read-only medium.
bool FolderIsReadOnly(const QString& folder);

// The own message that says why a file or folder could not be written (or read), found by looking
// at the place: a read-only medium, a folder or file without permission, a full medium, a missing
// folder, a file where a folder should be, a folder, a pipe or a device where the file should be. Empty when
// none of these is the cause; then only the system can say.
QString FileErrorReason(const QString& path, bool writing);
// "The file ... cannot be written: <reason>", with the system's text as reason when no own one fits.
TError FileWriteError(const QString& path, const QString& systemText);
TError FileReadError(const QString& path, const QString& systemText);

} // namespace OwnMessages
