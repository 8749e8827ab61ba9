#pragma once

#include <QList>
#include <QString>

// The kinds of report, each a page in German, English and French. Every page description in the
// resources (":/reports/*.xml") names its type in its <page> element; the type table is read from
// them, and the report catalogue, the form registry and the look-up of page descriptions are all
// read from the table.
struct TReportType
{
    QString code;            // names the forms ("FRM_DE_" + code) and the PDF files
    QString mtnrList;        // the test types served, each enclosed in ";"
    QString titles[3];       // the catalogue titles for "DEU", "ENG" and "FRA"
    QString descriptions[3]; // the description read for the German, English and French form
};

// The report types in catalogue order: by the lowest test type each serves. Read from the
// resources on first use.
const QList<TReportType>& ReportTypes();

// Reads the type table afresh from the descriptions in the resources and, when folder is given,
// from those in that folder too (a test's own report type). Throws TError naming the file and
// line of a description whose <page> says too little or too much (ReadPageHeader), a type that two
// files declare, none declares or that lacks a language, and a language two files of one type
// are read for; the table stays as it was then.
void ReadReportTypes(const QString& folder = {});

// The two-letter language of form names, by position: "DE", "EN", "FR".
QString FormLanguage(int index);
// "FRM_" + language + "_" + code.
QString FormNameOf(const TReportType& type, int languageIndex);
// The page description of a form (":/reports/BDTRGI2008.xml"); empty for a name no type has.
QString PageDescriptionOf(const QString& formName);
// The language ("DE", "EN", "FR") of a form name, empty for a name no type has.
QString PageLanguageOf(const QString& formName);
