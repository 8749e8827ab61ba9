/*
 * Checks the report catalogue: the per-language table of titles, form names and test type lists
 * read through Formular(row), the lookups from a test type to titles and from a title to form
 * names, the filling of a choice list, and the registry of report form classes. init() resets the
 * catalogue to German before every test, so a test that switches language leaves nothing behind,
 * and tests that never fill it read the German rows. Rows count from 1 while combo box positions
 * start at 0, so Formular(2) appears at itemText(1).
 */
#include "dialogs/WindowRegistry.h"
#include "reports/TReportFormRegistry.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "tests/common/TestMain.h"

#include <QComboBox>
#include <QTest>

using namespace Qt::StringLiterals;

class TReportCatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts from the German catalogue whatever the
    // previous one filled in.
    void init() { FillReportCatalogue(u"DEU"_s); }

    // Every title and form name as the report choice list and the registry see them.
    void rowsOfEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("mtnrList");
        // Seven rows in each of three languages, 21 in all; the type lists, e.g. ";1;2;" for row
        // 1, are the same in every language and hold each type number between semicolons.
        const struct
        {
            const char* language;
            int row;
            const char* title;
            const char* formName;
            const char* list;
        } rows[] = {
            {"DEU", 1, "Belastungs-Dichtheitsprüfung-TRGI2018", "FRM_DE_BDTRGI2008", ";1;2;"},
            {"ENG", 1, "Load-And-Tightness TestTRGI2018", "FRM_EN_BDTRGI2008", ";1;2;"},
            {"FRA", 1, "Essai résistance mécanique étanchéité TRGI2018", "FRM_FR_BDTRGI2008", ";1;2;"},
            {"DEU", 2, "Gebrauchsfähigkeitsprüfung TRGI2018", "FRM_DE_GGTRGI2008", ";3;"},
            {"ENG", 2, "Usability-test-TRGI2018", "FRM_EN_GGTRGI2008", ";3;"},
            {"FRA", 2, "Essai taux de fuite TRGI2018", "FRM_FR_GGTRGI2008", ";3;"},
            {"DEU", 3, "Heizungsanlagenprüfung-nach-DIN18380", "FRM_DE_DHDIN18380", ";4;"},
            {"ENG", 3, "Heating-plant-check-acc-DIN18380", "FRM_EN_DHDIN18380", ";4;"},
            {"FRA", 3, "Essai installation chauffage DIN18380", "FRM_FR_DHDIN18380", ";4;"},
            {"DEU", 4, "Kanalprüfung-nach-DIN-EN1610", "FRM_DE_KPDIN1610", ";5;"},
            {"ENG", 4, "Sewer-check-acc-DIN-EN1610", "FRM_EN_KPDIN1610", ";5;"},
            {"FRA", 4, "Essai conduite DIN EN1610", "FRM_FR_KPDIN1610", ";5;"},
            {"DEU", 5, "Trinkwasseranlage-DIN-EN-806-4-nass", "FRM_DE_DTDIN8064N", ";6;7;8;"},
            {"ENG", 5, "Drinking-water-plant-DIN-EN-806-4-wet", "FRM_EN_DTDIN8064N", ";6;7;8;"},
            {"FRA", 5, "Installation eau potable DIN EN 806-4 humide", "FRM_FR_DTDIN8064N", ";6;7;8;"},
            {"DEU", 6, "Trinkwasseranlage-DIN-EN-806-4-trocken", "FRM_DE_DTDIN8064T", ";9;10;"},
            {"ENG", 6, "Drinking-water-plant-DIN-EN-806-4-dry", "FRM_EN_DTDIN8064T", ";9;10;"},
            {"FRA", 6, "Installation eau potable DIN-EN-806-4 sec", "FRM_FR_DTDIN8064T", ";9;10;"},
            {"DEU", 7, "Druck-Dichtheitsprüfung-Flüssiggas-TRF", "FRM_DE_DDGAS_TRF", ";13;14;"},
            {"ENG", 7, "Load-and-Tightness-Test-Liquid-Gas-TRF", "FRM_EN_DDGAS_TRF", ";13;14;"},
            {"FRA", 7, "Essai pression étanchéité gaz liquéfié TRF", "FRM_FR_DDGAS_TRF", ";13;14;"},
        };
        // Each data row is named by language and row, e.g. "FRA 3"; only the titles carry
        // non-ASCII letters, so they alone are read as UTF-8.
        for (const auto& r : rows)
            QTest::addRow("%s %d", r.language, r.row)
                << QString::fromLatin1(r.language) << r.row << QString::fromUtf8(r.title)
                << QString::fromLatin1(r.formName) << QString::fromLatin1(r.list);
    }
    void rowsOfEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, formName);
        QFETCH(QString, mtnrList);
        FillReportCatalogue(language);
        QCOMPARE(Formular(row).Title, title);
        QCOMPARE(Formular(row).FormName, formName);
        QCOMPARE(Formular(row).MTNRList, mtnrList);
    }

    // Only the three codes, spelt exactly, replace the texts; the test type lists are always set.
    void unknownLanguageKeepsTheTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("lower case") << u"eng"_s;
        QTest::newRow("other code") << u"ITA"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("blank after") << u"FRA "_s;
    }
    void unknownLanguageKeepsTheTexts()
    {
        QFETCH(QString, code);
        // The English fill comes first, so the checks pass only if the second fill with the
        // unknown code leaves the English texts in place.
        FillReportCatalogue(u"ENG"_s);
        FillReportCatalogue(code);
        QCOMPARE(Formular(2).Title, u"Usability-test-TRGI2018"_s);
        QCOMPARE(Formular(7).FormName, u"FRM_EN_DDGAS_TRF"_s);
        QCOMPARE(Formular(5).MTNRList, u";6;7;8;"_s);
    }

    // The number searched for is enclosed in ";": 1 is not found in ";13;14;", 4 not in ";14;".
    void choiceForTestType_data()
    {
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<QStringList>("titles");
        const QString gas = u"Belastungs-Dichtheitsprüfung-TRGI2018"_s;
        const QString wet = u"Trinkwasseranlage-DIN-EN-806-4-nass"_s;
        const QString liquidGas = u"Druck-Dichtheitsprüfung-Flüssiggas-TRF"_s;
        QTest::newRow("1") << 1 << QStringList{gas};
        QTest::newRow("2") << 2 << QStringList{gas};
        QTest::newRow("3") << 3 << QStringList{u"Gebrauchsfähigkeitsprüfung TRGI2018"_s};
        QTest::newRow("4") << 4 << QStringList{u"Heizungsanlagenprüfung-nach-DIN18380"_s};
        QTest::newRow("6") << 6 << QStringList{wet};
        QTest::newRow("7") << 7 << QStringList{wet};
        QTest::newRow("8") << 8 << QStringList{wet};
        QTest::newRow("10") << 10 << QStringList{u"Trinkwasseranlage-DIN-EN-806-4-trocken"_s};
        QTest::newRow("13") << 13 << QStringList{liquidGas};
        QTest::newRow("14") << 14 << QStringList{liquidGas};
        // No row lists 0, 11, 12, 15 or -1, so each of these yields an empty list.
        QTest::newRow("0 logger") << 0 << QStringList{};
        QTest::newRow("11 logger") << 11 << QStringList{};
        QTest::newRow("12 logger") << 12 << QStringList{};
        QTest::newRow("out of range") << 15 << QStringList{};
        QTest::newRow("negative") << -1 << QStringList{};
    }
    void choiceForTestType()
    {
        QFETCH(int, mtnr);
        QFETCH(QStringList, titles);
        // Reads the German rows from init(); each expected list holds one title because no number
        // appears in two rows' lists.
        QCOMPARE(FittingReportTitles(mtnr), titles);
    }

    void frenchLiquidGasTitleNamesTheFrenchForm()
    {
        FillReportCatalogue(u"FRA"_s);
        const QStringList titles = FittingReportTitles(13);
        QCOMPARE(titles, QStringList{u"Essai pression étanchéité gaz liquéfié TRF"_s});
        // The title leads back to the French form name because the catalogue now holds the French
        // texts.
        QCOMPARE(FormNamesForTitle(titles.first()), QStringList{u"FRM_FR_DDGAS_TRF"_s});
    }

    // A catalogue filled with a code it does not know has empty rows: nothing is offered and
    // an empty entry names no form.
    void rowsWithoutTitleOfferNothing()
    {
        FillReportCatalogue(u"XXX"_s); // keeps DEU from init()
        // With the German rows still in place, type 1 still finds a title, an empty title matches
        // no row, and a French title is not found because lookups compare only against the titles
        // currently filled in.
        QVERIFY(!FittingReportTitles(1).isEmpty());
        QVERIFY(FormNamesForTitle(QString()).isEmpty());
        QVERIFY(FormNamesForTitle(u"Essai taux de fuite TRGI2018"_s).isEmpty());
    }

    void listingKeepsTheSelectedPosition()
    {
        // Nothing selected before: nothing selected after.
        QComboBox list;
        // Every catalogue title is added, yet no entry is selected, although a QComboBox normally
        // selects the first item added to an empty list.
        ListReportTitles(&list);
        QCOMPARE(list.count(), FormularCount());
        QCOMPARE(list.currentIndex(), -1);
        // Position 4 is row 5, so after the English refill it shows the wet drinking-water title.
        list.setCurrentIndex(4);

        FillReportCatalogue(u"ENG"_s);
        ListReportTitles(&list);
        QCOMPARE(list.count(), FormularCount());
        QCOMPARE(list.currentIndex(), 4);
        QCOMPARE(list.currentText(), u"Drinking-water-plant-DIN-EN-806-4-wet"_s);
        QCOMPARE(list.itemText(0), u"Load-And-Tightness TestTRGI2018"_s);

        // A list filtered down to fewer entries than the catalogue still comes back whole.
        list.clear();
        list.addItem(u"Sewer-check-acc-DIN-EN1610"_s);
        QCOMPARE(list.currentIndex(), 0);
        // The list held one entry at position 0; it is refilled to the full count, and position 0
        // now shows row 1's English title, so the position is kept, not the text.
        ListReportTitles(&list);
        QCOMPARE(list.count(), FormularCount());
        QCOMPARE(list.currentIndex(), 0);
        QCOMPARE(list.currentText(), u"Load-And-Tightness TestTRGI2018"_s);
    }

    // The catalogue builder fills the choice list the main window handed over, in the current language.
    void buildingListsTheTitlesInTheMainWindow()
    {
        QWidget main;
        auto* list = new QComboBox(&main);
        // BuildReportCatalogue reads the global Language, which is saved and restored around the
        // call so other tests see it unchanged.
        SetReportChoiceList(list);
        const QString saved = Language;
        Language = u"FRA"_s;
        BuildReportCatalogue();
        // Handing over nullptr keeps later builds away from this list, which main deletes when the
        // test ends.
        SetReportChoiceList(nullptr);
        Language = saved;
        QCOMPARE(list->count(), FormularCount());
        // Position 1 shows row 2's French title, and Formular(1) confirms that the catalogue
        // itself was also filled in French.
        QCOMPARE(list->itemText(1), u"Essai taux de fuite TRGI2018"_s);
        QCOMPARE(Formular(1).FormName, u"FRM_FR_BDTRGI2008"_s);
    }

    // Every form a catalogue row names in any language is one of the registry's classes.
    void catalogueNamesRegisteredClasses()
    {
        const QStringList& classes = ReportFormClassNames();
        // 21 classes, one per row and language (7 × 3), with no name repeated.
        QCOMPARE(classes.size(), 21);
        QCOMPARE(QSet<QString>(classes.begin(), classes.end()).size(), 21);
        QStringList named;
        for (const QString& language : {u"DEU"_s, u"ENG"_s, u"FRA"_s}) {
            FillReportCatalogue(language);
            for (int row = 1; row <= FormularCount(); ++row)
                named << u"T"_s + Formular(row).FormName;
        }
        // Set equality both ways: no row names an unregistered class, and no registered class goes
        // unnamed once "T" is put before the form name.
        QCOMPARE(QSet<QString>(named.begin(), named.end()), QSet<QString>(classes.begin(), classes.end()));
        QCOMPARE(classes.first(), u"TFRM_DE_BDTRGI2008"_s);
        // The order runs by language, then by row: positions 0 to 6 hold the German classes, so
        // the English ones start at 7 and French row 7 comes last.
        QCOMPARE(classes[7], u"TFRM_EN_BDTRGI2008"_s);
        QCOMPARE(classes.last(), u"TFRM_FR_DDGAS_TRF"_s);
    }

    void registryCreatesOnlyWhatItHolds()
    {
        RegisterReportForms();
        QWidget owner;
        QVERIFY(!CreateReportForm(u"TFRM_XX_NONE"_s, {}, &owner));
        // The factory parents the new widget to the owner it receives, and the parent check
        // confirms that CreateReportForm passes the owner through.
        RegisterReportFormClass(u"TFRM_DE_KPDIN1610"_s, [](const TReportContext&, QWidget* o) {
            auto* form = new QWidget(o);
            form->setObjectName(u"FRM_DE_KPDIN1610"_s);
            return form;
        });
        QVERIFY(ReportFormRegistered(u"TFRM_DE_KPDIN1610"_s));
        QWidget* form = CreateReportForm(u"TFRM_DE_KPDIN1610"_s, {}, &owner);
        QVERIFY(form);
        QCOMPARE(form->parent(), &owner);
        // Registering an empty function removes the class, so it is no longer reported as
        // registered.
        RegisterReportFormClass(u"TFRM_DE_KPDIN1610"_s, {});
        QVERIFY(!ReportFormRegistered(u"TFRM_DE_KPDIN1610"_s));
    }
};

TQ5_TEST(TReportCatalogueTest)
#include "tst_ReportCatalogue.moc"
