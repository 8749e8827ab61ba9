#pragma once

#include <functional>
#include <QByteArray>

// PNG files written for the tests byte by byte with zlib, in every colour type, bit depth and
// filter, interlaced or not, so that a test can hand a reader exactly the file it needs.
struct TPngPicture
{
    quint32 width = 1;
    quint32 height = 1;
    int colourType = 2; // 0 grey, 2 colour, 3 palette, 4 grey and opacity, 6 colour and opacity
    int depth = 8;
    bool interlaced = false;
    QByteArray palette;      // the PLTE chunk's content, for a palette picture
    QByteArray transparency; // the tRNS chunk's content, when given
    // The raw sample of a channel of a pixel (a palette index for a palette picture).
    std::function<quint16(quint32 x, quint32 y, int channel)> sample;
    // Or, for a picture in order, the packed samples of a whole row (quicker for large pictures).
    std::function<QByteArray(quint32 y)> row;
};

int PngChannels(int colourType);
QByteArray PngChunk(const char* type, const QByteArray& data);
// The whole file; each row takes the filters in turn (none, left, up, average, nearest).
QByteArray PngFile(const TPngPicture& picture);
