/*
 * Decodes a PNG from a device straight into a smaller picture of the wanted size, without holding
 * the full-size picture at any point. Read walks the chunks and checks each check sum, and image
 * data goes piece by piece to zlib, which fills one row of the current pass at a time. Row undoes
 * the row's filter, Pixels turns the row into premultiplied 16-bit colour, and Sum spreads each
 * pixel over the reduced pixels it covers, by area. FinishRows turns the sums into 8-bit pixels
 * once a reduced row can receive no more. Input the reader refuses gives a null picture.
 */
#include "reports/page/ReducedPng.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

// Wider or higher pictures are refused: a row of a million pixels of 16-bit colour and
// transparency is 8 MB already.
constexpr quint32 kLargestSide = 1000000;

// The eight bytes every PNG file begins with.
constexpr uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The seven passes of an interlaced picture: first column and row, steps across and down.
constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// PNG stores its numbers with the most significant byte first.
quint32 BigEndian32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Where one pixel of the picture falls among the reduced pixels along one direction: wholly into
// `first`, or split between `first` (the share `weight`) and the next one.
struct TSpan
{
    int first = 0;
    double weight = 1;
};

// The step is picture pixels per reduced pixel and is at least 1, so a pixel covers at most two
// reduced pixels. With 10 pixels reduced to 4 (step 2.5), pixel 2 ends past 2.5 and gives 0.5 to
// reduced pixel 0 and 0.5 to reduced pixel 1; pixel 3 lies wholly in 1. The min keeps the index
// inside the reduced picture.
TSpan SpanOf(quint32 pixel, double step, int reduced)
{
    TSpan span;
    span.first = std::min(reduced - 1, int(pixel / step));
    const double end = (span.first + 1) * step;
    if (span.first + 1 < reduced && pixel + 1 > end)
        span.weight = end - pixel;
    return span;
}

// Keeps the parse state from chunk to chunk, since one row may be split over several image data
// chunks and zlib calls.
class TPngReader
{
public:
    TPngReader(QIODevice& device, QSize size) : m_device(device), m_wanted(size) {}
    ~TPngReader()
    {
        // inflateEnd pairs only with a successful inflateInit, which Start records.
        if (m_inflating)
            inflateEnd(&m_zip);
    }

    QImage Read()
    {
        uchar signature[8];
        if (!ReadExactly(signature, 8) || memcmp(signature, kSignature, 8) != 0)
            return {};
        bool first = true;
        for (;;) {
            uchar head[8];
            if (!ReadExactly(head, 8))
                return {};
            const quint32 length = BigEndian32(head);
            // PNG allows no chunk length above 2^31−1.
            if (length > 0x7fffffffu)
                return {};
            const QByteArray type(reinterpret_cast<const char*>(head + 4), 4);
            // IHDR must come first and only first: a later IHDR fails this test, and so does any
            // other chunk in first place.
            if (first != (type == "IHDR"))
                return {};
            first = false;
            if (!Chunk(type, length))
                return {};
            if (type == "IEND")
                break;
        }
        // Fails when there was no image data, or when fewer rows arrived than the header promises.
        if (!m_started || m_pass < 7)
            return {}; // rows are missing
        // Writes the reduced rows not yet written, which for an interlaced picture is all of them.
        FinishRows(m_reducedHeight);
        return m_image;
    }

private:
    bool ReadExactly(uchar* to, qint64 count)
    {
        while (count > 0) {
            const qint64 got = m_device.read(reinterpret_cast<char*>(to), count);
            // A result of 0 means the end of the device and −1 an error; either leaves the data
            // short.
            if (got <= 0)
                return false;
            to += got;
            count -= got;
        }
        return true;
    }

    // Reads one chunk's data and check sum. The image data goes to the inflater piece by piece;
    // of the rest only the header, the palette and its transparency are kept.
    bool Chunk(const QByteArray& type, quint32 length)
    {
        // The check sum covers the type and the data but not the length.
        quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(type.constData()), 4);
        const bool data = type == "IDAT";
        const bool kept = type == "IHDR" || type == "PLTE" || type == "tRNS";
        // 768 bytes is a palette of 256 colours, the most that any of these three chunks needs.
        if (kept && length > 768)
            return false;
        if (type == "IEND" && length != 0)
            return false;
        // An unknown chunk the picture cannot be shown without.
        if (!data && !kept && type != "IEND" && (type[0] & 0x20) == 0)
            return false;
        // Palette, transparency and image data all depend on the colour type and depth given in
        // the header.
        if ((data || type == "PLTE" || type == "tRNS") && !m_header)
            return false;
        // Once image data has started the palette and transparency are fixed, and only one palette
        // is taken.
        if (type == "PLTE" && (m_started || !m_palette.empty()))
            return false;
        if (type == "tRNS" && m_started)
            return false;

