/*
 * Checks the settings layer: where the data, settings and documents folders lie, and how
 * LoadSettings and SaveSettings read and write the settings file. Each test builds a TTestHome, so
 * folders and files start fresh, and cleanup detaches any mapped drive provider. DataDrive,
 * NoProt, Language and DataDriveMedium are globals shared by the load and save functions. Scramble
 * puts them to values no row expects, so each comparison shows LoadSettings really set them.
 * Scripted dialogs catch any message box a test does not expect. The file also checks the
 * remembered medium of the data drive and the end-of-run deletion of report PDFs listed by
 * RecordReportPdf.
 */
#include "dialogs/ErrorGuard.h"
#include "platform/Platform.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "tests/common/Immutable.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Scrambles the three settings, so that a test sees whether LoadSettings set each of them.
void Scramble()
{
    DataDrive = u'#';
    NoProt = true;
    Language = u"???"_s;
}

// Builds the path under the test home's data folder, the company folder and the program's base
// name tst_shell, with tail appended, for example "/TQ5Report.INI".
QString Expected(const TTestHome& home, const QString& tail)
{
    return home.path() + u"/data/Kestrom GmbH/tst_shell"_s + tail;
}

} // namespace

class TSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    // Tests keep their TMappedDrives on the stack. Detaching here stops the provider pointer from
    // outliving the object.
    void cleanup() { Platform::SetDriveProvider(nullptr); }

    void foldersAreMadeWhenAskedFor()
    {
        TTestHome home;
        // The company folder does not exist until GetDataFolder is asked; asking creates it.
        QVERIFY(!QFileInfo::exists(home.path() + u"/data/Kestrom GmbH"_s));
        QCOMPARE(GetDataFolder(), Expected(home, {}));
        QVERIFY(QFileInfo(Expected(home, {})).isDir());
        QCOMPARE(GetSettingsFileName(), Expected(home, u"/TQ5Report.INI"_s));
        // The documents folder also lies inside the test home, and GetDocumentsFolder creates the
        // program's subfolder in it.
        const QString documents = GetSpecialFolder(CSIDL_PERSONAL);
        QVERIFY(documents.startsWith(home.path()));
        QCOMPARE(GetDocumentsFolder(), documents + u"/tst_shell"_s);
        QVERIFY(QFileInfo(documents + u"/tst_shell"_s).isDir());
        QCOMPARE(GetSpecialFolder(CSIDL_COMMON_APPDATA), home.path() + u"/data"_s);
    }

    // The program's file name less its extension names its data folder: another name, other settings.
    void programBaseName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        QTest::newRow("installed") << u"/usr/local/bin/TQ5Report"_s << u"TQ5Report"_s;
        QTest::newRow("renamed") << u"/home/anna/TQ5Report-alt"_s << u"TQ5Report-alt"_s;
        QTest::newRow("with extension") << u"/opt/TQ5Report.bin"_s << u"TQ5Report"_s;
        // Only the last dot of the file name ends the base name, and a dot in a folder name is
        // ignored.
        QTest::newRow("dots in the name") << u"/opt/TQ5.Report.exe"_s << u"TQ5.Report"_s;
        QTest::newRow("dot in the folder only") << u"/opt/v1.2/TQ5Report"_s << u"TQ5Report"_s;
        QTest::newRow("Windows program")
            << u"C:/Program Files/Kestrom GmbH/TQ5 Report/TQ5Report.exe"_s << u"TQ5Report"_s;
    }
    void programBaseName()
    {
        QFETCH(QString, file);
        QFETCH(QString, base);
        QCOMPARE(ProgramBaseNameOf(file), base);
    }

    // The running test binary is tst_shell, the same name Expected puts into every data path.
    void theRunningProgramsName() { QCOMPARE(ProgramBaseName(), u"tst_shell"_s); }

    void loadSettings_data()
    {
        QTest::addColumn<QByteArray>("file"); // "<none>": no settings file, "<folder>": a folder in its place
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<bool>("noProt");
        QTest::addColumn<QString>("language");
        // A missing, unreadable or empty file gives the defaults: blank drive, NoProt off and ENG.
        QTest::newRow("no file") << QByteArray("<none>") << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("unreadable") << QByteArray("<folder>") << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("empty") << QByteArray() << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("as saved") << QByteArray(
                                         "[System]\r\nDataDrive=E\r\nNoProt=1\r\n[Main]\r\nLanguage=FRA\r\n")
                                  << QChar(u'E') << true << u"FRA"_s;
        QTest::newRow("blank drive") << QByteArray("[System]\r\nDataDrive= \r\n") << QChar(u' ') << false
                                     << u"ENG"_s;
        // The letter is kept in its case; it is not upper-cased.
        QTest::newRow("lower-case drive stays")
            << QByteArray("[System]\r\nDataDrive=e\r\n") << QChar(u'e') << false << u"ENG"_s;
        QTest::newRow("first letter of a longer text")
            << QByteArray("[System]\r\nDataDrive= F:\\ \r\n") << QChar(u'F') << false << u"ENG"_s;
        // NoProt is read as a number, any non-zero number turning it on. "yes" is not a number and
        // leaves it off.
        QTest::newRow("NoProt=yes") << QByteArray("[System]\r\nNoProt=yes\r\n") << QChar(u' ') << false
                                    << u"ENG"_s;
        QTest::newRow("NoProt=2") << QByteArray("[System]\r\nNoProt=2\r\n") << QChar(u' ') << true
                                  << u"ENG"_s;
        // An unknown code that is a plain name is kept as it is.
        QTest::newRow("Language=XYZ")
            << QByteArray("[Main]\r\nLanguage=XYZ\r\n") << QChar(u' ') << false << u"XYZ"_s;
        // The code becomes part of a file name in the data folder: anything but a plain name falls back.
        QTest::newRow("empty language")
            << QByteArray("[Main]\r\nLanguage=\r\n") << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("language that climbs out of the data folder")
            << QByteArray("[Main]\r\nLanguage=../../x\r\n") << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("language that is an absolute path")
            << QByteArray("[Main]\r\nLanguage=/tmp/x\r\n") << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("language with a backslash")
            << QByteArray("[Main]\r\nLanguage=DEU\\..\\x\r\n") << QChar(u' ') << false << u"ENG"_s;
        QTest::newRow("language with a blank inside")
            << QByteArray("[Main]\r\nLanguage=DE U\r\n") << QChar(u' ') << false << u"ENG"_s;
        // Each key is read only from its own section, so all three fall back here.
        QTest::newRow("keys in the wrong section")
            << QByteArray("[Main]\r\nDataDrive=E\r\nNoProt=1\r\n[System]\r\nLanguage=DEU\r\n") << QChar(u' ')
            << false << u"ENG"_s;
        // Section and key names match in any case and bare LF line ends work, while values keep
        // their case ("g", "deu").
        QTest::newRow("other case, LF only")
            << QByteArray("[system]\nDATADRIVE=g\nnoprot=1\n[MAIN]\nlanguage=deu") << QChar(u'g') << true
            << u"deu"_s;
        // The explicit length of 35 keeps the embedded zero byte. Nothing in it can be read, so
        // defaults result, with no message.
        QTest::newRow("garbled") << QByteArray("\xff\xfe[Sys\x00tem]\r\nDataDrive\r\n=E\r\n[Main]\xff", 35)
                                 << QChar(u' ') << false << u"ENG"_s;
    }
    void loadSettings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QChar, drive);
        QFETCH(bool, noProt);
        QFETCH(QString, language);
        TTestHome home;
        // A folder at the settings file's path makes the file exist but be unreadable.
        if (file == "<folder>")
            QVERIFY(QDir().mkpath(GetSettingsFileName()));
        else if (file != "<none>")
            QVERIFY(WriteAll(GetSettingsFileName(), file));
        TScriptedDialogs dialogs; // nothing is reported
        Scramble();
        LoadSettings();
        QCOMPARE(DataDrive, drive);
        QCOMPARE(NoProt, noProt);
        QCOMPARE(Language, language);
    }

    // A language value from a copied settings file must not steer the language file out of the data
    // folder, even where a folder named like a language file lets the path climb.
    void languageFileStaysInTheDataFolder()
    {
        TTestHome home;
        // Together with the prefix "Language.", the code "d/../../../x" would pass through this
        // real folder Language.d and climb out of the data folder.
        QVERIFY(QDir().mkpath(GetDataFolder() + u"/Language.d"_s));
        QVERIFY(WriteAll(GetSettingsFileName(), "[Main]\r\nLanguage=d/../../../x\r\n"));
        LoadSettings();
        QCOMPARE(Language, u"ENG"_s);
        // LanguageFileName falls back to ENG for such a code on its own, not only through
        // LoadSettings.
        QCOMPARE(LanguageFileName(u"d/../../../x"_s), GetDataFolder() + u"/Language.ENG"_s);
        TMessageCatalogue::Instance().Load(u"d/../../../x"_s);
        // The path the climbing code would have reached must not have been created by Load, while
        // the ENG file in the data folder is.
        const QString outside = QDir::cleanPath(GetDataFolder() + u"/../../x"_s);
        QVERIFY2(!QFile::exists(outside), qPrintable(outside));
        QVERIFY(QFile::exists(GetDataFolder() + u"/Language.ENG"_s));
    }

    void saveSettings()
    {
        TTestHome home;
        DataDrive = u' ';
        NoProt = false;
        Language = u"ENG"_s;
        SaveSettings();
        // The layout written: the [System] keys, a blank line, then [Main]. A blank drive is
        // written as a space after '='.
        QCOMPARE(ReadAll(GetSettingsFileName()),
                 QByteArray("[System]\r\nDataDrive= \r\nNoProt=0\r\n\r\n[Main]\r\nLanguage=ENG\r\n"));

        // The company data and the report defaults of the file are not touched.
        QVERIFY(
            WriteAll(GetSettingsFileName(), "[FirmenFrm]\r\nEdit1=Muster\r\n[System]\r\nDataDrive=E\r\n"));
        DataDrive = u'k';
        NoProt = true;
        Language = u"XYZ"_s;
        SaveSettings();
        QCOMPARE(ReadAll(GetSettingsFileName()),
                 QByteArray("[FirmenFrm]\r\nEdit1=Muster\r\n[System]\r\n"
                            "DataDrive=k\r\nNoProt=1\r\n\r\n[Main]\r\nLanguage=XYZ\r\n"));
        // Reading back what was saved gives the same values, the lower-case letter and an unknown
        // code included.
        Scramble();
        LoadSettings();
        QCOMPARE(DataDrive, QChar(u'k'));
        QVERIFY(NoProt);
        QCOMPARE(Language, u"XYZ"_s);
    }

    // The medium of the card is remembered beside its letter; an entry that is not a sound folder
    // counts as none, so that the letter alone decides, as with settings of earlier versions.
    void rememberedMedium_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("label");
        // A root is kept when it is an absolute path ending in a separator; the label is optional.
        QTest::newRow("mount path and label")
            << QByteArray("DataDriveRoot=/media/anna/TQ5 CARD/\r\nDataDriveLabel=TQ5 CARD\r\n")
            << u"/media/anna/TQ5 CARD/"_s << u"TQ5 CARD"_s;
        QTest::newRow("Windows drive, no label")
            << QByteArray("DataDriveRoot=E:/\r\n") << u"E:/"_s << QString();
        // A backslash root is kept with its backslashes as written.
        QTest::newRow("Windows volume in a folder")
            << QByteArray("DataDriveRoot=C:\\Karten\\Leser\\\r\nDataDriveLabel=TQ5\r\n")
            << u"C:\\Karten\\Leser\\"_s << u"TQ5"_s;
        // A root without a final separator, or with a ".." part, is dropped together with its
        // label.
        QTest::newRow("Windows path, no folder end")
            << QByteArray("DataDriveRoot=C:/Karten\r\n") << QString() << QString();
        QTest::newRow("Windows path climbs out")
            << QByteArray("DataDriveRoot=C:\\Karten\\..\\Windows\\\r\n") << QString() << QString();
        QTest::newRow("none") << QByteArray() << QString() << QString();
        // A label without a root is not kept either.
        QTest::newRow("label alone") << QByteArray("DataDriveLabel=CARD\r\n") << QString() << QString();
        QTest::newRow("relative path")
            << QByteArray("DataDriveRoot=media/card/\r\nDataDriveLabel=CARD\r\n") << QString() << QString();
        QTest::newRow("root of the system") << QByteArray("DataDriveRoot=/\r\n") << QString() << QString();
        // A control character in the root or in the label discards the whole medium.
        QTest::newRow("control character") << QByteArray("DataDriveRoot=/media/\x01"
                                                         "card/\r\nDataDriveLabel=CARD\r\n")
                                           << QString() << QString();
        QTest::newRow("garbled label")
            << QByteArray("DataDriveRoot=/media/card/\r\nDataDriveLabel=CA\x1bRD\r\n") << QString()
            << QString();
        QTest::newRow("climbs out") << QByteArray("DataDriveRoot=/media/../etc/\r\n") << QString()
                                    << QString();
    }
    void rememberedMedium()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, root);
        QFETCH(QString, label);
        TTestHome home;
        // The letter is always E, so only the medium lines differ between rows.
        QVERIFY(WriteAll(GetSettingsFileName(), "[System]\r\nDataDrive=E\r\n" + lines));
        // Scrambled first, so rows that expect no medium show that LoadSettings cleared it.
        DataDriveMedium = {u"/scrambled/"_s, u"X"_s};
        LoadSettings();
        QCOMPARE(DataDrive, QChar(u'E'));
        QCOMPARE(DataDriveMedium.root, root);
        QCOMPARE(DataDriveMedium.label, label);

        // Saved as read; a letter without a known medium leaves no medium keys behind.
        SaveSettings();
        const QByteArray saved = ReadAll(GetSettingsFileName());
        // Both keys are written only when a root is known; a label never appears alone.
        QCOMPARE(saved.contains("DataDriveRoot="), !root.isEmpty());
        QCOMPARE(saved.contains("DataDriveLabel="), !root.isEmpty());
        // Cleared before the second load, so the values compared come from the saved file.
        DataDriveMedium = {};
        LoadSettings();
        QCOMPARE(DataDriveMedium.root, root);
        QCOMPARE(DataDriveMedium.label, label);
    }

    // Choosing a drive remembers the medium on it; a different medium on that letter later is told
    // apart from the chosen one, also when only its label differs.
    void choosingADriveRemembersItsMedium()
    {
        TTestHome home;
        const QString card = home.MakeFolder(u"card"_s);
        const QString stick = home.MakeFolder(u"stick"_s);
        Platform::TMappedDrives drives;
        drives.Add(u'E', card, Platform::TDriveType::Removable, u"TQ5CARD"_s);
        Platform::SetDriveProvider(&drives);
        ChooseDataDrive(u'E');
        // The root is the mount folder with '/' appended.
        QCOMPARE(DataDriveMedium.root, card + u'/');
        QCOMPARE(DataDriveMedium.label, u"TQ5CARD"_s);
        QVERIFY(!DataDriveMediumChanged());
        // The display name joins the letter, the label and the shown mount, for example "E:
        // TQ5CARD" followed by MountShown(card).
        QCOMPARE(DataDriveDisplayName(), u"E: TQ5CARD"_s + MountShown(card));

        // Adding the same letter again replaces its mapping. Another folder, the same folder with
        // another label, and a removed drive all count as changed.
        drives.Add(u'E', stick, Platform::TDriveType::Removable, u"STICK"_s);
        QVERIFY(DataDriveMediumChanged());
        drives.Add(u'E', card, Platform::TDriveType::Removable, u"OTHER"_s);
        QVERIFY(DataDriveMediumChanged());
        drives.Remove(u'E');
        QVERIFY(DataDriveMediumChanged());
        // Nothing remembered: the letter alone counts.
        DataDriveMedium = {};
        QVERIFY(!DataDriveMediumChanged());
        // A drive without medium leaves nothing to remember.
        drives.AddWithoutMedium(u'F');
        ChooseDataDrive(u'F');
        QCOMPARE(DataDrive, QChar(u'F'));
        QVERIFY(!DataDriveMedium.Known());
    }

    // A data folder that cannot be made: reading gives the defaults, writing fails with the
    // system's message, which the guard shows in the error box; nothing crashes.
    void dataFolderThatCannotBeMade()
    {
        TTestHome home;
        // A file at the company folder's path stops the folder from being made, though
        // GetDataFolder still returns the path.
        QVERIFY(WriteAll(home.path() + u"/data/Kestrom GmbH"_s, "a file where the folder should be"));
        QCOMPARE(GetDataFolder(), Expected(home, {}));
        Scramble();
        // Loading from a folder that cannot exist gives the defaults instead of an error.
        LoadSettings();
        QCOMPARE(DataDrive, QChar(u' '));
        QCOMPARE(Language, u"ENG"_s);

        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        // Guarded returns false, and the error reaches the user as exactly one box.
        QVERIFY(!Guarded(nullptr, [] { SaveSettings(); }));
        QCOMPARE(dialogs.messages.size(), 1);
        const QString text = dialogs.messages[0].text;
        // The box names the settings file and gives the system's reason.
        QVERIFY2(text.contains(u"TQ5Report.INI"_s) &&
                     text.contains(u"Ein Teil des Pfades ist eine Datei, kein Ordner."_s),
                 qPrintable(text));
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        DeleteReportPdfs(); // quietly nothing
    }

    void driveAccessible_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<bool>("accessible");
        QTest::newRow("present") << QChar(u'E') << true;
        // Lower-case letters are looked up like capitals.
        QTest::newRow("present, lower case") << QChar(u'e') << true;
        QTest::newRow("blank") << QChar(u' ') << false;
        // A missing drive, a drive without a medium and a character that is no letter are all
        // refused, and none of them opens a box.
        QTest::newRow("missing drive") << QChar(u'H') << false;
        QTest::newRow("no medium") << QChar(u'F') << false;
        QTest::newRow("no medium, lower case") << QChar(u'f') << false;
        QTest::newRow("not a letter") << QChar(u'#') << false;
    }
    void driveAccessible()
    {
        QFETCH(QChar, letter);
        QFETCH(bool, accessible);
        TTestHome home;
        Platform::TMappedDrives drives;
        drives.Add(u'E', home.MakeFolder(u"card"_s));
        drives.AddWithoutMedium(u'F');
        Platform::SetDriveProvider(&drives);
        TScriptedDialogs dialogs; // any box fails the test
        QCOMPARE(DriveAccessible(letter), accessible);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // At the end the program deletes only the report files it wrote and nobody changed since.
    void deleteReportPdfs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("deleted");
        // listReplaced: the list was not trusted and is rewritten to hold only its header line.
        QTest::addColumn<bool>("listReplaced");
        QTest::newRow("written in this run, unchanged") << u""_s << true << false;
        QTest::newRow("listed by a run that crashed") << u"crashed"_s << true << false;
        QTest::newRow("overwritten by the user, other size") << u"size"_s << false << false;
        QTest::newRow("saved again by a viewer, other time") << u"time"_s << false << false;
        QTest::newRow("never written by the program") << u"unlisted"_s << false << false;
        QTest::newRow("damaged list") << u"damaged"_s << false << true;
        QTest::newRow("list that is not ours") << u"foreign"_s << false << true;
        QTest::newRow("empty list") << u"empty"_s << false << true;
        QTest::newRow("cut list") << u"cut"_s << false << true;
    }
    void deleteReportPdfs()
    {
        QFETCH(QString, change);
        QFETCH(bool, deleted);
        QFETCH(bool, listReplaced);
        TTestHome home;
        const QString data = GetDataFolder();
        const QString report = data + u"/BDTRGI2008_103000.pdf"_s;
        // The list of written reports lies in the data folder beside the PDFs.
        const QString list = data + u"/"_s + ReportFileListName;
        QVERIFY(WriteAll(report, "%PDF-1.4 report\n"));
        // RecordReportPdf notes the file in the list, including its size and time, as the size and
        // time rows show.
        if (change != u"unlisted"_s)
            RecordReportPdf(report);
        QFile file(report);
        // New content of another length, as a user overwriting the file would leave.
        if (change == u"size"_s)
            QVERIFY(WriteAll(report, "%PDF-1.4 report, signed\n"));
        if (change == u"time"_s) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The modification time is set an hour back while the size stays the same.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
            file.close();
        }
        if (change == u"crashed"_s) {
            // The list as an earlier run left it: the program ends without having written anything.
            const QByteArray before = ReadAll(list);
            QVERIFY(QFile::remove(list));
            QVERIFY(WriteAll(list, before));
        }
        const QByteArray listed = ReadAll(list);
        if (change == u"damaged"_s)
            QVERIFY(WriteAll(list, QByteArray(listed).replace('\t', ' ')));
        if (change == u"foreign"_s)
            QVERIFY(WriteAll(list, "BDTRGI2008_103000.pdf\n"));
        if (change == u"empty"_s)
            QVERIFY(WriteAll(list, ""));
        if (change == u"cut"_s)
            QVERIFY(WriteAll(list, listed.left(listed.size() - 3)));
        // Other files of the data folder are never the program's reports.
        QVERIFY(WriteAll(data + u"/other.pdf"_s, "%PDF-1.4\n"));

        TScriptedDialogs dialogs;
        DeleteReportPdfs();
        QCOMPARE(!QFileInfo::exists(report), deleted);
        QVERIFY(QFileInfo::exists(data + u"/other.pdf"_s));
        QVERIFY(dialogs.messages.isEmpty());
        if (listReplaced)
            QCOMPARE(ReadAll(list), QByteArray("TQ5 Report PDF files 1\n"));
        // A second end deletes nothing more and leaves what stayed alone.
        DeleteReportPdfs();
        QCOMPARE(!QFileInfo::exists(report), deleted);
    }

    // A PDF a viewer holds open (here: one that cannot be deleted) stays, without a message, and
    // the others still go.
    void deleteReportPdfsPassesOverOneItCannotDelete()
    {
        TTestHome home;
        const QString data = GetDataFolder();
        for (const QString& name : {u"a.pdf"_s, u"held.pdf"_s, u"z.pdf"_s}) {
            QVERIFY(WriteAll(data + u'/' + name, "x"));
            RecordReportPdf(data + u'/' + name);
        }
        TScriptedDialogs dialogs;
        // SetImmutable may not be possible on this system, so its result chooses between the two
        // ways of making a deletion fail.
        if (SetImmutable(data + u"/held.pdf"_s, true)) {
            DeleteReportPdfs();
            // The flag is cleared before any check, so a failing check does not leave an
            // undeletable file in the test home.
            SetImmutable(data + u"/held.pdf"_s, false);
            QVERIFY(QFileInfo::exists(data + u"/held.pdf"_s));
            QVERIFY(!QFileInfo::exists(data + u"/a.pdf"_s));
            QVERIFY(!QFileInfo::exists(data + u"/z.pdf"_s));
        } else {
            // Without the means to hold one file, a folder that refuses every deletion.
            QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
            DeleteReportPdfs();
            QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(QFileInfo::exists(data + u"/held.pdf"_s));
        }
        // Failing deletions never show a box, on either path.
        QVERIFY(dialogs.messages.isEmpty());
    }
};

TQ5_TEST(TSettingsTest)
#include "tst_Settings.moc"
