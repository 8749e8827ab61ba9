#pragma once

#include "platform/Platform.h"
#include "tablestore/TTable.h"

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

class QFileInfo;
class TDatabase;
class TCardImport;
class TCardReport;

// What the caller lends the card import and the customer transfer: the open tables, whom the run
// tells what it does, and the importer.
struct TCardHost
{
    TDatabase* database = nullptr;
    // Messages, questions, progress, status text, the lists and the protocol; never null.
    TCardReport* report = nullptr;
    // The importer (the program's "DatabaseImpExpFrm"); one for the run when unset.
    TCardImport* importer = nullptr;
};

// True while an import or a customer transfer runs. Every operation that changes the tables asks
// it first; the import and the transfer refuse to start a second time.
bool CardExchangeBusy();

// Whether a drive may be the card (Platform::CardFault), the program's data folder and the user's
// documents folder counting with the system's folders.
Platform::TCardFault CardDriveFault(const Platform::TDriveInfo& drive, QString* folder = nullptr);

// Why the card operations may not use DataDrive now: the drive is not removable, its folder is or
// lies above a folder of the system or of the program, or it holds another medium than the one
// the user chose. The text names the drive and the reason, and says that nothing was changed;
// empty when the drive may serve as the card. A blank letter, a missing drive or a drive without
// medium is no refusal here, unless a medium was chosen: each operation says so in its own words.
QString DataDriveRefusal();
// The root folder of the card drive (DataDrive); throws MsgDriveNotFound, naming the letter (a
// blank for none), when the drive cannot be found.
QString CardRoot();

// The button "Von Karte laden": checks the card drive (DataDrive), imports every measurement file
// of the card and writes the duration into the protocol; tests that found no customer to go to are
// reported in a message at the end. Throws TError when an error ended the
// import (the caller's guard shows it); the window's lists, cursor and progress are restored
// either way. Refreshing the browser's buttons and selections afterwards is the caller's part.
void LoadMesFromCard(const TCardHost& host);
// Lists and imports the card's files with progress, status text and hidden lists. Returns the
// number of tests that were not stored because no customer was current.
int ImportCardFiles(const TCardHost& host);
// The largest card file the import reads; the card's own files are far smaller.
inline constexpr qint64 MaxCardFileSize = qint64(512) * 1024 * 1024;
// Adds the full path of every "*.DAT" entry of the folder that is a regular file of at most
// MaxCardFileSize bytes. Anything else (a named pipe, a device, a link, a larger file) would keep
// the import reading for ever or for hours: it is left out, and when skipped is given, a line
// naming it and the reason goes there.
void ListCardFiles(const QString& root, QStringList& list, QStringList* skipped = nullptr);
// Why a card entry cannot be imported (the protocol's words), or an empty text when it can.
QString CardFileRefusal(const QFileInfo& entry);

// The button "Auf Karte speichern": after the question, empties the card's root folder and writes
// one customer file "TQ5_<n>.DAT" per selected customer (in selection order). More than 500
// selected customers are refused before anything on the card is touched. The caller has checked
// that the card drive can be reached. Throws TError when a customer file cannot be written.
void TransferCustomersToCard(const TCardHost& host, const QList<TBookmark>& selection);
// Deletes every file (not the folders) in the card's root folder, with progress; false when a file
// could not be deleted.
bool ClearCard(const QString& root, TCardReport& report);

// Removes one file from the card, a read-only one too (Windows refuses to delete those as they
// are); a link goes itself and whatever it names is not touched. False when it is still there.
bool RemoveCardFile(const QFileInfo& entry);

// The six lines of a customer file: KN, K1 to K5, each value padded to 30 characters.
QByteArray CustomerFileBytes(const QString& kn, const QString& k1, const QString& k2, const QString& k3,
                             const QString& k4, const QString& k5);

// Whether the service windows may write to or empty DataDrive now; when not, the user is told why
// in a box titled title: a card reader without its card by "MsgNoCard" (a letter no drive has by
// "MsgDriveNotFound"), else by DataDriveRefusal.
bool CardUsable(TCardReport& report, const QString& title);
// The demonstration window's "Testdaten von Karte löschen": deletes every file of the card's root
// folder in name order, each one named in the status text; a file that stays is reported in a box
// titled title and the next one is deleted all the same.
void DeleteCardFiles(TCardReport& report, const QString& title);
// The settings' "Demodaten erzeugen": after the question, empties the card's root folder and
// copies the demonstration files of the data folder ("Demodata") onto it, each file named in the
// status text. A file that cannot be deleted ends it before anything is copied. The closing word
// and the failure have the program's title.
void CopyDemoDataToCard(TCardReport& report, const QString& programTitle);
