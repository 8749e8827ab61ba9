/*
 * Tests ReadReducedPng, which reads a PNG from a device and returns it at a requested size, or a
 * null image. Generated files, built by PngFile from a per-pixel sample function, cover the colour
 * types, bit depths, interlacing and transparency; each is read at full size and compared with
 * Qt's decoding, then read at a smaller size and compared with Qt's smooth scaling, within a small
 * per-channel tolerance. A second set of damaged files, some edited from a good file and some
 * assembled from chosen raw bytes, must give a null image, as must every prefix of them taken in
 * steps of seven bytes.
 */
#include "reports/page/ReducedPng.h"
#include "tests/common/TestMain.h"
#include "tests/reports/PngFile.h"

#include <QBuffer>
#include <QTest>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Wraps the bytes in a read-only buffer so that they reach ReadReducedPng as a device.
QImage Reduced(const QByteArray& file, QSize size)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return ReadReducedPng(buffer, size);
}

// The largest difference of a channel between two pictures of the same size, compared with
// their colours multiplied by their opacity; -1 when the sizes differ.
int Difference(const QImage& a, const QImage& b, QPoint* where)
{
    if (a.size() != b.size())
        return -1;
    // Premultiplying makes pixels with zero opacity compare equal whatever colour they carry.
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            // where is only written on a larger difference, so it is left as the caller set it
            // when the pictures match exactly.
            if (d > worst) {
                worst = d;
                *where = QPoint(x, y);
            }
        }
    return worst;
}

