#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/page/TSignature.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "reports/TSignPad.h"
#include "shell/uGlobal.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/TestMain.h"
#include "tests/reports/ReportRig.h"

#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kForm = u"FRM_DE_BDTRGI2008"_s;

void Send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Signs on the pad that the next modal window is, stroke by stroke, and takes the signature over.
void SignOnPad(const QList<QList<QPoint>>& strokes, bool clearFirst = false)
{
    // Looks for the pad until it is up (a platform may activate it a little later), so that a pad
    // that never comes fails the test instead of holding it.
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, strokes, clearFirst] {
        auto* pad = qobject_cast<TSignPad*>(QApplication::activeModalWidget());
        if (!pad) {
            if (++*waited < 1000)
                return;
            timer->deleteLater();
            QWidget* other = QApplication::activeModalWidget();
            QFAIL(qPrintable(u"no signature pad after 10 s; the modal window is %1"_s.arg(
                other ? QString::fromLatin1(other->metaObject()->className()) : u"none"_s)));
        }
        timer->stop();
        timer->deleteLater();
        auto draw = [&](const QList<QList<QPoint>>& lines) {
            for (const QList<QPoint>& stroke : lines) {
                Send(pad->Area, QEvent::MouseButtonPress, stroke.first(), Qt::LeftButton);
                for (qsizetype i = 1; i < stroke.size(); ++i)
                    Send(pad->Area, QEvent::MouseMove, stroke[i], Qt::LeftButton);
                Send(pad->Area, QEvent::MouseButtonRelease, stroke.last(), Qt::NoButton);
            }
        };
        if (clearFirst) {
            draw({{QPoint(5, 5), QPoint(50, 50)}});
            pad->ClearButton->click();
        }
        draw(strokes);
        pad->TakeButton->click();
    });
    timer->start(10);
}

// The lines of a PDF ("x1 y1 m / x2 y2 l / w / S"), in millimetres from the sheet's top left.
QList<QLineF> PdfLines(const QByteArray& pdf)
{
    static const QRegularExpression media(u"/MediaBox \\[ 0 0 (\\d+) (\\d+)\\]"_s);
    static const QRegularExpression stroke(
        u"(-?\\d+) (-?\\d+) m\\r\\n(-?\\d+) (-?\\d+) l\\r\\n\\d+ w\\r\\nS"_s);
    const QString text = QString::fromLatin1(pdf);
    const double height = media.match(text).captured(2).toDouble();
    QList<QLineF> lines;
    for (auto it = stroke.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        auto at = [&](int i) {
            return QPointF(m.captured(i).toDouble() / 2.834645669,
                           (height - m.captured(i + 1).toDouble()) / 2.814371257);
        };
        lines << QLineF(at(1), at(3));
    }
    return lines;
}

QRectF AreaMm(const QWidget* signature)
{
    const QRect r = signature->geometry();
    return QRectF(r.x() * 0.3, r.y() * 0.22, r.width() * 0.3, r.height() * 0.22);
}

struct TClockSeam
{
    Platform::TManualClock clock;
    TClockSeam() { Platform::SetClock(&clock); }
    ~TClockSeam() { Platform::SetClock(nullptr); }
};

} // namespace

class TReportSignaturesTest : public QObject
{
    Q_OBJECT
private slots:
    // Every form has the tester's and the client's signature, each in the free room above its
    // caption.
    // The pad adds each piece of a stroke to what it has drawn: what it shows is what drawing
    // every stroke afresh shows, and "Löschen" leaves it blank.
    void padAddsEachStroke()
    {
        const QList<QList<QPoint>> strokes = {
            {{20, 20}, {80, 60}, {140, 30}, {200, 90}}, {{300, 40}}, {{400, 80}, {420, 20}, {500, 70}}};
        auto sign = [&](TSignPadArea& area) {
            for (const QList<QPoint>& stroke : strokes) {
                Send(&area, QEvent::MouseButtonPress, stroke.first(), Qt::LeftButton);
                for (qsizetype i = 1; i < stroke.size(); ++i)
                    Send(&area, QEvent::MouseMove, stroke[i], Qt::LeftButton);
                Send(&area, QEvent::MouseButtonRelease, stroke.last(), Qt::NoButton);
            }
        };
        // Drawn piece by piece on a pad that is up, and all at once on one that was never shown.
        TSignPadArea piecewise, afresh;
        for (TSignPadArea* area : {&piecewise, &afresh})
            area->setFixedSize(600, 120);
        piecewise.show();
        QVERIFY(QTest::qWaitForWindowExposed(&piecewise));
        const QImage blank = piecewise.grab().toImage();
        sign(piecewise);
        sign(afresh);
        const QImage drawn = piecewise.grab().toImage();
        QCOMPARE(drawn, afresh.grab().toImage());
        QVERIFY(drawn != blank);
        QVERIFY(drawn.pixelColor(80, 60).lightness() < 128);
        QVERIFY(drawn.pixelColor(300, 40).lightness() < 128);

        piecewise.Clear();
        QCOMPARE(piecewise.grab().toImage(), blank);
    }

