#include "TImage.h"

#include "OwnMessages.h"
#include "RegularFile.h"

#include "TError.h"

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
    if (m_stretch)
        painter.drawImage(rect(), m_picture);
    else
        painter.drawImage(0, 0, m_picture);
}
