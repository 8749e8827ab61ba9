#pragma once

#include <QRect>
#include <QSize>

// Where a report page lands on paper. The page is laid out in the form's own pixels, 96 to the
// inch on every screen (Qt's device-independent pixels: a widget of 100 pixels is 100 of them at
// any display scaling), and mapped onto an A4 sheet at 0.3 mm across and 0.22 mm down per pixel;
// the writer turns millimetres into points with a factor of its own in each direction. The writer,
// the report rendering and the page rules take every figure from here, so what the rules check is
// what the writer writes, and nothing depends on the screen the report was made on.
namespace PageGeometry {

// The form's pixels per inch, whatever the screen's.
inline constexpr int kFormDpi = 96;

// The sheet in tenths of a millimetre, as the writer is given it.
inline constexpr int kA4WidthTenths = 2099;
inline constexpr int kA4HeightTenths = 2970;
inline constexpr double kTenthsMmPerPoint = 3.527777778;

// Millimetres to points, across and down (not the same factor).
inline constexpr double kPointsPerMmX = 2.834645669;
inline constexpr double kPointsPerMmY = 2.814371257;

// Form pixels to millimetres, and the sheet in form pixels (210 × 297 mm).
inline constexpr double kMmPerPixelX = 0.3;
inline constexpr double kMmPerPixelY = 0.22;
inline constexpr int kSheetPixelsX = 700;
inline constexpr int kSheetPixelsY = 1350;

// A chart prints from a bitmap of this many times its size on the form, scaled by these factors
// across and down and set a little lower than its place.
inline constexpr int kChartBitmapScale = 4;
inline constexpr double kChartFactorX = 1.1;
inline constexpr double kChartFactorY = 0.8;
inline constexpr double kChartYFactor = 1.007;

// The sheet's size in whole points (595 × 842 for A4).
int SheetWidthPoints(int widthTenths = kA4WidthTenths);
int SheetHeightPoints(int heightTenths = kA4HeightTenths);

// Form pixels to millimetres.
inline constexpr double XMm(double pixels)
{
    return pixels * kMmPerPixelX;
}
inline constexpr double YMm(double pixels)
{
    return pixels * kMmPerPixelY;
}

// How many points one pixel of a picture takes on the sheet, across and down: a picture of the
// form's 96 pixels per inch, mapped as the page is. A chart's bitmap adds its factors and its scale.
double PicturePointsPerPixelX(bool chart, int sheetWidthPoints = 595);
double PicturePointsPerPixelY(bool chart, int sheetHeightPoints = 842);

// Where the writer puts a picture of the given pixels with its top-left corner at (xMm, yMm): the
// rectangle in whole points from the sheet's top-left corner, exactly as the file states it, at
// least one point across and down.
QRect PictureRectPoints(QSize pixels, double xMm, double yMm, bool chart, int sheetWidthPoints = 595,
                        int sheetHeightPoints = 842);

// How many pixels a picture of the given size must have to print as large as its box (form
// pixels) allows, its proportions kept on paper (where a pixel prints wider than high). Empty for
// an empty picture or box.
QSize PicturePixelsForBox(QSize picture, QSize box);

// The bitmap a chart of the given size on the form is drawn into for paper.
inline QSize ChartBitmapSize(QSize chart)
{
    return chart * kChartBitmapScale;
}

// Nearest integer, ties to the even one (2.5 gives 2, 3.5 gives 4), as every number in the file.
qint64 Round(double value);

} // namespace PageGeometry
