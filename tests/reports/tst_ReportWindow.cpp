#include "chart/TChart.h"
#include "reports/page/TBevel.h"
#include "reports/page/TSignature.h"
#include "reports/TCheckMark.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "reports/TSignPad.h"
#include "reports/uFormulare.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A test of the current customer as the instrument writes it: pressures in single precision
// ("979.800003"), one decimal place, a reading a minute.
void AddInstrumentTest(TReportRig& rig, int mtnr, const QList<double>& values, const QString& unit = u"hPa"_s)
{
    rig.AddTest(mtnr, {{u"EH"_s, unit}, {u"KS"_s, u"1"_s}, {u"DS"_s, QString::number(values.first())}});
    rig.AddReadings(values, 60);
}

QList<double> Held(double pressure, int minutes, double end)
{
    QList<double> values(minutes, pressure);
    values.append(end);
    return values;
}

// Every page item the user reads or ticks, beside the marks: a mark over one of them hides it.
QList<QWidget*> PageItems(TReportMasterFrm* form)
{
    QList<QWidget*> items;
    for (QObject* child : form->FrmPanel->children()) {
        auto* item = qobject_cast<QWidget*>(child);
        if (!item || qobject_cast<TCheckMark*>(item) || !item->isVisibleTo(form->FrmPanel))
            continue;
        // A label without text, where a language needs no second line, hides nothing.
        if (auto* label = qobject_cast<QLabel*>(item);
            label && label->text().trimmed().isEmpty() &&
            !form->Layout().ValueLabels().contains(label->objectName()))
            continue;
        items << item;
    }
    return items;
}

} // namespace

class TReportWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { FillReportCatalogue(u"DEU"_s); }

    // A chart takes the test it is made for at once; a test of another type only when the user says
    // Yes to a question that names both types. No leaves the chart as it was.
    void takeOverOfAnotherType_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<QString>("question");
        QTest::newRow("wet test into the wet form") << u"FRM_DE_DTDIN8064N"_s << 7 << QString();
        QTest::newRow("dry test into the wet form") << u"FRM_DE_DTDIN8064N"_s << 9
                                                    << u"Diese Messung ist eine \"Trinkwasser, trocken "
                                                       u"(Dichtheit)\", das Diagramm ist für \"Trinkwasser, "
                                                       u"nass (Funktion) / Trinkwasser, nass (Druck) / "
                                                       u"Trinkwasser, nass (erweiterte Druck)\" gedacht. "
                                                       u"Soll sie trotzdem übernommen werden?"_s;
        QTest::newRow("logger test into the sewer form")
            << u"FRM_DE_KPDIN1610"_s << 0
            << u"Diese Messung ist eine \"Loggerbetrieb (Druck)\", das Diagramm ist für \"Kanalprüfung "
               u"(Belastungsmessung)\" gedacht. Soll sie trotzdem übernommen werden?"_s;
    }
    void takeOverOfAnotherType()
    {
        QFETCH(QString, formName);
        QFETCH(int, mtnr);
        QFETCH(QString, question);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddInstrumentTest(rig, mtnr, {5.0, 5.0, 4.9}, u"bar"_s);
        auto form = rig.Open(formName);
        QVERIFY(form);
        const QString chartName = form->Layout().charts.first().chart;
        TChart* chart = form->PageChart(chartName);
        TScriptedDialogs dialogs;
        if (!question.isEmpty()) {
            dialogs.ExpectMessage(QMessageBox::No);
            form->ChartClick(chartName);
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages[0].text, question);
            QCOMPARE(dialogs.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
            QVERIFY(chart->Series().isEmpty());
            dialogs.ExpectMessage(QMessageBox::Yes);
        }
        form->ChartClick(chartName);
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages.size(), question.isEmpty() ? 0 : 2);
        QCOMPARE(chart->Series().size(), 1);
        QCOMPARE(chart->Series()[0]->Count(), 3);
        form->hide();
    }

    // The figures of the marks and of the question before the PDF have the readings' own decimal
    // places, whatever single precision left in the last ones; a change that rounds to nothing
    // carries no sign.
    void figuresRoundedToTheReadings_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("drop");
        QTest::newRow("German") << u"FRM_DE_BDTRGI2008"_s << 979.800003 << u"-0,2 hPa"_s;
        QTest::newRow("English") << u"FRM_EN_BDTRGI2008"_s << 979.800003 << u"-0.2 hPa"_s;
        QTest::newRow("French") << u"FRM_FR_BDTRGI2008"_s << 979.800003 << u"-0,2 hPa"_s;
        QTest::newRow("below a step") << u"FRM_DE_BDTRGI2008"_s << 979.970001 << u"0 hPa"_s;
    }
    void figuresRoundedToTheReadings()
    {
        QFETCH(QString, formName);
        QFETCH(double, end);
        QFETCH(QString, drop);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddInstrumentTest(rig, 1, Held(980, 10, end));
        TSeams seams;
        auto form = rig.Open(formName);
        form->ChartClick(u"Chart1"_s);
        const TCheckMark* notFallen = form->PageMark(u"CheckBox10"_s);
        QVERIFY(notFallen && notFallen->isVisible());
        QVERIFY2(notFallen->Text().startsWith(drop + u": "_s), qPrintable(notFallen->Text()));
        // Places a figure does not need are left out.
        QVERIFY2(form->PageMark(u"CheckBox8"_s)->Text().startsWith(u"980 hPa: "_s),
                 qPrintable(form->PageMark(u"CheckBox8"_s)->Text()));
        if (end < 979.9) {
            // Ticked against the readings: the question before the PDF names the same figure.
            form->PageCheckBox(u"CheckBox10"_s)->setChecked(true);
            TScriptedDialogs dialogs;
            dialogs.ExpectMessage(QMessageBox::No);
            form->PDFFrmBitBtnClick();
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages[0].text.endsWith(u"\": "_s + drop),
                     qPrintable(dialogs.messages[0].text));
            QVERIFY(!dialogs.messages[0].text.contains(u"99"_s));
        }
        form->hide();
    }

    // On every form in every language, with every chart taken over and every entry a check reads
    // filled, each mark stands clear of every other item of the page and of the other marks.
    void marksCoverNothing_data()
    {
        QTest::addColumn<QString>("formName");
        for (const QString& className : ReportFormClassNames())
            QTest::newRow(qPrintable(className.mid(1))) << className.mid(1);
    }
    void marksCoverNothing()
    {
        QFETCH(QString, formName);
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddInstrumentTest(rig, FirstTestType(formName), Held(1.05, 30, 1.04), u"bar"_s);
        auto form = rig.Open(formName);
        QVERIFY(form);
        if (form->Layout().checks.isEmpty())
            return;
        for (const TPageCheck& check : form->Layout().checks)
            if (!check.entry.isEmpty())
                form->PageEdit(check.entry)->setText(u"3.5"_s);
        // The rows of duration tables ticked, so that their checks speak too.
        for (const TPageCheck& check : form->Layout().checks)
            for (const auto& [box, minutes] : check.rows)
                form->PageCheckBox(box)->setChecked(true);
        TScriptedDialogs dialogs;
        for (const TChartLabels& chart : form->Layout().charts)
            form->ChartClick(chart.chart);
        const QList<QWidget*> items = PageItems(form.get());
        QList<const TCheckMark*> shown;
        for (const QString& box : form->CheckedBoxes()) {
            const TCheckMark* mark = form->PageMark(box);
            // Every check has something to tell from: no mark may give way for want of room.
            QVERIFY2(mark && mark->isVisibleTo(form->FrmPanel), qPrintable(box));
            shown << mark;
            QVERIFY2(form->FrmPanel->rect().contains(mark->geometry()), qPrintable(box));
            for (const QWidget* item : items) {
                // A frame around a part of the page may hold a mark; its edges may not be crossed.
                const auto* bevel = qobject_cast<const TBevel*>(item);
                const bool frame = bevel && bevel->width() > 8 && bevel->height() > 8;
                const bool covers =
                    frame ? item->geometry().intersects(mark->geometry()) &&
                                !item->geometry().adjusted(1, 1, -1, -1).contains(mark->geometry())
                          : item->geometry().intersects(mark->geometry());
                QVERIFY2(!covers, qPrintable(u"%1 covers %2"_s.arg(mark->objectName(), item->objectName())));
            }
            for (const TCheckMark* other : shown)
                QVERIFY2(other == mark || !other->geometry().intersects(mark->geometry()),
                         qPrintable(u"%1 covers %2"_s.arg(mark->objectName(), other->objectName())));
            // Beside its box: on the box's line, or right above or below it.
            const QRect square = form->PageCheckBox(box)->geometry();
            QVERIFY2(std::abs(mark->geometry().center().y() - square.center().y()) <= square.height() + 12,
                     qPrintable(box));
        }
        QVERIFY(!shown.isEmpty());
        form->hide();
    }

    // An empty signature area shows where to sign without the pointer over it; once signed, the
    // words give way to the signature, and they are never printed.
    void signatureHintWithoutHovering()
    {
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddInstrumentTest(rig, 1, {1.0, 1.0}, u"bar"_s);
        auto form = rig.Open(u"FRM_DE_BDTRGI2008"_s);
        TSignature* signature = form->PageSignature(u"Label55"_s);
        QVERIFY(signature);
        auto* hint = signature->findChild<TSignHint*>();
        QVERIFY(hint);
        QCOMPARE(hint->Text(), form->SignHintLabel->text());
        QVERIFY(hint->Showing());
        // What the words add to the area as it is drawn.
        auto wordsDrawn = [&] {
            const QImage with = signature->grab().toImage();
            hint->hide();
            const QImage without = signature->grab().toImage();
            hint->show();
            return with != without;
        };
        QVERIFY2(wordsDrawn(), "no words in the empty area");
        // A click goes through the words to the area: the signing pad opens.
        bool padOpened = false;
        QTimer::singleShot(0, [&] {
            if (auto* pad = qobject_cast<TSignPad*>(QApplication::activeModalWidget())) {
                padOpened = true;
                pad->reject();
            }
        });
        QTest::mouseClick(signature, Qt::LeftButton, {}, signature->rect().center());
        QVERIFY(padOpened);

        signature->SetSignature({QPolygonF{QPointF(0.5, 0.5)}}, QDateTime(QDate(2024, 3, 15), QTime(11, 0)));
        QVERIFY(!hint->Showing());
        QVERIFY2(!wordsDrawn(), "the words stay over the signature");
        signature->Clear();
        const QString printed = PdfReaders::PdfToText(rig.WritePdf(form.get()));
        QVERIFY(!printed.contains(u"unterschreiben"_s));
        form->hide();
    }

    // The window and its questions carry the report's title in the catalogue's language, not the
    // form's name, and it follows the language when the form is shown again.
    void titleInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("formName");
        QTest::newRow("DEU") << u"DEU"_s << u"FRM_DE_DTDIN8064N"_s;
        QTest::newRow("ENG") << u"ENG"_s << u"FRM_EN_DTDIN8064N"_s;
        QTest::newRow("FRA") << u"FRA"_s << u"FRM_FR_DTDIN8064N"_s;
    }
    void titleInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, formName);
        FillReportCatalogue(language);
        const QString title = language == u"DEU"_s   ? u"Trinkwasseranlage-DIN-EN-806-4-nass"_s
                              : language == u"ENG"_s ? u"Drinking-water-plant-DIN-EN-806-4-wet"_s
                                                     : u"Installation eau potable DIN EN 806-4 humide"_s;
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        AddInstrumentTest(rig, 9, {1.0, 1.0}, u"bar"_s);
        auto form = rig.Open(formName);
        QCOMPARE(form->windowTitle(), title);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::No);
        form->ChartClick(u"Chart1"_s);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, title);

        // Another language chosen while the form was closed.
        form->hide();
        FillReportCatalogue(language == u"DEU"_s ? u"FRA"_s : u"DEU"_s);
        form->show();
        QCOMPARE(form->windowTitle(), language == u"DEU"_s ? u"Installation eau potable DIN EN 806-4 humide"_s
                                                           : u"Trinkwasseranlage-DIN-EN-806-4-nass"_s);
        QVERIFY(!form->windowTitle().contains(u"FRM_"_s));
        form->hide();
    }

    // The sample company data of a fresh installation: the first PDF asks once, why and for what,
    // and prints what the user then entered; the next PDF does not ask again. Entered data are
    // never asked for.
    void companyDataAskedOnce_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("PDF erzeugen") << false;
        QTest::newRow("PDF speichern unter") << true;
    }
    void companyDataAskedOnce()
    {
        QFETCH(bool, saveAs);
        TReportRig rig;
        rig.company = {u"Kestrom GmbH"_s, u"Musterstraße 1"_s, u"12345 Musterstadt"_s, {}, {}, {}, {}};
        // The hooks as the main window fills them: unset until asked, and the user enters a street.
        bool asked = false;
        int edits = 0;
        rig.companyDataUnset = [&] { return !asked && rig.company.street == u"Musterstraße 1"_s; };
        rig.editCompanyData = [&] {
            asked = true;
            ++edits;
            rig.company.street = u"Hauptweg 7"_s;
        };
        rig.AddCustomer(u"1"_s);
        AddInstrumentTest(rig, 1, {1.0, 1.0}, u"bar"_s);
        TSeams seams;
        auto form = rig.Open(u"FRM_DE_BDTRGI2008"_s);
        QVERIFY(form);
        QVERIFY(form->PageLabel(u"Label66"_s)->text().contains(u"Musterstraße"_s));
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        const QString saved = rig.home.path() + u"/saved.pdf"_s;
        if (saveAs)
            dialogs.ExpectFile(saved);
        QTest::mouseClick(saveAs ? form->PDFSaveAsBitBtn : form->PDFFrmBitBtn, Qt::LeftButton);
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, form->CompanyDataLabel->text());
        QCOMPARE(dialogs.messages[0].title, form->windowTitle());
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Information));
        QCOMPARE(edits, 1);
        const QString pdf = saveAs ? saved : seams.shell.opened.value(0);
        const QString printed = PdfReaders::PdfToText(pdf);
        QVERIFY2(printed.contains(u"Hauptweg 7"_s), qPrintable(printed));
        QVERIFY(!printed.contains(u"Musterstraße"_s));

        // Asked once: the next PDF goes straight through.
        seams.clock.Advance(1000);
        form->PDFFrmBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(edits, 1);
        form->hide();
    }
};

TQ5_TEST(TReportWindowTest)
#include "tst_ReportWindow.moc"
