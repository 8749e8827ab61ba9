#pragma once

#include "dialogs/uCompanyData.h"

#include <functional>
#include <QDate>
#include <QString>

class TTable;

// What a report form reads of the running program, filled by the main window: the current
// customer, test and readings (the current rows of its three tables), the company data as they
// stand when asked for, the message catalogue, the settings file that keeps the report's
// defaults and the data folder that takes its PDF files.
struct TReportContext
{
    TTable* customers = nullptr;
    TTable* tests = nullptr;
    TTable* readings = nullptr;
    std::function<TCompanyData()> companyData;
    std::function<QString(const QString& entry)> message;
    // Applies the program's language; a report form calls it each time it is shown.
    std::function<void()> applyLanguage;
    QString settingsFile;
    QString dataFolder;
    // Where "PDF speichern unter…" starts the first time, and where a PDF sent by mail is kept.
    QString documentsFolder;
    // Stores the due date a report's result sets for a test (by its MESSUNGENID).
    std::function<void(int test, QDate due)> setDueDate;
    // True while the company data are still the program's sample and the user has not yet been
    // asked for them in this run; the first PDF then asks once.
    std::function<bool()> companyDataUnset;
    // Opens the company page of the settings for the user to fill in; returns when it closes.
    std::function<void()> editCompanyData;
};
