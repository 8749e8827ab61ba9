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
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <memory>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

using namespace Qt::StringLiterals;

// The first start on a user's computer: the language the user's windows speak, a language dialog
// whose title is whole, and a window font that is never a serif stand-in.
class TDeskStartTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TTestHome>(); }
    void cleanup()
    {
        m_program.reset();
        Platform::SetUserLocale(std::nullopt);
        Platform::SetSystemDialogFont(std::nullopt);
        SetReportCatalogueBuilder({});
        m_home.reset();
    }

    // No settings file yet: the display language decides, where the program speaks it.
    void firstStartSpeaksTheDisplayLanguage_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("shipped"); // the language files are in the data folder
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << u"de_AT"_s << true << u"DEU"_s;
        QTest::newRow("French") << u"fr_CA"_s << true << u"FRA"_s;
        QTest::newRow("Italian: English") << u"it_IT"_s << true << u"ENG"_s;
        QTest::newRow("German without its language file") << u"de_DE"_s << false << u"ENG"_s;
    }
    void firstStartSpeaksTheDisplayLanguage()
    {
        QFETCH(QString, display);
        QFETCH(bool, shipped);
        QFETCH(QString, language);
        Platform::SetUserLocale(QLocale(display));
        if (shipped)
            InstallShippedFiles();
        QVERIFY(!QFile::exists(GetSettingsFileName()));
        Start();
        InitLanguageList();

        QCOMPARE(Language, language);
        auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        QCOMPARE(dialog->ComboBox1->currentText(), language);
        if (shipped) {
            const QString title = TIniFile(LanguageFileName(language))
                                      .ReadString(u"SettingsFrm"_s, u"SettingsFrmCaption"_s, {});
            QVERIFY(!title.isEmpty());
            QCOMPARE(Windows::Get<TSettingsFrm>(u"SettingsFrm"_s)->windowTitle(), title);
        }
        // Once chosen, a saved language counts, whatever the display language.
        m_program.reset();
        QCOMPARE(TIniFile(GetSettingsFileName()).ReadString(u"Main"_s, u"Language"_s, {}), language);
    }

    // The title bar shows the whole title in every language ("La… on" was all of the French one).
    void languageDialogShowsItsWholeTitle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title"); // empty: the language file's
        QTest::newRow("ENG") << u"ENG"_s << QString();
        QTest::newRow("DEU") << u"DEU"_s << QString();
        QTest::newRow("FRA") << u"FRA"_s << QString();
        QTest::newRow("a long title") << u"ENG"_s << u"Choisissez la langue de tous les formulaires"_s;
    }
    void languageDialogShowsItsWholeTitle()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        InstallShippedFiles();
        TIniFile(GetSettingsFileName()).WriteString(u"Main"_s, u"Language"_s, language);
        Start();
        InitLanguageList();
        auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        if (!title.isEmpty())
            dialog->setWindowTitle(title);
        title = dialog->windowTitle();
        QVERIFY(title != u"LangSettingsFrm"_s);
        QFont bold = QApplication::font();
        bold.setBold(true);
        // A title bar: the text in a bold font, the window's icon (16), a close button (46 on
        // Windows) and the frame (8 on each side).
        const int needed = QFontMetrics(bold).horizontalAdvance(title) + 16 + 46 + 2 * 8;
        dialog->show();
        QVERIFY2(dialog->width() >= needed, qPrintable(u"%1 < %2"_s.arg(dialog->width()).arg(needed)));
        dialog->hide();
    }

    // Wine names Tahoma as its dialog font whether or not the font is there; Qt would then draw in
    // whatever it finds, often a serif font.
    void windowFontIsNeverASerifStandIn_data()
    {
        QTest::addColumn<QString>("dialogFont");
        QTest::newRow("installed") << u"Liberation Sans"_s;
        QTest::newRow("Wine's Tahoma") << u"Tahoma"_s;
        QTest::newRow("not installed") << u"No Such Family"_s;
    }
    void windowFontIsNeverASerifStandIn()
    {
        QFETCH(QString, dialogFont);
        QFont system(dialogFont);
        system.setPointSizeF(8.25);
        Platform::SetSystemDialogFont(system);
        Start();
        const QFontInfo shown(m_program->MainFrm()->Label27->font());
        const bool installed = QFontDatabase::families().contains(dialogFont, Qt::CaseInsensitive);
        if (installed)
            QCOMPARE(shown.family(), dialogFont);
        else
            QVERIFY2(Platform::SansSerifFamilies().contains(shown.family(), Qt::CaseInsensitive),
                     qPrintable(shown.family()));
        QVERIFY2(!shown.family().contains(u"Serif"_s, Qt::CaseInsensitive) &&
                     !shown.family().contains(u"Times"_s, Qt::CaseInsensitive),
                 qPrintable(shown.family()));
        QCOMPARE(m_program->MainFrm()->Label27->font().pointSizeF(), 8.25);
    }

private:
    void Start()
    {
        m_program = std::make_unique<TApplicationStart>();
        m_program->Start();
    }

    std::unique_ptr<TTestHome> m_home;
    std::unique_ptr<TApplicationStart> m_program;
};

TQ5_TEST(TDeskStartTest)
#include "tst_DeskStart.moc"
