#pragma once

#include <QByteArray>
#include <QString>

// Single-byte text on disk (INI and language files, card files, CSV, PDF strings, worksheets)
// is Windows-1252. A character outside the set becomes "?". The five bytes the set leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1 controls of the same number and encode
// back to those bytes, so that decoding and encoding give every byte back unchanged.
namespace Win1252 {
QByteArray Encode(QStringView text);
QString Decode(QByteArrayView bytes);
// As Encode, but no byte the set leaves undefined either: U+0081, U+008D, U+008F, U+0090 and
// U+009D become "?" as well, for readers that trust the code page a file declares. replaced, when
// given, gets the number of characters that became "?" (a "?" of the text itself is no such).
QByteArray EncodeDefined(QStringView text, qsizetype* replaced = nullptr);
// The byte of one character, or '?' when the set has none.
char EncodeChar(QChar c);
QChar DecodeChar(unsigned char b);
} // namespace Win1252