// Mixes the coordinates and the channel by multiplication and shifts so that samples look
// scattered yet are the same on every run; c + 1 keeps channel 0 from dropping out of the sum.
quint32 Hash(quint32 x, quint32 y, int c)
{
    quint32 h = x * 73856093u ^ y * 19349663u ^ quint32(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// A header and rows of raw (filtered) bytes put together as they stand.
QByteArray Assembled(quint32 width, quint32 height, int depth, int colourType, const QByteArray& data,
                     const QByteArray& palette = {})
{
    QByteArray header;
    // Width and height are written as four bytes each, most significant first.
    for (quint32 v : {width, height})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    // The three zero bytes are the compression, filter and interlace methods of the PNG header.
    header.append(char(depth)).append(char(colourType)).append(3, '\0');
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += PngChunk("IHDR", header);
    if (!palette.isEmpty())
        file += PngChunk("PLTE", palette);
    // The data goes in unchanged, so callers choose whether it is compressed at all.
    file += PngChunk("IDAT", data);
    return file + PngChunk("IEND", {});
}

QByteArray Compressed(const QByteArray& raw)
{
    // size enters compress as the capacity of out and comes back as the number of bytes written,
    // to which out is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

class TReducedPngTest : public QObject
{
    Q_OBJECT
private slots:
    // Every colour type and bit depth, in order and interlaced, with and without transparency:
    // read whole, the picture is Qt's reading of the same file; reduced, it is Qt's reading scaled
    // smoothly to the same size, each pixel the average of the area it covers. The samples are
    // scattered at random, so a pixel summed into the wrong place, a sample unpacked from the
    // wrong bits or a filter undone wrongly shows.
    void readAsQtReadsAndScales_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QByteArray>("transparency");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("reduced");
        // Reducing 48 by 32 to 12 by 8 averages four by four pixels into each reduced pixel.
        const QSize picture(48, 32), quarter(12, 8);
        for (int depth : {1, 2, 4, 8, 16})
            QTest::addRow("grey %d", depth) << 0 << depth << false << QByteArray() << picture << quarter;
        QTest::newRow("grey 2, one grey transparent")
            << 0 << 2 << false << QByteArray("\0\3", 2) << picture << quarter;
        QTest::newRow("grey 16, one grey transparent")
            << 0 << 16 << false << QByteArray("\0\0", 2) << picture << quarter;
        QTest::newRow("colour 8") << 2 << 8 << false << QByteArray() << picture << quarter;
        QTest::newRow("colour 16") << 2 << 16 << false << QByteArray() << picture << quarter;
        QTest::newRow("colour 8, one colour transparent")
            << 2 << 8 << false << QByteArray("\0\xff\0\0\0\xff", 6) << picture << quarter;
        for (int depth : {1, 2, 4, 8})
            QTest::addRow("palette %d", depth) << 3 << depth << false << QByteArray() << picture << quarter;
        QTest::newRow("palette 4, half of it transparent")
            << 3 << 4 << false << QByteArray("\0\x40\xff\x80\0\xc0\xff\x10", 8) << picture << quarter;
        QTest::newRow("grey and opacity 8") << 4 << 8 << false << QByteArray() << picture << quarter;
        QTest::newRow("grey and opacity 16") << 4 << 16 << false << QByteArray() << picture << quarter;
        QTest::newRow("colour and opacity 8") << 6 << 8 << false << QByteArray() << picture << quarter;
        QTest::newRow("colour and opacity 16") << 6 << 16 << false << QByteArray() << picture << quarter;
        QTest::newRow("interlaced colour and opacity 8")
            << 6 << 8 << true << QByteArray() << picture << quarter;
        QTest::newRow("interlaced palette 2") << 3 << 2 << true << QByteArray() << picture << quarter;
        QTest::newRow("interlaced, smaller than a pass")
            << 2 << 8 << true << QByteArray() << QSize(3, 2) << QSize(1, 1);
        // Rows and columns that fall across two reduced pixels.
        QTest::newRow("colour 8, by 3.2 and 3.75")
            << 2 << 8 << false << QByteArray() << QSize(32, 30) << QSize(10, 8);
        QTest::newRow("a row of pixels") << 2 << 8 << false << QByteArray() << QSize(60, 1) << QSize(7, 1);
    }
    void readAsQtReadsAndScales()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        QFETCH(QByteArray, transparency);
        QFETCH(QSize, picture);
        QFETCH(QSize, reduced);
        TPngPicture png;
        png.width = quint32(picture.width());
        png.height = quint32(picture.height());
        png.colourType = colourType;
        png.depth = depth;
        png.interlaced = interlaced;
        png.transparency = transparency;
        // A sample of depth d has 2^d values, e.g. 16 at depth 4; a palette picture gets three
        // colour bytes for each, so every index has an entry.
        const quint32 levels = 1u << depth;
        if (colourType == 3)
            for (quint32 i = 0; i < levels; ++i)
                for (int c = 0; c < 3; ++c)
                    png.palette.append(char(Hash(i, 99, c) >> 9));
        // With one value transparent, few values, so that it is met often.
        const quint32 used = transparency.isEmpty() || colourType == 3 ? levels : 2;
        png.sample = [&](quint32 x, quint32 y, int c) {
            // With two values in use each sample is 0 or the top value: at depth 2, 0 or 3.
            const quint32 v = Hash(x, y, c) % used;
            return quint16(used == levels ? v : v * (levels - 1));
        };
        const QByteArray file = PngFile(png);
        // Qt's decoding of the same bytes is the reference for both reads.
        const QImage qt = QImage::fromData(file, "PNG");
        QVERIFY(!qt.isNull());

        QPoint where;
        const QImage whole = Reduced(file, picture);
        QCOMPARE(whole.hasAlphaChannel(), qt.hasAlphaChannel());
        // Read at full size, every channel must be within 1 of Qt's.
        int difference = Difference(whole, qt, &where);
        QVERIFY2(difference >= 0 && difference <= 1,
                 qPrintable(u"whole: %1 at %2, %3"_s.arg(difference).arg(where.x()).arg(where.y())));

        // Qt averages only pictures of 8-bit colour: it scales a palette picture by picking pixels
        // and one of 16 bits with opacity into colours it does not have.
        const QImage eight = qt.convertToFormat(qt.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                     : QImage::Format_RGB32);
        const QImage scaled = Reduced(file, reduced);
        difference = Difference(
            scaled, eight.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), &where);
        // Averaging is allowed a difference of 2 per channel.
        QVERIFY2(difference >= 0 && difference <= 2,
                 qPrintable(u"reduced: %1 at %2, %3"_s.arg(difference).arg(where.x()).arg(where.y())));
    }

    // A file that is no PNG or is damaged anywhere gives no picture.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        TPngPicture png;
        png.width = 16;
        png.height = 16;
        png.sample = [](quint32 x, quint32 y, int c) { return quint16(Hash(x, y, c) & 0xff); };
        const QByteArray good = PngFile(png);
        QVERIFY(!Reduced(good, QSize(4, 4)).isNull());
        // data is the first byte of the IDAT chunk's contents; end is the length field of the IEND
        // chunk, four bytes before its type, so left(end) drops that chunk whole.
        const qsizetype data = good.indexOf("IDAT") + 4;
        const qsizetype end = good.indexOf("IEND") - 4;

        QTest::newRow("no PNG") << QByteArray("kein Bild");
        QByteArray changed = good;
        // One flipped bit in the image data leaves the chunk's check sum wrong.
        changed[data + 5] = char(changed[data + 5] ^ 0x10);
        QTest::newRow("a byte of the image data changed") << changed;
        changed = good;
        changed[33 - 1] = char(changed[33 - 1] ^ 1); // the header's check sum
        QTest::newRow("a check sum changed") << changed;
        QTest::newRow("cut short in the image data") << good.left(data + 20);
        QTest::newRow("cut short before the end") << good.left(end);
        changed = good;
        // data - 8 is the IDAT chunk's length field, which sits before the four bytes of its type.
        changed.replace(data - 8, 4, QByteArray("\x7f\xff\xff\xf0", 4));
        QTest::newRow("a chunk longer than the file") << changed;
        changed = good;
        changed.replace(data - 8, 4, QByteArray("\xff\xff\xff\xf0", 4));
        QTest::newRow("a chunk of more than 2 GB") << changed;
        changed = good;
        changed.replace(16, 4, QByteArray("\0\x1e\x84\x81", 4)); // 2,000,001 pixels across
        // A new IHDR chunk is built from the 13 header bytes at 16 and its last four bytes, the
        // check sum, go to 29 = 16 + 13, so only the width is at fault.
        changed.replace(29, 4, PngChunk("IHDR", changed.mid(16, 13)).right(4));
        QTest::newRow("wider than a million pixels") << changed;

        // One row of a 16-pixel colour picture at depth 8: a filter byte of 0, then 16 × 3 = 48
        // sample bytes.
        const QByteArray row = QByteArray(1, '\0') + QByteArray(48, '\x40');
        QTest::newRow("data that does not inflate") << Assembled(16, 16, 8, 2, QByteArray(40, '\x55'));
        // Fifteen rows for a picture sixteen rows high.
        QTest::newRow("rows missing") << Assembled(16, 16, 8, 2, Compressed(row.repeated(15)));
        // The ninth row's filter byte is 7, beyond the five filters, 0 to 4, that PNG defines.
        QTest::newRow("a filter that does not exist")
            << Assembled(16, 16, 8, 2, Compressed(row.repeated(8) + '\x07' + row.mid(1) + row.repeated(7)));
        // Colour without palette allows only depths 8 and 16.
        QTest::newRow("a bit depth colour cannot have")
            << Assembled(16, 16, 4, 2, Compressed(row.repeated(16)));
        QTest::newRow("a palette picture without palette")
            << Assembled(16, 1, 8, 3, Compressed(QByteArray(1, '\0') + QByteArray(16, '\0')));
        // At depth 1 indices reach only 0 and 1, two entries, but the 9 bytes give three.
        QTest::newRow("a palette longer than its indices reach")
            << Assembled(2, 1, 1, 3, Compressed(QByteArray(2, '\0')), QByteArray(9, '\x20'));
    }
    void damaged()
    {
        QFETCH(QByteArray, file);
        QVERIFY(Reduced(file, QSize(4, 4)).isNull());
        // Each prefix, from the empty one up, must fail as well; none may be read as a shorter
        // picture.
        for (qsizetype cut = 0; cut < file.size(); cut += 7)
            QVERIFY(Reduced(file.left(cut), QSize(4, 4)).isNull());
    }
};

TQ5_TEST(TReducedPngTest)
#include "tst_ReducedPng.moc"
