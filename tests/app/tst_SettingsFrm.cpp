/*
 * Exercises the program page of the settings dialog (the list of data drives, the chosen card with
 * its medium, and the protection switch), its company page (texts, logo and the database label),
 * and the copying of demonstration data onto the card with Button8. TSettingsDialogTest creates a
 * test home and a TMappedDrives provider before each test and resets the globals DataDrive,
 * DataDriveMedium and NoProt. Each test then maps drives with their type, label, file system and
 * sizes, or writes settings and image files. TSettingsDemoCardTest maps a card folder on E: and
 * fills both it and a Demodata folder with files, so a test can compare the card before and after
 * Button8Click. The helpers read combo entries, list folders, gather box texts, format mount
 * folders, and make a file undeletable.
 */
#include "app/TSettingsFrm.h"
#include "app/uShippedFiles.h"
#include "dialogs/TLangResFrm.h"
#include "dialogs/uCompanyData.h"
#include "dialogs/uWindowLanguage.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/page/TImage.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/Immutable.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One megabyte is 1048576 bytes here; drive sizes are given in these units.
constexpr qint64 MB = 1024 * 1024;

// Returns the combo box's entries in their display order.
QStringList Entries(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->itemText(i));
    return out;
}

QStringList FilesIn(const QString& folder)
{
    // Lists plain, hidden and system files sorted by name, leaving out folders. The card after
    // setup therefore lists ALT.DAT, TQ5_0002.DAT and .versteckt, which is 3 entries, while ORDNER
    // does not appear.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Collects each box's text in the order the boxes appeared.
QStringList Texts(const QList<Dialogs::TMessage>& messages)
{
    QStringList out;
    for (const Dialogs::TMessage& m : messages)
        out.append(m.text);
    return out;
}

// Where a medium is mounted, as its entry shows it: on Linux its folder, on Windows nothing (the
// letter says it).
QString Mount(const QString& folder, const QString& after = {})
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    // On Windows, the first two characters of the tail are dropped: ", FAT32, 1910 MB frei)"
    // becomes "FAT32, 1910 MB frei)". An empty tail gives an empty string.
    return after.isEmpty() ? QString() : after.mid(2);
#else
    // Elsewhere the folder comes first and the tail follows it unchanged.
    return folder + after;
#endif
}
// Makes one file impossible to delete for its lifetime: its folder read-only, and where
// permissions do not bind (root), the file immutable.
class TUndeletable
{
public:
    // Where permissions bind, the folder is left readable and searchable by its owner but not
    // writable, so no entry can be removed from it. Otherwise the file is made immutable, and
    // Works reports whether that succeeded.
    explicit TUndeletable(const QString& file) : m_file(file), m_folder(QFileInfo(file).absolutePath())
    {
        if (!PermissionsBind()) {
            m_immutable = SetImmutable(file, true);
            m_works = m_immutable;
            return;
        }
        m_works = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The immutable flag is cleared only if it was set. The folder always gets owner read, write
    // and search back, whichever way was used.
    ~TUndeletable()
    {
        if (m_immutable)
            SetImmutable(m_file, false);
        QFile::setPermissions(m_folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool Works() const { return m_works; }

private:
    QString m_file, m_folder;
    bool m_works = false;
    bool m_immutable = false;
};

} // namespace

// The program page and the company page of the settings dialog.
class TSettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // No data drive is chosen at the start (a space), no medium is remembered and protection is
    // off, so every test starts from the same globals.
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        m_drives = std::make_unique<Platform::TMappedDrives>();
        Platform::SetDriveProvider(m_drives.get());
        DataDrive = u' ';
        DataDriveMedium = {};
        NoProt = false;
    }
    // The drive provider and the clock are removed before the drives and the home they refer to
    // are destroyed.
    void cleanup()
    {
        Platform::SetDriveProvider(nullptr);
        Platform::SetClock(nullptr);
        m_drives.reset();
        m_home.reset();
    }

