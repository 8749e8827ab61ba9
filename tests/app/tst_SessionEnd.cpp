#include "app/TLangSettingsFrm.h"
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uShippedFiles.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/Immutable.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TProtocolFrm.h"

#include <memory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A file this test process may not change for its lifetime: the immutable flag where permissions
// do not bind (root, Wine run by root), its permissions elsewhere.
class TLockedFile
{
public:
    explicit TLockedFile(const QString& path) : m_path(path)
    {
        if (!PermissionsBind())
            m_works = m_immutable = SetImmutable(path, true);
        else
            m_works = QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
    ~TLockedFile() { Release(); }
    void Release()
    {
        if (m_immutable)
            SetImmutable(m_path, false);
        m_immutable = false;
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    bool Works() const { return m_works; }

private:
    QString m_path;
    bool m_works = false;
    bool m_immutable = false;
};

} // namespace

// Settings reach the file when the user confirms them and when the user's session ends with the
// program open (a log-off or shut-down, which ends the process without closing its windows).
class TSettingsOnDiskTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Platform::SetDriveProvider(nullptr); }

    void confirmedSettingIsOnDiskAtOnce_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("card drive, settings dialog OK") << u"System"_s << u"DataDrive"_s << u"E"_s;
        QTest::newRow("protocol switch, settings dialog OK") << u"System"_s << u"NoProt"_s << u"1"_s;
        QTest::newRow("language chosen") << u"Main"_s << u"Language"_s << u"FRA"_s;
        QTest::newRow("company data, Übernehmen") << u"FirmenFrm"_s << u"Edit6"_s << u"0711 12345"_s;
    }
    void confirmedSettingIsOnDiskAtOnce()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        Platform::TMappedDrives drives;
        TMainFrmRig rig([&](TTestHome& home) {
            drives.Add(u'E', home.MakeFolder(u"card"_s), Platform::TDriveType::Removable, u"CARD"_s);
            Platform::SetDriveProvider(&drives);
            InstallShippedFiles();
        });
        QVERIFY(rig.Show());
        auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        auto* language = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        if (row.startsWith(u"card drive"_s) || row.startsWith(u"protocol"_s)) {
            settings->show();
            settings->ComboBox1->setCurrentIndex(settings->ComboBox1->findData(u"E"_s));
            settings->CheckBox1->setChecked(true);
            QTest::mouseClick(settings->OKButton, Qt::LeftButton);
            QVERIFY(!settings->isVisible());
        } else if (row.startsWith(u"language"_s)) {
            language->ComboBox1->setCurrentIndex(language->ComboBox1->findText(value));
            emit language->ComboBox1->activated(language->ComboBox1->currentIndex());
        } else {
            settings->show();
            settings->findChild<QLineEdit*>(key)->setText(value);
            QTest::mouseClick(settings->Button1, Qt::LeftButton);
        }
        // Before the program ends: a session that ends now keeps it.
        QCOMPARE(TIniFile(rig.SettingsPath()).ReadString(section, key, {}), value);
    }

    // What the user changed without confirming it yet: company data typed into the open dialog, a
    // report form's entries with "Vorgabe speichern" ticked, the settings in memory. Windows asks
    // with WM_QUERYENDSESSION (Qt's commitDataRequest, whose session manager a test cannot make: the
    // slot it calls is called) or, when the log-off is forced, ends the event loop with the main
    // window open (WM_ENDSESSION, aboutToQuit).
    void sessionEndSavesWhatIsUnsaved_data()
    {
        QTest::addColumn<bool>("eventLoopEnds");
        QTest::newRow("the session asks first") << false;
        QTest::newRow("the event loop ends, the window open") << true;
    }
    void sessionEndSavesWhatIsUnsaved()
    {
        QFETCH(bool, eventLoopEnds);
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);
        form->PageEdit(u"Edit7"_s)->setText(u"100 hPa"_s);
        form->VorgabeSpeichernCheckBox->setChecked(true);
        Windows::Get<TSettingsFrm>(u"SettingsFrm"_s)->Edit1->setText(u"Weiß Installationen"_s);
        NoProt = true;

        if (eventLoopEnds) {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QApplication::exec();
        } else {
            rig.main->SessionEnds();
        }

        // Read while the program still runs: nothing after this moment counts.
        const TIniFile ini(rig.SettingsPath());
        QCOMPARE(ini.ReadString(u"FRM_EN_BDTRGI2008"_s, u"Edit7"_s, {}), u"100 hPa"_s);
        QCOMPARE(ini.ReadString(u"FirmenFrm"_s, u"Edit1"_s, {}), u"Weiß Installationen"_s);
        QCOMPARE(ini.ReadString(u"System"_s, u"NoProt"_s, {}), u"1"_s);
        QCOMPARE(ini.ReadString(u"Main"_s, u"Language"_s, {}), Language);
    }

    // A settings file that cannot be written when the session ends holds nothing up: no box waits
    // for a user who is logging off; the protocol window says which file it was.
    void unwritableSettingsAtSessionEndGoToTheProtocol()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        SaveSettings();
        const QByteArray before = ReadAll(rig.SettingsPath());
        Windows::Get<TSettingsFrm>(u"SettingsFrm"_s)->Edit1->setText(u"Neu GmbH"_s);
        TLockedFile locked(rig.SettingsPath());
        QVERIFY2(locked.Works(), "the settings file stays writable");
        {
            TScriptedDialogs noBox; // fails the test on any box
            rig.main->SessionEnds();
            QVERIFY(noBox.messages.isEmpty());
        }
        locked.Release();
        QCOMPARE(ReadAll(rig.SettingsPath()), before);
        auto* protocol = Windows::Get<TProtocolFrm>(u"ProtocolFrm"_s);
        QVERIFY(protocol->isVisible());
        const QStringList lines = protocol->RichEdit->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        // One line for the file, however many of the savings it stopped.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QDir::toNativeSeparators(rig.SettingsPath())), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(u"kann nicht geschrieben werden"_s), qPrintable(lines[0]));
    }
};

