/*
 * Keeps one table of two-letter card keys and drives both directions from it: FindCardKey and
 * ReadCardValue put a line into customer or test fields through member pointers, and the writers
 * walk the same table, so output follows its order.
 */
#include "card/CardKeys.h"

#include "card/MeasurementFile.h"

#include <QIODevice>

namespace {

using C = TCardConversion;

// Table order is the write order; each entry has a customer member, a test member, or neither for
// the block markers.
constexpr TCardKey kKeys[] = {
    {u"KN", C::Customer, &TKunde::KN},
    {u"K1", C::Customer, &TKunde::K1},
    {u"K2", C::Customer, &TKunde::K2},
    {u"K3", C::Customer, &TKunde::K3},
    {u"K4", C::Customer, &TKunde::K4},
    {u"K5", C::Customer, &TKunde::K5},
    {u"MT", C::TestType, {}, &TMessung::MT},
    {u"SD", C::Date, {}, &TMessung::SD},
    {u"SU", C::Time, {}, &TMessung::SU},
    {u"IN", C::Text, {}, &TMessung::IN},
    {u"MD", C::Text, {}, &TMessung::MD},
    {u"DS", C::Text, {}, &TMessung::DS},
    {u"DE", C::Text, {}, &TMessung::DE},
    {u"DM", C::Text, {}, &TMessung::DM},
    {u"SZ", C::Text, {}, &TMessung::SZ},
    {u"ST", C::Text, {}, &TMessung::ST},
    {u"ET", C::Text, {}, &TMessung::ET},
    {u"EH", C::Text, {}, &TMessung::EH},
    {u"KS", C::Text, {}, &TMessung::KS},
    {u"LD", C::Text, {}, &TMessung::LD},
    {u"RD", C::Text, {}, &TMessung::RD},
    {u"LR", C::Text, {}, &TMessung::LR},
    {u"LU", C::Text, {}, &TMessung::LU},
    {u"NR", C::Text, {}, &TMessung::NR},
    {u"SM", C::BlockStart},
    {u"EM", C::BlockEnd},
};

char16_t AsciiUpper(char16_t c)
{
    // Only a to z are folded, so a non-ASCII letter never matches a key.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

} // namespace

std::span<const TCardKey> CardKeys()
{
    return kKeys;
}

const TCardKey* FindCardKey(QStringView line)
{
    // A key line needs two characters then an equals sign: "kn=x" finds KN, while "K=1" or "KN:1"
    // find nothing.
    if (line.size() < 3 || line[2] != u'=')
        return nullptr;
    const char16_t a = AsciiUpper(line[0].unicode());
    const char16_t b = AsciiUpper(line[1].unicode());
    for (const TCardKey& key : kKeys)
        if (key.name[0] == a && key.name[1] == b)
            return &key;
    return nullptr;
}

void ReadCardValue(const TCardKey& key, QStringView value, TKunde& kunde, TMessung& messung)
{
    switch (key.conversion) {
    case C::Customer:
        // Customer values are trimmed; test values are stored exactly as read.
        kunde.*key.customerField = TrimValue(value);
        return;
    case C::TestType:
        messung.*key.testField = value.toString();
        // The test type is kept as text and also as the number MTNR.
        messung.MTNR = StrToInt(messung.*key.testField);
        return;
    case C::Text:
    case C::Date:
    case C::Time:
        messung.*key.testField = value.toString();
        return;
    case C::BlockStart:
    case C::BlockEnd:
        return;
    }
}

QByteArray CustomerKeyLines(const TKunde& kunde)
{
    QByteArray lines;
    for (const TCardKey& key : kKeys)
        if (key.customerField)
            lines += KeyLine(key.Name(), PadRight(kunde.*key.customerField));
    return lines;
}

void WriteCustomerKeys(QIODevice& file, const TKunde& kunde)
{
    for (const TCardKey& key : kKeys)
        if (key.customerField)
            WriteKeyLine(file, key.Name(), PadRight(kunde.*key.customerField));
}

void WriteTestKeys(QIODevice& file, const TMessung& messung)
{
    for (const TCardKey& key : kKeys) {
        // Empty test fields are left out; SM is written with an empty value at its table place,
        // after the test lines.
        if (key.testField && !(messung.*key.testField).isEmpty())
            WriteKeyLine(file, key.Name(), messung.*key.testField);
        else if (key.conversion == C::BlockStart)
            WriteKeyLine(file, key.Name(), {});
    }
}

void WriteBlockEnd(QIODevice& file)
{
    for (const TCardKey& key : kKeys)
        if (key.conversion == C::BlockEnd)
            WriteKeyLine(file, key.Name(), {});
}
