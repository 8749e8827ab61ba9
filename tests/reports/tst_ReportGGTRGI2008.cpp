// The gas usability report: the German two-sheet check list with its exclusive choices and the
// values of the test, and the English and French page with its leak-rate chart.

#include "chart/TChart.h"
#include "platform/TIniFile.h"
#include "reports/page/TPageBreak.h"
#include "reports/page/TPageRules.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The rig with the company whose lines head the German first sheet.
struct TUsabilityData : TReportRig
{
    TUsabilityData()
    {
        company.name = u"Meister Gas GmbH"_s;
        company.town = u"12345 Musterstadt"_s;
        company.email = u"info@meister.example"_s;
    }
    void AddCustomer(const QString& kn, const QString& name) { TReportRig::AddCustomer(kn, {name}); }
    void AddTest(const QMap<QString, QString>& fields) { TReportRig::AddTest(3, fields); }
};

QStringList TickedBoxes(const TReportMasterFrm& form)
{
    QStringList ticked;
    for (QObject* child : form.FrmPanel->children())
        if (auto* box = qobject_cast<QCheckBox*>(child); box && box->isChecked())
            ticked << box->objectName();
    return ticked;
}

QStringList Boxes(const QString& numbers)
{
    QStringList names;
    for (const QString& n : numbers.split(u' ', Qt::SkipEmptyParts))
        names << u"CheckBox"_s + n;
    return names;
}

// 60 characters typed into a field: it took its maximum length, or, without one, all of them or as
// many as print whole in it and not one more.
void CheckTypingLimit(QLineEdit* edit, int maxLength)
{
    const QString text = edit->text();
    if (maxLength > 0) {
        QCOMPARE(text.size(), maxLength);
        return;
    }
    const auto whole = [&](const QString& t) {
        return FitText(t, edit->geometry(), edit->y(), edit->font().pointSizeF(), edit->font().bold()).whole;
    };
    QVERIFY2(!text.isEmpty() && whole(text), qPrintable(text));
    if (text.size() < 60)
        QVERIFY(!whole(text + text.back()));
}

} // namespace

class TReportGGTRGI2008Test : public QObject
{
    Q_OBJECT

private slots:
    // Who ticks a box does not matter: the user, the stored defaults or the show handler. Each row
    // opens a form on stored defaults, clicks boxes as the user would, optionally stores the
    // defaults and opens the form again, and names every box that must then be ticked.
    void checkBoxes_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("defaults"); // boxes stored as ticked before the first show
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("reopen");    // "Vorgabe speichern", close, open again
        QTest::addColumn<QString>("ticked"); // every box ticked at the end
        QTest::addColumn<QString>("stored"); // boxes stored as ticked, when reopened

        const QString de = u"FRM_DE_GGTRGI2008"_s;
        QTest::newRow("show ticks operating gas and the leak-rate instrument") << de << ""
                                                                               << "" << false << "32 36"
                                                                               << "";
        QTest::newRow("Nein where Ja is ticked") << de << ""
                                                 << "7 8" << false << "8 32 36"
                                                 << "";
        QTest::newRow("Ja where Nein is ticked") << de << ""
                                                 << "20 19" << false << "19 32 36"
                                                 << "";
        QTest::newRow("clicking the ticked box again") << de << ""
                                                       << "7 8 8" << false << "32 36"
                                                       << "";
        QTest::newRow("unticking leaves the partner unticked") << de << ""
                                                               << "7 7" << false << "32 36"
                                                               << "";
        QTest::newRow("graphisch after the instrument, stored, instrument again") << de << ""
                                                                                  << "37" << true << "32 36"
                                                                                  << "32 37";
        QTest::newRow("stored Luft comes back as Betriebsgas") << de << "33"
                                                               << "" << false << "32 36"
                                                               << "";
        QTest::newRow("stored rechnerisch comes back as the instrument") << de << "38"
                                                                         << "" << false << "32 36"
                                                                         << "";
        QTest::newRow("stored choices of several groups") << de << "2 8 23 29 31 35 41"
                                                          << "" << false << "2 8 23 29 31 32 35 36 41"
                                                          << "";
        QTest::newRow("stored choices, clicked over, stored again")
            << de << "2 8 41"
            << "6 7 39 34" << true << "6 7 32 34 36 39"
            << "6 7 32 34 36 39";
        QTest::newRow("CheckBox42 touches nothing") << de << ""
                                                    << "7 30 39 42" << false << "7 30 32 36 39 42"
                                                    << "";
        QTest::newRow("CheckBox42 unticked touches nothing") << de << ""
                                                             << "7 30 39 42 42" << false << "7 30 32 36 39"
                                                             << "";

