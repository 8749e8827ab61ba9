#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

// What may stand under a file's name where the program looks for one of its outside files.
enum class TKind
{
    Regular,
    LinkToRegular,
    Missing,
    DanglingLink,
    Folder,
    LinkToFolder,
    Pipe,
    LinkToPipe,
    LinkToDevice,
};
Q_DECLARE_METATYPE(TKind)

namespace {

// Makes the entry; false when this system cannot make it (no named pipes).
bool MakeEntry(TKind kind, const QString& path, const QByteArray& content)
{
    const QString aside = path + u".target"_s;
    switch (kind) {
    case TKind::Regular:
        return WriteAll(path, content);
    case TKind::LinkToRegular:
        return WriteAll(aside, content) && MakeSymLink(aside, path);
    case TKind::Missing:
        return true;
    case TKind::DanglingLink:
        return MakeSymLink(aside, path);
    case TKind::Folder:
        return QDir().mkpath(path);
    case TKind::LinkToFolder:
        return QDir().mkpath(aside) && MakeSymLink(aside, path);
    case TKind::Pipe:
        return MakePipe(path);
    case TKind::LinkToPipe:
        return MakePipe(aside) && MakeSymLink(aside, path);
    case TKind::LinkToDevice:
        return QFileInfo(u"/dev/null"_s).exists() && MakeSymLink(u"/dev/null"_s, path);
    }
    return false;
}

void AddKinds()
{
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<bool>("regular");
    QTest::addColumn<QString>("reason"); // the own message that says why it is not read
    QTest::newRow("regular file") << TKind::Regular << true << QString();
    QTest::newRow("link to a regular file") << TKind::LinkToRegular << true << QString();
    QTest::newRow("missing") << TKind::Missing << false << u"MsgNotFound"_s;
    QTest::newRow("link to nothing") << TKind::DanglingLink << false << u"MsgNotFound"_s;
    QTest::newRow("folder") << TKind::Folder << false << u"MsgIsAFolder"_s;
    QTest::newRow("link to a folder") << TKind::LinkToFolder << false << u"MsgIsAFolder"_s;
    QTest::newRow("pipe") << TKind::Pipe << false << u"MsgNotRegular"_s;
    QTest::newRow("link to a pipe") << TKind::LinkToPipe << false << u"MsgNotRegular"_s;
    QTest::newRow("link to a device") << TKind::LinkToDevice << false << u"MsgNotRegular"_s;
}

} // namespace

// Outside files are read only when they are regular files (or links to one): a pipe nobody writes
// to is never opened, so nothing waits for it.
class TRegularFileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestHome> m_home;

