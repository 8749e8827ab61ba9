/*
 * Writes a PNG file in memory: a header chunk, optional palette and transparency chunks, the pixel
 * data deflated with zlib and split over two data chunks, and an end chunk. Rows come from the row
 * callback or are packed from the sample callback. Each row takes the next of the five filters in
 * turn before it is fed to the compressor.
 */
#include "tests/reports/PngFile.h"

#include <algorithm>
#include <cstdlib>
#include <zlib.h>

namespace {

void Append32(QByteArray& to, quint32 value)
{
    to.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// Packs the samples of one row of a pass (columns x0, x0 + step, ...) at the picture's depth.
QByteArray PackedRow(const TPngPicture& p, quint32 y, quint32 x0, quint32 step)
{
    const int channels = PngChannels(p.colourType);
    QByteArray bytes;
    quint32 bits = 0, pending = 0;
    for (quint32 x = x0; x < p.width; x += step)
        for (int c = 0; c < channels; ++c) {
            const quint16 v = p.sample(x, y, c);
            if (p.depth == 16) {
                bytes.append(char(v >> 8)).append(char(v));
            } else if (p.depth == 8) {
                bytes.append(char(v));
            } else {
                // Depths below 8 are packed from the high bit down: at depth 2, four samples fill
                // one byte.
                pending = pending << p.depth | v;
                bits += quint32(p.depth);
                if (bits == 8) {
                    bytes.append(char(pending));
                    bits = pending = 0;
                }
            }
        }
    if (bits > 0)
        bytes.append(char(pending << (8 - bits)));
    return bytes;
}

QByteArray Filtered(const QByteArray& row, const QByteArray& previous, int filter, int bpp)
{
    QByteArray out(1, char(filter));
    for (qsizetype i = 0; i < row.size(); ++i) {
        // a is the byte bpp to the left, b the byte above, and c the byte above and to the left;
        // bytes off the row, or above a pass's first row, count as 0.
        const int a = i >= bpp ? uchar(row[i - bpp]) : 0;
        const int b = previous.isEmpty() ? 0 : uchar(previous[i]);
        const int c = i >= bpp && !previous.isEmpty() ? uchar(previous[i - bpp]) : 0;
        int predicted = 0;
        switch (filter) {
        case 1:
            predicted = a;
            break;
        case 2:
            predicted = b;
            break;
        case 3:
            predicted = (a + b) / 2;
            break;
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Of a, b and c, the one nearest to a + b - c is picked, with ties going to a, then b.
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        }
        // The difference wraps modulo 256 through the char cast.
        out.append(char(uchar(row[i]) - predicted));
    }
    return out;
}

} // namespace

int PngChannels(int colourType)
{
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    Append32(chunk, quint32(data.size()));
    chunk.append(type, 4).append(data);
    // The CRC covers the type and the data but not the length.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    Append32(chunk, quint32(crc));
    return chunk;
}

QByteArray PngFile(const TPngPicture& p)
{
    QByteArray header;
    Append32(header, p.width);
    Append32(header, p.height);
    header.append(char(p.depth))
        .append(char(p.colourType))
        .append('\0')
        .append('\0')
        .append(char(p.interlaced));

    z_stream zip{};
    deflateInit(&zip, Z_DEFAULT_COMPRESSION);
    QByteArray compressed;
    auto feed = [&](const QByteArray& bytes, int flush) {
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        zip.avail_in = uInt(bytes.size());
        char out[65536];
        // A full output buffer means more output may be waiting, so the loop repeats until a call
        // leaves room.
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            deflate(&zip, flush);
            compressed.append(out, qsizetype(sizeof out - zip.avail_out));
        } while (zip.avail_out == 0);
    };
    // Bytes per whole pixel, at least 1: colour and opacity at depth 16 give 8, and grey at depth
    // 1 gives 1.
    const int bpp = std::max(1, PngChannels(p.colourType) * p.depth / 8);
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    int filter = 0;
    // A picture that is not interlaced runs only pass 6, with its start set to 0 and its step to
    // 1, so it is one pass over every row.
    for (int pass = p.interlaced ? 0 : 6; pass < 7; ++pass) {
        const quint32 x0 = p.interlaced ? passes[pass][0] : 0, y0 = p.interlaced ? passes[pass][1] : 0;
        const quint32 dx = p.interlaced ? passes[pass][2] : 1, dy = p.interlaced ? passes[pass][3] : 1;
        // A pass whose first column lies beyond the width has no pixels; a pass whose first row
        // lies below the height simply gets no rows.
        if (x0 >= p.width)
            continue;
        QByteArray previous;
        for (quint32 y = y0; y < p.height; y += dy) {
            const QByteArray row = p.row ? p.row(y) : PackedRow(p, y, x0, dx);
            feed(Filtered(row, previous, filter, bpp), Z_NO_FLUSH);
            // The filter is not reset between passes and keeps cycling 0 to 4 over the whole file.
            filter = (filter + 1) % 5;
            previous = row;
        }
    }
    // An empty final feed with Z_FINISH drains the compressor.
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&zip);

    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += PngChunk("IHDR", header);
    if (!p.palette.isEmpty())
        file += PngChunk("PLTE", p.palette);
    if (!p.transparency.isEmpty())
        file += PngChunk("tRNS", p.transparency);
    // The data in two chunks, as many writers split it.
    const qsizetype half = compressed.size() / 2;
    file += PngChunk("IDAT", compressed.left(half));
    file += PngChunk("IDAT", compressed.mid(half));
    file += PngChunk("IEND", {});
    return file;
}
