/*
 * Reads and writes the card's line format: key matching and value extraction for the import, and
 * Windows-1252 lines ending in CR LF for writing. TLineReader pulls the device in 64 KiB chunks
 * into a byte buffer with a read position and decodes one line at a time into the caller's string.
 * Fill drops consumed bytes before reading more, and m_skipLf carries a CR from the end of one
 * chunk to the next, so a CR LF split across two reads still ends only one line. A failed write
 * throws and names the file when the device is a named file.
 */
#include "card/MeasurementFile.h"

#include "platform/DecimalNumber.h"
#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "platform/Win1252.h"

#include <QFileDevice>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {

char16_t AsciiUpper(char16_t c)
{
    // Only ASCII a to z are folded; accented letters compare exactly.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsKey(QStringView key, QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    // Key "KN" matches "kn=4711", where "=" is at 2, but not " KN=4711" or "KN =4711", where "="
    // stands at 3.
    if (eq < 0 || eq != key.size())
        return false;
    for (qsizetype i = 0; i < eq; ++i)
        if (AsciiUpper(line[i].unicode()) != AsciiUpper(key[i].unicode()))
            return false;
    return true;
}

QString KeyValue(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1).toString();
}

bool IsReadingRow(QStringView line)
{
    // The first character after leading blanks decides; trailing blanks cannot matter.
    for (const QChar c : line) {
        // Every code unit up to 0x20 is skipped, control characters as well as blanks, so a tab
        // followed by "-3" is a reading row.
        if (c.unicode() <= 0x20)
            continue;
        return c == u'-' || IsDigit(c);
    }
    return false;
}

QString PadRight(const QString& text, int length)
{
    if (text.size() >= length)
        return text;
    return text + QString(length - text.size(), u' ');
}

QString TrimValue(QStringView value)
{
    qsizetype b = 0;
    qsizetype e = value.size();
    // Uses the same 0x20 threshold as IsReadingRow.
    while (b < e && value[b].unicode() <= 0x20)
        ++b;
    while (e > b && value[e - 1].unicode() <= 0x20)
        --e;
    return value.mid(b, e - b).toString();
}

QStringView ReadingValueText(QStringView row)
{
    const qsizetype semi = row.indexOf(u';');
    // "12;3.5" gives "3.5", and "3.5" with no ";" gives itself. Both mid and left stop at the
    // row's end, and a ";" at the end gives an empty view.
    return semi < 0 ? row.left(30) : row.mid(semi + 1, 30);
}

bool IsNumber(QStringView text, double* value)
{
    // A point without digits and a number beyond a double are no reading.
    double v = 0;
    // *value is left untouched unless the whole text is a number.
    if (ReadDecimal(text, &v) != TDecimal::Number)
        return false;
    if (value)
        *value = v;
    return true;
}

QByteArray TextLine(QStringView text)
{
    QByteArray line = Win1252::Encode(text);
    line.append("\r\n");
    return line;
}

QByteArray KeyLine(QStringView key, QStringView value)
{
    QByteArray line = Win1252::Encode(key);
    line.append('=');
    line.append(Win1252::Encode(value));
    line.append("\r\n");
    return line;
}

namespace {
void WriteBytes(QIODevice& file, const QByteArray& bytes)
{
    // A short write counts as a failure, not only a -1 result.
    if (file.write(bytes) != bytes.size()) {
        // A file on disk is looked at for the cause; of any other device only the system can tell.
        if (const auto* named = qobject_cast<QFileDevice*>(&file); named && !named->fileName().isEmpty())
            throw OwnMessages::FileWriteError(named->fileName(), file.errorString());
        // With no file name to give, the first argument stays empty.
        throw OwnMessages::Error(u"MsgCannotWrite"_s, {QString(), file.errorString()});
    }
}
} // namespace

void WriteKeyLine(QIODevice& file, QStringView key, QStringView value)
{
    WriteBytes(file, KeyLine(key, value));
}

