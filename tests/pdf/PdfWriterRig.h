#pragma once

#include "pdf/uPDF.h"
#include "platform/Platform.h"

#include <functional>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

using TDraw = std::function<void(TPrintPDF&)>;
Q_DECLARE_METATYPE(TDraw)

// What the writer's tests share: a fresh folder for their documents, the clock standing at
// 15.03.2024 10:30:00 and a screen of 96 dots per inch.
class TPdfWriterRig : public QObject
{
    Q_OBJECT

protected:
    explicit TPdfWriterRig(QString prefix) : m_prefix(std::move(prefix)) {}

    // A new file name in the folder: <prefix>1.pdf, <prefix>2.pdf, ...
    QString NextPath() { return m_dir.filePath(QStringLiteral("%1%2.pdf").arg(m_prefix).arg(++m_files)); }

    // The name NextPath gave last.
    QString LastPath() const { return m_dir.filePath(QStringLiteral("%1%2.pdf").arg(m_prefix).arg(m_files)); }

    // Writes a document, the settings applied before it begins and the drawing on page 1; its path.
    QString WriteDocument(const TDraw& draw, const TDraw& settings)
    {
        TPrintPDF pdf;
        pdf.FileName = NextPath();
        settings(pdf);
        pdf.BeginDocument();
        draw(pdf);
        pdf.FinishDocument();
        return pdf.FileName;
    }

    QTemporaryDir m_dir;
    Platform::TManualClock m_clock;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Platform::SetClock(&m_clock);
    }
    void init() { Platform::SetDpi(96, 96); }
    void cleanupTestCase()
    {
        Platform::SetClock(nullptr);
        Platform::SetDpi(0);
    }

private:
    QString m_prefix;
    int m_files = 0;
};