        QByteArray content;
        // Reads 64 KiB at a time, so a chunk's data is never held whole; only the small kept
        // chunks are collected.
        uchar piece[65536];
        quint32 left = length;
        while (left > 0) {
            const quint32 count = std::min<quint32>(left, sizeof piece);
            if (!ReadExactly(piece, count))
                return false;
            crc = crc32(crc, piece, count);
            if (kept)
                content.append(reinterpret_cast<const char*>(piece), count);
            else if (data && !Inflate(piece, count))
                return false;
            left -= count;
        }
        uchar stated[4];
        // A chunk is acted on only after its check sum matches. Image data has already been
        // inflated by then, but a mismatch still fails the whole read.
        if (!ReadExactly(stated, 4) || BigEndian32(stated) != crc)
            return false;
        if (type == "IHDR")
            return Header(content);
        if (type == "PLTE")
            return Palette(content);
        if (type == "tRNS")
            return Transparency(content);
        return true;
    }

    bool Header(const QByteArray& content)
    {
        if (content.size() != 13)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(content.constData());
        m_width = BigEndian32(p);
        m_height = BigEndian32(p + 4);
        m_depth = p[8];
        m_colourType = p[9];
        m_interlaced = p[12] == 1;
        // Zero sizes are not valid PNG, and the upper bound is kLargestSide.
        if (m_width == 0 || m_height == 0 || m_width > kLargestSide || m_height > kLargestSide)
            return false;
        // Bytes 10 and 11 (compression and filter method) allow only method 0. Byte 12 is 0 for
        // rows in order and 1 for the seven-pass interlace.
        if (p[10] != 0 || p[11] != 0 || p[12] > 1)
            return false;
        // The bit depths PNG allows for each colour type: 0 grey, 2 RGB, 3 palette, 4 grey with
        // opacity, 6 RGB with opacity.
        const bool depthFits = [&] {
            switch (m_colourType) {
            case 0:
                return m_depth == 1 || m_depth == 2 || m_depth == 4 || m_depth == 8 || m_depth == 16;
            case 3:
                return m_depth == 1 || m_depth == 2 || m_depth == 4 || m_depth == 8;
            case 2:
            case 4:
            case 6:
                return m_depth == 8 || m_depth == 16;
            default:
                return false;
            }
        }();
        if (!depthFits)
            return false;
        // Samples per pixel; a palette pixel is a single index.
        m_channels = m_colourType == 2 ? 3 : m_colourType == 4 ? 2 : m_colourType == 6 ? 4 : 1;
        m_header = true;
        return true;
    }

    bool Palette(const QByteArray& content)
    {
        if (content.isEmpty() || content.size() % 3 != 0)
            return false;
        // A grey picture may not carry a palette.
        if (m_colourType == 0 || m_colourType == 4)
            return false;
        // A palette beside true colour is only a hint for screens of few colours.
        if (m_colourType != 3)
            return true;
        const auto* p = reinterpret_cast<const uchar*>(content.constData());
        // A palette may not have more entries than the depth can index, e.g. 16 at depth 4.
        if (content.size() / 3 > (1 << m_depth))
            return false;
        for (qsizetype i = 0; i < content.size(); i += 3)
            m_palette.push_back(
                {quint16(p[i] * 257), quint16(p[i + 1] * 257), quint16(p[i + 2] * 257), 65535});
        return true;
    }

    bool Transparency(const QByteArray& content)
    {
        const auto* p = reinterpret_cast<const uchar*>(content.constData());
        switch (m_colourType) {
        case 0:
            if (content.size() != 2)
                return false;
            // The key is kept as the raw sample at the picture's depth, because Pixels compares it
            // before widening.
            m_transparent = {int(p[0] << 8 | p[1]), -1, -1};
            break;
        case 2:
            if (content.size() != 6)
                return false;
            m_transparent = {int(p[0] << 8 | p[1]), int(p[2] << 8 | p[3]), int(p[4] << 8 | p[5])};
            break;
        case 3:
            // A palette picture may give opacities for its first entries only; the other entries
            // stay opaque.
            if (m_palette.empty() || size_t(content.size()) > m_palette.size())
                return false;
            // Kept with the colours multiplied by the opacity, as every pixel is summed.
            for (qsizetype i = 0; i < content.size(); ++i) {
                auto& colour = m_palette[size_t(i)];
                colour[3] = quint16(p[i] * 257);
                for (int c = 0; c < 3; ++c)
                    colour[size_t(c)] = Premultiplied(colour[size_t(c)], colour[3]);
            }
            break;
        default:
            return true; // the picture has its own transparency; this one is of no use
        }
        m_hasTransparency = true;
        return true;
    }

    // Everything the rows need, set up at the first image data.
    bool Start()
    {
        // A palette picture needs its palette before its first image data.
        if (m_colourType == 3 && m_palette.empty())
            return false;
        if (inflateInit(&m_zip) != Z_OK)
            return false;
        m_inflating = true;
        m_started = true;
        m_alpha = m_hasTransparency || m_colourType == 4 || m_colourType == 6;
        // Each axis of the wanted size is clamped between 1 and the picture's own size, so a
        // picture is reduced and never enlarged. For example, 300×200 wanted from a 100×400
        // picture gives 100×200, with steps 1 and 2.
        m_reducedWidth = int(std::clamp<quint32>(quint32(std::max(1, m_wanted.width())), 1, m_width));
        m_reducedHeight = int(std::clamp<quint32>(quint32(std::max(1, m_wanted.height())), 1, m_height));
        m_stepX = double(m_width) / m_reducedWidth;
        m_stepY = double(m_height) / m_reducedHeight;
        m_image = QImage(m_reducedWidth, m_reducedHeight,
                         m_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (m_image.isNull())
            return false;
        // Each column's span is worked out once here, since every row of every pass uses it.
        m_columns.resize(m_width);
        for (quint32 x = 0; x < m_width; ++x)
            m_columns[x] = SpanOf(x, m_stepX, m_reducedWidth);
        // Rows in order are summed into two reduced rows at a time; the passes of an interlaced
        // picture each cover the whole picture, so its sums are kept for every reduced row.
        m_sumRows = m_interlaced ? m_reducedHeight : 2;
        m_sums.assign(size_t(m_sumRows) * size_t(m_reducedWidth) * 4, 0.0);
        const quint64 bits = quint64(m_width) * m_channels * m_depth;
        // A row is its filter byte plus the packed samples, rounded up to whole bytes: 100 RGB
        // pixels at 8 bits take 301 bytes, and 10 grey pixels at 1 bit take 3.
        m_rowBytes = size_t((bits + 7) / 8) + 1;
        m_row.assign(m_rowBytes, 0);
        m_previous.assign(m_rowBytes, 0);
        // Buffers sized for the full width also serve the narrower passes.
        m_samples.resize(size_t(m_width) * size_t(m_channels));
        m_pixels.resize(size_t(m_width) * 4);
        m_across.resize(size_t(m_reducedWidth) * 4);
        m_pass = m_interlaced ? 0 : 6; // a picture in order is one pass of every row and column
        return BeginPass();
    }

    // Moves to the next pass that has pixels; m_pass becomes 7 when all rows are read.
    bool BeginPass()
    {
        for (; m_pass < 7; ++m_pass) {
            const auto& pass = m_interlaced ? kPasses[m_pass] : kPasses[6];
            const int startX = m_interlaced ? pass[0] : 0, stepX = m_interlaced ? pass[2] : 1;
            const int startY = m_interlaced ? pass[1] : 0, stepY = m_interlaced ? pass[3] : 1;
            // A pass that starts beyond the picture has no pixels, e.g. passes 1, 3 and 5 of a
            // picture one pixel wide.
            if (m_width <= quint32(startX) || m_height <= quint32(startY))
                continue;
            m_passX = startX;
            m_passStepX = stepX;
            m_passStepY = stepY;
            // The number of the pass's pixels across, rounded up: a width of 10 in pass 1 (from
            // column 4, step 8) gives 1.
            m_passWidth = (m_width - startX + stepX - 1) / stepX;
            m_passY = startY;
            m_passRowBytes = size_t((quint64(m_passWidth) * m_channels * m_depth + 7) / 8) + 1;
            // The first row of each pass has no row above it, so the filters use zeros in its
            // place.
            std::fill(m_previous.begin(), m_previous.end(), 0);
            m_filled = 0;
            return true;
        }
        return true;
    }

    bool Inflate(const uchar* data, quint32 count)
    {
        if (!m_started && !Start())
            return false;
        if (m_zipEnded)
            return true; // data past the end of the stream is of no use
        m_zip.next_in = const_cast<Bytef*>(data);
        m_zip.avail_in = count;
        for (;;) {
            uchar scratch[256];
            const bool rows = m_pass < 7;
            // Output goes into the row buffer only up to the end of the current row, so each row
            // is complete before the next begins. After the last row the output goes into scratch
            // and is dropped, which lets the stream reach its end.
            m_zip.next_out = rows ? m_row.data() + m_filled : scratch;
            m_zip.avail_out = uInt(rows ? m_passRowBytes - m_filled : sizeof scratch);
            const uInt room = m_zip.avail_out;
            const int result = inflate(&m_zip, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible with the space or input given; it is
            // not a fault in the data.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            if (rows) {
                m_filled += room - m_zip.avail_out;
                if (m_filled == m_passRowBytes && !Row())
                    return false;
            }
            if (result == Z_STREAM_END) {
                m_zipEnded = true;
                return true;
            }
            // Returns for the next chunk when zlib has room left but no input, or can make no
            // progress. A full buffer means a row was just completed, so the loop goes on.
            if (m_zip.avail_out != 0 && (m_zip.avail_in == 0 || result == Z_BUF_ERROR))
                return true;
        }
    }

    // A whole row of the current pass has arrived: undo its filter, sum it, go on.
    bool Row()
    {
        // Filters look one whole pixel back, or one byte back when a pixel is smaller than a byte:
        // 6 bytes for RGB at 16 bits, 1 byte for grey at 1 bit.
        const int bpp = std::max(1, int(m_channels * m_depth / 8));
        uchar* row = m_row.data() + 1;
        const uchar* up = m_previous.data() + 1;
        const size_t count = m_passRowBytes - 1;
        // The first byte of each row names its filter: none, sub, up, average or Paeth.
        switch (m_row[0]) {
        case 0:
            break;
        case 1:
            for (size_t i = size_t(bpp); i < count; ++i)
                row[i] = uchar(row[i] + row[i - size_t(bpp)]);
            break;
        case 2:
            for (size_t i = 0; i < count; ++i)
                row[i] = uchar(row[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < count; ++i)
                row[i] = uchar(row[i] + ((i >= size_t(bpp) ? row[i - size_t(bpp)] : 0) + up[i]) / 2);
            break;
        case 4:
            for (size_t i = 0; i < count; ++i) {
                const int a = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
                const int b = up[i];
                const int c = i >= size_t(bpp) ? up[i - size_t(bpp)] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // Paeth takes the neighbour closest to left + above − upper left, with ties going
                // to left, then to above.
                row[i] = uchar(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
        default:
            return false;
        }
        Sum(row, m_passY);
        // The unfiltered row becomes the row above for the next one, and the old buffer is
        // overwritten next.
        std::swap(m_row, m_previous);
        m_filled = 0;
        m_passY += quint32(m_passStepY);
        // When the pass runs past the picture's height, the next pass that has pixels begins.
        if (m_passY >= m_height) {
            ++m_pass;
            return BeginPass();
        }
        return true;
    }

    // The row's samples, one to a 16-bit number, at their own depth.
    void Samples(const uchar* row)
    {
        const size_t count = size_t(m_passWidth) * size_t(m_channels);
        quint16* out = m_samples.data();
        if (m_depth == 16) {
            for (size_t i = 0; i < count; ++i)
                out[i] = quint16(row[2 * i] << 8 | row[2 * i + 1]);
        } else if (m_depth == 8) {
            std::copy(row, row + count, out);
        } else {
            const int mask = (1 << m_depth) - 1;
            // Samples under 8 bits are packed from the high bits down, so at depth 2 a byte gives
            // four samples from shifts 6, 4, 2 and 0. Padding bits in a row's last byte fall
            // outside the count.
            for (size_t i = 0; i < count; ++row)
                for (int shift = 8 - m_depth; shift >= 0 && i < count; shift -= m_depth)
                    out[i++] = quint16(*row >> shift & mask);
        }
    }

    // The row's pixels as red, green, blue and opacity of 16 bits, the colours multiplied by the
    // opacity.
    void Pixels(const uchar* row)
    {
        Samples(row);
        const quint32 largest = (1u << m_depth) - 1;
        // Widens a sample to 16 bits: at depth 4, 15 gives 65535 and 8 gives 34952.
        const auto full = [largest](quint32 v) { return quint16(v * 65535u / largest); };
        const quint16* in = m_samples.data();
        quint16* out = m_pixels.data();
        const quint32 count = m_passWidth;
        switch (m_colourType) {
        case 0:
            for (quint32 i = 0; i < count; ++i, out += 4) {
                const quint16 v = full(in[i]);
                // The transparency key is compared with the raw sample, and a match becomes fully
                // clear black.
                const bool clear = in[i] == m_transparent[0];
                out[0] = out[1] = out[2] = clear ? 0 : v;
                out[3] = clear ? 0 : 65535;
            }
            return;
        case 2:
            for (quint32 i = 0; i < count; ++i, in += 3, out += 4) {
                const bool clear =
                    in[0] == m_transparent[0] && in[1] == m_transparent[1] && in[2] == m_transparent[2];
                for (int c = 0; c < 3; ++c)
                    out[c] = clear ? 0 : full(in[c]);
                out[3] = clear ? 0 : 65535;
            }
            return;
        case 3: {
            // An index beyond the palette shows black, as other readers show it.
            static constexpr std::array<quint16, 4> kBlack = {0, 0, 0, 65535};
            for (quint32 i = 0; i < count; ++i, out += 4) {
                // Palette colours were premultiplied when the transparency was read, so they are
                // copied as they stand.
                const auto& colour = in[i] < m_palette.size() ? m_palette[in[i]] : kBlack;
                out[0] = colour[0], out[1] = colour[1], out[2] = colour[2], out[3] = colour[3];
            }
            return;
        }
        case 4:
            for (quint32 i = 0; i < count; ++i, in += 2, out += 4) {
                const quint32 a = full(in[1]);
                out[0] = out[1] = out[2] = Premultiplied(full(in[0]), a);
                out[3] = quint16(a);
            }
            return;
        case 6:
            for (quint32 i = 0; i < count; ++i, in += 4, out += 4) {
                const quint32 a = full(in[3]);
                for (int c = 0; c < 3; ++c)
                    out[c] = Premultiplied(full(in[c]), a);
                out[3] = quint16(a);
            }
            return;
        }
    }

    // Rounds to nearest. The product v·a fits in 32 bits, since both are at most 65535.
    static quint16 Premultiplied(quint32 v, quint32 a) { return quint16((v * a + 32767) / 65535); }

    double* SumRow(int reducedRow)
    {
        // A ring of m_sumRows rows: in order, two slots serve the reduced rows in turn;
        // interlaced, the modulo changes nothing.
        return m_sums.data() + size_t(reducedRow % m_sumRows) * size_t(m_reducedWidth) * 4;
    }

    // Adds the row's pixels to the reduced rows it lies on: first across into one reduced row,
    // then that row into the sums of the reduced rows, by the share of each.
    void Sum(const uchar* row, quint32 y)
    {
        // Rows in order never go back, so once a row starts in reduced row n, the rows before n
        // are final and their slot can be reused for n+1.
        const TSpan down = SpanOf(y, m_stepY, m_reducedHeight);
        // Rows in order: the reduced rows above this one are complete.
        if (!m_interlaced)
            FinishRows(down.first);
        Pixels(row);
        std::fill(m_across.begin(), m_across.end(), 0.0);
        const quint16* pixel = m_pixels.data();
        // The pass's pixels sit at columns passX, passX+step and so on, so the span pointer moves
        // by the same step.
        const TSpan* span = m_columns.data() + m_passX;
        // Whole pixels of one reduced pixel are summed as numbers first, shares as fractions.
        quint64 run[4] = {0, 0, 0, 0};
        int runColumn = 0;
        // Moves the run's integer totals into their reduced pixel and starts a new run. 64 bits
        // hold a million pixels of 65535 each, about 6.6·10^10.
        const auto flush = [&] {
            double* to = m_across.data() + size_t(runColumn) * 4;
            for (int c = 0; c < 4; ++c) {
                to[c] += double(run[c]);
                run[c] = 0;
            }
        };
        for (quint32 i = 0; i < m_passWidth; ++i, pixel += 4, span += m_passStepX) {
            if (span->weight == 1) {
                if (span->first != runColumn) {
                    flush();
                    runColumn = span->first;
                }
                for (int c = 0; c < 4; ++c)
                    run[c] += pixel[c];
            } else {
                double* to = m_across.data() + size_t(span->first) * 4;
                for (int c = 0; c < 4; ++c) {
                    to[c] += span->weight * pixel[c];
                    // to[c+4] is the next reduced pixel, which always exists, since a split span
                    // never falls on the last reduced pixel.
                    to[c + 4] += (1 - span->weight) * pixel[c];
                }
            }
        }
        flush();
        const size_t count = m_across.size();
        double* first = SumRow(down.first);
        for (size_t i = 0; i < count; ++i)
            first[i] += down.weight * m_across[i];
        // Only a row split between two reduced rows adds to the second one.
        if (down.weight < 1) {
            double* next = SumRow(down.first + 1);
            for (size_t i = 0; i < count; ++i)
                next[i] += (1 - down.weight) * m_across[i];
        }
    }

    // Writes the reduced rows before `end` that are not written yet, and clears their sums.
    void FinishRows(int end)
    {
        // A reduced pixel sums stepX·stepY picture pixels of 16 bits, and dividing by that area
        // and by 257 gives the 8-bit average. For 10×10 reduced to 4×4, a white opaque picture
        // sums 6.25·65535 per channel, and dividing by 6.25·257 gives 255.
        const double area = m_stepX * m_stepY * 257.0;
        for (; m_finished < end; ++m_finished) {
            double* sums = SumRow(m_finished);
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(m_finished));
            for (int x = 0; x < m_reducedWidth; ++x, sums += 4) {
                auto channel = [&](int c) { return std::clamp(int(std::lround(sums[c] / area)), 0, 255); };
                const int a = m_alpha ? channel(3) : 255;
                // Premultiplied colour may not exceed opacity, and rounding can push it one above,
                // so it is capped.
                line[x] = qRgba(std::min(a, channel(0)), std::min(a, channel(1)), std::min(a, channel(2)), a);
                // Clearing lets this ring slot take the row two further on.
                std::fill(sums, sums + 4, 0.0);
            }
        }
    }

    QIODevice& m_device;
    QSize m_wanted;

    bool m_header = false;
    quint32 m_width = 0, m_height = 0;
    int m_depth = 0, m_colourType = 0, m_channels = 1;
    bool m_interlaced = false;
    // Palette colours in 16 bits, premultiplied once the transparency chunk is read.
    std::vector<std::array<quint16, 4>> m_palette;
    // −1 means no transparent colour, since samples are never negative.
    std::array<int, 3> m_transparent = {-1, -1, -1};
    bool m_hasTransparency = false;

    // Zero-initialised so that zlib uses its default allocators in inflateInit.
    z_stream m_zip{};
    bool m_inflating = false, m_started = false, m_zipEnded = false;
    bool m_alpha = false;

    int m_reducedWidth = 0, m_reducedHeight = 0;
    double m_stepX = 1, m_stepY = 1;
    std::vector<TSpan> m_columns;
    std::vector<double> m_sums;
    int m_sumRows = 2;
    // The first reduced row not yet written.
    int m_finished = 0;
    QImage m_image;

    // 7 means no rows are expected, both before the first image data and after the last row.
    int m_pass = 7;
    quint32 m_passX = 0, m_passY = 0, m_passWidth = 0;
    int m_passStepX = 1, m_passStepY = 1;
    // The bytes of a full-width row, of a row of the current pass, and how many of the latter have
    // arrived, each counting the filter byte.
    size_t m_rowBytes = 0, m_passRowBytes = 0, m_filled = 0;
    std::vector<uchar> m_row, m_previous;
    std::vector<quint16> m_samples, m_pixels;
    std::vector<double> m_across;
};

} // namespace

// Reads from the device's current position and returns a null picture when the reader refuses the
// file.
QImage ReadReducedPng(QIODevice& device, QSize size)
{
    return TPngReader(device, size).Read();
}
