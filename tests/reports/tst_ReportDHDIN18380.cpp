/*
 * Tests the heating plant report page in German, English and French forms through TReportRig,
 * which opens a form, writes its PDF and keeps the settings file between openings. In one test a
 * date is typed into MaskEdit1 and the written PDF is read back to find the printed date between
 * Label28 and Label29. Two tests feed a page description from memory to ReadPageDescription: one
 * checks placement after an earlier item, the other checks the errors raised when that item cannot
 * be followed. The last two tests fill entries and tick boxes, then hide a form with
 * VorgabeSpeichernCheckBox ticked and let it go out of scope. A fresh form on the same rig then
 * shows what comes back.
 */
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TPageBuilder.h"
#include "reports/page/TPageDescription.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PageInput.h"
#include "tests/reports/ReportRig.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

// The heating plant page: the heating date typed into the statement, its defaults and its
// independent yes and no boxes.
class TReportDHDIN18380Test : public QObject
{
    Q_OBJECT

    static QString FormName(const QString& language) { return u"FRM_"_s + language + u"_DHDIN18380"_s; }

    // The first run of a PDF that shows exactly this text, or -1.
    static int RunIndex(const QList<TPdfTextRun>& runs, const QString& text)
    {
        // Compares whole run texts, so a label that is split over several runs is not found, and
        // the result is -1.
        for (int i = 0; i < runs.size(); ++i)
            if (runs[i].text == text)
                return i;
        return -1;
    }

private slots:
    void heatingDateStandsInsideTheStatement_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("printed");
        // An empty date prints as its mask with blanks: two places for the day and two for the
        // month, then four for the year, with dots between them.
        QTest::newRow("DE, nothing typed") << u"DE"_s << QString() << u"  .  .    "_s;
        QTest::newRow("EN, nothing typed") << u"EN"_s << QString() << u"  .  .    "_s;
        QTest::newRow("FR, nothing typed") << u"FR"_s << QString() << u"  .  .    "_s;
        QTest::newRow("DE, a whole date") << u"DE"_s << u"12032026"_s << u"12.03.2026"_s;
        // Only four digits are typed, so they fill the day and the month; the four year places
        // stay blank and the printed run is 12.03. followed by four spaces.
        QTest::newRow("FR, day and month only") << u"FR"_s << u"1203"_s << u"12.03.    "_s;
    }
    void heatingDateStandsInsideTheStatement()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, printed);
        TReportRig rig;
        auto form = rig.Open(FormName(language));
        QVERIFY(form);
        QLineEdit* date = form->PageEdit(u"MaskEdit1"_s);
        QVERIFY(date);
        // Before typing, the field must show only the mask's dots, so no earlier value can mix
        // into the typed date.
        QCOMPARE(MaskedText(date), u"  .  .    "_s);
        // Typing starts at the first place, so the digits fill the day, then the month, then the
        // year; an empty typed string leaves the blank mask.
        date->setCursorPosition(0);
        TypeInto(date, typed);

        const QString path = rig.WritePdf(form.get(), u"heating.pdf"_s);
        // An empty result means qpdf reported no problems with the written file.
        QCOMPARE(PdfReaders::QpdfProblems(path), QString());
        const QList<TPdfTextRun> runs = PdfTextRuns(path);
        const int before = RunIndex(runs, form->PageLabel(u"Label28"_s)->text());
        const int after = RunIndex(runs, form->PageLabel(u"Label29"_s)->text());
        // Both halves of the sentence must be found as whole runs before their positions can be
        // compared.
        QVERIFY(before >= 0 && after >= 0);
        // The date comes between the two parts of the sentence, on their line.
        const int field = RunIndex(runs, printed);
        QVERIFY2(field >= 0, qPrintable(u"no text \"%1\" in the PDF"_s.arg(printed)));
        QCOMPARE(runs[field].y, runs[before].y);
        QCOMPARE(runs[after].y, runs[before].y);
        // Each part ends before the next begins (widths in points of the PDF's 9-point Helvetica).
        auto end = [&](int run) {
            // Converts the run's width from millimetres to points and adds it to the run's x.
            // Since 25.4 mm give 72 points, a 10 mm run starting at x = 100 ends at about 128.3.
            return runs[run].x + PdfTextWidthMm(runs[run].text, PdfSizeCode(8), false) * 72 / 25.4;
        };
        QVERIFY2(end(before) < runs[field].x, qPrintable(language));
        QVERIFY2(end(field) < runs[after].x, qPrintable(language));
        // ... and the reader finds the words on either side of it.
        const QString text = PdfReaders::PdfToText(path);
        QVERIFY(text.contains(form->PageLabel(u"Label28"_s)->text()));
        QVERIFY(text.contains(form->PageLabel(u"Label29"_s)->text()));
    }

    // A sentence runs on behind a field typed into it: "after" an entry field places an item at
    // the field's right edge plus the gap; a language may place it by "x" instead.
    void sentenceRunsOnAfterAnEntryField_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("fieldX");
        QTest::addColumn<int>("restX");
        // The width in pixels of the German first words at size 8; the expected field x is built
        // from it rather than from a fixed number.
        const int firstWords = PdfTextWidthPixels(u"Die Anlage ist am"_s, 8, false);
        QTest::newRow("DE: after the label, then after the field")
            << u"DE"_s << 48 + firstWords + 4 << 48 + firstWords + 4 + 64 + 6;
        // English has no after.en, so x.en places both items directly: 67 for the field and 136
        // for the rest of the sentence.
        QTest::newRow("EN: placed by x") << u"EN"_s << 67 << 136;
    }
    void sentenceRunsOnAfterAnEntryField()
    {
        QFETCH(QString, language);
        QFETCH(int, fieldX);
        QFETCH(int, restX);
        QByteArray xml = "<page languages=\"de en\">\n"
                         "<label name=\"Label28\" x=\"48\" y=\"472\" de=\"Die Anlage ist am\" en=\"On\"/>\n"
                         "<maskedit name=\"MaskEdit1\" after.de=\"Label28\" x.en=\"67\" y=\"472\" w=\"64\" "
                         "mask=\"!cc/cc/cccc;1;_\"/>\n"
                         "<label name=\"Label29\" after.de=\"MaskEdit1\" gap=\"6\" x.en=\"136\" y=\"472\" "
                         "de=\"aufgeheizt\" en=\"heated up\"/>\n"
                         "</page>\n";
        // The description is read from memory through a QBuffer; the name passed with it heads the
        // error messages, as the next test shows.
        QBuffer buffer(&xml);
        buffer.open(QIODevice::ReadOnly);
        const TPageLayout layout = ReadPageDescription(&buffer, u"test.xml"_s, language);
        // The field's height is expected to be 23 although the description gives none.
        QCOMPARE(layout.Item(u"MaskEdit1"_s)->geometry, QRect(fieldX, 472, 64, 23));
        QCOMPARE(layout.Item(u"Label29"_s)->geometry.topLeft(), QPoint(restX, 472));
    }

    // Only what has a width of its own can be followed: not a check box, not an item further down.
    void sentenceCannotRunOnAfterOtherItems_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("after a check box")
            << QByteArray("<checkbox name=\"CheckBox1\" x=\"48\" y=\"10\"/>\n"
                          "<label name=\"Label1\" after=\"CheckBox1\" y=\"10\" text=\"Ja\"/>")
            << u"test.xml:3: \"CheckBox1\" is not a label or entry field above this line"_s;
        QTest::newRow("after an item further down")
            << QByteArray("<label name=\"Label1\" after=\"Edit1\" y=\"10\" text=\"Ja\"/>\n"
                          "<edit name=\"Edit1\" x=\"48\" y=\"10\" w=\"40\"/>")
            << u"test.xml:2: \"Edit1\" is not a label or entry field above this line"_s;
    }
    void sentenceCannotRunOnAfterOtherItems()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QByteArray xml = "<page languages=\"de\">\n" + body + "\n</page>\n";
        QBuffer buffer(&xml);
        buffer.open(QIODevice::ReadOnly);
        try {
            ReadPageDescription(&buffer, u"test.xml"_s, u"DE"_s);
            // Reaching this line means no TError was thrown, which counts as a failure.
            QFAIL("the description was read");
        } catch (const TError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Everything the user typed and ticked comes back, but the heating date does not.
    void defaultsKeepEntriesAndBoxesButNotTheHeatingDate_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("DE") << u"DE"_s;
        QTest::newRow("EN") << u"EN"_s;
        QTest::newRow("FR") << u"FR"_s;
    }
    void defaultsKeepEntriesAndBoxesButNotTheHeatingDate()
    {
        QFETCH(QString, language);
        TReportRig rig;
        rig.AddCustomer(u"4711"_s, {u"Erika Muster"_s});
        {
            auto form = rig.Open(FormName(language));
            const QList<QLineEdit*> edits = UserEdits(form.get());
            QCOMPARE(edits.size(), 15); // Edit7 to Edit18 and Edit20 to Edit22
            for (QLineEdit* edit : edits)
                edit->setText(u"Eintrag "_s + edit->objectName());
            for (int i = 1; i <= 4; ++i)
                form->PageCheckBox(u"CheckBox"_s + QString::number(i))->setChecked(true);
            QLineEdit* date = form->PageEdit(u"MaskEdit1"_s);
            date->setCursorPosition(0);
            TypeInto(date, u"01022026"_s);
            QCOMPARE(MaskedText(date), u"01.02.2026"_s);
            form->VorgabeSpeichernCheckBox->setChecked(true);
            form->hide();
        }
        const TIniFile ini(GetSettingsFileName());
        const QString section = FormName(language);
        // The heating date must not be stored at all, not merely stored empty.
        QVERIFY(!ini.ValueExists(section, u"MaskEdit1"_s));
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(ini.ReadString(section, u"CheckBox"_s + QString::number(i), QString()), u"1"_s);

        auto form = rig.Open(FormName(language));
        // The save-defaults box itself is not brought back ticked.
        QVERIFY(!form->VorgabeSpeichernCheckBox->isChecked());
        for (QLineEdit* edit : UserEdits(form.get()))
            QCOMPARE(edit->text(), u"Eintrag "_s + edit->objectName());
        // Edit1 and Edit2 are not among the user edits; they show the customer number and name
        // that were added to the rig at the start.
        QCOMPARE(form->PageEdit(u"Edit1"_s)->text(), u"4711"_s);
        QCOMPARE(form->PageEdit(u"Edit2"_s)->text(), u"Erika Muster"_s);
        for (int i = 1; i <= 4; ++i)
            QVERIFY(form->PageCheckBox(u"CheckBox"_s + QString::number(i))->isChecked());
        // The date field comes back as a blank mask, although 01.02.2026 was typed before saving.
        QCOMPARE(MaskedText(form->PageEdit(u"MaskEdit1"_s)), u"  .  .    "_s);
    }

    // Yes and no of one question are separate boxes: ticking one leaves the other as it is, by hand
    // and when the defaults bring both back.
    void yesAndNoMayBothBeTicked_data()
    {
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::newRow("antifreeze added") << u"CheckBox1"_s << u"CheckBox2"_s;
        QTest::newRow("procedure as explained") << u"CheckBox3"_s << u"CheckBox4"_s;
    }
    void yesAndNoMayBothBeTicked()
    {
        QFETCH(QString, yes);
        QFETCH(QString, no);
        TReportRig rig;
        // One rig serves all three languages, so during the loop the settings file gains one
        // FormName section per language.
        for (const QString& language : {u"DE"_s, u"EN"_s, u"FR"_s}) {
            {
                auto form = rig.Open(FormName(language));
                QCheckBox* yesBox = form->PageCheckBox(yes);
                QCheckBox* noBox = form->PageCheckBox(no);
                // Clicks toggle, so both boxes end ticked only if neither started ticked and
                // ticking the second left the first alone.
                QTest::mouseClick(yesBox, Qt::LeftButton);
                QTest::mouseClick(noBox, Qt::LeftButton);
                QVERIFY(yesBox->isChecked());
                QVERIFY(noBox->isChecked());
                int ticked = 0;
                // Counts every check box on the panel, so any third box ticked by either click
                // makes the count differ from 2.
                for (QCheckBox* box : form->FrmPanel->findChildren<QCheckBox*>())
                    ticked += box->isChecked();
                QCOMPARE(ticked, 2);
                form->VorgabeSpeichernCheckBox->setChecked(true);
                form->hide();
            }
            auto form = rig.Open(FormName(language));
            QVERIFY2(form->PageCheckBox(yes)->isChecked(), qPrintable(language));
            QVERIFY2(form->PageCheckBox(no)->isChecked(), qPrintable(language));
            // The PDF crosses both boxes: two heavy strokes each.
            const QString path = rig.WritePdf(form.get(), u"boxes_"_s + language + u".pdf"_s);
            const QByteArray pdf = PdfReaders::WithoutImageData(ReadAll(path));
            // Each crossed box draws two strokes after a 1 w line width. The byte pattern with CR
            // LF line ends is counted after image data has been taken out, and two boxes give 4.
            QCOMPARE(pdf.count("\r\n1 w\r\nS"), 4);
        }
    }
};

TQ5_TEST(TReportDHDIN18380Test)
#include "tst_ReportDHDIN18380.moc"
