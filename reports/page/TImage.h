#pragma once

#include <QImage>
#include <QWidget>

// A picture on a report page (the logos). On screen the picture is drawn from the top-left corner
// at its own size, scaled into the control with its proportions kept when it is larger or is to be
// stretched; the PDF scales it into the control's box in the same way.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    // Reads a picture file; throws TError naming the file when it cannot be read.
    void LoadFromFile(const QString& path);
    void Clear() { SetPicture(QImage()); }

    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};
