#pragma once

#include "reports/page/TPageDescription.h"

#include <QString>

class QWidget;

// Creates the items of a page on its panel, in page order, each named as the description names
// it: labels aligned to their top-left corner without margins (the PDF starts every text at the
// control's corner, so the screen must too), entry fields without text margins and with their
// maximum length and mask, check boxes without captions, bevels, images, charts and the hidden
// page-break marker.
void BuildPage(const TPageLayout& layout, QWidget* panel);

// Makes the page font (Liberation Sans regular and bold from the program's resources) known to the
// screen; once per run, whoever asks first.
void RegisterPageFonts();
// The stretch (in percent) that gives the page font on screen the proportions it has on paper:
// one pixel is 0.3 mm across there, and the paper sets a size code of points × 4.8 at code div 4
// points. So a label as wide as its printed text holds its text on screen too.
class QFont;
int PageFontStretch(const QFont& font);
class QLabel;
// The width in pixels of a label's text as the screen draws it.
int ScreenTextWidth(const QLabel* label);
// Widens every label on the panel whose text, as the screen draws it, is wider than the label,
// so that no caption loses its last letters; left edges stay where the paper has them.
void FitLabelsToText(QWidget* panel);

// An entry mask written the way the page descriptions write it ("!cc/cc/cccc;1;_": c any
// character, optional; 0 a digit; 9 an optional digit; L/l a letter; A/a a letter or digit; / the
// date separator "."; : the time separator; the blank character after the last ";") as a Qt
// input mask.
QString InputMaskOf(const QString& pageMask);

class QLineEdit;
// What a masked entry field holds as text: its characters with every empty position as a blank and
// its separators in place ("  .  .    " before any input).
QString MaskedText(const QLineEdit* edit);