// A data folder whose files this user may not change (made by an administrator's run, rights
// changed by hand) is told at the start, in the user's language, with the folder and what to ask
// the administrator for; a database that cannot be written is not opened.
class TUnwritableDataFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void toldAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected"); // %1 the file, %2 the folder
        QTest::newRow("settings file, German")
            << u"TQ5Report.INI"_s << u"DEU"_s
            << u"Ihr Benutzerkonto darf die Datei %1 nicht ändern.\rBitte wenden Sie sich an Ihren "
               u"Administrator: Er kann den Benutzern dieses Computers das Recht „Ändern“ für den Ordner %2 "
               u"geben (oder TQ5 Report erneut installieren)."_s;
        QTest::newRow("database, English")
            << u"TQ5Report.DB"_s << u"ENG"_s
            << u"Your user account may not change the file %1.\rPlease ask your administrator to give the "
               u"users of this computer the right \"Modify\" on the folder %2 (or to install TQ5 Report "
               u"again)."_s;
        QTest::newRow("database, French")
            << u"TQ5Report.DB"_s << u"FRA"_s
            << u"Votre compte d'utilisateur n'a pas le droit de modifier le fichier %1.\rDemandez à votre "
               u"administrateur de donner aux utilisateurs de cet ordinateur le droit « Modification » sur "
               u"le dossier %2 (ou de réinstaller TQ5 Report)."_s;
    }
    void toldAtStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        TTestHome home;
        InstallShippedFiles();
        TIniFile(GetSettingsFileName()).WriteString(u"Main"_s, u"Language"_s, language);
        {
            TDatabase db;
            db.OpenOrCreate(TDatabase::DatabasePath());
            db.CloseTables();
        }
        const QString folder = GetDataFolder();
        const QString path = folder + u'/' + file;
        TLockedFile locked(path);
        QVERIFY2(locked.Works(), "the file stays writable");

        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        auto program = std::make_unique<TApplicationStart>();
        program->Start();
        TMainFrm* main = program->MainFrm();
        main->show();
        QTRY_COMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(dialogs.messages[0].text,
                 expected.arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder)));
        // The database opens only where it can be written.
        QTRY_VERIFY(!main->Tools1->menuAction()->isVisible());
        QCOMPARE(main->KundenTable->Active(), file != u"TQ5Report.DB"_s);
        locked.Release();
        program.reset();
    }
};

TQ5_TEST(TSettingsOnDiskTest)
TQ5_TEST(TUnwritableDataFolderTest)
#include "tst_SessionEnd.moc"
