// The load and tightness report: a test of a million readings taken into a chart beside reading the
// same readings from SQLite directly; the page's PDF with both charts filled beside zlib alone on
// the two chart pictures, and written as PDF/A beside written plain; and the time to open the
// report form for a small test.
#include "bench/common/BenchTimer.h"
#include "chart/TChart.h"
#include "reports/page/ReportPdf.h"
#include "reports/page/TPrintedPage.h"
#include "reports/TReportForm.h"
#include "reports/TSignPad.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tablestore/TTable.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Readings of the current test, one a second from 1 March 2024, written in one statement.
void AddReadings(TDatabase& db, int count)
{
    const int test = db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger();
    db.Database->Execute(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                         "INSERT INTO MessdatenTable (MESSDATENID, DA, UZ, MW) SELECT %2, "
                         "date('2024-03-01', '+' || (i / 86400) || ' days'), time(i % 86400, 'unixepoch'), "
                         "1000 + (i % 500) / 10.0 "
                         "FROM n"_s.arg(count)
                             .arg(test));
}

void AddTest(TDatabase& db, int mtnr)
{
    TTable* t = db.MessungenTable;
    t->Append();
    t->FieldByName(u"SD"_s).SetAsDate(QDate(2024, 3, 1));
    t->FieldByName(u"SU"_s).SetAsTime(QTime(8, 0));
    t->FieldByName(u"MTNR"_s).SetAsInteger(mtnr);
    t->FieldByName(u"DS"_s).SetAsString(u"1000"_s);
    t->FieldByName(u"EH"_s).SetAsString(u"hPa"_s);
    t->Post();
}

// The readings of one test straight from SQLite: date and time as text, the value as a number.
double SqliteAlone(sqlite3* handle, int test)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT DA, UZ, MW FROM MessdatenTable WHERE MESSDATENID = ?", -1, &stmt,
                       nullptr);
    sqlite3_bind_int(stmt, 1, test);
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_bytes(stmt, 0) + sqlite3_column_bytes(stmt, 1);
        sqlite3_column_text(stmt, 0);
        sqlite3_column_text(stmt, 1);
        sum += sqlite3_column_double(stmt, 2);
    }
    sqlite3_finalize(stmt);
    return sum;
}

