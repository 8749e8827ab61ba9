#pragma once

#include "card/ImportRecords.h"

#include <QByteArray>
#include <QStringView>

#include <span>

class QIODevice;

// The keys of a measurement file, each once: its two letters, the field of the pending customer or
// test its value goes into, and how the value is converted between the line and the field. The
// import reads by it, the customer transfer and the demonstration data write by it.

// How a key's value passes between its line and its field.
enum class TCardConversion
{
    // A customer text: padded with blanks to 30 characters when written, trimmed of blanks and
    // control characters when read.
    Customer,
    // A value of the test, as it stands either way; the store takes it as text.
    Text,
    // The test type "MT": as it stands, and its number goes into MTNR as well (a whole number,
    // else the conversion error "'x' ist kein gültiger Integerwert").
    TestType,
    // The start date "SD" ("dd.mm.yy"), as it stands; the store takes it as a date.
    Date,
    // The start time "SU", as it stands; the store takes it as a time of day.
    Time,
    // "SM": the test's key lines are complete, its reading rows follow. No value.
    BlockStart,
    // "EM": the reading rows of the test end. No value.
    BlockEnd
};

struct TCardKey
{
    char16_t name[3];
    TCardConversion conversion;
    // The field the value goes into: one of the two, or neither for SM and EM.
    QString TKunde::*customerField = nullptr;
    QString TMessung::*testField = nullptr;

    QStringView Name() const { return QStringView(name, 2); }
};

// Every key, in the order a file writes them: KN, K1 to K5, MT, SD, SU, IN, MD, DS, DE, DM, SZ,
// ST, ET, EH, KS, LD, RD, LR, LU, NR, SM, then the rows and EM.
std::span<const TCardKey> CardKeys();

// The known key of a line: two characters, compared without regard to ASCII letter case, and "="
// straight after them. Null for any other line (a reading row, an unknown key, "K1 =x").
const TCardKey* FindCardKey(QStringView line);

// Puts the value of a key line into its field of kunde or messung. Throws TError when the value
// cannot be converted (a test type that is no whole number); SM and EM change nothing.
void ReadCardValue(const TCardKey& key, QStringView value, TKunde& kunde, TMessung& messung);

// The six customer lines, KN and K1 to K5, each value padded.
QByteArray CustomerKeyLines(const TKunde& kunde);
// Writes the six customer lines; throws TError naming the file when a write fails.
void WriteCustomerKeys(QIODevice& file, const TKunde& kunde);
// Writes the key lines of a test from MT to NR and the "SM" line after them; a key whose value is
// empty is left out, as reading it would leave the field empty all the same. The reading rows
// and "EM" (WriteBlockEnd) are the caller's. Throws TError naming the file when a write fails.
void WriteTestKeys(QIODevice& file, const TMessung& messung);
// Writes the "EM" line.
void WriteBlockEnd(QIODevice& file);
