/*
 * Tests TChart's layout and painting, and the ChartTicks and day-number helpers, by drawing charts
 * into images and checking pixels against the positions Layout reports for the same size. Most
 * tests build a TChartFixture, fill its one red series, then compare ToImage with Layout of an
 * equal rectangle, since plot and tick positions depend on size. MapX and MapY turn a day number
 * or value into a pixel through a layout. RedNear, Black and HalfTone judge single pixels.
 * Unmatched compares two pictures with one pixel of slack, and OnScreen paints the widget at a
 * screen scale.
 */
#include "chart/ChartTicks.h"
#include "chart/TChart.h"
#include "platform/DayNumber.h"
#include "tests/common/TestMain.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Series are drawn in pure red, so IsRedish can pick curve pixels out of text, frame and grid.
const QColor Red(255, 0, 0);
// Every series is placed at offsets in seconds from this moment.
const QDateTime T0(QDate(2024, 3, 1), QTime(10, 15, 0));

// The series' colour, also where smoothing mixes it half with the background.
bool IsRedish(QRgb c)
{
    // Example: red mixed half with white is (255, 128, 128), giving 127 > 80, so it counts; any
    // grey gives 0.
    return qRed(c) - std::max(qGreen(c), qBlue(c)) > 80;
}

// Red pixels within radius r of (x, y).
bool RedNear(const QImage& img, double x, double y, int r)
{
    // Searches the (2r+1)-square around the floored point and skips pixels outside the image;
    // callers pass the drawing factor as r, so the slack grows with the picture.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
            if (img.valid(px, py) && IsRedish(img.pixel(px, py)))
                return true;
        }
    return false;
}

double MapX(const TChartLayout& L, double days)
{
    // Linear in days: bottomMin maps to plot.left() and bottomMax to plot.right(); halfway in time
    // lands in the middle of the plot.
    return L.plot.left() + (days - L.bottomMin) / (L.bottomMax - L.bottomMin) * L.plot.width();
}

double MapY(const TChartLayout& L, double value)
{
    // Screen y grows downward, so leftMin maps to plot.bottom() and leftMax to plot.top(); 95 in a
    // range of 0 to 100 lies 5 % of the plot's height below its top.
    return L.plot.bottom() - (value - L.leftMin) / (L.leftMax - L.leftMin) * L.plot.height();
}

// A 300×200 chart with fixed margins, a white background and one red series, so every test starts
// from the same layout.
struct TChartFixture
{
    TChart chart;
    TLineSeries* series;
    explicit TChartFixture(QSize size = {300, 200})
    {
        chart.resize(size);
        chart.SetMargins(8, 1, 8, 8);
        chart.SetBackgroundColor(Qt::white);
        series = chart.AddSeries(Red);
    }
};

// The share of a's dark and of its red pixels that have no like pixel within one pixel in b.
double Unmatched(const QImage& a, const QImage& b)
{
    // Dark means grey below 100 and not red, which covers text, frame and tick marks.
    auto dark = [](QRgb c) { return qGray(c) < 100 && !IsRedish(c); };
    int count = 0, unmatched = 0;
    // The outer row and column are skipped so that every neighbour looked at in b lies inside the
    // image.
    for (int y = 1; y < a.height() - 1; ++y)
        for (int x = 1; x < a.width() - 1; ++x) {
            const QRgb c = a.pixel(x, y);
            // A counts as red only with a lead of over 160, stricter than IsRedish's 80, so just
            // the solid core of a's curve is counted, while any reddish pixel in b can match it.
            const bool isDark = dark(c), isRed = qRed(c) - std::max(qGreen(c), qBlue(c)) > 160;
            if (!isDark && !isRed)
                continue;
            ++count;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QRgb o = b.pixel(x + dx, y + dy);
                    // A dark pixel in a is matched by anything under grey 170 in b, which
                    // tolerates the lightening that smooth scaling causes.
                    found = isRed ? IsRedish(o) : qGray(o) < 170;
                }
            unmatched += !found;
        }
    // A picture with nothing to count gives 1.0, so a blank image can never pass as a match.
    return count ? double(unmatched) / count : 1.0;
}

bool IsNiceStep(double step)
{
    // decade is the power of ten at or below step; the 1e-9 keeps exact powers such as 1000 from
    // landing one decade low through rounding in log10. Example: 0.2 gives decade 0.1 and m 2, so
    // nice; 25 gives m 2.5, so not.
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / decade;
    return std::abs(m - 1) < 1e-6 || std::abs(m - 2) < 1e-6 || std::abs(m - 5) < 1e-6;
}