    // Only removable drives, each with its label and the folder it is mounted on, which tells two
    // sticks of the same label apart; a drive whose folder is the program's is none.
    void driveListOffersTheRemovableDrives()
    {
        // Only E, F, H and J may be listed: C is fixed, G is a CD-ROM, and K sits on the program's
        // data folder. E's free space of 1910 MB plus 1023 KB is shown as 1910 MB, and H's free
        // space of one byte short of a megabyte is shown as 0. H's missing label leaves two spaces
        // after "H:". F, having no medium, is shown by its letter alone.
        m_drives->Add(u'C', m_home->MakeFolder(u"c"_s), Platform::TDriveType::Fixed, u"SYSTEM"_s, u"NTFS"_s,
                      100 * MB, 50 * MB);
        const QString e = m_home->MakeFolder(u"e"_s);
        m_drives->Add(u'E', e, Platform::TDriveType::Removable, u"CARD"_s, u"FAT32"_s, 2000 * MB,
                      1910 * MB + 1023 * 1024);
        m_drives->AddWithoutMedium(u'F');
        m_drives->Add(u'G', m_home->MakeFolder(u"g"_s), Platform::TDriveType::CDRom, u"DISC"_s, u"CDFS"_s,
                      600 * MB, 0);
        const QString h = m_home->MakeFolder(u"h"_s);
        m_drives->Add(u'H', h, Platform::TDriveType::Removable, QString(), u"VFAT"_s, 64 * MB, MB - 1);
        const QString j = m_home->MakeFolder(u"j"_s);
        m_drives->Add(u'J', j, Platform::TDriveType::Removable, u"CARD"_s, u"FAT32"_s, 64 * MB, 2 * MB);
        m_drives->Add(u'K', GetDataFolder(), Platform::TDriveType::Removable, u"DATA"_s);
        TSettingsFrm dlg;
        dlg.FormShow();
        QCOMPARE(Entries(dlg.ComboBox1), (QStringList{u"E: CARD ("_s + Mount(e, u", FAT32, 1910 MB frei)"_s),
                                                      u"F:"_s, u"H:  ("_s + Mount(h, u", VFAT, 0 MB frei)"_s),
                                                      u"J: CARD ("_s + Mount(j, u", FAT32, 2 MB frei)"_s)}));
    }