    void everyFormHasBoth_data()
    {
        QTest::addColumn<QString>("formName");
        for (const QString& className : ReportFormClassNames())
            QTest::newRow(qPrintable(className.mid(1))) << className.mid(1);
    }
    void everyFormHasBoth()
    {
        QFETCH(QString, formName);
        TReportRig rig;
        auto form = rig.Open(formName);
        QVERIFY(form);
        const TPageLayout& layout = form->Layout();
        QCOMPARE(layout.signatures.size(), 2);
        for (const TPageSignature& place : layout.signatures) {
            TSignature* signature = form->PageSignature(place.caption);
            QVERIFY(signature);
            QCOMPARE(signature->geometry(), place.area);
            const QRect caption = form->PageLabel(place.caption)->geometry();
            QVERIFY(place.area.bottom() < caption.top());
            QVERIFY2(place.area.height() >= 18 && place.area.width() >= 100, qPrintable(place.caption));
        }
        form->hide();
    }

    // Drawn with the mouse on the pad, the signature prints as lines inside its area with the
    // moment of signing under them; the PDF passes qpdf; another take-over clears it; it is never
    // stored with the defaults.
    void signAndPrint()
    {
        TClockSeam seam;
        seam.clock.now = QDateTime(QDate(2026, 12, 13), QTime(11, 5));
        TReportRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(1, {{u"EH"_s, u"hPa"_s}, {u"KS"_s, u"1"_s}});
        rig.AddReadings({1020, 1020});
        auto form = rig.Open(kForm);
        form->VorgabeSpeichernCheckBox->setChecked(true);
        TSignature* tester = form->PageSignature(u"Label55"_s);
        QVERIFY(tester && tester->IsEmpty());
        const QString unsignedPdf = rig.WritePdf(form.get(), u"unsigned.pdf"_s);
        QFile unsignedFile(unsignedPdf);
        QVERIFY(unsignedFile.open(QIODevice::ReadOnly));
        const QList<QLineF> before = PdfLines(unsignedFile.readAll());

        SignOnPad({{QPoint(20, 20), QPoint(300, 60), QPoint(560, 30)}, {QPoint(100, 70), QPoint(200, 70)}},
                  true);
        QTest::mouseClick(tester, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(tester->Strokes().size(), 2);
        QCOMPARE(tester->Strokes()[0].size(), 3);
        QCOMPARE(tester->SignedAt(), seam.clock.now);
        for (const QPolygonF& stroke : tester->Strokes())
            for (const QPointF& p : stroke)
                QVERIFY(p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1);
        QVERIFY(form->PageSignature(u"Label58"_s)->IsEmpty());

        const QString pdf = rig.WritePdf(form.get(), u"signed.pdf"_s);
        QCOMPARE(PdfReaders::QpdfProblems(pdf), QString());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QLineF> added = PdfLines(file.readAll());
        for (const QLineF& line : before)
            added.removeOne(line);
        QCOMPARE(added.size(), 3); // two segments of the first stroke, one of the second
        const QRectF area = AreaMm(tester).adjusted(-0.4, -0.4, 0.4, 0.4);
        for (const QLineF& line : added)
            QVERIFY2(
                area.contains(line.p1()) && area.contains(line.p2()),
                qPrintable(u"%1,%2 %3,%4"_s.arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2())));
        QVERIFY(PdfReaders::PdfToText(pdf).contains(u"13.12.2026 11:05"_s));
        QVERIFY(!PdfReaders::PdfToText(unsignedPdf).contains(u"13.12.2026"_s));

        // Not stored: the defaults written on closing hold no trace of it.
        form->hide();
        // Read and let go: Windows lets nobody replace a file another handle holds open.
        const QByteArray stored = ReadAll(GetSettingsFileName());
        QVERIFY(stored.contains("CheckBox8"));
        QVERIFY(!stored.contains("Signature") && !stored.contains("Label55"));

        // Another take-over clears it.
        form->show();
        SignOnPad({{QPoint(20, 20), QPoint(300, 60)}});
        QTest::mouseClick(tester, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!tester->IsEmpty());
        form->ChartClick(u"Chart2"_s);
        QVERIFY(tester->IsEmpty());
        form->hide();
    }
};

TQ5_TEST(TReportSignaturesTest)
#include "tst_ReportSignatures.moc"
