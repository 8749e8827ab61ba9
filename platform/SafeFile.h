#pragma once

#include <memory>
#include <QFile>
#include <QIODevice>
#include <QString>

class QTemporaryFile;

// Every file the program writes goes in place in one step: its bytes go into a new file beside it,
// which then takes the name (a rename). A crash or a full disk leaves the old file or the new one,
// never half of one, and a link planted under the name is replaced by the file, never written
// through: what it named stays as it was. A pipe, a device or a folder under the name is refused.
// A folder that takes no new file may still let a file of its own be rewritten in place.
//
// Used like QSaveFile: open, write, commit; a device closed or destroyed without commit leaves
// nothing behind.
class TSafeFile : public QIODevice
{
public:
    explicit TSafeFile(QString path);
    ~TSafeFile() override;

    // The name the file will have.
    QString fileName() const { return m_path; }

    // Write only; false with errorString() when no file can be made for the name.
    bool open(OpenMode mode) override;
    // Sends what is written to the disk; false once any write failed (a full disk shows here).
    bool flush();
    // Puts what is written in place; false with errorString() when any write failed, and then the
    // old file stays and the new bytes are gone.
    bool commit();
    // Drops what was written.
    void cancelWriting();
    // Closing without commit drops what was written.
    void close() override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(const QString& error);

    QString m_path;
    std::unique_ptr<QTemporaryFile> m_temp;
    std::unique_ptr<QFile> m_direct; // the file itself, where its folder takes no new file
    bool m_failed = false;
};

namespace SafeFile {

// Writes the bytes as the file's whole content through TSafeFile. Throws TError naming the file,
// with the reason in the user's language, when it cannot be written.
void Write(const QString& path, const QByteArray& bytes);

} // namespace SafeFile
