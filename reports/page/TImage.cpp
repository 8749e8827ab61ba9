#include "reports/page/TImage.h"

#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"

#include "platform/TError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TImage::LoadFromFile(const QString& path)
{
    QFile file(path);
    RegularFile::OpenForReading(file);
    QImageReader reader(&file);
    QImage picture = reader.read();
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