TReportContext Context(TDatabase& db)
{
    TReportContext context;
    context.customers = db.KundenTable;
    context.tests = db.MessungenTable;
    context.readings = db.MessdatenTable;
    context.message = [](const QString&) { return u"Klicken um aktuelle Messung zu übernehmen"_s; };
    context.dataFolder = GetDataFolder();
    return context;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u"/data"_s));
    QApplication app(argc, argv);
    QDir().mkpath(GetDataFolder());

    TDatabase db;
    db.OpenOrCreate(home.path() + u"/TQ5Report.DB"_s);
    db.KundenTable->Append();
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"1"_s);
    db.KundenTable->Post();

    // Opening the form for a small test.
    AddTest(db, 1);
    AddReadings(db, 300);
    TTimes open;
    for (int i = 0; i < 5; ++i) {
        TStopwatch watch;
        TReportForm form(u"FRM_DE_BDTRGI2008"_s, Context(db), nullptr);
        form.show();
        QApplication::processEvents();
        open.Best(watch.Stop());
        form.hide();
    }

    // The PDF of the page with both charts filled, beside zlib alone on the two chart pictures.
    TReportForm page(u"FRM_DE_BDTRGI2008"_s, Context(db), nullptr);
    page.show();
    page.ChartClick(u"Chart1"_s);
    page.ChartClick(u"Chart2"_s);
    const QString pdfPath = home.path() + u"/page.pdf"_s;
    QList<QImage> pictures;
    for (const QString& name : {u"Chart1"_s, u"Chart2"_s}) {
        TChart* chart = page.PageChart(name);
        pictures << chart->ToImage(chart->size() * 4).convertToFormat(QImage::Format_RGB888);
    }
    const QString pdfaPath = home.path() + u"/page-a.pdf"_s;
    TTimes pdf, pdfa, zlib;
    for (int i = 0; i < 7; ++i) {
        TStopwatch watchPdf;
        SaveReportAsPdf(page.PrintedPage(), pdfPath, nullptr, QString());
        pdf.Best(watchPdf.Stop());
        TStopwatch watchPdfa;
        SaveReportAsPdf(page.PrintedPage(), pdfaPath, nullptr, QString(), true);
        pdfa.Best(watchPdfa.Stop());
        TStopwatch watchZlib;
        for (const QImage& picture : pictures) {
            uLongf size = compressBound(uLong(picture.sizeInBytes()));
            std::vector<Bytef> out(size);
            compress2(out.data(), &size, picture.constBits(), uLong(picture.sizeInBytes()),
                      Z_DEFAULT_COMPRESSION);
        }
        zlib.Best(watchZlib.Stop());
    }
    page.hide();

    // A million readings taken into a chart, beside SQLite alone.
    AddTest(db, 1);
    AddReadings(db, 1000000);
    const int big = db.MessungenTable->FieldByName(u"MESSUNGENID"_s).AsInteger();
    TReportForm takeover(u"FRM_DE_BDTRGI2008"_s, Context(db), nullptr);
    takeover.show();
    TChart* chart = takeover.PageChart(u"Chart1"_s);
    TTimes fill, sqlite;
    double sink = 0;
    for (int i = 0; i < 3; ++i) {
        TStopwatch watchFill;
        takeover.FillChart(chart);
        fill.Best(watchFill.Stop());
        TStopwatch watchSqlite;
        sink += SqliteAlone(db.Database->Handle(), big);
        sqlite.Best(watchSqlite.Stop());
    }
    takeover.hide();

    // The signing pad with 5,000 strokes: drawing them all (what every move of the pen cost when the
    // pad drew every stroke again) beside one move of the pen, which adds its piece to what is drawn.
    TSignPadArea pad;
    pad.setFixedSize(600, 120);
    pad.show();
    QApplication::processEvents();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, pad.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&pad, &event);
    };
    for (int i = 0; i < 5000; ++i) {
        const QPoint from(i % 590, (i * 7) % 110);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int k = 1; k < 6; ++k)
            send(QEvent::MouseMove, from + QPoint(k * 2, (k * 3) % 10), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(10, 5), Qt::NoButton);
    }
    pad.repaint();
    TTimes padAll, padMove;
    for (int i = 0; i < 5; ++i) {
        TStopwatch watchAll;
        QImage fresh(pad.size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        {
            QPainter painter(&fresh);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (const QPolygonF& stroke : pad.Strokes()) {
                QPolygonF mapped;
                for (const QPointF& p : stroke)
                    mapped << QPointF(p.x() * 599, p.y() * 119);
                painter.drawPolyline(mapped);
            }
        }
        padAll.Best(watchAll.Stop());
        TStopwatch watchMove;
        send(QEvent::MouseButtonPress, QPoint(300, 60), Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(310 + i, 70), Qt::LeftButton);
        pad.repaint();
        send(QEvent::MouseButtonRelease, QPoint(310 + i, 70), Qt::NoButton);
        padMove.Best(watchMove.Stop());
    }
    pad.hide();

    std::printf("takeover_points: %lld\n", static_cast<long long>(chart->Series().value(0)->Count()));
    std::printf("takeover_ms: %.1f ms (processor %.1f)\n", fill.wall, fill.cpu);
    std::printf("sqlite_alone_ms: %.1f ms (processor %.1f)\n", sqlite.wall, sqlite.cpu);
    std::printf("ratio_takeover: %.2f\n", fill.cpu / sqlite.cpu);
    std::printf("report_pdf_ms: %.1f ms (processor %.1f)\n", pdf.wall, pdf.cpu);
    std::printf("zlib_alone_ms: %.1f ms (processor %.1f)\n", zlib.wall, zlib.cpu);
    std::printf("ratio_report_pdf: %.2f\n", pdf.cpu / zlib.cpu);
    std::printf("report_pdfa_ms: %.1f ms (processor %.1f)\n", pdfa.wall, pdfa.cpu);
    std::printf("report_pdfa_extra_kb: %.1f KB\n",
                (QFileInfo(pdfaPath).size() - QFileInfo(pdfPath).size()) / 1024.0);
    std::printf("ratio_pdfa: %.2f\n", pdfa.cpu / pdf.cpu);
    std::printf("open_ms: %.1f ms (processor %.1f)\n", open.wall, open.cpu);
    std::printf("signpad_all_strokes_ms: %.1f ms (processor %.1f)\n", padAll.wall, padAll.cpu);
    std::printf("signpad_move_ms: %.1f ms (processor %.1f)\n", padMove.wall, padMove.cpu);
    return sink < 0 ? 1 : 0;
}
