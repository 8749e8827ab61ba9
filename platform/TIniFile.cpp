#include "platform/TIniFile.h"

#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "platform/Win1252.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The name of a section header line, or a null text for any other line.
QString SectionName(const QByteArray& line)
{
    // Most lines are keys: only a line whose first byte other than white space (in Windows-1252:
    // tab to carriage return, blank, no-break space) is "[" needs decoding.
    qsizetype first = 0;
    while (first < line.size() &&
           (line[first] == ' ' || line[first] == '\xa0' || (line[first] >= '\t' && line[first] <= '\r')))
        ++first;
    if (first == line.size() || line[first] != '[')
        return {};
    const QString text = Win1252::Decode(line).trimmed();
    if (!text.startsWith(u'['))
        return {};
    qsizetype end = text.indexOf(u']');
    if (end < 0)
        end = text.size();
    QString name = text.mid(1, end - 1).trimmed();
    if (name.isNull())
        name = u""_s;
    return name;
}

// The key of a key line; a null text for blank lines, comments and lines without "=". The key
// ends at the first "=", which is one byte in Windows-1252, so only the key is decoded.
QString KeyOf(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    const QString key = Win1252::Decode(QByteArrayView(line).first(eq < 0 ? line.size() : eq)).trimmed();
    if (key.startsWith(u';') || key.startsWith(u'[') || eq < 0 || key.isEmpty())
        return {};
    return key;
}

QString ValueOf(const QByteArray& line)
{
    return Win1252::Decode(QByteArrayView(line).sliced(line.indexOf('=') + 1)).trimmed();
}

