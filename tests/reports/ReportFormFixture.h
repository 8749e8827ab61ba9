#pragma once

#include "TDatabase.h"
#include "TestEnv.h"
#include "TReportMasterFrm.h"

#include <memory>
#include <QDate>
#include <QList>
#include <QPointF>
#include <QTime>

class QLineEdit;

// A report form on a fresh database in a fresh home: one customer, one test with its readings,
// company data, a placeholder text and a settings file of its own.
class TReportFormFixture
{
public:
    TReportFormFixture();
    ~TReportFormFixture();

    // The placeholder text of the charts ("#" where the line breaks).
    static inline const QString ChartText = QStringLiteral("Klicken um aktuelle#Messung zu übernehmen");

    TTestHome home;
    TDatabase db;
    // Where "PDF erzeugen" writes: the home unless a test moves it.
    QString dataFolder = home.path();

    // Appends a customer and makes it current.
    void AddCustomer(const QString& kn, const QString& name);
    // Appends a test of type mtnr to the current customer and makes it current: start and end
    // pressure, unit, start and end temperature, instrument number.
    void AddTest(int mtnr, const QString& ds, const QString& de, const QString& eh, const QString& st,
                 const QString& et, const QString& nr);
    // Appends readings to the current test, one a second from its start.
    void AddReadings(const QList<double>& values);
    // A reading whose value was never written: the take-over cannot convert it.
    void AddReadingWithoutValue();

    // A new report form of the class ("FRM_DE_DHDIN18380"), shown as the main window shows it.
    std::unique_ptr<TReportMasterFrm> Open(const QString& formName);
    // Writes the form's PDF into the home and returns its path.
    QString Pdf(TReportMasterFrm* form, const QString& name) const;
    QString SettingsFile() const;

    // The entry fields of a page that the user types into: every "Edit" + N but the customer block.
    static QList<QLineEdit*> UserEdits(TReportMasterFrm* form);

private:
    QDateTime m_start = QDateTime(QDate(2026, 3, 12), QTime(9, 30, 0));
};

// Types a text into a control key by key, as the keyboard delivers it (any character).
void TypeInto(QWidget* control, const QString& text);

// One text the PDF shows, as its content stream places it: left edge and baseline in points.
struct TPdfTextRun
{
    double x = 0;
    double y = 0;
    QString text;
};

// The texts of a PDF file written by the program, in the order the page placed them.
QList<TPdfTextRun> PdfTextRuns(const QString& path);
