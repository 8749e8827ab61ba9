#pragma once

#include "TPageDescription.h"

#include <QString>

class QWidget;

// Creates the items of a page on its panel, in page order, each named as the description names
// it: labels aligned to their top-left corner without margins (the PDF starts every text at the
// control's corner, so the screen must too), entry fields without text margins and with their
// maximum length and mask, check boxes without captions, bevels, images, charts and the hidden
// page-break marker.
void BuildPage(const TPageLayout& layout, QWidget* panel);

// An entry mask written the way the page descriptions write it ("!cc/cc/cccc;1;_": c any
// character, optional; 0 a digit; 9 an optional digit; L/l a letter; A/a a letter or digit; / the
// date separator "."; : the time separator; the blank character after the last ";") as a Qt
// input mask.
QString InputMaskOf(const QString& pageMask);

class QLineEdit;
// What a masked entry field holds as text: its characters with every empty position as a blank and
// its separators in place ("  .  .    " before any input).
QString MaskedText(const QLineEdit* edit);