// Names and keys are found without regard to case and surrounding blanks.
QString Folded(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

// A line break inside a value or key would break the file apart into other keys or sections.
QString OneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The first of several equal names counts.
void AddFirst(QHash<QString, qsizetype>& index, const QString& name, qsizetype at)
{
    if (!index.contains(name))
        index.insert(name, at);
}

bool ToInteger(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

// What tells that the file on disk is no longer the one that was read.
struct TStamp
{
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;

    static TStamp Of(const QString& path)
    {
        const QFileInfo info(path);
        TStamp s;
        s.exists = info.exists();
        if (s.exists) {
            s.size = info.size();
            s.modified = info.lastModified();
            s.changed = info.metadataChangeTime();
        }
        return s;
    }
    bool operator==(const TStamp&) const = default;
};

} // namespace

// The file as its sections, each with its lines kept as bytes, so that a line we do not touch goes
// back unchanged. The first section holds the lines before the first header and has no name.
struct TIniFile::TLines
{
    struct TSection
    {
        QString name; // null for the lines before the first header
        QByteArray header;
        QList<QByteArray> lines;
        // Folded key -> index of its first line; made when the section is first asked for a key.
        QHash<QString, qsizetype> keys;
        bool indexed = false;

        void Index()
        {
            if (indexed)
                return;
            keys.clear();
            keys.reserve(lines.size());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString key = KeyOf(lines[i]);
                if (!key.isNull())
                    AddFirst(keys, key.toCaseFolded(), i);
            }
            indexed = true;
        }
        qsizetype Find(const QString& key)
        {
            Index();
            return keys.value(Folded(key), -1);
        }
    };

    QList<TSection> sections;
    QHash<QString, qsizetype> index; // folded section name -> its first section
    TStamp stamp;

    void Load(const QString& path)
    {
        stamp = TStamp::Of(path);
        sections.clear();
        sections.append(TSection());
        QByteArray bytes;
        try {
            bytes = RegularFile::ReadAll(path);
        } catch (const TError&) {
            // Missing, unreadable, or a pipe or device under the file's name: the defaults apply.
        }
        // CR LF, LF and a lone CR all end a line; a last line without an end counts as well.
        auto add = [&](QByteArray line) {
            QString name = SectionName(line);
            if (name.isNull()) {
                sections.last().lines.append(std::move(line));
                return;
            }
            TSection section;
            section.name = std::move(name);
            section.header = std::move(line);
            sections.append(std::move(section));
        };
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n')
                continue;
            add(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        if (start < bytes.size())
            add(bytes.mid(start));
        Reindex();
    }

    void Reindex()
    {
        index.clear();
        for (qsizetype s = 1; s < sections.size(); ++s)
            AddFirst(index, sections[s].name.toCaseFolded(), s);
    }

    TSection* Find(const QString& section)
    {
        const qsizetype s = index.value(Folded(section), -1);
        return s < 0 ? nullptr : &sections[s];
    }

    QByteArray Bytes() const
    {
        QByteArray bytes;
        qsizetype size = 0;
        for (const TSection& s : sections) {
            size += s.header.size() + 2;
            for (const QByteArray& line : s.lines)
                size += line.size() + 2;
        }
        bytes.reserve(size);
        for (const TSection& s : sections) {
            if (!s.name.isNull())
                bytes += s.header + "\r\n";
            for (const QByteArray& line : s.lines) {
                bytes += line;
                bytes += "\r\n";
            }
        }
        return bytes;
    }

    bool Empty() const { return sections.size() == 1 && sections[0].lines.isEmpty(); }
};

TIniFile::TIniFile(QString path) : m_path(std::move(path)) {}

TIniFile::~TIniFile() = default;

TIniFile::TIniFile(const TIniFile& other) : m_path(other.m_path) {}

TIniFile& TIniFile::operator=(const TIniFile& other)
{
    if (this != &other) {
        m_path = other.m_path;
        m_lines.reset();
        m_group = 0;
        m_dirty = false;
    }
    return *this;
}

TIniFile::TLines& TIniFile::Lines() const
{
    // Outside a group the file may have been changed by someone else since it was read.
    if (!m_lines || (m_group == 0 && !(TStamp::Of(m_path) == m_lines->stamp))) {
        if (!m_lines)
            m_lines = std::make_unique<TLines>();
        m_lines->Load(m_path);
    }
    return *m_lines;
}

void TIniFile::Changed()
{
    if (m_group > 0) {
        m_dirty = true;
        return;
    }
    try {
        SafeFile::Write(m_path, m_lines->Bytes());
    } catch (...) {
        // The file stays as it was: so does what this object knows of it.
        m_lines.reset();
        throw;
    }
    m_lines->stamp = TStamp::Of(m_path);
}

void TIniFile::BeginGroup()
{
    if (m_group++ == 0)
        m_dirty = false;
}

void TIniFile::EndGroup()
{
    if (m_group == 0 || --m_group > 0 || !m_dirty)
        return;
    m_dirty = false;
    Changed();
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    TLines::TSection* s = Lines().Find(section);
    const qsizetype at = s ? s->Find(key) : -1;
    return at < 0 ? def : ValueOf(s->lines[at]);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int value = def;
    if (!ToInteger(ReadString(section, key, QString()), &value))
        return def;
    return value;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TLines& file = Lines();
    const QByteArray encoded = Win1252::Encode(OneLine(value));
    TLines::TSection* s = file.Find(section);
    if (!s) {
        TLines::TSection& last = file.sections.last();
        if (!file.Empty() && !(last.lines.isEmpty() ? last.header : last.lines.last()).trimmed().isEmpty())
            last.lines.append(QByteArray());
        TLines::TSection added;
        added.name = OneLine(section.trimmed());
        added.header = Win1252::Encode(u'[' + added.name + u']');
        added.lines.append(Win1252::Encode(OneLine(key.trimmed())) + '=' + encoded);
        // The name as the file will read it back (a "]" inside ends it there).
        added.name = SectionName(added.header);
        file.sections.append(std::move(added));
        file.Reindex();
    } else if (const qsizetype at = s->Find(key); at >= 0) {
        // The key keeps its spelling and spacing in the file; only the value changes, if it does
        // as it reads back (values read without their surrounding blanks).
        QByteArray& old = s->lines[at];
        if (ValueOf(old) == Win1252::Decode(encoded).trimmed())
            return;
        old = old.left(old.indexOf('=') + 1) + encoded;
    } else {
        // After the section's last non-blank line, so that the blank line before the next section
        // stays; only blank lines move, and they are no keys.
        qsizetype end = s->lines.size();
        while (end > 0 && s->lines[end - 1].trimmed().isEmpty())
            --end;
        s->lines.insert(end, Win1252::Encode(OneLine(key.trimmed())) + '=' + encoded);
        // Under the key the file will read back (a "=" inside the key ends it there).
        if (const QString added = KeyOf(s->lines[end]); s->indexed && !added.isNull())
            AddFirst(s->keys, added.toCaseFolded(), end);
    }
    Changed();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? u"1"_s : u"0"_s);
}

bool TIniFile::SectionExists(const QString& section) const
{
    return Lines().Find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    TLines::TSection* s = Lines().Find(section);
    return s && s->Find(key) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    TLines::TSection* s = Lines().Find(section);
    QStringList keys;
    if (!s)
        return keys;
    for (const QByteArray& line : s->lines) {
        const QString key = KeyOf(line);
        if (!key.isNull())
            keys.append(key);
    }
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    const TLines& file = Lines();
    for (qsizetype s = 1; s < file.sections.size(); ++s)
        names.append(file.sections[s].name);
    return names;
}

void TIniFile::EraseSection(const QString& section)
{
    TLines& file = Lines();
    const QString folded = Folded(section);
    const qsizetype before = file.sections.size();
    file.sections.removeIf(
        [&](const TLines::TSection& s) { return !s.name.isNull() && s.name.toCaseFolded() == folded; });
    if (file.sections.size() == before)
        return;
    file.Reindex();
    Changed();
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    TLines::TSection* s = Lines().Find(section);
    const qsizetype at = s ? s->Find(key) : -1;
    if (at < 0)
        return;
    s->lines.removeAt(at);
    s->indexed = false;
    Changed();
}
