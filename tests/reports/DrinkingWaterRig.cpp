/*
 * Builds a report database in the test home with one customer, adds tests with their readings and
 * keeps the current test, then opens one report form at a time over those tables, clicks its items
 * or writes its page as a PDF. Opening another form destroys the previous one. PrintedWords reads
 * a PDF's words back through pdftotext, and PrintedPlace predicts where a page item lands, so a
 * test can compare the two.
 */
#include "tests/reports/DrinkingWaterRig.h"
#include "tests/common/HostTool.h"

#include "reports/page/TPrintedPage.h"
#include "reports/ReportPdfOutput.h"
#include "reports/TReportFormRegistry.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;

TDrinkingWaterRig::TDrinkingWaterRig()
{
    const QString path = home.path() + u"/TQ5Report.DB"_s;
    db.CreateDatabase(path);
    db.OpenTables(path);
    db.KundenTable->Append();
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"1001"_s);
    db.KundenTable->FieldByName(u"K1"_s).SetAsString(u"Hausverwaltung Lindner"_s);
    db.KundenTable->Post();
    RegisterReportForms();
}

TDrinkingWaterRig::~TDrinkingWaterRig()
{
    // The form was handed the three tables in its context, so it is destroyed before they close.
    m_form.reset();
    db.CloseTables();
}

void TDrinkingWaterRig::AddTest(const TTestValues& values, const QList<double>& readings)
{
    TTable& t = *db.MessungenTable;
    t.Append();
    t.FieldByName(u"MTNR"_s).SetAsInteger(values.mtnr);
    t.FieldByName(u"DS"_s).SetAsString(values.ds);
    t.FieldByName(u"DE"_s).SetAsString(values.de);
    t.FieldByName(u"EH"_s).SetAsString(values.eh);
    t.FieldByName(u"ST"_s).SetAsString(values.st);
    t.FieldByName(u"ET"_s).SetAsString(values.et);
    t.FieldByName(u"NR"_s).SetAsString(values.nr);
    // The start second is the number of tests added so far, so the first test starts at 09:30:00
    // and the second at 09:30:01.
    const QDateTime start(QDate(2024, 5, 6), QTime(9, 30, m_tests.size()));
    t.FieldByName(u"SD"_s).SetAsDate(start.date());
    t.FieldByName(u"SU"_s).SetAsTime(start.time());
    t.Post();
    // The id is read after Post, so SelectTest can find this record again by it.
    m_tests << t.FieldByName(u"MESSUNGENID"_s).AsInteger();
    TTable& m = *db.MessdatenTable;
    for (qsizetype k = 0; k < readings.size(); ++k) {
        m.Append();
        // Reading k is stamped k minutes after the start: 09:30:00, 09:31:00 and 09:32:00 for
        // three readings of the first test.
        m.FieldByName(u"DA"_s).SetAsDate(start.addSecs(60 * k).date());
        m.FieldByName(u"UZ"_s).SetAsTime(start.addSecs(60 * k).time());
        m.FieldByName(u"MW"_s).SetAsFloat(readings[k]);
        m.Post();
    }
    SelectTest(int(m_tests.size() - 1));
}

void TDrinkingWaterRig::SpoilReading(int index, const QString& field, const QVariant& value)
{
    const qint64 test = db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger();
    // LIMIT 1 OFFSET picks the index-th reading of the current test in rowid order; the field name
    // goes into the statement text, while the value and the numbers are bound.
    db.Database->Execute(u"UPDATE MessdatenTable SET %1 = ? WHERE rowid = (SELECT rowid FROM MessdatenTable "
                         u"WHERE MESSDATENID = ? ORDER BY rowid LIMIT 1 OFFSET ?)"_s.arg(field),
                         {value, test, index});
    db.MessdatenTable->First();
}

void TDrinkingWaterRig::SelectTest(int index)
{
    // An index never added makes value() return 0, so Locate finds no test and the check fails.
    QVERIFY(db.MessungenTable->Locate(u"MESSUNGENID"_s, m_tests.value(index)));
    db.MessdatenTable->First();
}

TReportMasterFrm* TDrinkingWaterRig::Open(const QString& formName)
{
    TReportContext context;
    context.customers = db.KundenTable;
    context.tests = db.MessungenTable;
    context.readings = db.MessdatenTable;
    context.message = &Msg;
    context.settingsFile = home.path() + u"/TQ5Report.INI"_s;
    context.dataFolder = home.path();
    // A null result, or an object that is not a TReportMasterFrm, leaves the rig without a form,
    // and null is returned.
    m_form.reset(qobject_cast<TReportMasterFrm*>(CreateReportForm(u"T"_s + formName, context, nullptr)));
    if (m_form)
        m_form->show();
    return m_form.get();
}

void TDrinkingWaterRig::Click(const QString& item)
{
    auto* widget = m_form->FrmPanel->findChild<QWidget*>(item, Qt::FindDirectChildrenOnly);
    QVERIFY2(widget, qPrintable(item));
    // Scrolled into view first, as the user would, so that the click lands on the item.
    m_form->FrmScrollBox->ensureWidgetVisible(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QString TDrinkingWaterRig::WritePdf()
{
    const QString path = home.path() + u"/page.pdf"_s;
    SaveReportPdf(m_form->PrintedPage(), path);
    return path;
}

QString TDrinkingWaterRig::Text(const QString& label) const
{
    QLabel* l = m_form->PageLabel(label);
    // A missing label gives a text naming it, so a failed comparison shows which label was meant.
    return l ? l->text() : u"(no %1)"_s.arg(label);
}

QList<TPrintedWord> PrintedWords(const QString& path)
{
    const QString html = QString::fromUtf8(RunHostTool(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s}).out);
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<TPrintedWord> words;
    for (const auto& m : word.globalMatch(html)) {
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        // Captures 1 to 4 are xMin, yMin, xMax and yMax; only &amp; is turned back into its
        // character.
        words.append({m.captured(5).replace(u"&amp;"_s, u"&"_s), box});
    }
    return words;
}

QPointF PrintedPlace(const QWidget* item)
{
    constexpr double pointsPerMm = 72.0 / 25.4;
    // An item at x = 100 gives 30 mm, which is about 85.0 points from the left edge.
    return {item->x() * 0.3 * pointsPerMm, item->y() * 0.22 * pointsPerMm};
}
