#pragma once

#include <QString>

// Where the PDF puts a page's text: a font size on screen becomes a size code (points × 4.8,
// rounded half to even); the text is set in Helvetica at code div 4 points with its baseline
// code div 10 mm below the control's top.
int PdfSizeCode(double points);

// The width in millimetres of a text set in the PDF's Helvetica (or Helvetica-Bold) at a size code.
double PdfTextWidthMm(const QString& text, int sizeCode, bool bold);