bool IsWholeTimeStep(double seconds)
{
    // A fixed list of clock steps up to 43200 s; larger steps must be whole days, in a count of 1,
    // 2 or 5 times a power of ten. Example: 172800 s is 2 days and accepted, 259200 s is 3 and
    // refused.
    for (double s : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200})
        if (std::abs(seconds - s) < 1e-3)
            return true;
    const double days = seconds / 86400;
    return std::abs(days - std::round(days)) < 1e-6 && IsNiceStep(days);
}

// The chart as the screen shows it at a scale (125 %, 150 %): its widget painted into a picture of
// that many device pixels per pixel.
QImage OnScreen(TChart& chart, double scale)
{
    // Sized in device pixels and rounded up: 300 × 1.25 gives 375 columns.
    QImage image(QSize(int(std::ceil(chart.width() * scale)), int(std::ceil(chart.height() * scale))),
                 QImage::Format_RGB32);
    // With the ratio set, render paints in the widget's own coordinates scaled; resetting it to 1
    // afterwards lets pixel() address device pixels directly.
    image.setDevicePixelRatio(scale);
    // Format_RGB32 starts with undefined content, so it is filled before painting.
    image.fill(Qt::white);
    chart.render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

bool Black(QRgb c)
{
    return qGray(c) < 64;
}

// Neither black nor white nor the grid's grey: a line drawn between two pixels, smeared.
bool HalfTone(QRgb c)
{
    // Grey 152 to 168 is left out as the grid's colour; anything else between 64 and 240 is taken
    // as smearing.
    const int g = qGray(c);
    return g >= 64 && g <= 240 && std::abs(g - 160) > 8;
}

} // namespace

