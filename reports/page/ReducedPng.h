#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Reads a PNG picture from the device and reduces it to the given size while reading, each pixel
// the average of the area of the picture it covers. It keeps a few rows of the file, the sums of
// two reduced rows and the reduced picture, never the whole picture, so a logo of many millions of
// pixels costs little more memory than its reduced size. Every colour type and bit depth is read,
// palettes with their transparency too. An interlaced picture is reduced as well; its passes each
// cover the whole picture, so it keeps sums for every reduced pixel (32 bytes each). The size is
// taken no larger than the picture's own. A null picture when the data is no PNG or is damaged (a
// wrong check sum, a chunk longer than the file, missing rows), or when the picture is wider or
// higher than a million pixels.
QImage ReadReducedPng(QIODevice& device, QSize size);
