#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// A date and time in the program's pattern, as field display formats and the chart's time axis
// write it: d dd m mm yy yyyy h hh n nn s ss zzz, where m or mm right after an hour means minutes;
// text in '' or "" as it stands; anything else (also CR and LF) is copied. Letters count in either
// case.
QString FormatDatePattern(const QString& format, QDate date, QTime time);
