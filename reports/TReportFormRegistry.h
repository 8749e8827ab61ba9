#pragma once

#include "reports/TReportContext.h"

#include <functional>
#include <QString>
#include <QStringList>

class QWidget;

// The report forms are created by class name only: "T" + the form name of a catalogue row.
// A factory makes a new, hidden form owned by owner, reading the program through context.
using TReportFormFactory = std::function<QWidget*(const TReportContext& context, QWidget* owner)>;

// The class names of the report forms, three for each report type (ReportTypes()): the German ones
// in catalogue order, then the same in English and in French.
QStringList ReportFormClassNames();

// Puts the report form classes into the registry, replacing what it held: each makes a
// TReportForm of its form name.
void RegisterReportForms();
// Registers (or replaces) one class; an empty factory unregisters it.
void RegisterReportFormClass(const QString& className, TReportFormFactory factory);
// Whether a form of the class can be created.
bool ReportFormRegistered(const QString& className);
// A new form of the class, or nullptr when the class is not registered.
QWidget* CreateReportForm(const QString& className, const TReportContext& context, QWidget* owner);
