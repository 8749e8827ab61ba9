#pragma once

#include <QList>
#include <QString>

// The seven kinds of report, each a page in German, English and French. The report catalogue,
// the form registry and the look-up of page descriptions are all read from this one table.
struct TReportType
{
    QString code;      // names the forms ("FRM_DE_" + code) and the PDF files
    QString mtnrList;  // the test types served, each enclosed in ";"
    QString titles[3]; // the catalogue titles for "DEU", "ENG" and "FRA"
};

const QList<TReportType>& ReportTypes();

// The two-letter language of form names, by position: "DE", "EN", "FR".
QString FormLanguage(int index);
// "FRM_" + language + "_" + code.
QString FormNameOf(const TReportType& type, int languageIndex);
// The page description (a Qt resource) of a form: ":/reports/" + code + ".xml", or
// code + "_" + language + ".xml" where that language has a layout of its own. Empty for a name
// no type has.
QString PageDescriptionOf(const QString& formName);
// The language ("DE", "EN", "FR") of a form name, empty for a name no type has.
QString PageLanguageOf(const QString& formName);
