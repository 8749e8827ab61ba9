#pragma once

#include <QStringView>

// The program's one reading of a decimal number written as text: the readings and intervals of
// the card, the values the curve window shows, the cells of a worksheet. The form is
// - any number of leading blanks (the space character only, no tab);
// - an optional sign "+" or "-";
// - digits, optionally followed by "." and further digits: "." is the decimal point whatever the
//   user's locale says, and a decimal comma makes the text no number;
// - optionally an exponent: "E" or "e", an optional sign and at least one digit;
// - nothing after it, not even a blank.
// The value is the decimal number correctly rounded to a double. Which answers a caller takes for
// a number is its own choice: the card takes Number only, a worksheet cell every answer but None.
enum class TDecimal
{
    // Not of the form: empty, blanks only, a sign alone, "1,5", "1 ", "1e", "0x10", "inf" ...
    None,
    // A number. One too small for a double reads as 0 with its sign.
    Number,
    // The form without any digit (".", "-.", ".e5"): 0 with its sign.
    PointOnly,
    // A number beyond the largest double: infinity with its sign.
    TooLarge
};

// How the whole text reads. Unless the answer is None, *value (when given) holds the value.
TDecimal ReadDecimal(QStringView text, double* value = nullptr);