class TChartTest : public QObject
{
    Q_OBJECT
private slots:
    // On a screen at 125 %, 150 % or 200 % the plot's frame and the grid are one device pixel wide
    // and crisp: the frame's left line is one column black over the plot's height, its neighbours
    // hold no half-tone, and each grid line of the time axis takes one column.
    void linesCrispAtEveryScale_data()
    {
        // Scales of 100 %, 125 %, 150 % and 200 %.
        QTest::addColumn<double>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    // Layout gets the logical 300×200 rectangle and the scale as a transform, so its positions
    // come out in device pixels, like the image.
    void linesCrispAtEveryScale()
    {
        QFETCH(double, scale);
        TChartFixture f;
        f.chart.SetLeftAxisRange(0, 100);
        for (int i = 0; i < 4; ++i)
            f.series->AddXY(T0.addSecs(600 * i), 40);
        const QImage image = OnScreen(f.chart, scale);
        const TChartLayout L = f.chart.Layout(QRectF(0, 0, 300, 200), QTransform::fromScale(scale, scale));
        QVERIFY(!L.leftTicks.isEmpty() && !L.bottomTicks.isEmpty());
        // Rows where no tick mark or horizontal grid line runs, within the plot.
        QList<int> rows;
        // Rows start 3 inside the plot's top and stop 2 short of its bottom, and any row within
        // 2.5 px of a value tick is skipped. That way horizontal grid lines and tick marks cannot
        // break the black-column check; at least 21 rows must remain for it to mean anything.
        for (int y = int(L.plot.top()) + 3; y < int(L.plot.bottom()) - 2; ++y)
            if (std::none_of(L.leftTicks.cbegin(), L.leftTicks.cend(),
                             [y](const TChartLayout::TTick& t) { return std::abs(t.pos - y) < 2.5; }))
                rows << y;
        QVERIFY(rows.size() > 20);

        auto blackColumn = [&](int x) {
            return std::all_of(rows.cbegin(), rows.cend(), [&](int y) { return Black(image.pixel(x, y)); });
        };
        QList<int> frame;
        // Of the seven columns around the plot's left edge, exactly one may be black over every
        // row; a frame smeared or drawn two wide would give none or two.
        for (int x = int(L.plot.left()) - 3; x <= int(L.plot.left()) + 3; ++x)
            if (blackColumn(x))
                frame << x;
        QCOMPARE(frame.size(), 1);
        // Both neighbours of the frame column must hold no half-tone on any of these rows.
        for (const int x : {frame[0] - 1, frame[0] + 1})
            for (const int y : std::as_const(rows))
                QVERIFY2(!HalfTone(image.pixel(x, y)),
                         qPrintable(u"(%1, %2): %3"_s.arg(x).arg(y).arg(qGray(image.pixel(x, y)))));

        // A grid line of the time axis: the columns about it that carry grey, one.
        const auto& tick = L.bottomTicks[L.bottomTicks.size() / 2];
        // A column counts as grid when over a quarter of the rows are darker than 240; around the
        // middle time tick there must be just one.
        QList<int> grid;
        for (int x = int(tick.pos) - 3; x <= int(tick.pos) + 3; ++x)
            if (std::count_if(rows.cbegin(), rows.cend(),
                              [&](int y) { return qGray(image.pixel(x, y)) < 240; }) > rows.size() / 4)
                grid << x;
        QCOMPARE(grid.size(), 1);
    }

    // The same check at screen size and at four times the size.
    void curveLiesWhereItsPointsMap_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("screen size") << 1;
        QTest::newRow("four times") << 4;
    }
    // Four points a minute apart in a fixed 0 to 100 range. The time axis must run exactly from
    // the first moment to the last (180 s later), with no padding, so the points can be mapped
    // straight through the layout.
    void curveLiesWhereItsPointsMap()
    {
        QFETCH(int, factor);
        TChartFixture f;
        f.chart.SetLeftAxisRange(0, 100);
        const double values[] = {20, 80, 50, 10};
        for (int i = 0; i < 4; ++i)
            f.series->AddXY(T0.addSecs(60 * i), values[i]);
        const QSize size(300 * factor, 200 * factor);
        const QImage img = f.chart.ToImage(size);
        const TChartLayout L = f.chart.Layout(QRectF(QPointF(), QSizeF(size)));
        QCOMPARE(L.leftMin, 0.0);
        QCOMPARE(L.leftMax, 100.0);
        QCOMPARE(L.bottomMin, DateTimeToDays(T0));
        QCOMPARE(L.bottomMax, DateTimeToDays(T0.addSecs(180)));
        for (int i = 0; i < 4; ++i) {
            const double x = MapX(L, DateTimeToDays(T0.addSecs(60 * i))), y = MapY(L, values[i]);
            // The search radius equals the factor, so the slack scales with the picture.
            QVERIFY2(RedNear(img, x, y, factor), qPrintable(u"point %1 at %2,%3"_s.arg(i).arg(x).arg(y)));
            if (i > 0) {
                // Point to point: the middle of each segment is on the line too.
                const double xm = (x + MapX(L, DateTimeToDays(T0.addSecs(60 * (i - 1))))) / 2;
                const double ym = (y + MapY(L, values[i - 1])) / 2;
                QVERIFY2(RedNear(img, xm, ym, factor), qPrintable(u"segment %1"_s.arg(i)));
            }
        }
        // Well away from the line (the middle of the plot's top band, where no value reaches) nothing is red.
        QVERIFY(!RedNear(img, L.plot.center().x(), MapY(L, 95), 2 * factor));
    }