private slots:
    void init() { m_home = std::make_unique<TTestHome>(); }
    void cleanup() { m_home.reset(); }

    void onlyRegularFilesAreRead_data() { AddKinds(); }
    void onlyRegularFilesAreRead()
    {
        QFETCH(TKind, kind);
        QFETCH(bool, regular);
        QFETCH(QString, reason);
        const QString path = m_home->path() + u"/kunden.txt"_s;
        if (!MakeEntry(kind, path, "1;Meier\r\n"))
            QSKIP("this system cannot make such an entry (tests/windows/linux-only.txt)");
        TPipeWatch watch(path);

        QCOMPARE(RegularFile::Is(path), regular);
        try {
            QCOMPARE(RegularFile::ReadAll(path), QByteArray("1;Meier\r\n"));
            QVERIFY(regular);
        } catch (const TError& e) {
            QVERIFY2(!regular, qPrintable(e.message()));
            QCOMPARE(e.entry(), u"MsgCannotRead"_s);
            QCOMPARE(e.reasonEntry(), reason);
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        }
        QVERIFY(!watch.Unblocked());
    }

    // A settings or language file that is no regular file reads as a missing one, and a write
    // leaves it where it is; a link to a regular file is read through.
    void iniFileReadsOnlyRegularFiles_data() { AddKinds(); }
    void iniFileReadsOnlyRegularFiles()
    {
        QFETCH(TKind, kind);
        QFETCH(bool, regular);
        const QString path = m_home->path() + u"/TQ5Report.INI"_s;
        if (!MakeEntry(kind, path, "[Main]\r\nLanguage=DEU\r\n"))
            QSKIP("this system cannot make such an entry (tests/windows/linux-only.txt)");
        TPipeWatch watch(path);

        TIniFile ini(path);
        QCOMPARE(ini.ReadString(u"Main"_s, u"Language"_s, u"ENG"_s), regular ? u"DEU"_s : u"ENG"_s);
        QCOMPARE(ini.SectionExists(u"Main"_s), regular);
        if (kind == TKind::Folder || kind == TKind::Pipe) {
            QVERIFY_THROWS_EXCEPTION(TError, ini.WriteString(u"Main"_s, u"Language"_s, u"FRA"_s));
            QCOMPARE(QFileInfo(path).isDir(), kind == TKind::Folder);
            QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());
        }
        QVERIFY(!watch.Unblocked());
    }

    // A settings or language file that is a link is read through; the first write puts a file of
    // the program's own in its place, and what the link named stays as it was.
    void iniFileNeverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("target"); // below the home; empty: the link names nothing
        QTest::newRow("link to a file beside it") << u"copy-of-passwd"_s;
        QTest::newRow("link to a file in another folder") << u"elsewhere/Language.DEU"_s;
        QTest::newRow("link to nothing") << QString();
    }
    void iniFileNeverWritesThroughALink()
    {
        QFETCH(QString, target);
        const QString path = m_home->path() + u"/data/TQ5Report.INI"_s;
        QVERIFY(QDir().mkpath(m_home->path() + u"/data"_s));
        const QString named = m_home->path() + u'/' + (target.isEmpty() ? u"gone"_s : target);
        const QByteArray content = "root:x:0:0:root:/root:/bin/bash\n[Main]\nLanguage=DEU\n";
        if (!target.isEmpty())
            QVERIFY(WriteAll(named, content));
        if (!MakeSymLink(named, path))
            QSKIP("this system cannot make such an entry (tests/windows/linux-only.txt)");

        TIniFile ini(path);
        QCOMPARE(ini.ReadString(u"Main"_s, u"Language"_s, u"ENG"_s), target.isEmpty() ? u"ENG"_s : u"DEU"_s);
        ini.WriteString(u"System"_s, u"DataDrive"_s, u"E"_s);
        ini.WriteString(u"Main"_s, u"Language"_s, u"FRA"_s);

        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        if (target.isEmpty()) {
            QVERIFY(!QFileInfo::exists(named));
            QCOMPARE(ReadAll(path), QByteArray("[System]\r\nDataDrive=E\r\n\r\n[Main]\r\nLanguage=FRA\r\n"));
        } else {
            QCOMPARE(ReadAll(named), content);
            // What the link showed is kept in the program's own file.
            QCOMPARE(ReadAll(path), QByteArray("root:x:0:0:root:/root:/bin/bash\r\n[Main]\r\nLanguage=FRA\r\n"
                                               "\r\n[System]\r\nDataDrive=E\r\n"));
        }
        // No temporary file stays behind.
        QCOMPARE(QDir(m_home->path() + u"/data"_s).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"TQ5Report.INI"_s});
    }

    // Whatever lies under the name of a file the program writes, what it names is never written: a
    // link of any kind gives way to the new file, a folder or a pipe refuses the write and stays.
    void safeWriteNeverGoesThroughTheName_data()
    {
        QTest::addColumn<TKind>("kind");
        QTest::addColumn<QString>("refusal"); // the own message of a refused write, else empty
        QTest::newRow("regular file") << TKind::Regular << QString();
        QTest::newRow("link to a regular file") << TKind::LinkToRegular << QString();
        QTest::newRow("missing") << TKind::Missing << QString();
        QTest::newRow("link to nothing") << TKind::DanglingLink << QString();
        QTest::newRow("folder") << TKind::Folder << u"MsgIsAFolder"_s;
        QTest::newRow("link to a folder") << TKind::LinkToFolder << QString();
        QTest::newRow("pipe") << TKind::Pipe << u"MsgNotRegular"_s;
        QTest::newRow("link to a pipe") << TKind::LinkToPipe << QString();
        QTest::newRow("link to a device") << TKind::LinkToDevice << QString();
    }
    void safeWriteNeverGoesThroughTheName()
    {
        QFETCH(TKind, kind);
        QFETCH(QString, refusal);
        const QString folder = m_home->MakeFolder(u"data"_s);
        const QString path = folder + u"/ReportFiles.lst"_s;
        const QByteArray old = "a user's notes\n";
        if (!MakeEntry(kind, path, old))
            QSKIP("this system cannot make such an entry (tests/windows/linux-only.txt)");
        const QString aside = path + u".target"_s;
        const bool asideWasFile = QFileInfo(aside).isFile();
        TPipeWatch watch(path);

        try {
            SafeFile::Write(path, "TQ5 Report PDF files 1\n");
            QVERIFY2(refusal.isEmpty(), "the write went through");
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(ReadAll(path), QByteArray("TQ5 Report PDF files 1\n"));
        } catch (const TError& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            QCOMPARE(e.entry(), u"MsgCannotWrite"_s);
            QCOMPARE(e.reasonEntry(), refusal);
            QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());
        }
        // What a link named stays as it was, and nothing else came into the folder.
        if (asideWasFile)
            QCOMPARE(ReadAll(aside), old);
        QCOMPARE(QFileInfo(aside).isSymLink(), false);
        if (kind == TKind::DanglingLink)
            QVERIFY(!QFileInfo::exists(aside));
        QStringList expected{u"ReportFiles.lst"_s};
        if (QFileInfo::exists(aside))
            expected.append(u"ReportFiles.lst.target"_s);
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            expected);
        QVERIFY(!watch.Unblocked());
    }

    // A folder that takes no new file: the program's own file there is rewritten in place (keeping
    // its rights), but a link there is not written through.
    void safeWriteInAFolderThatTakesNoNewFile()
    {
        const QString folder = m_home->MakeFolder(u"locked"_s);
        const QString own = folder + u"/TQ5Report.INI"_s, linked = folder + u"/Language.DEU"_s;
        const QString named = m_home->path() + u"/notes.txt"_s;
        QVERIFY(WriteAll(own, "old\n"));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(WriteAll(named, "notes\n"));
        const bool links = MakeSymLink(named, linked);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        if (OwnMessages::FolderIsReadOnly(folder) == false)
            QSKIP("this user may write into any folder");

        SafeFile::Write(own, "new\n");
        QCOMPARE(ReadAll(own), QByteArray("new\n"));
        QCOMPARE(QFile::permissions(own) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
                 QFile::ReadOwner | QFile::WriteOwner);
        if (links) {
            QVERIFY_THROWS_EXCEPTION(TError, SafeFile::Write(linked, "written through\n"));
            QCOMPARE(ReadAll(named), QByteArray("notes\n"));
        }
    }
};

TQ5_TEST(TRegularFileTest)
#include "tst_RegularFile.moc"
