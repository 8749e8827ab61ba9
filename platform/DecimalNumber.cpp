#include "platform/DecimalNumber.h"

#include <charconv>
#include <limits>
#include <QVarLengthArray>

namespace {

// Up to 15 digits: the digits as a whole number and one division by a power of ten, both exact in
// a double, give the correctly rounded value at once.
double ShortDecimal(quint64 digits, qsizetype fraction, bool negative)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = double(digits) / powers[fraction];
    return negative ? -v : v;
}

// Every form, checked by hand rather than through a locale.
TDecimal ReadAnyDecimal(QStringView text, double* value)
{
    const char16_t* const t = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && t[i] == u' ')
        ++i;
    const qsizetype signPos = i;
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    quint64 whole = 0; // wraps past 19 digits, but numbers of more than 15 go to from_chars below
    qsizetype digits = 0, fraction = 0;
    // The place of the first digit other than 0, for a number beyond a double (see below).
    qsizetype firstNonZero = -1;
    auto take = [&] {
        if (firstNonZero < 0 && t[i] != u'0')
            firstNonZero = digits;
        whole = whole * 10 + (t[i] - u'0');
        ++i;
        ++digits;
    };
    while (digit(i))
        take();
    bool point = false;
    if (i < n && t[i] == u'.') {
        point = true;
        ++i;
        while (digit(i)) {
            take();
            ++fraction;
        }
    }
    if (digits == 0 && !point)
        return TDecimal::None;
    const bool exponent = i < n && (t[i] == u'e' || t[i] == u'E');
    qint64 exponentValue = 0;
    if (exponent) {
        ++i;
        bool below = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            below = t[i++] == u'-';
        if (!digit(i))
            return TDecimal::None;
        // Clamped far beyond any double, so that the sum below cannot overflow.
        for (; digit(i); ++i)
            if (exponentValue < 1000000000)
                exponentValue = exponentValue * 10 + (t[i] - u'0');
        if (below)
            exponentValue = -exponentValue;
    }
    if (i != n)
        return TDecimal::None;

    if (digits == 0) {
        if (value)
            *value = negative ? -0.0 : 0.0;
        return TDecimal::PointOnly;
    }
    if (!exponent && digits <= 15) {
        if (value)
            *value = ShortDecimal(whole, fraction, negative);
        return TDecimal::Number;
    }
    // Every character is ASCII here; from_chars wants no "+" and no leading blanks, and reads "."
    // whatever the C library's locale says.
    QVarLengthArray<char, 64> ascii;
    for (qsizetype k = signPos; k < n; ++k)
        if (k != signPos || t[k] != u'+')
            ascii.append(char(t[k]));
    double result = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
    TDecimal answer = TDecimal::Number;
    if (ec == std::errc::result_out_of_range) {
        // Beyond a double either way: the power of ten of the first digit other than 0 tells
        // which, whatever the exponent's sign says.
        const qint64 power = qint64(digits - fraction) - 1 - qint64(firstNonZero) + exponentValue;
        const bool tiny = firstNonZero < 0 || power < 0;
        answer = tiny ? TDecimal::Number : TDecimal::TooLarge;
        result = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            result = -result;
    } else if (ec != std::errc() || end != ascii.data() + ascii.size()) {
        return TDecimal::None;
    }
    if (value)
        *value = result;
    return answer;
}

} // namespace

TDecimal ReadDecimal(QStringView text, double* value)
{
    // The common numbers (an optional "-", up to 15 digits with at most one "." among them) are
    // read in one pass, and most texts that are no number are refused in it: dates at their second
    // point, times at their ":". Blanks, "+", an exponent, longer numbers and a lone point go to
    // the full reading.
    const char16_t* const t = text.utf16();
    const char16_t* const end = t + text.size();
    const bool negative = t != end && *t == u'-';
    const char16_t* const mantissa = t + negative;
    const char16_t* point = nullptr;
    quint64 whole = 0; // wraps past 19 digits, but such numbers go to the full reading
    const char16_t* p = mantissa;
    for (; p != end; ++p) {
        const unsigned digit = unsigned(*p) - u'0';
        if (digit <= 9)
            whole = whole * 10 + digit;
        else if (*p == u'.' && !point)
            point = p;
        else
            break;
    }
    if (p != end) {
        if (*p == u'e' || *p == u'E' || (p == t && (*p == u' ' || *p == u'+')))
            return ReadAnyDecimal(text, value);
        return TDecimal::None;
    }
    const qsizetype digits = (end - mantissa) - (point ? 1 : 0);
    if (digits == 0 && !point)
        return TDecimal::None; // "" or "-"
    if (digits == 0 || digits > 15)
        return ReadAnyDecimal(text, value);
    if (value)
        *value = ShortDecimal(whole, point ? end - point - 1 : 0, negative);
    return TDecimal::Number;
}
