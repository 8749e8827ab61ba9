#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uShippedFiles.h"
#include "browser/TDBGrid.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "reports/page/TBevel.h"
#include "reports/page/TSignature.h"
#include "reports/TReportMasterFrm.h"
#include "reports/TSignPad.h"
#include "reports/uFormulare.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TMeasurementDataFrm.h"

#include <cmath>
#include <functional>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A 1920 x 1080 screen at 150 % leaves 1280 x 720 device-independent pixels. A window's frame on
// Windows adds a border of 8 at each side and a title bar of 31 at 100 %, the taskbar takes 48; at
// other scales each is a whole number of device pixels, rounded up (12, 47 and 72 at 150 %). The
// window fits at 100 %, 125 %, 150 % and at the scale it is shown at now.
QString Fits(const QWidget* window)
{
    const QSize client = window->size().expandedTo(window->frameGeometry().size() - QSize(16, 39));
    for (const double scale : {1.0, 1.25, 1.5, window->devicePixelRatioF()}) {
        const auto device = [scale](double pixels) { return int(std::ceil(pixels * scale)); };
        const int width = device(client.width()) + 2 * device(8);
        const int height = device(client.height()) + device(31) + device(8);
        if (width > int(std::floor(1280 * scale)) || height > int(std::floor(720 * scale)) - device(48))
            return u"%1: %2 x %3 device pixels with its frame at %4 %"_s.arg(window->objectName())
                .arg(width)
                .arg(height)
                .arg(scale * 100);
    }
    return {};
}

// The columns "language" and "window" (its object name): every window the user can open, in
// each language.
void AddEveryWindowRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    for (const QString& language : {u"DEU"_s, u"ENG"_s, u"FRA"_s})
        for (const QString& window :
             {u"MainFrm"_s, u"LangSettingsFrm"_s, u"SettingsFrm"_s, u"DemoDataFrm"_s, u"SearchDlgFrm"_s,
              u"ProtocolFrm"_s, u"MeasurementDataFrm"_s, u"WaitFrm"_s, u"DueTestsFrm"_s, u"DebugFrm"_s})
            QTest::newRow(qPrintable(language + u' ' + window)) << language << window;
}

// The window of that name shown as the program shows it; the list of tests due is made by its menu
// entry.
QWidget* ShowWindow(TMainFrmRig& rig, const QString& name)
{
    if (name == u"DueTestsFrm"_s)
        rig.main->DueTests1Click();
    QWidget* shown = Windows::Find(name);
    if (shown)
        shown->show();
    return shown;
}

