/*
 * Turns sheet sizes, picture sizes and positions into the whole points the PDF writer states,
 * using the header's constants. Sheet sizes divide tenths of a millimetre by the tenths per point.
 * A picture's points per pixel divide the sheet's points by 96 × 8 across and by 96 × 10.625 down,
 * and PictureRectPoints and PicturePixelsForBox both build on those two figures.
 */
#include "pdf/PageGeometry.h"

#include <algorithm>
#include <cmath>

namespace PageGeometry {

qint64 Round(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    auto result = qint64(floor);
    // fraction lies in [0, 1) for negatives too; a tie rounds up only from an odd floor: -2.5
    // floors to -3, which is odd, so the result is -2.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

int SheetWidthPoints(int widthTenths)
{
    // 2099 / 3.527777778 ≈ 594.99 gives 595; 2970 gives ≈ 841.89, so 842.
    return int(Round(widthTenths / kTenthsMmPerPoint));
}

int SheetHeightPoints(int heightTenths)
{
    return int(Round(heightTenths / kTenthsMmPerPoint));
}

double PicturePointsPerPixelX(bool chart, int sheetWidthPoints)
{
    const double plain = sheetWidthPoints / (kFormDpi * 8.0);
    return chart ? plain * kChartFactorX / kChartBitmapScale : plain;
}

double PicturePointsPerPixelY(bool chart, int sheetHeightPoints)
{
    const double plain = sheetHeightPoints / (kFormDpi * 10.625);
    return chart ? plain * kChartFactorY / kChartBitmapScale : plain;
}

QRect PictureRectPoints(QSize pixels, double xMm, double yMm, bool chart, int sheetWidthPoints,
                        int sheetHeightPoints)
{
    const double yFactor = chart ? kChartYFactor : 1.0;
    // A picture of less than a point across or down (a strip of a logo, a logo of one pixel)
    // still prints one point there, not nothing.
    const auto width = std::max<qint64>(
        1, qint64(std::trunc(pixels.width() * PicturePointsPerPixelX(chart, sheetWidthPoints))));
    const auto height = std::max<qint64>(
        1, qint64(std::trunc(pixels.height() * PicturePointsPerPixelY(chart, sheetHeightPoints))));
    return QRect(int(Round(xMm * kPointsPerMmX)), int(Round(yMm * kPointsPerMmY * yFactor)), int(width),
                 int(height));
}

QSize PicturePixelsForBox(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const double across = PicturePointsPerPixelX(false);
    const double down = PicturePointsPerPixelY(false);
    const double boxWidth = box.width() * kMmPerPixelX * kPointsPerMmX;
    const double boxHeight = box.height() * kMmPerPixelY * kPointsPerMmY;
    // A 100 × 100 box is 85.04 × 61.92 points; a 200 × 100 picture takes min(0.425, 0.619), which
    // gives 109 × 51 pixels.
    const double scale = std::min(boxWidth / picture.width(), boxHeight / picture.height());
    return QSize(std::max(1, int(picture.width() * scale / across)),
                 std::max(1, int(picture.height() * scale / down)));
}

} // namespace PageGeometry
