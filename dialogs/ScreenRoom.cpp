/*
 * Computes the client area left on the reference screen once the frame, title bar and taskbar are
 * taken away at one scale. The overload without a scale takes the smallest such area over the
 * common scales and over those of the attached screens.
 */
#include "dialogs/ScreenRoom.h"

#include <cmath>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QSize kScreen(1280, 720);
constexpr int kBorder = 8;
constexpr int kTitle = 31;
constexpr int kTaskbar = 48;

} // namespace

QSize LargestClientSize(double scale)
{
    // A zero, negative or NaN scale is treated as 1.
    if (!(scale > 0))
        scale = 1;
    const auto device = [scale](int pixels) { return std::ceil(pixels * scale); };
    // At 1.5 the width is 1920 - 2*12 = 1896 and the height 1080 - 47 - 12 - 72 = 949, giving 1264
    // x 632 after dividing and flooring; at 1.0 the result is 1264 x 633.
    const double width = std::floor(kScreen.width() * scale) - 2 * device(kBorder);
    const double height =
        std::floor(kScreen.height() * scale) - device(kTitle) - device(kBorder) - device(kTaskbar);
    return QSize(int(std::floor(width / scale)), int(std::floor(height / scale)));
}

QSize LargestClientSize()
{
    QSize room = LargestClientSize(1.0);
    for (const double scale : {1.25, 1.5, 1.75, 2.0})
        room = room.boundedTo(LargestClientSize(scale));
    for (const QScreen* screen : QGuiApplication::screens())
        room = room.boundedTo(LargestClientSize(screen->devicePixelRatio()));
    return room;
}
