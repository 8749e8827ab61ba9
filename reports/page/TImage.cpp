#include "reports/page/TImage.h"

#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"
#include "reports/page/ReducedPng.h"

#include "platform/TError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

// A logo is kept at no more than this many pixels across and down: its box on the page (160 × 50
// form pixels at most) needs far less, on paper and on any screen. A larger file is decoded at
// this size where its format can, a PNG file by a reader of our own that reduces its rows as it
// reads them (Qt's reads the whole picture first and refuses a very large one), and never kept
// larger.
constexpr int kLargestPicture = 1024;

} // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& picture)
{
    // Kept at 8 bits per channel: Qt scales a picture of 16 bits per channel with transparent parts
    // into colours the picture does not have, on screen and on paper.
    if (picture.depth() > 32)
        m_picture =
            picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    else
        m_picture = picture;
    update();
}

void TImage::LoadFromFile(const QString& path)
{
    QFile file(path);
    RegularFile::OpenForReading(file);
    QImageReader reader(&file);
    const QSize size = reader.size();
    QImage picture;
    if (size.width() > kLargestPicture || size.height() > kLargestPicture) {
        const QSize kept =
            size.scaled(kLargestPicture, kLargestPicture, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (reader.format() == "png" && file.seek(0)) {
            picture = ReadReducedPng(file, kept);
        } else {
            reader.setScaledSize(kept);
            picture = reader.read();
        }
    } else {
        picture = reader.read();
    }
    if (picture.isNull()) {
        const QString shown = QDir::toNativeSeparators(path);
        if (!QFileInfo(path).isReadable())
            throw OwnMessages::FileReadError(path, reader.errorString());
        throw TError(QStringLiteral("MsgNoPicture"),
                     OwnMessages::Filled(QStringLiteral("MsgNoPicture"), {shown}), {shown});
    }
    SetPicture(picture);
}

void TImage::SetStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture larger than its box, or one to be stretched, is scaled into the box with its
    // proportions kept, from the top-left corner.
    QSize size = m_picture.size();
    if (m_stretch || size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), size), m_picture);
}