    // Values outside the fixed range are cut off at the plot area's edge.
    void nothingOutsideThePlot()
    {
        // Values alternate between 1e9 and -250, so every segment runs across the whole plot.
        // Every red pixel's centre must lie within half a pixel of the plot, and over 100 red
        // pixels must exist so that drawing nothing cannot pass.
        TChartFixture f;
        f.chart.SetLeftAxisRange(0, 100);
        for (int i = 0; i < 40; ++i)
            f.series->AddXY(T0.addSecs(i), i % 2 ? 1e9 : -250.0);
        const QImage img = f.chart.ToImage({300, 200});
        const QRectF plot = f.chart.Layout(QRectF(0, 0, 300, 200)).plot;
        int inside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (IsRedish(img.pixel(x, y))) {
                    QVERIFY2(plot.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(x + 0.5, y + 0.5)),
                             qPrintable(u"red at %1,%2"_s.arg(x).arg(y)));
                    ++inside;
                }
        QVERIFY(inside > 100);
    }

    // An automatic axis spans exactly the data's minimum and maximum, 2 to 5, with no rounding
    // outward. A fixed range given high value first is stored sorted, and LeftAxisMinimum reports
    // the smaller value. Switching back to automatic returns to the data's range.
    void valueAxisRange()
    {
        TChartFixture f;
        f.series->AddXY(T0, 2.0);
        f.series->AddXY(T0.addSecs(1), 5.0);
        TChartLayout L = f.chart.Layout(QRectF(0, 0, 300, 200));
        QVERIFY(f.chart.LeftAxisAutomatic());
        QCOMPARE(L.leftMin, 2.0);
        QCOMPARE(L.leftMax, 5.0);

        f.chart.SetLeftAxisRange(6.0, 1.6); // given the wrong way round
        L = f.chart.Layout(QRectF(0, 0, 300, 200));
        QCOMPARE(L.leftMin, 1.6);
        QCOMPARE(L.leftMax, 6.0);
        QCOMPARE(f.chart.LeftAxisMinimum(), 1.6);

        f.chart.SetLeftAxisAutomatic();
        QCOMPARE(f.chart.Layout(QRectF(0, 0, 300, 200)).leftMax, 5.0);
    }

    // Ticks at round values, labels that keep apart; checked over ranges from seconds to weeks.
    void ticksAreRoundAndLabelsApart_data()
    {
        // Chart width, span of the series in seconds, its two values, and how many time labels
        // must appear at least.
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("timeLabels"); // at least
        QTest::newRow("9 s, small") << 300 << qint64(9) << -0.8 << 1.2 << 2;
        QTest::newRow("10 min") << 600 << qint64(600) << 1.6 << 6.0 << 4;
        QTest::newRow("6 h") << 400 << qint64(6 * 3600) << 0.0 << 1499.0 << 3;
        QTest::newRow("11 days") << 800 << qint64(1000000) << -3.0 << 1e-3 << 4;
        QTest::newRow("narrow, 30 h") << 150 << qint64(30 * 3600 + 17) << 12.0 << 12.5 << 1;
        QTest::newRow("a year") << 500 << qint64(365 * 86400) << -1e6 << 1e6 << 3;
    }
    // The chart is width by two thirds of width. The series starts 7 s off a round moment, so
    // ticks have to be rounded onto multiples rather than taken from the first point.
    void ticksAreRoundAndLabelsApart()
    {
        QFETCH(int, width);
        QFETCH(qint64, seconds);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, timeLabels);
        TChartFixture f({width, width * 2 / 3});
        const QDateTime start = T0.addSecs(7); // not on a round moment
        f.series->AddXY(start, low);
        f.series->AddXY(start.addSecs(seconds), high);
        const TChartLayout L = f.chart.Layout(QRectF(0, 0, width, width * 2 / 3));

        QVERIFY(L.leftTicks.size() >= 2);
        // The value step is read from the first two ticks and must be 1, 2 or 5 times a power of
        // ten. Each tick must lie in range and be a multiple of the step, its label must read back
        // as its value, and neighbouring labels must not overlap.
        const double ystep = L.leftTicks[1].value - L.leftTicks[0].value;
        QVERIFY2(IsNiceStep(ystep), qPrintable(QString::number(ystep)));
        for (qsizetype i = 0; i < L.leftTicks.size(); ++i) {
            const auto& t = L.leftTicks[i];
            QVERIFY(t.value >= L.leftMin - 1e-9 && t.value <= L.leftMax + 1e-9);
            QVERIFY2(std::abs(t.value / ystep - std::round(t.value / ystep)) < 1e-6, qPrintable(t.label));
            QCOMPARE(t.label.toDouble(), t.value);
            if (i > 0)
                QVERIFY2(!t.labelRect.intersects(L.leftTicks[i - 1].labelRect), qPrintable(t.label));
        }

        QVERIFY(L.bottomTicks.size() >= timeLabels);
        // The time step in seconds is rounded to milliseconds, since day fractions times 86400
        // carry floating error; with fewer than two ticks it is taken as 1 s, which passes the
        // step check.
        const double xstep =
            L.bottomTicks.size() < 2
                ? 1
                : std::round((L.bottomTicks[1].value - L.bottomTicks[0].value) * 86400 * 1000) / 1000;
        QVERIFY2(IsWholeTimeStep(xstep), qPrintable(QString::number(xstep)));
        for (qsizetype i = 0; i < L.bottomTicks.size(); ++i) {
            const auto& t = L.bottomTicks[i];
            QVERIFY2(t.value >= L.bottomMin - 1e-9 && t.value <= L.bottomMax + 1e-9, qPrintable(t.label));
            QVERIFY(t.pos >= L.plot.left() - 0.01 && t.pos <= L.plot.right() + 0.01);
            // Each tick's moment must be a multiple of the step; 1e-4 allows for the large day
            // numbers.
            const double sec = t.value * 86400;
            QVERIFY2(std::abs(sec / xstep - std::round(sec / xstep)) < 1e-4, qPrintable(t.label));
            // Labels use two lines, date and time, separated by CR.
            QCOMPARE(t.label, ChartTicks::FormatDateTime(t.value, u"dd.mm.yy\rhh:mm:ss"_s));
            // Each time label stays inside the chart's width and clears both its neighbour and
            // every value label.
            QVERIFY(t.labelRect.left() >= 0 && t.labelRect.right() <= width);
            if (i > 0)
                QVERIFY2(!t.labelRect.intersects(L.bottomTicks[i - 1].labelRect), qPrintable(t.label));
            for (const auto& v : L.leftTicks)
                QVERIFY(!t.labelRect.intersects(v.labelRect));
        }
    }

    // NiceStep gives the smallest 1, 2 or 5 times a power of ten that is at least atLeast.
    // NiceTimeStep picks clock steps instead: 11 s gives 15, 45 gives 60, 7300 gives 10800, 46800
    // gives a whole day, and 3 days give 5 days; nothing under 1 s is offered.
    void niceSteps_data()
    {
        QTest::addColumn<double>("atLeast");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("timeStep");
        QTest::newRow("0.3") << 0.3 << 0.5 << 1.0;
        QTest::newRow("1") << 1.0 << 1.0 << 1.0;
        QTest::newRow("1.01") << 1.01 << 2.0 << 2.0;
        QTest::newRow("7") << 7.0 << 10.0 << 10.0;
        QTest::newRow("11") << 11.0 << 20.0 << 15.0;
        QTest::newRow("45") << 45.0 << 50.0 << 60.0;
        QTest::newRow("0.0003") << 0.0003 << 0.0005 << 1.0;
        QTest::newRow("2 h and a bit") << 7300.0 << 10000.0 << 10800.0;
        QTest::newRow("13 h") << 46800.0 << 50000.0 << 86400.0;
        QTest::newRow("1.5 days") << 129600.0 << 200000.0 << 172800.0;
        QTest::newRow("3 days") << 259200.0 << 500000.0 << 432000.0;
    }
    void niceSteps()
    {
        QFETCH(double, atLeast);
        QFETCH(double, step);
        QFETCH(double, timeStep);
        QCOMPARE(ChartTicks::NiceStep(atLeast), step);
        QCOMPARE(ChartTicks::NiceTimeStep(atLeast), timeStep);
    }

    // Moments are large numbers of seconds; the multiples must still stay within the range.
    void multiplesStayInRange_data()
    {
        // Multiples returns every multiple of step from min to max, both ends included, in rising
        // order.
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<QList<double>>("multiples");
        const double day = 3918450000; // about 2024 in seconds since 30.12.1899
        QTest::newRow("seconds of 2024")
            << day + 3 << day + 16 << 5.0 << QList<double>{day + 5, day + 10, day + 15};
        QTest::newRow("ends on multiples") << day << day + 10 << 5.0 << QList<double>{day, day + 5, day + 10};
        // Both ends count although 0.2 is not exact in binary, so the last value of 1.2 must still
        // be found; 11 values in all.
        QTest::newRow("small values")
            << -0.8 << 1.2 << 0.2 << QList<double>{-0.8, -0.6, -0.4, -0.2, 0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2};
        QTest::newRow("none inside") << 1.1 << 1.9 << 1.0 << QList<double>{};
    }
    // The tolerance grows with the step: for a step of 5 it is 5e-6, which still covers the
    // rounding of the large day numbers.
    void multiplesStayInRange()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(QList<double>, multiples);
        const QList<double> got = ChartTicks::Multiples(min, max, step);
        QCOMPARE(got.size(), multiples.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - multiples[i]) < 1e-6 * std::max(1.0, step),
                     qPrintable(QString::number(got[i])));
    }

    // "mm" means month after a day but minutes after an hour, as the first row shows; "nn" always
    // means minutes, "zzz" milliseconds, and text in quotes is copied as it stands.
    void dateTimeFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("two lines") << u"dd.mm.yy\rhh:mm:ss"_s << u"05.03.24\r09:07:03"_s;
        QTest::newRow("minutes as n") << u"h:nn"_s << u"9:07"_s;
        QTest::newRow("month after day") << u"d.m.yyyy"_s << u"5.3.2024"_s;
        QTest::newRow("quoted text") << u"'Tag' d"_s << u"Tag 5"_s;
        QTest::newRow("milliseconds") << u"ss.zzz"_s << u"03.250"_s;
    }
    void dateTimeFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        // The round trip through a day number must also keep the moment's 250 ms.
        const QDateTime moment(QDate(2024, 3, 5), QTime(9, 7, 3, 250));
        QCOMPARE(ChartTicks::FormatDateTime(DateTimeToDays(moment), format), text);
        QCOMPARE(DaysToDateTime(DateTimeToDays(moment)), moment);
    }

    // The time axis counts days from 30.12.1899 00:00, the time of day as the fraction; back from a
    // day number the time is rounded to the millisecond.
    void dayNumbers_data()
    {
        // Negative numbers count back: -0.25 is the day before day zero at 18:00, that is day -1
        // plus three quarters. Day 61 follows the real calendar, with no leap day added in 1900.
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("moment");
        QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("before day zero") << -0.25 << QDateTime(QDate(1899, 12, 29), QTime(18, 0));
        QTest::newRow("no 29.2.1900") << 61.0 << QDateTime(QDate(1900, 3, 1), QTime(0, 0));
        QTest::newRow("time of day") << 45356.37989872685
                                     << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3, 250));
        // Less than a millisecond before midnight rounds up to the next day's 00:00, not to
        // 23:59:59.999.
        QTest::newRow("rounds up to midnight")
            << 45356.99999999999 << QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    }
    void dayNumbers()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, moment);
        QCOMPARE(DaysToDateTime(days), moment);
        // The way back must agree within 1e-9 days, about 86 µs.
        QVERIFY2(std::abs(DateTimeToDays(moment) - days) < 1e-9,
                 qPrintable(QString::number(DateTimeToDays(moment), 'f', 12)));
        QDate date;
        QTime time;
        // The overload filling a date and a time must give the same moment, and DateTimeToDays on
        // that pair must give the same number.
        DaysToDateTime(days, &date, &time);
        QCOMPARE(date, moment.date());
        QCOMPARE(time, moment.time());
        QVERIFY(std::abs(DateTimeToDays(date, time) - days) < 1e-9);
    }

    void backgroundPictureCentredInPlot_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("screen size") << 1;
        QTest::newRow("four times") << 4;
    }
    // A plain blue 200×50 picture on a pale background with no title. Its rectangle must share the
    // plot's centre and grow with the factor, so at four times it is 800×200.
    void backgroundPictureCentredInPlot()
    {
        QFETCH(int, factor);
        TChart chart;
        chart.resize(300, 200);
        chart.SetMargins(8, 1, 8, 8);
        chart.SetTitleVisible(false);
        chart.SetBackgroundColor(QColor(255, 255, 225));
        QImage picture(200, 50, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 255));
        chart.SetBackImage(picture);
        const QSize size(300 * factor, 200 * factor);
        const QImage img = chart.ToImage(size);
        const TChartLayout L = chart.Layout(QRectF(QPointF(), QSizeF(size)));
        QCOMPARE(L.imageRect.center(), L.plot.center());
        QCOMPARE(L.imageRect.size(), QSizeF(200 * factor, 50 * factor));
        // The blue block covers exactly the picture's rectangle.
        QRect blue;
        // Bounding box of the pure blue pixels. QRect's right and bottom are inclusive, hence the
        // +1 when comparing with QRectF's edges, with one pixel of slack.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(0, 0, 255))
                    blue |= QRect(x, y, 1, 1);
        QVERIFY(std::abs(blue.left() - L.imageRect.left()) <= 1);
        QVERIFY(std::abs(blue.right() + 1 - L.imageRect.right()) <= 1);
        QVERIFY(std::abs(blue.top() - L.imageRect.top()) <= 1);
        QVERIFY(std::abs(blue.bottom() + 1 - L.imageRect.bottom()) <= 1);
        // The chart's corner lies outside the picture and shows the background colour.
        QCOMPARE(img.pixel(2, 2), qRgb(255, 255, 225));
    }

    // A bitmap four times the size is the screen picture scaled: the same layout times four, and
    // shrunk back it matches the screen picture but for the smoothing of edges and letters.
    void largeBitmapIsScreenPictureScaled()
    {
        // Title, axis title, gradient and a sine curve give text, curve and shading for the
        // comparison.
        TChartFixture f;
        f.chart.SetTitle(u"Gas, Belastungsprüfung"_s);
        f.chart.SetLeftAxisTitle(u"mbar"_s);
        f.chart.SetGradient(true);
        for (int i = 0; i < 30; ++i)
            f.series->AddXY(T0.addSecs(i * 10), 100 + 30 * std::sin(i / 5.0));
        const QImage screen = f.chart.ToImage({300, 200});
        const QImage big = f.chart.ToImage({1200, 800});
        QCOMPARE(big.size(), QSize(1200, 800));

        const TChartLayout l1 = f.chart.Layout(QRectF(0, 0, 300, 200));
        const TChartLayout l4 = f.chart.Layout(QRectF(0, 0, 1200, 800));
        // The plot at four times must be exactly four times the screen plot, with the same ticks
        // and time labels.
        QCOMPARE(l4.plot, QRectF(l1.plot.topLeft() * 4, l1.plot.size() * 4));
        QCOMPARE(l4.bottomTicks.size(), l1.bottomTicks.size());
        QCOMPARE(l4.leftTicks.size(), l1.leftTicks.size());
        for (qsizetype i = 0; i < l1.bottomTicks.size(); ++i)
            QCOMPARE(l4.bottomTicks[i].label, l1.bottomTicks[i].label);

        // Shrunk smoothly back to 300×200 and put into the screen image's format, so pixels
        // compare alike.
        const QImage shrunk = big.scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(screen.format());
        // Zero both ways: every dark or red pixel of each picture has a counterpart within one
        // pixel in the other.
        QCOMPARE(Unmatched(screen, shrunk), 0.0);
        QCOMPARE(Unmatched(shrunk, screen), 0.0);
        // Corners and centre agree within 4 grey levels, so background and gradient match too.
        for (const QPoint p : {QPoint(1, 1), QPoint(298, 198), QPoint(150, 100)})
            QVERIFY(std::abs(qGray(screen.pixel(p)) - qGray(shrunk.pixel(p))) <= 4);

        // The measure sees another curve.
        f.series->Clear();
        // A mirrored curve must give over 5 % unmatched against the same shrunk picture, which
        // shows that Unmatched can tell pictures apart.
        for (int i = 0; i < 30; ++i)
            f.series->AddXY(T0.addSecs(i * 10), 100 - 30 * std::sin(i / 5.0));
        QVERIFY(Unmatched(f.chart.ToImage({300, 200}), shrunk) > 0.05);
    }

    void widgetShowsTheSamePicture()
    {
        TChartFixture f;
        f.chart.SetTitle(u"Verlauf"_s);
        for (int i = 0; i < 10; ++i)
            f.series->AddXY(T0.addSecs(i), i * i);
        // The widget as shown, in the format ToImage produces, must equal the off-screen picture
        // pixel for pixel.
        const QImage shown = f.chart.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown, f.chart.ToImage({300, 200}));
    }

    // A dense series reduced to the extremes of each pixel column draws exactly the same pixels.
    void reductionKeepsThePicture_data()
    {
        // Point count and drawing factor; 700 points on a 400-pixel chart is just over one point
        // per column.
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("factor");
        QTest::newRow("20000 points") << 20000 << 1;
        QTest::newRow("20000 points, four times") << 20000 << 4;
        QTest::newRow("just over one a column") << 700 << 1;
        QTest::newRow("spikes") << 5000 << 2;
        QTest::newRow("moments going back") << 9000 << 1;
    }
    void reductionKeepsThePicture()
    {
        QFETCH(int, points);
        QFETCH(int, factor);
        TChartFixture f({400, 250});
        // Fixed seed 42, so the random walk is the same on each run.
        QRandomGenerator random(42);
        double v = 0;
        for (int i = 0; i < points; ++i) {
            v += random.bounded(2.0) - 1;
            // In the 5000-point case every 97th point jumps 40 higher; such spikes are column
            // extremes and must survive reduction.
            const double value = (points == 5000 && i % 97 == 0) ? v + 40 : v;
            // In the 9000-point case every tenth point moves 25 s back, so moments are not in
            // order.
            const int second = (points == 9000 && i % 10 == 0) ? i - 25 : i;
            f.series->AddXY(DateTimeToDays(T0) + second / 86400.0, value);
        }
        const QSize size(400 * factor, 250 * factor);
        // The same series drawn with and without reduction; the curve must be drawn (over 1000 red
        // pixels) and no pixel may differ.
        f.chart.SetPointReduction(true);
        const QImage reduced = f.chart.ToImage(size);
        f.chart.SetPointReduction(false);
        const QImage full = f.chart.ToImage(size);
        int red = 0, differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                red += IsRedish(full.pixel(x, y));
                differing += full.pixel(x, y) != reduced.pixel(x, y);
            }
        QVERIFY(red > 1000);
        QCOMPARE(differing, 0);
    }

    // Clear removes the points, so the line at 9 disappears and one at 1 appears. After
    // RemoveAllSeries, Series() is empty and nothing red is drawn at all.
    void emptiedAndRefilled()
    {
        TChartFixture f;
        f.chart.SetLeftAxisRange(0, 10);
        f.series->AddXY(T0, 9);
        f.series->AddXY(T0.addSecs(10), 9);
        QImage img = f.chart.ToImage({300, 200});
        TChartLayout L = f.chart.Layout(QRectF(0, 0, 300, 200));
        QVERIFY(RedNear(img, L.plot.center().x(), MapY(L, 9), 1));
        f.series->Clear();
        QCOMPARE(f.series->Count(), 0);
        f.series->AddXY(T0, 1);
        f.series->AddXY(T0.addSecs(10), 1);
        img = f.chart.ToImage({300, 200});
        L = f.chart.Layout(QRectF(0, 0, 300, 200));
        QVERIFY(!RedNear(img, L.plot.center().x(), MapY(L, 9), 2));
        QVERIFY(RedNear(img, L.plot.center().x(), MapY(L, 1), 1));
        f.chart.RemoveAllSeries();
        QVERIFY(f.chart.Series().isEmpty());
        img = f.chart.ToImage({300, 200});
        QVERIFY(!RedNear(img, L.plot.center().x(), MapY(L, 1), 2));
    }

    // A visible title gets a rectangle above the plot with dark text in it. Hidden, its rectangle
    // is null and the plot moves up; no dark pixel may remain in a 200-pixel strip above the plot,
    // starting 2 pixels right of its left edge.
    void titleShownOrHidden()
    {
        TChartFixture f;
        f.chart.SetTitle(u"Abwasser"_s);
        const TChartLayout shown = f.chart.Layout(QRectF(0, 0, 300, 200));
        QVERIFY(!shown.titleRect.isEmpty());
        QVERIFY(shown.plot.top() >= shown.titleRect.bottom());
        auto darkIn = [](const QImage& img, const QRectF& r) {
            for (int y = int(r.top()); y < int(r.bottom()); ++y)
                for (int x = int(r.left()); x < int(r.right()); ++x)
                    if (qGray(img.pixel(x, y)) < 100)
                        return true;
            return false;
        };
        QVERIFY(darkIn(f.chart.ToImage({300, 200}), shown.titleRect));
        f.chart.SetTitleVisible(false);
        const TChartLayout hidden = f.chart.Layout(QRectF(0, 0, 300, 200));
        QVERIFY(hidden.titleRect.isNull());
        QVERIFY(hidden.plot.top() < shown.plot.top());
        QVERIFY(!darkIn(f.chart.ToImage({300, 200}),
                        QRectF(hidden.plot.left() + 2, 0, 200, hidden.plot.top() - 1)));
    }

    // With the gradient on, the chosen colour does not show: the top left is white, the bottom
    // right has a brightness of about 192, and the top middle lies between. With the gradient off,
    // both corners show the colour exactly.
    void gradientOrPlainBackground()
    {
        TChartFixture f;
        f.chart.SetBackgroundColor(QColor(10, 200, 30));
        f.chart.SetGradient(true);
        QImage img = f.chart.ToImage({300, 200});
        QCOMPARE(img.pixel(0, 0), qRgb(255, 255, 255));
        QVERIFY(std::abs(qGray(img.pixel(299, 199)) - 192) <= 2);
        QVERIFY(qGray(img.pixel(150, 2)) < 255 && qGray(img.pixel(150, 2)) > 192);
        f.chart.SetGradient(false);
        img = f.chart.ToImage({300, 200});
        QCOMPARE(img.pixel(0, 0), qRgb(10, 200, 30));
        QCOMPARE(img.pixel(299, 199), qRgb(10, 200, 30));
    }

    // The chart must be shown for the clicks to reach it. A left click emits Clicked once and a
    // right click emits nothing; SetHint sets the tooltip, and disabling hints clears it.
    void clickAndHint()
    {
        TChartFixture f;
        QSignalSpy clicked(&f.chart, &TChart::Clicked);
        f.chart.show();
        QTest::mouseClick(&f.chart, Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(&f.chart, Qt::RightButton, {}, QPoint(150, 100));
        QCOMPARE(clicked.count(), 1);
        f.chart.SetHint(u"Klicken um aktuelle Messung zu übernehmen"_s);
        QCOMPARE(f.chart.toolTip(), u"Klicken um aktuelle Messung zu übernehmen"_s);
        f.chart.SetHintsEnabled(false);
        QVERIFY(f.chart.toolTip().isEmpty());
    }
};

TQ5_TEST(TChartTest)
#include "tst_Chart.moc"
