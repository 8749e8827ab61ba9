#pragma once

#include <cstddef>
#include <cstdint>
#include <QList>
#include <QString>
#include <stdexcept>

// The bodies of the fuzz targets: one function per kind of file that people pass around. Each
// feeds the bytes through the program's own code and checks what must hold whatever the bytes
// are; a broken rule throws TFuzzFailure. The libFuzzer mains of fuzz/ call them, and so does the
// normal test that replays fuzz/regress/<target>/ with g++.
//
// They expect a QApplication and a home of their own (HOME, XDG_DATA_HOME, TMPDIR pointing at a
// scratch folder), as the test main and FuzzMain.cpp set up.
struct TFuzzFailure : std::runtime_error
{
    explicit TFuzzFailure(const QString& what) : std::runtime_error(what.toStdString()) {}
};

namespace Fuzz {

using TBody = void (*)(const uint8_t* data, size_t size);
struct TTarget
{
    const char* name; // its folder in fuzz/regress
    TBody body;
};
// Every target, in a fixed order.
const QList<TTarget>& Targets();
TBody Find(const QString& name);

// A card file "KUNDE.DAT" imported into a fresh database again and again until an import adds
// nothing (twice when the first import read the whole file and left nothing on the card).
void CardImport(const uint8_t* data, size_t size);
// A settings file read by LoadSettings, then key by key read, written and read back.
void IniFile(const uint8_t* data, size_t size);
// A language file applied to the message catalogue and a window with every kind of caption.
void LanguageFile(const uint8_t* data, size_t size);
// A customer text file imported, exported and imported again.
void CustomerFile(const uint8_t* data, size_t size);
// A ";"-separated text file converted into a worksheet.
void Worksheet(const uint8_t* data, size_t size);
// Text for the PDF writer: information strings and page texts.
void PdfStrings(const uint8_t* data, size_t size);
// A database file opened, walked and repaired.
void Database(const uint8_t* data, size_t size);
// A logo file read as a PNG reduced while it is read.
void LogoPng(const uint8_t* data, size_t size);

// The database the database target's corpus starts from: the program's three tables with a few
// customers, tests and readings.
QByteArray DatabaseSeed();

} // namespace Fuzz