    // The entries speak the chosen language, and so does the entry of a card that is not there.
    void driveListEntriesInEachLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("absent");
        QTest::newRow("DEU") << u"DEU"_s << u"1910 MB frei"_s << u"X: (nicht vorhanden)"_s;
        QTest::newRow("ENG") << u"ENG"_s << u"1910 MB free"_s << u"X: (not present)"_s;
        QTest::newRow("FRA") << u"FRA"_s << u"1910 Mo libres"_s << u"X: (absent)"_s;
    }
    void driveListEntriesInEachLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, free);
        QFETCH(QString, absent);
        // The shipped files are installed and the catalogue form is translated into the row's
        // language before the dialog is built, so its entries appear in that language.
        InstallShippedFiles();
        TLangResFrm catalogue;
        TranslateForm(&catalogue, code);
        const QString e = m_home->MakeFolder(u"e"_s);
        m_drives->Add(u'E', e, Platform::TDriveType::Removable, u"CARD"_s, u"FAT32"_s, 2000 * MB, 1910 * MB);
        // X is not mapped, so the list gains an absent entry for it, and that entry is the one
        // selected.
        DataDrive = u'X';
        TSettingsFrm dlg;
        dlg.FormShow();
        QCOMPARE(Entries(dlg.ComboBox1),
                 (QStringList{u"E: CARD ("_s + Mount(e, u", FAT32, "_s + free + u")"_s), absent}));
        QCOMPARE(dlg.ComboBox1->currentText(), absent);
    }

    // The chosen card is preselected; one that is not there is shown as absent and selected, so
    // that no other medium takes its place.
    void savedDriveIsPreselected_data()
    {
        // The columns hold the saved letter, whether that card's medium is remembered through
        // ChooseDataDrive, the expected start of the selected entry, and the entry count. The
        // "gone" row lists E, F and the absent X, which makes 3.
        QTest::addColumn<QChar>("saved");
        QTest::addColumn<bool>("rememberCard");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("count");
        QTest::newRow("present") << QChar(u'F') << false << u"F:"_s << 2;
        QTest::newRow("card present") << QChar(u'E') << true << u"E: CARD"_s << 2;
        QTest::newRow("gone") << QChar(u'X') << false << u"X: (nicht vorhanden)"_s << 3;
        QTest::newRow("none chosen") << QChar(u' ') << false << u"E: CARD"_s << 2;
        // A hand-written lower-case letter stands for the same drive.
        QTest::newRow("lower case") << QChar(u'f') << false << u"F:"_s << 2;
        QTest::newRow("card gone, stick on its letter")
            << QChar(u'E') << true << u"E: CARD%1 (nicht vorhanden)"_s << 3;
    }
    void savedDriveIsPreselected()
    {
        QFETCH(QChar, saved);
        QFETCH(bool, rememberCard);
        QFETCH(QString, selected);
        QFETCH(int, count);
        const QString e = m_home->MakeFolder(u"e"_s);
        m_drives->Add(u'E', e, Platform::TDriveType::Removable, u"CARD"_s, u"FAT32"_s, 100 * MB, 10 * MB);
        m_drives->AddWithoutMedium(u'F');
        DataDrive = saved;
        if (rememberCard)
            ChooseDataDrive(saved);
        // Only in the last row is a stick put on E after the card was remembered. The list then
        // shows the stick plus an absent entry for the card with its old mount, which makes 3
        // entries.
        if (QTest::currentDataTag() == QByteArray("card gone, stick on its letter"))
            m_drives->Add(u'E', m_home->MakeFolder(u"stick"_s), Platform::TDriveType::Removable, u"STICK"_s);
        TSettingsFrm dlg;
        dlg.FormShow();
        QCOMPARE(dlg.ComboBox1->count(), count);
        // Only the start of the selected text is compared, because an entry goes on with its file
        // system and free space. The full text serves as the failure message.
        QVERIFY2(dlg.ComboBox1->currentText().startsWith(
                     (selected.contains(u"%1"_s) ? selected.arg(MountShown(e)) : selected)),
                 qPrintable(dlg.ComboBox1->currentText()));
    }

    // "&Übernehmen" on the entry of an absent card keeps the card and its medium as they were.
    void applyOnAbsentCardKeepsTheChoice()
    {
        // A card is remembered on E and then a stick takes the letter. The dialog shows the card
        // as absent, and OK leaves both the letter and the remembered medium as they were.
        const QString e = m_home->MakeFolder(u"e"_s);
        m_drives->Add(u'E', e, Platform::TDriveType::Removable, u"CARD"_s);
        ChooseDataDrive(u'E');
        const TCardMedium card = DataDriveMedium;
        m_drives->Add(u'E', m_home->MakeFolder(u"stick"_s), Platform::TDriveType::Removable, u"STICK"_s);
        TSettingsFrm dlg;
        dlg.show();
        QVERIFY(dlg.ComboBox1->currentText().endsWith(u"(nicht vorhanden)"_s));
        dlg.OKButtonClick();
        QCOMPARE(DataDrive, QChar(u'E'));
        QCOMPARE(DataDriveMedium, card);
    }

    // Closing without OK leaves DataDrive and NoProt unchanged. Showing the dialog again resets
    // the page, the selection and the switch. A click on OK applies the second entry (F, since the
    // list is E then F) together with CheckBox1 as NoProt, and hides the dialog.
    void applyTakesTheDriveAndTheSwitchAndOtherClosingKeepsThem()
    {
        m_drives->Add(u'E', m_home->MakeFolder(u"e"_s), Platform::TDriveType::Removable, u"CARD"_s,
                      u"FAT32"_s, 100 * MB, 10 * MB);
        m_drives->AddWithoutMedium(u'F');
        DataDrive = u'E';
        TSettingsFrm dlg;

        dlg.show();
        QCOMPARE(dlg.PageControl1->currentWidget(), dlg.SettingsTabSheet);
        dlg.ComboBox1->setCurrentIndex(1);
        dlg.CheckBox1->setChecked(true);
        dlg.PageControl1->setCurrentWidget(dlg.TabSheet1);
        dlg.close();
        QCOMPARE(DataDrive, QChar(u'E'));
        QCOMPARE(NoProt, false);

        dlg.show();
        // Every show starts afresh from the settings, on the first page.
        QCOMPARE(dlg.PageControl1->currentWidget(), dlg.SettingsTabSheet);
        QCOMPARE(dlg.ComboBox1->currentIndex(), 0);
        QCOMPARE(dlg.CheckBox1->isChecked(), false);
        dlg.ComboBox1->setCurrentIndex(1);
        dlg.CheckBox1->setChecked(true);
        QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(DataDrive, QChar(u'F'));
        QCOMPARE(NoProt, true);
    }

    // With no drive mapped at all, the only entry is the absent saved E, and OK keeps E.
    void applyWithoutAnyDriveKeepsTheDrive()
    {
        DataDrive = u'E';
        TSettingsFrm dlg;
        dlg.FormShow();
        QCOMPARE(Entries(dlg.ComboBox1), QStringList{u"E: (nicht vorhanden)"_s});
        dlg.OKButtonClick();
        QCOMPARE(DataDrive, QChar(u'E'));
    }

    // A fresh home gives the default company texts, no logo path and CheckBox3 checked. Image1
    // shows the built-in 160 by 50 logo at that size, while CompanyData holds no logo for reports.
    void firstStartGivesTheDefaultsAndTheBuiltInLogo()
    {
        TSettingsFrm dlg;
        QCOMPARE(dlg.Edit1->text(), u"Kestrom GmbH"_s);
        for (QLineEdit* e : {dlg.Edit3, dlg.Edit4, dlg.Edit5, dlg.Edit6, dlg.Edit7})
            QVERIFY(!e->text().isEmpty());
        QVERIFY(dlg.Edit6->text().startsWith(u"Telefon "_s));
        QVERIFY(dlg.Edit7->text().startsWith(u"Telefax "_s));
        QCOMPARE(dlg.Edit8->text(), QString());
        QVERIFY(dlg.CheckBox3->isChecked());
        QCOMPARE(TSettingsFrm::DefaultLogo().size(), QSize(160, 50));
        QCOMPARE(dlg.Image1->Picture(), TSettingsFrm::DefaultLogo());
        QCOMPARE(dlg.Image1->size(), QSize(160, 50));
        // Reports get no company logo while none is chosen.
        QVERIFY(CompanyData().logo.isNull());
        QCOMPARE(CompanyData().name, u"Kestrom GmbH"_s);
    }

    void storedCompanyDataAndLogoAreRead()
    {
        // A 40 by 20 bitmap and the FirmenFrm settings are written before the dialog is built. The
        // empty Edit7 shows that an empty stored value stays empty and is not replaced by its
        // default.
        const QString logo = m_home->path() + u"/logo.bmp"_s;
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(logo, "BMP"));
        TIniFile file(GetSettingsFileName());
        file.WriteString(u"FirmenFrm"_s, u"Edit1"_s, u"Sanitär Berg"_s);
        file.WriteString(u"FirmenFrm"_s, u"Edit7"_s, QString());
        file.WriteString(u"FirmenFrm"_s, u"Edit8"_s, logo);
        file.WriteBool(u"FirmenFrm"_s, u"CheckBox3"_s, false);

        TSettingsFrm dlg;
        QCOMPARE(dlg.Edit1->text(), u"Sanitär Berg"_s);
        QCOMPARE(dlg.Edit7->text(), QString());
        QCOMPARE(dlg.Edit8->text(), logo);
        QVERIFY(!dlg.CheckBox3->isChecked());
        QCOMPARE(dlg.Image1->Picture().size(), QSize(40, 20));
        QCOMPARE(CompanyData().logo.pixelColor(5, 5), QColor(Qt::darkGreen));

        // The logo file goes away: the next show falls back to the built-in logo and forgets the path.
        QVERIFY(QFile::remove(logo));
        // FormShow reads the settings again, finds the logo file gone, and clears the path.
        dlg.FormShow();
        QCOMPARE(dlg.Edit8->text(), QString());
        QCOMPARE(dlg.Image1->Picture(), TSettingsFrm::DefaultLogo());
    }

    // The text typed is 39 characters long, and the field keeps the first 35, cutting it just
    // after "Co". CompanyData takes the shortened name while typing, before anything is stored.
    void typedCompanyNameCountsAtOnceAndIsStoredWhenTheDialogCloses()
    {
        auto dlg = std::make_unique<TSettingsFrm>();
        dlg->show();
        dlg->PageControl1->setCurrentWidget(dlg->CompanyTabSheet2);
        dlg->Edit1->clear();
        QTest::keyClicks(dlg->Edit1, u"Rohrbau Winter und Soehne GmbH & Co. KG"_s);
        // At most 35 characters.
        QCOMPARE(dlg->Edit1->text(), u"Rohrbau Winter und Soehne GmbH & Co"_s);
        QCOMPARE(CompanyData().name, u"Rohrbau Winter und Soehne GmbH & Co"_s);

        // Closing the dialog confirms the company data and the logo choice: they are stored at once.
        dlg->CheckBox3->setChecked(false);
        // On close every company key is written, including fields left unchanged: Edit4 is stored
        // as its default text. ReadBool's default of true shows that false was really written.
        dlg->close();
        TIniFile file(GetSettingsFileName());
        QCOMPARE(file.ReadBool(u"FirmenFrm"_s, u"CheckBox3"_s, true), false);
        QCOMPARE(file.ReadString(u"FirmenFrm"_s, u"Edit1"_s, {}), u"Rohrbau Winter und Soehne GmbH & Co"_s);
        QCOMPARE(file.ReadString(u"FirmenFrm"_s, u"Edit4"_s, {}),
                 TSettingsFrm::DefaultCompanyText(u"Edit4"_s));
        for (const char* key : {"Edit3", "Edit5", "Edit6", "Edit7", "Edit8", "CheckBox3"})
            QVERIFY(file.ValueExists(u"FirmenFrm"_s, QString::fromLatin1(key)));
    }

    // An empty content column means a real 80 by 25 bitmap is written, and the other rows write
    // the given bytes. The taken column says whether the dialog should accept the file.
    void logoChoice_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: write a real bitmap
        QTest::addColumn<bool>("taken");
        QTest::newRow("bitmap") << QByteArray() << true;
        QTest::newRow("text named .bmp") << QByteArray("kein Bild\r\n") << false;
        QTest::newRow("truncated bitmap") << QByteArray("BM\x36\x00\x00\x00", 6) << false;
    }
    void logoChoice()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, taken);
        const QString before = m_home->path() + u"/before.bmp"_s;
        QImage old(30, 30, QImage::Format_RGB32);
        old.fill(Qt::yellow);
        QVERIFY(old.save(before, "BMP"));
        // A 30 by 30 logo is stored first, so a rejected choice can be seen to leave it in place.
        TIniFile(GetSettingsFileName()).WriteString(u"FirmenFrm"_s, u"Edit8"_s, before);

        const QString chosen = m_home->path() + u"/chosen.bmp"_s;
        if (content.isEmpty()) {
            QImage picture(80, 25, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QVERIFY(picture.save(chosen, "BMP"));
        } else {
            QVERIFY(WriteAll(chosen, content));
        }

        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        // One file answer is always scripted. A rejected file adds an error box naming it, while
        // Edit8 and the 30 by 30 picture stay as they were.
        dialogs.ExpectFile(chosen);
        if (!taken)
            dialogs.ExpectMessage();
        dlg.Button2Click();
        QVERIFY(dialogs.Done());
        // The file dialog's filter must offer bitmaps.
        QVERIFY(dialogs.files[0].filter.contains(u"*.bmp"_s));
        if (taken) {
            QCOMPARE(dlg.Edit8->text(), chosen);
            QCOMPARE(dlg.Image1->Picture().size(), QSize(80, 25));
        } else {
            QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
            QVERIFY(dialogs.messages[0].text.contains(u"chosen.bmp"_s));
            QCOMPARE(dlg.Edit8->text(), before);
            QCOMPARE(dlg.Image1->Picture().size(), QSize(30, 30));
        }
    }

    // A cancelled choice leaves the path empty and the built-in logo shown.
    void logoChoiceCancelledChangesNothing()
    {
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(QString());
        dlg.Button2Click();
        QCOMPARE(dlg.Edit8->text(), QString());
        QCOMPARE(dlg.Image1->Picture(), TSettingsFrm::DefaultLogo());
    }

    void databaseLabelShowsTheFileAndOpensTheFolder()
    {
        // A shell recorder notes the paths the dialog opens instead of opening them. The label's
        // text must fit within 393 pixels, while its tooltip holds the full native path. A click
        // opens the data folder, with a trailing slash.
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        TSettingsFrm dlg;
        dlg.show();
        const QString path = QDir::toNativeSeparators(TDatabase::DatabasePath());
        QCOMPARE(dlg.Label11->toolTip(), path);
        QVERIFY(dlg.Label11->fontMetrics().horizontalAdvance(dlg.Label11->text()) <= 393);
        dlg.PageControl1->setCurrentWidget(dlg.TabSheet1);
        QTest::mouseClick(dlg.Label11, Qt::LeftButton);
        // The shell is reset before the last check, so that check failing does not leave the
        // recorder installed.
        Platform::SetShell(nullptr);
        QCOMPARE(shell.opened, QStringList{GetDataFolder() + u'/'});
    }

