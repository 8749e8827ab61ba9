#pragma once

#include <memory>
#include <QString>
#include <QStringList>

// An INI file read and written like the Windows profile functions do it: sections and keys are
// found without regard to case and surrounding blanks, values are read with surrounding blanks
// removed, the file is single-byte Windows-1252 text with CR LF line ends, and every section, key,
// comment and line the program did not touch is kept as it was. No handle stays open between
// calls, and the first write creates the file.
//
// One object reads and splits the file once: further calls use what it read as long as the file
// on disk has not changed meanwhile. A write that changes nothing (the key holds that value
// already) writes nothing; any other write puts the whole file in place at once, or, between
// BeginGroup and EndGroup, once at EndGroup.
//
// Reading never fails: a missing, unreadable or garbled file reads as far as it makes sense and
// gives the defaults elsewhere; so does a pipe, a device or a folder under the file's name, which
// is never opened (and a write to it is refused). A link is read through but never written
// through: the first write puts a file of our own in the link's place and leaves what it named as
// it was. Writing throws TError with the system's message when the file
// cannot be written (for example because its folder does not exist).
class TIniFile
{
public:
    explicit TIniFile(QString path);
    ~TIniFile();
    TIniFile(const TIniFile& other);
    TIniFile& operator=(const TIniFile& other);

    const QString& FileName() const { return m_path; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // A value that is a whole decimal number (optionally signed), else the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // True when the value is a whole number other than 0; a missing or non-numeric value gives the default.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Written as "1" or "0".
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The keys of a section, in file order, as they are spelled in the file.
    QStringList ReadSection(const QString& section) const;
    // The names of every section, in file order.
    QStringList ReadSections() const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Between these the file is read once (at the first call that needs it) and not looked at
    // again, and the writes collect until EndGroup puts the file in place once, when anything
    // changed. EndGroup throws as a write does; an object destroyed inside a group drops what the
    // group wrote. Groups nest; the outermost EndGroup writes.
    void BeginGroup();
    void EndGroup();

private:
    struct TLines;
    TLines& Lines() const;
    void Changed();

    QString m_path;
    mutable std::unique_ptr<TLines> m_lines;
    int m_group = 0;
    bool m_dirty = false;
};