void WriteTextLine(QIODevice& file, QStringView text)
{
    WriteBytes(file, TextLine(text));
}

// m_lineNumber is kept for callers that build their own text, as ImportFile does.
TLineTooLong::TLineTooLong(const QString& fileName, qint64 lineNumber, qsizetype maxBytes)
    // The catalogue's entry for an overlong card line; its German text is filled in here too.
    : TError(u"Label108"_s,
             u"Datei %1, Zeile %2: Die Zeile ist länger als %3 Zeichen und wurde nicht gelesen."_s.arg(
                 fileName, QString::number(lineNumber), QString::number(maxBytes)),
             {fileName, QString::number(lineNumber), QString::number(maxBytes)}),
      m_lineNumber(lineNumber)
{
}

TLineReader::TLineReader(QIODevice& device, const QString& fileName) : m_device(device), m_fileName(fileName)
{
}

bool TLineReader::Fill()
{
    // Once a read has returned nothing, no further read is tried.
    if (m_eof)
        return false;
    // Compacting first keeps the buffer to about one chunk plus the unfinished line, not the whole
    // file.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    constexpr qsizetype chunk = 64 * 1024;
    const qsizetype old = m_buffer.size();
    // The buffer grows by a full chunk for the read and is then cut to the bytes that came, or
    // back to its old size on error, so it holds only real bytes.
    m_buffer.resize(old + chunk);
    const qint64 got = m_device.read(m_buffer.data() + old, chunk);
    if (got < 0) {
        m_buffer.resize(old);
        if (const auto* named = qobject_cast<QFileDevice*>(&m_device); named && !named->fileName().isEmpty())
            throw OwnMessages::FileReadError(named->fileName(), m_device.errorString());
        throw OwnMessages::Error(u"MsgCannotRead"_s, {m_fileName, m_device.errorString()});
    }
    m_buffer.resize(old + got);
    m_eof = got == 0;
    return got > 0;
}

bool TLineReader::ReadLine(QString* line)
{
    // The line is decoded straight from the read buffer into the caller's string, whose storage
    // is reused from line to line.
    line->resize(0);
    bool any = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !Fill())
            break;
        // The previous line ended in CR: an LF that follows, even at the start of a new chunk,
        // belongs to that line end.
        if (m_skipLf) {
            m_skipLf = false;
            if (m_buffer[m_pos] == '\n') {
                ++m_pos;
                continue;
            }
        }
        const char* begin = m_buffer.constData() + m_pos;
        const qsizetype avail = m_buffer.size() - m_pos;
        qsizetype len = 0;
        while (len < avail && begin[len] != '\n' && begin[len] != '\r')
            ++len;
        // A file ending in CR LF yields no trailing empty line: after that end, the buffer is
        // empty and Fill fails, so any stays false.
        any = true;
        const qsizetype old = line->size();
        // The check is written as a subtraction so old + len cannot overflow. Each byte becomes
        // one character, so the limit holds while a line grows across chunks.
        if (len > MaxLineBytes - old)
            throw TLineTooLong(m_fileName, m_lineNumber + 1, MaxLineBytes);
        line->resize(old + len);
        QChar* out = line->data() + old;
        for (qsizetype i = 0; i < len; ++i) {
            const auto b = static_cast<unsigned char>(begin[i]);
            // ASCII bytes map straight across; the other bytes go through the code-page table.
            out[i] = b < 0x80 ? QChar(char16_t(b)) : Win1252::DecodeChar(b);
        }
        m_pos += len;
        // When len equals avail, no line end is in this chunk, so the line goes on after the next
        // Fill.
        if (len < avail) {
            // A line end: CR LF counts once.
            m_skipLf = begin[len] == '\r';
            ++m_pos;
            ++m_lineNumber;
            return true;
        }
    }
    // The text after the last line end still counts as a line when the file ends.
    if (!any)
        return false;
    ++m_lineNumber;
    return true;
}
