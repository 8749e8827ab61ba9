#pragma once

#include "dialogs/TLangResFrm.h"
#include "dialogs/TWaitFrm.h"
#include "reports/TReportMasterFrm.h"
#include "store/TDatabase.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"

#include <memory>
#include <QRectF>

// A database with one customer and its tests, and a drinking-water report form over it, as the
// main window would open it: the current test is the one selected, clicks on a chart take it over.
class TDrinkingWaterRig
{
public:
    // The values a test shows beside its chart.
    struct TTestValues
    {
        QString ds, de, eh, st, et, nr;
        int mtnr = 7; // a wet pressure test unless said
    };

    TDrinkingWaterRig();
    ~TDrinkingWaterRig();

    // A test of the current customer with readings one minute apart; it becomes the current test.
    void AddTest(const TTestValues& values, const QList<double>& readings);
    // Puts a value the reading cannot be read from (a text, or null) into field DA, UZ or MW of the
    // current test's reading number index (from 0).
    void SpoilReading(int index, const QString& field, const QVariant& value);
    // Makes test number index (from 0, in the order added) the current one.
    void SelectTest(int index);

    // Creates and shows the form "FRM_<lang>_<code>".
    TReportMasterFrm* Open(const QString& formName);
    TReportMasterFrm* form() const { return m_form.get(); }
    // A left click in the middle of a page item, as the user makes it.
    void Click(const QString& item);
    // Writes the form's page as a PDF file; returns its path.
    QString WritePdf();

    QString Text(const QString& label) const;

    TTestHome home;
    TScriptedDialogs dialogs;
    TLangResFrm catalogue;
    TWaitFrm wait;
    TDatabase db;

private:
    std::unique_ptr<TReportMasterFrm> m_form;
    QList<qint64> m_tests;
};

// A word of a PDF page as "pdftotext -bbox" finds it, in points from the top left of the page.
struct TPrintedWord
{
    QString text;
    QRectF box;
};
QList<TPrintedWord> PrintedWords(const QString& path);
// Where the PDF puts the left edge and the top of a page item, in points.
QPointF PrintedPlace(const QWidget* item);