        // Each group of the German page: ticking its members in turn leaves the last one ticked and
        // touches no other group (the show handler's two boxes stay).
        const QStringList groups = {u"1 2 6"_s, u"7 8"_s,   u"9 10"_s,  u"11 12"_s, u"13 14"_s,   u"15 16"_s,
                                    u"17 18"_s, u"19 20"_s, u"5 4"_s,   u"3 21"_s,  u"22 23"_s,   u"24 25"_s,
                                    u"26 28"_s, u"27 29"_s, u"30 31"_s, u"34 35"_s, u"39 40 41"_s};
        for (const QString& group : groups) {
            const QString last = group.section(u' ', -1);
            QTest::newRow(qPrintable(u"group "_s + group))
                << de << "" << group << false << (last + u" 32 36"_s) << "";
        }
        QTest::newRow("group 32 33") << de << ""
                                     << "33" << false << "33 36"
                                     << "";
        QTest::newRow("group 36 37 38") << de << ""
                                        << "37 38" << false << "32 38"
                                        << "";

        for (const QString& form : {u"FRM_EN_GGTRGI2008"_s, u"FRM_FR_GGTRGI2008"_s}) {
            QTest::newRow(qPrintable(form + u": assessment boxes are independent"_s))
                << form << ""
                << "3 4 5" << false << "3 4 5"
                << "";
            QTest::newRow(qPrintable(form + u": both reasons"_s)) << form << ""
                                                                  << "1 2" << false << "1 2"
                                                                  << "";
            QTest::newRow(qPrintable(form + u": stored boxes come back as stored"_s))
                << form << "2 3 5"
                << "" << false << "2 3 5"
                << "";
        }
    }

    void checkBoxes()
    {
        QFETCH(QString, form);
        QFETCH(QString, defaults);
        QFETCH(QString, clicks);
        QFETCH(bool, reopen);
        QFETCH(QString, ticked);
        QFETCH(QString, stored);

        TUsabilityData data;
        {
            TIniFile ini(GetSettingsFileName());
            for (const QString& box : Boxes(defaults))
                ini.WriteBool(form, box, true);
        }
        auto frm = data.Open(form);
        for (const QString& box : Boxes(clicks)) {
            QCheckBox* control = frm->PageCheckBox(box);
            QVERIFY2(control, qPrintable(box));
            control->click();
        }
        if (reopen) {
            frm->VorgabeSpeichernCheckBox->setChecked(true);
            frm->hide();
            QStringList inFile;
            const TIniFile ini(GetSettingsFileName());
            for (const QString& box :
                 Boxes(u"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 "
                       u"27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42"_s))
                if (ini.ReadBool(form, box, false))
                    inFile << box;
            QCOMPARE(inFile, Boxes(stored));
            frm = data.Open(form);
            QVERIFY(!frm->VorgabeSpeichernCheckBox->isChecked());
        }
        QStringList expected = Boxes(ticked);
        QStringList actual = TickedBoxes(*frm);
        expected.sort();
        actual.sort();
        QCOMPARE(actual, expected);
    }

    void windows_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("chart"); // null: the page has no chart
        QTest::newRow("German") << u"FRM_DE_GGTRGI2008"_s << QSize(792, 788) << QSize(763, 2600) << QRect();
        QTest::newRow("English") << u"FRM_EN_GGTRGI2008"_s << QSize(792, 573) << QSize(763, 1500)
                                 << QRect(136, 832, 457, 217);
        QTest::newRow("French") << u"FRM_FR_GGTRGI2008"_s << QSize(868, 790) << QSize(839, 1500)
                                << QRect(136, 832, 457, 217);
    }

    void windows()
    {
        QFETCH(QString, form);
        QFETCH(QSize, window);
        QFETCH(QSize, page);
        QFETCH(QRect, chart);
        TUsabilityData data;
        auto frm = data.Open(form);
        // A page taller than a laptop's screen scrolls in a window that fits it.
        QCOMPARE(frm->size(), window.boundedTo(TReportMasterFrm::MaxClientSize()));
        QCOMPARE(frm->FrmPanel->size(), page);
        QCOMPARE(frm->FrmPanel->findChildren<TChart*>().size(), chart.isNull() ? 0 : 1);
        if (!chart.isNull())
            QCOMPARE(frm->PageChart(u"Chart1"_s)->geometry(), chart);
        auto* marker = frm->FrmPanel->findChild<TPageBreak*>(u"SpeedButton1"_s);
        QCOMPARE(marker != nullptr, form.contains(u"_DE_"_s));
        if (marker) {
            QCOMPARE(marker->geometry(), QRect(40, 1336, 23, 22));
            QVERIFY(!marker->isVisible());
        }
    }

    // What the show handler takes from the current customer and test, over a stale stored value:
    // always whole, whatever the field's maximum length; typing stays limited.
    void fills_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("maxLength"); // of an entry field, 0 for none

        const QString de = u"FRM_DE_GGTRGI2008"_s;
        QTest::newRow("operating pressure") << de << u"RD"_s << u"23"_s << u"Edit10"_s << 7;
        QTest::newRow("test pressure") << de << u"DS"_s << u"150.5"_s << u"Edit12"_s << 7;
        QTest::newRow("leak rate") << de << u"LR"_s << u"0.75"_s << u"Edit13"_s << 7;
        QTest::newRow("instrument number") << de << u"NR"_s << u"TQ5-004711"_s << u"Label8"_s << 0;
        QTest::newRow("operating pressure of 9 characters")
            << de << u"RD"_s << u"1013.2500"_s << u"Edit10"_s << 7;
        QTest::newRow("test pressure of 20 characters")
            << de << u"DS"_s << u"12345678901234567890"_s << u"Edit12"_s << 7;
        QTest::newRow("leak rate of 8 characters") << de << u"LR"_s << u"0.123456"_s << u"Edit13"_s << 7;
        QTest::newRow("customer name of 30 characters")
            << de << u"K1"_s << u"Gebäudeverwaltung Musterstadt "_s << u"Edit2"_s << 20;
        const QString en = u"FRM_EN_GGTRGI2008"_s;
        const QString fr = u"FRM_FR_GGTRGI2008"_s;
        QTest::newRow("English leak rate") << en << u"LR"_s << u"0.123456789"_s << u"Edit9"_s << 0;
        QTest::newRow("English instrument number") << en << u"NR"_s << u"TQ5-004711"_s << u"Label65"_s << 0;
        QTest::newRow("French leak rate") << fr << u"LR"_s << u"4.9"_s << u"Edit9"_s << 0;
        QTest::newRow("French instrument number") << fr << u"NR"_s << u"TQ5-000001"_s << u"Label65"_s << 0;
    }

    void fills()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, item);
        QFETCH(int, maxLength);

        TUsabilityData data;
        data.AddCustomer(u"4711"_s, field == u"K1"_s ? value : u"Muster"_s);
        QMap<QString, QString> fields;
        if (field != u"K1"_s)
            fields.insert(field, value);
        data.AddTest(fields);
        TIniFile(GetSettingsFileName()).WriteString(form, item, u"alt"_s);

        auto frm = data.Open(form);
        if (QLabel* label = frm->PageLabel(item)) {
            QCOMPARE(label->text(), value);
            return;
        }
        QLineEdit* edit = frm->PageEdit(item);
        QVERIFY(edit);
        QCOMPARE(edit->text(), value);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, u"9"_s);
        const bool full = maxLength > 0 && value.size() >= maxLength;
        QCOMPARE(edit->text(), full ? value : value + u"9"_s);
        // Emptied by the user, the field takes again what its maximum length allows.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QString());
        QTest::keyClicks(edit, QString(60, u'8'));
        CheckTypingLimit(edit, maxLength);
    }

    // Every entry field limits typing to its own maximum length (0: none), and to what prints
    // whole in the field.
    void maxLengths_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("edits");
        QTest::addColumn<int>("maxLength");
        const QString de = u"FRM_DE_GGTRGI2008"_s;
        QTest::newRow("German customer number, name, street") << de << u"1 2 3"_s << 20;
        QTest::newRow("German town, telephone, other") << de << u"4 5 6"_s << 25;
        QTest::newRow("German meter reading") << de << u"16"_s << 10;
        QTest::newRow("German meter number") << de << u"17"_s << 20;
        QTest::newRow("German parties") << de << u"18 19"_s << 45;
        QTest::newRow("German pipe remarks") << de << u"9"_s << 53;
        QTest::newRow("German shut-off remarks") << de << u"8 15 7 20 21 22"_s << 20;
        QTest::newRow("German extent remark") << de << u"11"_s << 40;
        QTest::newRow("German values") << de << u"10 12 13"_s << 7;
        QTest::newRow("German further defects") << de << u"23 24 25"_s << 39;
        QTest::newRow("German remarks and date") << de << u"26 27 28 29 30"_s << 40;
        for (const QString& form : {u"FRM_EN_GGTRGI2008"_s, u"FRM_FR_GGTRGI2008"_s}) {
            QTest::newRow(qPrintable(form + u" customer block"_s)) << form << u"1 2 3 4 5 6"_s << 30;
            QTest::newRow(qPrintable(form + u" other fields"_s)) << form << u"7 8 9 10 11 12 13 14 15"_s << 0;
        }
    }

    void maxLengths()
    {
        QFETCH(QString, form);
        QFETCH(QString, edits);
        QFETCH(int, maxLength);
        TUsabilityData data;
        auto frm = data.Open(form);
        for (const QString& n : edits.split(u' ')) {
            QLineEdit* edit = frm->PageEdit(u"Edit"_s + n);
            QVERIFY2(edit, qPrintable(n));
            edit->clear();
            QTest::keyClicks(edit, QString(60, u'x'));
            CheckTypingLimit(edit, maxLength);
        }
    }

    // The German page on two A4 pages: the second begins with how the leak rate was measured, the
    // company block stands on the first only, the test's values are printed whole.
    void germanPdfHasTwoPages()
    {
        TUsabilityData data;
        data.AddCustomer(u"4711"_s, u"Muster"_s);
        data.AddTest({{u"RD"_s, u"1013.2500"_s},
                      {u"DS"_s, u"150"_s},
                      {u"LR"_s, u"0.123456"_s},
                      {u"NR"_s, u"TQ5-004711"_s}});
        auto frm = data.Open(u"FRM_DE_GGTRGI2008"_s);
        const QString path = data.WritePdf(frm.get());

        QCOMPARE(PdfReaders::QpdfProblems(path), QString());
        const QStringList pages = PdfReaders::PdfToText(path).split(u'\f');
        QCOMPARE(pages.size(), 3); // two pages, each ended by a form feed
        QCOMPARE(pages[2], QString());
        const QString first = pages[0];
        const QString second = pages[1].trimmed();
        QVERIFY2(second.startsWith(u"Leckmengenmessung durchgeführt mit:"_s), qPrintable(second.left(80)));
        for (const QString& company :
             {u"Meister Gas GmbH"_s, u"info@meister.example"_s, u"MT3/FRM_DE_GGTRGI_2008/V1"_s}) {
            QVERIFY2(first.contains(company), qPrintable(company));
            QVERIFY2(!second.contains(company), qPrintable(company));
        }
        QVERIFY(first.contains(u"Protokoll zur Gebrauchsfähigkeit der Leitungsanlage"_s));
        QVERIFY(!first.contains(u"Ergebnis der Gebrauchsfähigkeitsprüfung"_s));
        QVERIFY(!second.contains(u"Kontrolle der Rohrleitung:"_s));
        for (const QString& value : {u"1013.2500"_s, u"0.123456"_s, u"TQ5-004711"_s})
            QVERIFY2(second.contains(value), qPrintable(value));
        QVERIFY(second.contains(
            u"erfolgte nach der DVGW-TRGI und stellt den momentanen Zustand der Anlage dar."_s));
    }

    // A click on the English or French chart takes over the test selected at that moment: its curve
    // and its two temperatures, nothing else. A reading that cannot be read ends the take-over with
    // its error; the points before it stay and the temperatures stay empty.
    void chartTakeover_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("badReading"); // 0-based, -1: every reading can be read
        QTest::addColumn<int>("points");
        for (const QString& form : {u"FRM_EN_GGTRGI2008"_s, u"FRM_FR_GGTRGI2008"_s}) {
            QTest::newRow(qPrintable(form + u" good readings"_s)) << form << -1 << 4;
            QTest::newRow(qPrintable(form + u" third reading bad"_s)) << form << 2 << 2;
            QTest::newRow(qPrintable(form + u" first reading bad"_s)) << form << 0 << 0;
        }
    }

    void chartTakeover()
    {
        QFETCH(QString, form);
        QFETCH(int, badReading);
        QFETCH(int, points);

        TUsabilityData data;
        data.AddCustomer(u"4711"_s, u"Muster"_s);
        data.AddTest({{u"ST"_s, u"12.5"_s},
                      {u"ET"_s, u"13.0"_s},
                      {u"LR"_s, u"0.4"_s},
                      {u"NR"_s, u"N1"_s},
                      {u"DS"_s, u"21"_s},
                      {u"DE"_s, u"20"_s}});
        data.AddReadings({0.1, 0.2, 0.3});
        auto frm = data.Open(form);
        TChart* chart = frm->PageChart(u"Chart1"_s);
        QLabel* start = frm->PageLabel(u"Label69"_s);
        QLabel* end = frm->PageLabel(u"Label71"_s);
        QCOMPARE(start->text(), QString());
        QCOMPARE(end->text(), QString());
        QVERIFY(!chart->BackImage().isNull()); // the placeholder until the first click

        QTest::mouseClick(chart, Qt::LeftButton);
        QCOMPARE(start->text(), u"12.5 °C"_s);
        QCOMPARE(end->text(), u"13.0 °C"_s);
        QCOMPARE(chart->Series().value(0)->Count(), 3);

        // A second test of the same customer, selected in the main window after the page was shown.
        data.AddTest({{u"ST"_s, u"8"_s},
                      {u"ET"_s, u"9"_s},
                      {u"LR"_s, u"2.5"_s},
                      {u"NR"_s, u"N2"_s},
                      {u"DS"_s, u"30"_s},
                      {u"DE"_s, u"29"_s}});
        data.AddReadings({1.0, 2.0, 3.0, 4.0});
        TScriptedDialogs dialogs;
        if (badReading >= 0) {
            data.db.Database->Execute(
                u"UPDATE MessdatenTable SET DA = '2026-02-30' WHERE rowid = "
                u"(SELECT rowid FROM MessdatenTable WHERE MESSDATENID = %1 ORDER BY rowid LIMIT 1 OFFSET %2)"_s
                    .arg(data.db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger())
                    .arg(badReading));
            data.db.MessdatenTable->Refresh();
            dialogs.ExpectMessage();
        }
        QTest::mouseClick(chart, Qt::LeftButton);

        QVERIFY(dialogs.Done());
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series()[0]->Count(), points);
        if (badReading >= 0) {
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages[0].text.endsWith(u"ist kein gültiges Datum"_s),
                     qPrintable(dialogs.messages[0].text));
            QCOMPARE(start->text(), QString());
            QCOMPARE(end->text(), QString());
        } else {
            QCOMPARE(start->text(), u"8 °C"_s);
            QCOMPARE(end->text(), u"9 °C"_s);
        }
        // Taken on show and not by the chart: the leak rate and the instrument number of the first test.
        QCOMPARE(frm->PageEdit(u"Edit9"_s)->text(), u"0.4"_s);
        QCOMPARE(frm->PageLabel(u"Label65"_s)->text(), u"N1"_s);
        QCOMPARE(frm->PageLabel(u"Label1"_s)->text(),
                 form.contains(u"_EN_"_s) ? u"Test Protocol Usability of Gas Installations"_s
                                          : u"Rapport sur les tests de fuites des installations Gaz"_s);
        // No pressure anywhere on these pages.
        for (QLabel* label : frm->FrmPanel->findChildren<QLabel*>())
            QVERIFY2(!label->text().contains(u"mbar"_s), qPrintable(label->objectName() + label->text()));
    }
};

TQ5_TEST(TReportGGTRGI2008Test)
#include "tst_ReportGGTRGI2008.moc"
