/*
 * Starts the program in a fresh test home under a chosen user locale and, optionally, a saved
 * language, then checks the language dialog and what choosing in it changes. Each test calls Start
 * before InitLanguageList, and only then fetches the dialog from the window registry. The first
 * test is data-driven: each row pairs a locale and a saved code with the code the combo box
 * preselects and the code the program actually uses. The second test picks French through the
 * activated signal and follows the switch through the windows, the messages, the report catalogue
 * and the settings file.
 */
#include "app/TApplicationStart.h"
#include "app/TLangSettingsFrm.h"
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uShippedFiles.h"
#include "dialogs/uWindowLanguage.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/uFormulare.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <memory>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The language list, its preselection, and a change of language in the dialog.
class TLanguageDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Each test function gets its own home, and resetting the global Language keeps a previous
        // test's choice from carrying over.
        m_home = std::make_unique<TTestHome>();
        Language = u"ENG"_s;
    }
    void cleanup()
    {
        // The program is torn down before the home it runs in, and the locale and report catalogue
        // overrides are cleared so that the next test sees the defaults again.
        m_program.reset();
        Platform::SetUserLocale(std::nullopt);
        SetReportCatalogueBuilder({});
        m_home.reset();
    }

    void listOffersTheThreeCodesAndSelectsTheOneInUse_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("saved"); // empty: no settings file
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("applied");
        // Without a German language file in the data folder a first start stays English.
        QTest::newRow("German user, first start") << u"de_DE"_s << QString() << u"ENG"_s << u"ENG"_s;
        QTest::newRow("saved language wins") << u"de_DE"_s << u"FRA"_s << u"FRA"_s << u"FRA"_s;
        // XYZ is not an offered code, so the combo box falls back on the locale: fr_FR preselects
        // FRA, while en_US and it_IT preselect ENG. The program keeps using XYZ in every one of
        // these rows.
        QTest::newRow("unknown code, French user") << u"fr_FR"_s << u"XYZ"_s << u"FRA"_s << u"XYZ"_s;
        QTest::newRow("unknown code, US user") << u"en_US"_s << u"XYZ"_s << u"ENG"_s << u"XYZ"_s;
        QTest::newRow("unknown code, Italian user") << u"it_IT"_s << u"XYZ"_s << u"ENG"_s << u"XYZ"_s;
    }
    void listOffersTheThreeCodesAndSelectsTheOneInUse()
    {
        QFETCH(QString, locale);
        QFETCH(QString, saved);
        QFETCH(QString, selected);
        QFETCH(QString, applied);
        Platform::SetUserLocale(QLocale(locale));
        // An empty saved value writes no settings file, which makes the row a first start.
        if (!saved.isEmpty())
            TIniFile(GetSettingsFileName()).WriteString(u"Main"_s, u"Language"_s, saved);
        Start();

        InitLanguageList();

        auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        QStringList items;
        for (int i = 0; i < dialog->ComboBox1->count(); ++i)
            items.append(dialog->ComboBox1->itemText(i));
        // Exactly these three codes, in this order, whatever the locale or the saved code.
        QCOMPARE(items, (QStringList{u"ENG"_s, u"DEU"_s, u"FRA"_s}));
        QVERIFY(!dialog->ComboBox1->isEditable());
        QCOMPARE(dialog->ComboBox1->currentText(), selected);
        // Preselecting is no choice: the language in use stays the saved one, unknown or not.
        QCOMPARE(Language, applied);
        // Even for XYZ, the test expects a language file on disk for the code in use.
        QVERIFY(QFile::exists(LanguageFileName(applied)));
        QCOMPARE(m_program->MainFrm()->windowTitle(), u"TQ5 Report 1.075"_s);
    }

    void choosingALanguageSwitchesEveryWindowAndFillsWhatTheFileLacks()
    {
        InstallShippedFiles();
        // The French file lacks one key: it gets the German text that was shown before.
        TIniFile(LanguageFileName(u"FRA"_s)).DeleteKey(u"SettingsFrm"_s, u"Button3"_s);
        // A saved DEU, with the shipped files in place, makes the start German, as the three
        // checks below confirm.
        TIniFile(GetSettingsFileName()).WriteString(u"Main"_s, u"Language"_s, u"DEU"_s);
        Start();
        InitLanguageList();
        auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        QCOMPARE(settings->windowTitle(), u"Programmeinstellungen"_s);
        QCOMPARE(Msg(u"Label84"_s), u"Fortfahren ?"_s);
        QCOMPARE(Formular(1).Title, u"Belastungs-Dichtheitsprüfung-TRGI2018"_s);

        auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(u"FRA"_s));
        // Selecting in code is not yet the user's choice.
        QCOMPARE(Language, u"DEU"_s);
        // Only the activated signal, which a user's pick raises, makes the dialog apply the
        // language.
        emit dialog->ComboBox1->activated(dialog->ComboBox1->currentIndex());

        QCOMPARE(Language, u"FRA"_s);
        QCOMPARE(settings->windowTitle(), u"Paramètres du programme"_s);
        // Button3's key was deleted from the French file, so the button keeps the German text it
        // showed before. The next check finds that same text written back into the French file.
        QCOMPARE(settings->Button3->text(), u"Datenbank reparieren"_s);
        QCOMPARE(TIniFile(LanguageFileName(u"FRA"_s)).ReadString(u"SettingsFrm"_s, u"Button3"_s, {}),
                 u"Datenbank reparieren"_s);
        QCOMPARE(settings->Button4->text(), u"Compacter la base"_s);
        QCOMPARE(dialog->windowTitle(), u"Choix de la langue"_s);
        QCOMPARE(Msg(u"Label84"_s), u"Continuer ?"_s);
        // MsgF fills the placeholder of Label4 with the drive letter E.
        QCOMPARE(MsgF(u"Label4"_s, {u"E"_s}), u"Le lecteur E: n'est pas accessible."_s);
        // The report catalogue follows, and the main window keeps its own title.
        QCOMPARE(Formular(1).Title, u"Essai résistance mécanique étanchéité TRGI2018"_s);
        QCOMPARE(Formular(1).FormName, u"FRM_FR_BDTRGI2008"_s);
        QCOMPARE(m_program->MainFrm()->windowTitle(), u"TQ5 Report 1.075"_s);
        // The choice reaches the settings file at once.
        QCOMPARE(TIniFile(GetSettingsFileName()).ReadString(u"Main"_s, u"Language"_s, {}), u"FRA"_s);
    }

private:
    // Makes a new TApplicationStart each time. Holding it in m_program lets cleanup destroy it
    // before the home.
    void Start()
    {
        m_program = std::make_unique<TApplicationStart>();
        m_program->Start();
    }

    std::unique_ptr<TTestHome> m_home;
    std::unique_ptr<TApplicationStart> m_program;
};

TQ5_TEST(TLanguageDialogTest)
#include "tst_LanguageDialog.moc"