private:
    // The test home, which owns every folder the tests make.
    std::unique_ptr<TTestHome> m_home;
    // The mapped drives that init installs as the drive provider.
    std::unique_ptr<Platform::TMappedDrives> m_drives;
};

// Button8: the card's files replaced by the demonstration files of the data folder.
class TSettingsDemoCardTest : public QObject
{
    Q_OBJECT
private slots:
    // E is a card labelled CARD, chosen with no medium remembered. The demo folder holds two files
    // plus one in a subfolder. The card holds an old file, a TQ5_0002.DAT with other content, a
    // hidden file and a file in a subfolder.
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        m_drives = std::make_unique<Platform::TMappedDrives>();
        Platform::SetDriveProvider(m_drives.get());
        m_card = m_home->MakeFolder(u"card"_s);
        m_drives->Add(u'E', m_card, Platform::TDriveType::Removable, u"CARD"_s);
        DataDrive = u'E';
        DataDriveMedium = {};
        m_demo = GetDataFolder() + u"/Demodata"_s;
        QVERIFY(WriteAll(m_demo + u"/TQ5_0001.DAT"_s, "KN=1\r\n"));
        QVERIFY(WriteAll(m_demo + u"/TQ5_0002.DAT"_s, "KN=2\r\n"));
        QVERIFY(WriteAll(m_demo + u"/Unterordner/nicht.DAT"_s, "KN=9\r\n"));
        QVERIFY(WriteAll(m_card + u"/ALT.DAT"_s, "KN=alt\r\n"));
        QVERIFY(WriteAll(m_card + u"/TQ5_0002.DAT"_s, "KN=vorher\r\n"));
        QVERIFY(WriteAll(m_card + u"/.versteckt"_s, "x"));
        QVERIFY(WriteAll(m_card + u"/ORDNER/BLEIBT.DAT"_s, "KN=bleibt\r\n"));
    }
    void cleanup()
    {
        Platform::SetDriveProvider(nullptr);
        m_drives.reset();
        m_home.reset();
    }

    // After Yes, the card's top-level files are exactly the two demo files: the old and hidden
    // files are gone and TQ5_0002.DAT is overwritten. The card's subfolder stays, the demo
    // subfolder is not copied, and Label12 ends up empty.
    void cardFilesAreReplacedAndSubFoldersStay()
    {
        TSettingsFrm dlg;
        dlg.show();
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        dlg.Button8Click();
        QVERIFY(dialogs.Done());

        const Dialogs::TMessage& ask = dialogs.messages[0];
        QCOMPARE(ask.title, u"Demodaten erzeugen"_s);
        // The question names the medium as the user sees it.
        QCOMPARE(ask.text, u"Daten auf der Speicherkarte werden gelöscht !\rE: CARD"_s + MountShown(m_card) +
                               u"\rFortfahren ?"_s);
        QCOMPARE(int(ask.icon), int(Dialogs::Icon::Question));
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(dialogs.messages[1].text, u"Fertig !"_s);

        QCOMPARE(FilesIn(m_card), (QStringList{u"TQ5_0001.DAT"_s, u"TQ5_0002.DAT"_s}));
        QCOMPARE(ReadAll(m_card + u"/TQ5_0002.DAT"_s), QByteArray("KN=2\r\n"));
        QCOMPARE(ReadAll(m_card + u"/ORDNER/BLEIBT.DAT"_s), QByteArray("KN=bleibt\r\n"));
        QCOMPARE(dlg.Label12->text(), QString());
        // The demonstration folder is only read.
        QCOMPARE(FilesIn(m_demo), (QStringList{u"TQ5_0001.DAT"_s, u"TQ5_0002.DAT"_s}));
    }

    // The card chosen with "&Übernehmen" is remembered with its medium; a stick that has taken
    // its letter since is not emptied.
    void changedMediumIsNotEmptied()
    {
        // OK remembers E's medium: its root with a trailing slash and its label.
        TSettingsFrm dlg;
        dlg.show();
        dlg.OKButtonClick();
        QCOMPARE(DataDrive, QChar(u'E'));
        QCOMPARE(DataDriveMedium.root, m_card + u'/');
        QCOMPARE(DataDriveMedium.label, u"CARD"_s);

        const QString stick = m_home->MakeFolder(u"stick"_s);
        QVERIFY(WriteAll(stick + u"/URLAUB.JPG"_s, "photo"));
        // A stick now takes E. Button8 shows only one box, which names the stick and says nothing
        // was deleted, and the photo stays.
        m_drives->Add(u'E', stick, Platform::TDriveType::Removable, u"STICK"_s);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        dlg.Button8Click();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, u"Demodaten erzeugen"_s);
        QVERIFY2(dialogs.messages[0].text.contains(u"E: STICK"_s + MountShown(stick)),
                 qPrintable(dialogs.messages[0].text));
        QVERIFY(dialogs.messages[0].text.contains(u"Es wurde nichts gelöscht."_s));
        QCOMPARE(FilesIn(stick), QStringList{u"URLAUB.JPG"_s});
    }

    void anythingButYesChangesNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(QMessageBox::No);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }
    // Any answer other than Yes ends Button8 after its question, and the card keeps its files and
    // the old TQ5_0002.DAT content.
    void anythingButYesChangesNothing()
    {
        QFETCH(int, answer);
        const QStringList before = FilesIn(m_card);
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::StandardButton(answer));
        dlg.Button8Click();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(FilesIn(m_card), before);
        QCOMPARE(ReadAll(m_card + u"/TQ5_0002.DAT"_s), QByteArray("KN=vorher\r\n"));
    }

    void fileThatCannotBeDeletedStopsBeforeCopying()
    {
        // The card is emptied and holds only one file that cannot be deleted. The test is skipped
        // where neither a read-only folder nor immutability is possible.
        QDir(m_card).removeRecursively();
        QVERIFY(WriteAll(m_card + u"/GESPERRT.DAT"_s, "KN=fest\r\n"));
        TUndeletable locked(m_card + u"/GESPERRT.DAT"_s);
        if (!locked.Works())
            QSKIP("this system offers no way to make a file undeletable");

        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        dialogs.ExpectMessage();
        dlg.Button8Click();
        QVERIFY(dialogs.Done());
        // After the question come the delete error naming the file and then "Fertig !". No demo
        // file is copied, so the locked file is the card's only file.
        QCOMPARE(Texts(dialogs.messages).mid(1),
                 (QStringList{u"ERROR DELETE : "_s + QDir::toNativeSeparators(m_card + u"/GESPERRT.DAT"_s),
                              u"Fertig !"_s}));
        QCOMPARE(FilesIn(m_card), QStringList{u"GESPERRT.DAT"_s});
        QCOMPARE(dlg.Label12->text(), QString());
    }

    void withoutDriveNothingIsCopiedAnywhere()
    {
        // With no drive chosen, Button8 still asks and ends with "Fertig !". The current folder
        // and the card both keep their files, the card still listing its 3.
        DataDrive = u' ';
        const QStringList here = FilesIn(QDir::currentPath());
        TSettingsFrm dlg;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        dlg.Button8Click();
        QCOMPARE(dialogs.messages[1].text, u"Fertig !"_s);
        QCOMPARE(FilesIn(QDir::currentPath()), here);
        QCOMPARE(FilesIn(m_card).size(), 3);
    }

private:
    // The test home, which owns the card and data folders.
    std::unique_ptr<TTestHome> m_home;
    // The mapped drives, with the card on E.
    std::unique_ptr<Platform::TMappedDrives> m_drives;
    // The card's folder and the demonstration folder that Button8 copies from.
    QString m_card, m_demo;
};

// Both test classes are registered through TQ5_TEST. The .moc include is needed because the
// Q_OBJECT classes are defined in this .cpp file.
TQ5_TEST(TSettingsDialogTest)
TQ5_TEST(TSettingsDemoCardTest)
#include "tst_SettingsFrm.moc"
