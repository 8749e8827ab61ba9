// The Windows side of the platform layer against the real system calls. These run under Wine
// (scripts/test-windows.sh), whose prefix maps a scratch folder as a removable drive and a second
// removable drive without a medium, and whose user name carries umlauts.
#if defined(_WIN32) || defined(WIN32) // WIN32 for moc, which knows no compiler macros

#include "platform/Platform.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString Env(const char* name)
{
    return QDir::fromNativeSeparators(qEnvironmentVariable(name));
}

// A drive letter the test run maps, from the environment scripts/test-windows.sh sets.
QChar MappedLetter(const char* variable)
{
    const QString letter = qEnvironmentVariable(variable);
    return letter.size() == 1 ? letter.at(0) : QChar();
}

// Sets the default value of a key below the classes root.
bool SetUserClass(const QString& key, const QString& value)
{
    HKEY h = nullptr;
    const std::wstring path = key.toStdWString();
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring data = value.toStdWString();
    const bool ok = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   DWORD((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

void RemoveUserClass(const QString& key)
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key.toStdWString().c_str());
}

} // namespace

class TWindowsSystemTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY2(!MappedLetter("TQ5_WINE_CARD_DRIVE").isNull(),
                 "run through scripts/test-windows.sh, which maps the drives these tests use");
    }
    void cleanup()
    {
        Platform::SetDriveProvider(nullptr);
        Platform::SetSpecialFolderRoot({});
    }

    // The known folders of the user and of the machine, with the user's name in them as it is.
    void knownFolders()
    {
        Platform::SetSpecialFolderRoot({});
        const QString documents = Platform::SpecialFolder(Platform::TSpecialFolder::Personal);
        const QString common = Platform::SpecialFolder(Platform::TSpecialFolder::CommonAppData);
        QVERIFY2(documents.startsWith(Env("USERPROFILE") + u'/'), qPrintable(documents));
        QVERIFY2(QFileInfo(documents).isDir(), qPrintable(documents));
        QCOMPARE(common, Env("ProgramData"));
        QVERIFY(!documents.endsWith(u'/') && !common.endsWith(u'/'));
        QVERIFY(!documents.contains(u'\\') && !common.contains(u'\\'));
        // Another folder number goes through the old shell call.
        QCOMPARE(Platform::SpecialFolder(0x0026), Env("ProgramFiles"));
    }

    void userNameAndProfileKeepUmlauts()
    {
        const QString user = Platform::UserName();
        QCOMPARE(user, qEnvironmentVariable("USERNAME"));
        QVERIFY2(user.contains(u'ü'), qPrintable(user + u" (scripts/test-windows.sh runs as Jürgen)"_s));
        QVERIFY(Env("USERPROFILE").endsWith(u'/' + user));
    }

    void temporaryFolderFollowsTmp()
    {
        const QString tmp = QDir::fromNativeSeparators(qEnvironmentVariable("TMP"));
        QVERIFY(!tmp.isEmpty());
        QCOMPARE(Platform::TempFolder(), tmp.endsWith(u'/') ? tmp : tmp + u'/');
    }

    void languageAbbreviationOfTheUser()
    {
        Platform::SetUserLocale(std::nullopt);
        const QString code = Platform::UserLanguageAbbreviation();
        QCOMPARE(code.size(), 3);
        QCOMPARE(code, code.toUpper());
        QCOMPARE(code.left(2), Platform::LanguageAbbreviation(QLocale::system()).left(2));
    }

    // The program the registry names for a file type, through the extension's own command or its
    // file type's, with a path that holds umlauts and blanks.
    void associatedProgramFromTheRegistry_data()
    {
        QTest::addColumn<bool>("throughType");
        QTest::newRow("extension's own command") << false;
        QTest::newRow("file type's command") << true;
    }
    void associatedProgramFromTheRegistry()
    {
        QFETCH(bool, throughType);
        const QString program = u"C:\\Programme\\Büro Tabelle\\Tabelle.exe"_s;
        const QString command = u'"' + program + u"\" /e \"%1\""_s;
        const auto removeAll = [] {
            RemoveUserClass(u".tq5x"_s);
            RemoveUserClass(u"TQ5Test.Sheet"_s);
        };
        removeAll();
        const auto cleanUp = qScopeGuard(removeAll);
        QCOMPARE(Platform::AssociatedProgram(u"TQ5X"_s), QString());
        if (throughType) {
            QVERIFY(SetUserClass(u".tq5x"_s, u"TQ5Test.Sheet"_s));
            QVERIFY(SetUserClass(u"TQ5Test.Sheet\\shell\\open\\command"_s, command));
        } else {
            QVERIFY(SetUserClass(u".tq5x\\shell\\open\\command"_s, command));
        }
        QCOMPARE(Platform::AssociatedProgram(u"TQ5X"_s), program);
    }

    // The scratch folder Wine maps as a removable drive: its type, label, file system and sizes,
    // and files written through its letter land in the folder.
    void removableDriveThroughTheDriveTable()
    {
        const QChar letter = MappedLetter("TQ5_WINE_CARD_DRIVE");
        const auto drive = Platform::Drive(letter.toLower());
        QVERIFY(drive.has_value());
        QCOMPARE(drive->type, Platform::TDriveType::Removable);
        QCOMPARE(drive->root, QString(letter) + u":/"_s);
        QVERIFY(drive->mediumPresent);
        QVERIFY(!drive->fileSystem.isEmpty());
        QVERIFY(drive->total > 0 && drive->free >= 0 && drive->free <= drive->total);
        qint64 total = 0;
        QVERIFY(Platform::DriveTotalSize(letter, &total));
        QCOMPARE(total, drive->total);

        const QString name = u"TQ5_Müller.DAT"_s;
        QFile file(Platform::DriveRoot(letter) + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("KN=1\r\n"), qint64(6));
        file.close();
        const auto removeFile = qScopeGuard([&] { QFile::remove(file.fileName()); });
        // Wine keeps the name as UTF-8 on the host.
        QVERIFY(QFile::exists(Platform::DriveRoot(letter) + name));
        QVERIFY(QDir(Platform::DriveRoot(letter)).entryList(QDir::Files).contains(name));
    }

    // A removable drive that holds no medium: present in the list, no medium, no size, and no
    // system box asking for a disk (the box would hang this headless run).
    void removableDriveWithoutMedium()
    {
        const QChar letter = MappedLetter("TQ5_WINE_EMPTY_DRIVE");
        QVERIFY(!letter.isNull());
        const auto drive = Platform::Drive(letter);
        QVERIFY(drive.has_value());
        QCOMPARE(drive->type, Platform::TDriveType::Removable);
        QVERIFY(!drive->mediumPresent);
        QVERIFY(!Platform::DriveTotalSize(letter));
        QVERIFY(!Platform::DriveTotalSize(u'Q')); // a letter with no drive at all
        QVERIFY(!Platform::Drive(u'Q').has_value());
    }
};

TQ5_TEST(TWindowsSystemTest)
#include "tst_WindowsSystem.moc"

#endif
