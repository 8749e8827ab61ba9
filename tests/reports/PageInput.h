#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;
class TReportMasterFrm;

// What a user does on a report page, and what the page's PDF holds in the order it was written.

// The entry fields a user types into: every "Edit" + N of the page but the customer block.
QList<QLineEdit*> UserEdits(TReportMasterFrm* form);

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
