#include "app/uCustomerFile.h"

#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "platform/Win1252.h"
#include "tablestore/TDatabaseFile.h"
#include "tablestore/TTable.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

const QString kFields[] = {u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s};

// The lines of a text file; CR LF, LF and a lone CR each end a line.
QList<QByteArray> SplitLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

bool IsBlank(const QByteArray& line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > 0x20)
            return false;
    return true;
}

// The first byte that is no Windows-1252 text, or -1.
int ForeignByte(const QByteArray& line)
{
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x00 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            return b;
    }
    return -1;
}

// A file from another program may be UTF-8, with a byte-order mark or without one. Its bytes
// decide, not the mark: some editors put the mark before Windows-1252 text. Text that holds a
// character beyond ASCII and is valid UTF-8 is read as UTF-8 (Windows-1252 text with umlauts is
// not valid UTF-8); everything else is Windows-1252, the program's own format. The mark goes.
bool IsUtf8(QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

QStringList SplitString(const QString& text, QChar delimiter)
{
    QStringList fields;
    QString current;
    for (const QChar c : text) {
        if (c == delimiter) {
            fields.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        fields.append(current);
    return fields;
}

int ExportCustomers(TTable& customers, const QString& fileName, TReplacedCharacters* replaced)
{
    const TBookmark here = customers.GetBookmark();
    QByteArray bytes;
    int lines = 0;
    TReplacedCharacters lost;
    customers.First();
    while (!customers.Eof()) {
        QStringList values;
        for (const QString& field : kFields)
            values.append(customers.FieldByName(field).AsString());
        // No byte the set leaves undefined either: the import refuses files that hold one.
        qsizetype count = 0;
        bytes += Win1252::EncodeDefined(values.join(u';'), &count) + "\r\n";
        if (count > 0) {
            lost.count += count;
            lost.customers.append(values[0]);
        }
        ++lines;
        customers.Next();
    }
    if (here.IsValid() && customers.BookmarkValid(here))
        customers.GotoBookmark(here);

    TSafeFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        throw OwnMessages::FileWriteError(fileName, file.errorString());
    if (replaced)
        *replaced = lost;
    return lines;
}

int ImportCustomers(TTable& customers, const QString& fileName)
{
    QByteArray bytes = RegularFile::ReadAll(fileName);
    const bool utf8 = IsUtf8(bytes);

    // Everything up to the first blank line is checked before the first customer is appended.
    QList<QByteArray> lines = SplitLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsBlank(lines[i])) {
            lines.resize(i);
            break;
        }
        if (const int b = utf8 ? (lines[i].contains('\0') ? 0 : -1) : ForeignByte(lines[i]); b >= 0) {
            const QStringList args{QDir::toNativeSeparators(fileName), QString::number(i + 1),
                                   QString::asprintf("0x%02X", b)};
            throw TError(u"MsgNoTextFile"_s, OwnMessages::Filled(u"MsgNoTextFile"_s, args), args);
        }
    }

    TDatabaseFile* db = customers.Database();
    const bool ownTransaction = db && db->Connected() && !db->InTransaction();
    if (ownTransaction)
        db->StartTransaction();
    int appended = 0;
    try {
        for (const QByteArray& line : lines) {
            const QStringList values = SplitString(utf8 ? QString::fromUtf8(line) : Win1252::Decode(line));
            customers.Append();
            for (qsizetype f = 0; f < 6 && f < values.size(); ++f)
                customers.FieldByName(kFields[f]).SetAsString(values[f]);
            customers.Post();
            ++appended;
        }
    } catch (...) {
        if (customers.State() == TDataSetState::Insert)
            customers.Cancel();
        // What was appended before the error stays.
        if (ownTransaction && db->InTransaction())
            db->Commit();
        throw;
    }
    if (ownTransaction)
        db->Commit();
    return appended;
}
