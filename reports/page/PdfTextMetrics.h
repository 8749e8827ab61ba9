#pragma once

#include <QString>

// Where the PDF puts a page's text: a font size on screen becomes a size code (points × 4.8,
// rounded half to even); the text is set in the page font at code div 4 points with its baseline
// code div 10 mm below the control's top.
int PdfSizeCode(double points);

// The width in millimetres of a text set in the page font (Liberation Sans, regular or bold, the
// metric twin of the plain PDF's Helvetica) at a size code, measured with the font files.
double PdfTextWidthMm(const QString& text, int sizeCode, bool bold);
