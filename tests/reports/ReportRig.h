#pragma once

#include "platform/Platform.h"
#include "reports/TReportContext.h"
#include "store/TDatabase.h"
#include "tests/common/TestEnv.h"

#include <functional>
#include <memory>
#include <QDate>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QTime>

class TReportMasterFrm;

// The shell and the clock of a test for its lifetime, also when a check ends it early.
struct TSeams
{
    Platform::TManualClock clock;
    Platform::TShellRecorder shell;
    TSeams()
    {
        Platform::SetClock(&clock);
        Platform::SetShell(&shell);
    }
    ~TSeams()
    {
        Platform::SetShell(nullptr);
        Platform::SetClock(nullptr);
    }
};

// A database in a fresh home with a customer, its tests and their readings, and the report
// context over it, as the main window fills it.
class TReportRig
{
public:
    TReportRig();
    ~TReportRig();

    TTestHome home;
    TDatabase db;
    TCompanyData company;
    QString dataFolder; // where the forms write their PDF files: the data folder unless set
    // The company-data question's hooks; none unless set.
    std::function<bool()> companyDataUnset;
    std::function<void()> editCompanyData;

    // Appends a customer and makes it current; its tests follow it.
    void AddCustomer(const QString& kn, const QStringList& lines = {});
    // Appends a test of the current customer and makes it current; values by field name ("DS").
    void AddTest(int mtnr, const QMap<QString, QString>& values = {}, QDateTime start = {});
    // Appends readings to the current test, one every `secondsApart` seconds from its start.
    void AddReadings(const QList<double>& values, int secondsApart = 1);

    TReportContext Context();
    // A report form of the registry, shown; null, with the test failed with the reason, when it
    // cannot be made.
    std::unique_ptr<TReportMasterFrm> Open(const QString& formName);
    // Writes the form's page as PDF into the home and returns the path.
    QString WritePdf(TReportMasterFrm* form, const QString& name = QStringLiteral("page.pdf"));
};

// The lowest test type a form is made for; -1 for a form no report type has.
int FirstTestType(const QString& formName);

// A word as pdftotext -bbox finds it: page (from 1), box in millimetres from the top left.
struct TPdfWord
{
    int page;
    QString text;
    QRectF box;
};
QList<TPdfWord> PdfWords(const QString& path);
int PdfPages(const QString& path);

// What is wrong with a form's PDF page: fixed texts not found within 1 mm of their control's
// place, breaches of the page rules (TPageRules.h) on the page as it is filled, values not
// printed whole in their fields, texts that overlap. Empty when nothing is wrong.
QStringList PagePlacementProblems(TReportMasterFrm* form, const QString& pdfPath);
