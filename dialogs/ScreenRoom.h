#pragma once

#include <QSize>

// The room a window may take: with its frame and title bar it fits a screen of 1280 x 720
// device-independent pixels (a 1920 x 1080 screen at 150 %) with the taskbar left free. Windows
// draws a frame of 8, a title bar of 31 and a taskbar of 48 at 100 %, scaled and rounded up to
// whole device pixels at other scales (12, 47 and 72 at 150 %), so the room shrinks a little there.

// The largest client area at one scale (device pixels per device-independent pixel).
QSize LargestClientSize(double scale);
// The largest client area at every common scale (100 % to 200 %) and at those of the screens now
// attached.
QSize LargestClientSize();