// The widget as a screen at that scale shows it: painted into a picture of that many device
// pixels per pixel.
QImage OnScreen(QWidget* widget, double scale)
{
    QImage image(QSize(int(std::ceil(widget->width() * scale)), int(std::ceil(widget->height() * scale))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    widget->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

// The lines a bevel draws, each as the device pixel column (vertical) or row it lies on about, and
// where it runs, at a scale.
struct TBevelLine
{
    bool vertical;
    double at;
    double from, to;
};

QList<TBevelLine> LinesOf(const TBevel* bevel, double scale)
{
    const QRectF r(QRectF(bevel->geometry()).topLeft() * scale, QRectF(bevel->geometry()).size() * scale);
    const bool box = bevel->Shape() == TBevelShape::bsBox || bevel->Shape() == TBevelShape::bsFrame;
    QList<TBevelLine> lines;
    if (box || bevel->Shape() == TBevelShape::bsLeftLine)
        lines.append({true, r.left(), r.top(), r.bottom()});
    if (box || bevel->Shape() == TBevelShape::bsRightLine)
        lines.append({true, r.right() - 1, r.top(), r.bottom()});
    if (box || bevel->Shape() == TBevelShape::bsTopLine)
        lines.append({false, r.top(), r.left(), r.right()});
    if (box || bevel->Shape() == TBevelShape::bsBottomLine)
        lines.append({false, r.bottom() - 1, r.left(), r.right()});
    return lines;
}

// The report form of a row of the catalogue, opened from the main window for a customer's test of
// its type.
TReportMasterFrm* OpenForm(TMainFrmRig& rig, int row)
{
    const TFormularRecord record = Formular(row);
    rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
    rig.AddTest(record.MTNRList.section(u';', 1, 1).toInt());
    rig.main->AvailFrmsComboBox->setCurrentIndex(rig.main->AvailFrmsComboBox->findText(record.Title));
    rig.main->FormShowBitBtnClick();
    return qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
}

// What check finds wrong on the signing pad that a click on the form's first signature opens ("no
// pad" when none opens); nothing on a page without signatures.
QStringList OnSignPad(TReportMasterFrm* form, const std::function<QStringList(QWidget*)>& check)
{
    const auto signatures = form->FrmPanel->findChildren<TSignature*>();
    if (signatures.isEmpty())
        return {};
    QStringList problems{u"no pad"_s};
    QTimer::singleShot(0, [&] {
        if (auto* pad = qobject_cast<TSignPad*>(QApplication::activeModalWidget())) {
            problems = check(pad);
            pad->reject();
        }
    });
    QTest::mouseClick(signatures.first(), Qt::LeftButton);
    return problems;
}

// The language files as the setup program installs them, and the language chosen.
void WriteLanguage(const QString& language)
{
    InstallShippedFiles();
    QVERIFY(WriteAll(GetSettingsFileName(), "[Main]\r\nLanguage=" + language.toLatin1() + "\r\n"));
}

// The test of a type in the main window, stored with its name in another language, as a French
// import leaves it in a German window.
void AddForeignTest(TMainFrmRig& rig, int mtnr, const QString& stored)
{
    rig.AddTest(mtnr);
    TTable* tests = rig.main->MessungenTable;
    tests->Edit();
    tests->FieldByName(u"MT"_s).SetAsString(stored);
    tests->FieldByName(u"EH"_s).SetAsString(u"bar"_s);
    tests->Post();
}

// The captions of a window that do not show whole: every visible button, check box and label
// whose text, in its own font, is wider than the room its style gives it (a word-wrapped label:
// taller), and every tab title that is shortened or scrolled away. Named "window/control: text".
QStringList CutCaptions(QWidget* window)
{
    QStringList cut;
    auto report = [&](const QWidget* control, const QString& text, int need, int room) {
        cut << u"%1/%2: \"%3\" needs %4, has %5"_s.arg(window->objectName(), control->objectName(), text)
                   .arg(need)
                   .arg(room);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        // Only the parts of the window that lie in its scroll area's page count, wherever scrolled.
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w);
            label && label->pixmap().isNull() && !label->text().isEmpty()) {
            const QString text = label->textFormat() == Qt::RichText ? QString() : label->text();
            if (text.isEmpty())
                continue;
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                const int need = label->heightForWidth(room.width());
                if (need > label->height())
                    report(label, text, need, label->height());
            } else {
                int need = 0;
                for (const QString& line : text.split(u'\n'))
                    need = std::max(need, fm.horizontalAdvance(QString(line).remove(u'&')));
                if (need > room.width())
                    report(label, text, need, room.width());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
            const QString text = QString(button->text()).remove(u'&');
            int need = fm.horizontalAdvance(text);
            int room = button->width();
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                QStyleOptionButton option;
                option.initFrom(push);
                option.text = push->text();
                option.icon = push->icon();
                option.iconSize = push->iconSize();
                room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
                if (!push->icon().isNull())
                    need += push->iconSize().width() + 4;
            } else if (auto* box = qobject_cast<QCheckBox*>(button)) {
                QStyleOptionButton option;
                option.initFrom(box);
                option.text = box->text();
                room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
            }
            if (need > room)
                report(button, text, need, room);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                const QRect tab = bar->tabRect(i);
                const int need = fm.horizontalAdvance(QString(bar->tabText(i)).remove(u'&').trimmed());
                if (need > tab.width() || !bar->rect().contains(tab))
                    report(bar, bar->tabText(i), need, bar->rect().intersected(tab).width());
            }
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                const QRect item = list->visualItemRect(list->item(i));
                const int need = fm.horizontalAdvance(list->item(i)->text()) + 2 * list->spacing();
                if (need > item.width() || !list->viewport()->rect().contains(item))
                    report(list, list->item(i)->text(), need,
                           list->viewport()->rect().intersected(item).width());
            }
        }
    }
    return cut;
}

// The same on every page of every tab of the window, each page shown in turn.
QStringList CutCaptionsOnEveryPage(QWidget* window)
{
    QStringList cut = CutCaptions(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // Its own page in the tabs around it first, so that it can be seen at all.
        for (QWidget* w = tabs; w && w != window; w = w->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
            if (auto* outer = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                outer->setCurrentWidget(w);
        }
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            for (const QString& found : CutCaptions(window))
                if (!cut.contains(found))
                    cut << found;
        }
        tabs->setCurrentIndex(current);
    }
    return cut;
}

} // namespace

class TDeskWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    // Every window the user sees, in every language, fits the laptop's screen with its frame.
    void everyWindowFits_data() { AddEveryWindowRows(); }
    void everyWindowFits()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        QWidget* shown = ShowWindow(rig, window);
        QVERIFY(shown);
        QApplication::processEvents();
        const QString problem = Fits(shown);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (shown != rig.main)
            shown->hide();
    }

    // No caption of any window is cut, in any language: the buttons, check boxes, labels and tab
    // titles of every page show their whole text. Elided by design, and so never wider than their
    // room: the database path on the settings dialog and the marks beside checked boxes.
    void noCaptionIsCut_data() { AddEveryWindowRows(); }
    void noCaptionIsCut()
    {
        QFETCH(QString, language);
        QFETCH(QString, window);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        QWidget* shown = ShowWindow(rig, window);
        QVERIFY(shown);
        QApplication::processEvents();
        const QStringList cut = CutCaptionsOnEveryPage(shown);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        if (shown != rig.main)
            shown->hide();
    }

    // The settings dialog lists its pages down its side: every title whole in every language, also
    // with one more page of a long title, and the dialog within a laptop's screen at 150 %; a click on
    // a title shows its page, and a page chosen by the program is the one marked.
    void settingsPagesAllShown_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("extra");
        QTest::newRow("DEU") << u"DEU"_s << u"   Datenbankserver und Anmeldung   "_s;
        QTest::newRow("ENG") << u"ENG"_s << u"   Database server and sign-in   "_s;
        QTest::newRow("FRA") << u"FRA"_s << u"   Paramètres du serveur de base de données   "_s;
    }
    void settingsPagesAllShown()
    {
        QFETCH(QString, language);
        QFETCH(QString, extra);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        auto* page = new QWidget;
        settings->PageControl1->addTab(page, extra);
        settings->show();
        QApplication::processEvents();
        const QStringList cut = CutCaptions(settings);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QCOMPARE(settings->PageList->count(), settings->PageControl1->count());
        for (int i = 0; i < settings->PageControl1->count(); ++i)
            QCOMPARE(settings->PageList->item(i)->text(), settings->PageControl1->tabText(i).trimmed());
        const QString problem = Fits(settings);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        QCOMPARE(settings->PageList->currentRow(),
                 settings->PageControl1->indexOf(settings->SettingsTabSheet));
        QTest::mouseClick(
            settings->PageList->viewport(), Qt::LeftButton, {},
            settings->PageList->visualItemRect(settings->PageList->item(settings->PageList->count() - 1))
                .center());
        QCOMPARE(settings->PageControl1->currentWidget(), page);
        settings->PageControl1->setCurrentWidget(settings->DueTabSheet);
        QCOMPARE(settings->PageList->currentRow(), settings->PageControl1->indexOf(settings->DueTabSheet));
        settings->hide();
    }

    // Every report form in every language shows its page's captions and its top bar's whole, at its
    // own width and at the widest a form window may be; the top bar takes a second row only where
    // one row cannot hold it.
    void noFormCaptionIsCut_data() { AddEveryFormRows(); }
    void noFormCaptionIsCut()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        TReportMasterFrm* form = OpenForm(rig, row);
        QVERIFY(form && form->isVisible());
        QApplication::processEvents();
        for (const int width : {form->width(), TReportMasterFrm::MaxClientSize().width()}) {
            form->setFixedWidth(width);
            QApplication::processEvents();
            const QStringList cut = CutCaptions(form);
            QVERIFY2(cut.isEmpty(), qPrintable(u"at %1: "_s.arg(width) + cut.join(u'\n')));
            // The bar's buttons within it, none on another.
            QList<QRect> taken;
            int oneRow = 2 * 8 - 6;
            for (QWidget* control : form->TopPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!control->isVisible())
                    continue;
                oneRow += control->width() + 6;
                QVERIFY2(form->TopPanel->rect().contains(control->geometry()),
                         qPrintable(control->objectName()));
                for (const QRect& other : std::as_const(taken))
                    QVERIFY2(!other.intersects(control->geometry()), qPrintable(control->objectName()));
                taken << control->geometry();
            }
            QCOMPARE(form->TopPanel->height() > 44, oneRow > width);
            QVERIFY(form->FrmScrollBox->geometry().top() >= form->TopPanel->geometry().bottom());
        }
        // The signing pad opened from it too.
        const QStringList padCut = OnSignPad(form, [](QWidget* pad) { return CutCaptions(pad); });
        QVERIFY2(padCut.isEmpty(), qPrintable(padCut.join(u'\n')));
        form->hide();
    }

    // On a screen at 125 % or 150 % every frame and rule of every report page is one device pixel
    // wide, in the bevel's colour from end to end: none vanishes between two pixels or doubles.
    void pageLinesCrispOnScreen_data() { AddEveryFormRows(); }
    void pageLinesCrispOnScreen()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        TReportMasterFrm* form = OpenForm(rig, row);
        QVERIFY(form);
        const QList<TBevel*> bevels = form->FrmPanel->findChildren<TBevel*>();
        QVERIFY(!bevels.isEmpty());
        for (const double scale : {1.25, 1.5}) {
            const QImage page = OnScreen(form->FrmPanel, scale);
            for (const TBevel* bevel : bevels) {
                if (!bevel->isVisibleTo(form->FrmPanel))
                    continue;
                const int ink = qGray(bevel->palette().color(QPalette::Dark).rgb());
                for (const TBevelLine& line : LinesOf(bevel, scale)) {
                    // Its middle half, clear of the lines that meet it at its ends.
                    const int from = int(line.from + (line.to - line.from) / 4);
                    const int to = int(line.to - (line.to - line.from) / 4);
                    auto inked = [&](int across) {
                        for (int along = from; along <= to; ++along) {
                            const QPoint p = line.vertical ? QPoint(across, along) : QPoint(along, across);
                            if (!page.valid(p) || std::abs(qGray(page.pixel(p)) - ink) > 8)
                                return false;
                        }
                        return true;
                    };
                    QList<int> drawn;
                    for (int across = int(line.at) - 2; across <= int(line.at) + 2; ++across)
                        if (inked(across))
                            drawn << across;
                    QVERIFY2(drawn.size() == 1,
                             qPrintable(u"%1 at %2 %: %3 %4 lines of ink about %5"_s.arg(bevel->objectName())
                                            .arg(scale * 100)
                                            .arg(drawn.size())
                                            .arg(line.vertical ? u"vertical"_s : u"horizontal"_s)
                                            .arg(line.at)));
                }
            }
        }
        form->hide();
    }

    // Every report form in every language fits too, its page scrolling where it is taller or wider
    // than the window; the signing pad opened from it fits as well.
    void everyFormFits_data() { AddEveryFormRows(); }
    void everyFormFits()
    {
        QFETCH(QString, language);
        QFETCH(int, row);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        TReportMasterFrm* form = OpenForm(rig, row);
        QVERIFY(form && form->isVisible());
        QApplication::processEvents();
        const QString problem = Fits(form);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QWidget* viewport = form->FrmScrollBox->viewport();
        QVERIFY(form->FrmPanel->height() > viewport->height());
        QVERIFY(form->FrmScrollBox->verticalScrollBar()->maximum() >=
                form->FrmPanel->height() - viewport->height());
        if (form->FrmPanel->width() > viewport->width())
            QVERIFY(form->FrmScrollBox->horizontalScrollBar()->maximum() >=
                    form->FrmPanel->width() - viewport->width());

        const QStringList padProblem = OnSignPad(form, [](QWidget* pad) {
            const QString problem = Fits(pad);
            return problem.isEmpty() ? QStringList() : QStringList{problem};
        });
        QVERIFY2(padProblem.isEmpty(), qPrintable(padProblem.join(u'\n')));
        form->hide();
    }

    // The form's window and the questions asked from it carry the report's title in the user's
    // language, never the form's internal name.
    void formTitles_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("DEU") << u"DEU"_s << u"Belastungs-Dichtheitsprüfung-TRGI2018"_s;
        QTest::newRow("ENG") << u"ENG"_s << u"Load-And-Tightness TestTRGI2018"_s;
        QTest::newRow("FRA") << u"FRA"_s << u"Essai résistance mécanique étanchéité TRGI2018"_s;
    }
    void formTitles()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), rig.main->AvailFrmsComboBox->itemText(0));
        QCOMPARE(form->windowTitle(), title);
        // A question asked from it: a test of another customer taken over.
        rig.AddCustomer(u"4712"_s, u"Anna Berg"_s);
        rig.AddTest(1);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::No);
        form->ChartClick(form->Layout().charts.first().chart);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, title);
        form->hide();
    }

    // A test imported in French, seen in each language: the list, the details, the curve window's
    // title and the name its export proposes show the type in the window's language; the database
    // keeps what the import wrote. The type column takes the longest name of the language; the
    // columns titled "LD" and "RD" say what they hold.
    void testTypesInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("exportName");
        QTest::addColumn<QString>("airPressure");
        QTest::newRow("DEU") << u"DEU"_s << u"Loggerbetrieb Druck / Dauermessung Druck"_s
                             << u"Loggerbetrieb Druck _ Dauermessung Druck.xls"_s << u"Luftdruck in hPa"_s;
        QTest::newRow("ENG") << u"ENG"_s << u"Pressure logger / continuous pressure measurement"_s
                             << u"Pressure logger _ continuous pressure measurement.xls"_s
                             << u"Air pressure in hPa"_s;
        QTest::newRow("FRA") << u"FRA"_s << u"Mode enregistreur pression / mesure en continu"_s
                             << u"Mode enregistreur pression _ mesure en continu.xls"_s
                             << u"Pression atmosphérique en hPa"_s;
    }
    void testTypesInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, exportName);
        QFETCH(QString, airPressure);
        TMainFrmRig rig([&](TTestHome&) { WriteLanguage(language); });
        QVERIFY(rig.Show());
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        // Type 11 keeps its readings in the database; stored under its French name.
        const QString stored = u"Mode enregistreur pression / mesure en continu"_s;
        AddForeignTest(rig, 11, stored);
        rig.AddReadings(3);

        TDBGrid* list = rig.main->MessungenDBGrid;
        const int column = list->Model()->ColumnOf(u"MT"_s);
        QVERIFY(column >= 0);
        QCOMPARE(list->Model()->index(0, column).data().toString(), name);
        QCOMPARE(rig.main->DBEdit7->text(), name);
        QCOMPARE(rig.main->MessungenTable->FieldByName(u"MT"_s).AsString(), stored);
        // The longest name of the language, "Essai de résistance et d'étanchéité (étanchéité)" in French,
        // shows whole.
        int longest = 0;
        for (int entry = 13; entry <= 27; ++entry)
            longest = std::max(
                longest, list->fontMetrics().horizontalAdvance(Msg(u"Label"_s + QString::number(entry))));
        QVERIFY2(list->columnWidth(column) > longest,
                 qPrintable(u"%1 <= %2"_s.arg(list->columnWidth(column)).arg(longest)));
        const int ld = list->Model()->ColumnOf(u"LD"_s);
        QCOMPARE(list->model()->headerData(ld, Qt::Horizontal, Qt::ToolTipRole).toString(), airPressure);
        QVERIFY(!list->model()
                     ->headerData(list->Model()->ColumnOf(u"RD"_s), Qt::Horizontal, Qt::ToolTipRole)
                     .toString()
                     .isEmpty());

        rig.main->DataBitBtnClick();
        auto* curve = Windows::Get<TMeasurementDataFrm>(u"MeasurementDataFrm"_s);
        QVERIFY(curve && curve->isVisible());
        QCOMPARE(curve->windowTitle(), name);
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(QString());
        curve->ExportBitBtnClick();
        QCOMPARE(dialogs.files.size(), 1);
        QCOMPARE(dialogs.files[0].fileName, exportName);
        curve->hide();
    }

    // Fresh company data: the first PDF tells why and opens the settings on the company page; what
    // the user enters there heads the report, and the sample street is never printed. The second PDF
    // does not ask again.
    void companyDataBeforeTheFirstPdf()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        // As a fresh installation has them.
        for (QLineEdit* edit : {settings->Edit1, settings->Edit3, settings->Edit4, settings->Edit5,
                                settings->Edit6, settings->Edit7})
            edit->setText(TSettingsFrm::DefaultCompanyText(edit->objectName()));
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        rig.AddTest(1);
        rig.main->FormShowBitBtnClick();
        auto* form = qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
        QVERIFY(form);
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        QWidget* page = nullptr;
        QTimer::singleShot(0, [&] {
            if (QApplication::activeModalWidget() == settings) {
                page = settings->PageControl1->currentWidget();
                settings->Edit1->setText(u"Sanitär Weiß"_s);
                settings->Edit3->setText(u"Hauptweg 7"_s);
                QTest::mouseClick(settings->OKButton, Qt::LeftButton);
            }
        });
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        form->PDFFrmBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, form->CompanyDataLabel->text());
        QCOMPARE(page, settings->CompanyTabSheet2);
        QCOMPARE(shell.opened.size(), 1);
        const QString printed = PdfReaders::PdfToText(shell.opened[0]);
        QVERIFY2(printed.contains(u"Hauptweg 7"_s), qPrintable(printed));
        QVERIFY(!printed.contains(u"Musterstraße"_s));

        // The rest is still the sample, but the user was asked: no second question in this run.
        dialogs.ExpectFile(QString());
        form->PDFSaveAsBitBtnClick();
        QVERIFY(dialogs.Done());
        Platform::SetShell(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        form->hide();
    }
};

TQ5_TEST(TDeskWindowsTest)
#include "tst_DeskWindows.moc"
