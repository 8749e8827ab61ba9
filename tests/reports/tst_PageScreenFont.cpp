/*
 * Checks, for every report form class, that its captions are drawn whole and apart on screen. Each
 * form is opened through a test rig holding one customer and one test, and the direct children of
 * its panel are walked once: line edits are kept as field boxes, and each label with visible text
 * must use the page font family, be about as wide on screen as its text on the PDF page, and not
 * be cut by its own contents rect. The drawn boxes of all captions are then checked against each
 * other and against every field for overlap.
 */
#include "pdf/TPdfFontFile.h"
#include "reports/page/PdfTextMetrics.h"
#include "reports/page/TPageBuilder.h"
#include "reports/page/TPageDescription.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

class TPageScreenFontTest : public QObject
{
    Q_OBJECT
private slots:
    void everyCaptionWholeOnScreen_data()
    {
        QTest::addColumn<QString>("formName");
        // Each row and the form it opens are named by the class name without its first character.
        for (const QString& className : ReportFormClassNames())
            QTest::newRow(qPrintable(className.mid(1))) << className.mid(1);
    }

    // Every form in its language: each caption is drawn in the page font, takes on screen the share
    // of its line that it takes on paper, is as wide as its text as drawn, and overlaps no other
    // caption and no entry field.
    void everyCaptionWholeOnScreen()
    {
        QFETCH(QString, formName);
        TReportRig rig;
        rig.AddCustomer(u"4711"_s, {u"Jürgen Weiß"_s});
        rig.AddTest(1);
        auto form = rig.Open(formName);
        QVERIFY(form);

        struct TBox
        {
            QString name;
            QRectF box;
        };
        QList<TBox> texts, fields;
        // Only direct children of the panel are looked at; widgets nested deeper are neither
        // checked nor counted as fields.
        for (QObject* child : form->FrmPanel->children()) {
            if (auto* edit = qobject_cast<QLineEdit*>(child))
                fields << TBox{edit->objectName(), QRectF(edit->geometry())};
            auto* label = qobject_cast<QLabel*>(child);
            if (!label || label->text().trimmed().isEmpty())
                continue;
            const QFont font = label->font();
            QCOMPARE(QFontInfo(font).family(), PageFont::Family());
            const QFontMetricsF metrics(font);
            const double screen = metrics.horizontalAdvance(label->text());
            // The PDF width in millimetres divided by millimetres per pixel gives the paper width
            // in pixels, so both sides of the test are in the same unit.
            const double paper =
                PdfTextWidthMm(label->text(), PdfSizeCode(font.pointSizeF()), font.bold()) / kPageMmPerPixelX;
            // The screen may exceed paper by half a pixel or fall short by a tenth: for a paper
            // width of 100 px, anything from 90 to 100.5 px passes.
            QVERIFY2(screen <= paper + 0.5 && screen >= paper * 0.9,
                     qPrintable(u"%1: %2 px on screen, %3 px on paper"_s.arg(label->objectName())
                                    .arg(screen)
                                    .arg(paper)));
            QVERIFY2(label->contentsRect().width() >= screen,
                     qPrintable(u"%1 \"%2\" is cut: %3 of %4 px"_s.arg(label->objectName(), label->text())
                                    .arg(label->contentsRect().width())
                                    .arg(screen)));
            // The box is the drawn text, not the label widget, so blank space after a short
            // caption in a wide label is not taken as an overlap.
            texts << TBox{label->objectName(), QRectF(label->x(), label->y(), screen,
                                                      std::min(metrics.height(), double(label->height())))};
        }
        // Without this a form with no captions would pass every check below.
        QVERIFY(!texts.isEmpty());
        // Each pair of captions is compared once, since j starts after i.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!texts[i].box.intersects(texts[j].box),
                         qPrintable(texts[i].name + u" overlaps "_s + texts[j].name));
            for (const TBox& field : std::as_const(fields))
                QVERIFY2(!texts[i].box.intersects(field.box),
                         qPrintable(texts[i].name + u" overlaps "_s + field.name));
        }
        form->hide();
    }
};

TQ5_TEST(TPageScreenFontTest)
#include "tst_PageScreenFont.moc"
