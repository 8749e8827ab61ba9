/*
 * Dialog that writes demo customer files with random test data to the card drive. The user pastes
 * semicolon-separated customer lines into Memo1. BuildCustomerTable splits them into m_cells and
 * mirrors them in StringGrid1, from which Cell reads the customer fields. Button2Click writes one
 * TQ5_nnnn.DAT file per customer number, starting at the start-number field. Each file holds that
 * customer's keys and the chosen number of test blocks from WriteTestBlock; m_start is the running
 * test date in days and moves forward after each block. The other buttons delete the card files or
 * open the data folder or the card drive.
 */
#include "views/TDemoDataFrm.h"

#include "card/CardExchange.h"
#include "card/CardKeys.h"
#include "card/ImportRecords.h"
#include "card/MeasurementFile.h"
#include "chart/TChart.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/WindowRegistry.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/SafeFile.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "views/TCardWindowReport.h"
#include "views/uRandom.h"
#include "views/uXLSExport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QStackedLayout>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using ProgramRandom::Random;

namespace {

// The instrument holds this many value pairs per test.
constexpr int PairsPerTest = 512;

QString AppTitle()
{
    return QApplication::applicationDisplayName();
}

// False, after telling the user, when DataDrive holds no medium or may not be written or emptied
// (see DataDriveRefusal).
bool CardAllowed(QWidget* parent)
{
    // The report has no callbacks set, so only its message boxes reach the user.
    TCardWindowReport report(parent);
    return CardUsable(report, AppTitle());
}

QString Number(int n)
{
    return QString::number(n);
}

} // namespace

TDemoDataFrm::TDemoDataFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"DemoDataFrm"_s);
    setWindowTitle(u"Demodaten"_s);
    resize(640, 480);

    auto* grid = new QGridLayout(this);
    auto field = [&](QLabel*& label, QLineEdit*& edit, const QString& labelName, const QString& name,
                     const QString& caption, int row) {
        label = new QLabel(caption, this);
        label->setObjectName(labelName);
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    field(Label2, Edit5, u"Label2"_s, u"Edit5"_s, u"Startnummer : "_s, 0);
    field(Label3, Edit1, u"Label3"_s, u"Edit1"_s, u"Anzahl Kunden :"_s, 1);
    field(Label4, Edit2, u"Label4"_s, u"Edit2"_s, u"Anzahl Messungen pro Kunde : "_s, 2);
    field(Label5, Edit3, u"Label5"_s, u"Edit3"_s, u"Anzahl Messpunkte pro Messung : "_s, 3);
    field(Label6, Edit4, u"Label6"_s, u"Edit4"_s, u"Messungstyp bis :"_s, 4);

    // The text area covers the customer table.
    auto* stack = new QStackedLayout;
    stack->setStackingMode(QStackedLayout::StackAll);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stack->addWidget(StringGrid1);
    stack->addWidget(Memo1);
    stack->setCurrentWidget(Memo1);
    // Row 5 spans all three columns, under the fields and the buttons.
    grid->addLayout(stack, 5, 0, 1, 3);

    Label1 = new QLabel(u"0"_s, this);
    Label1->setObjectName(u"Label1"_s);
    grid->addWidget(Label1, 6, 0);
    Button2 = new QPushButton(u"Testdaten auf Karte  erzeugen"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button1 = new QPushButton(u"Testdaten von Karte löschen"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button4 = new QPushButton(u"Verzeichnis  Datenbank anzeigen"_s, this);
    Button4->setObjectName(u"Button4"_s);
    Button5 = new QPushButton(u"Verzeichnis  Kartenlaufwerk anzeigen"_s, this);
    Button5->setObjectName(u"Button5"_s);
    grid->addWidget(Button2, 0, 2);
    grid->addWidget(Button1, 1, 2);
    grid->addWidget(Button4, 2, 2);
    grid->addWidget(Button5, 3, 2);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    grid->addWidget(StatusBar1, 7, 0, 1, 3);

    connect(Button2, &QPushButton::clicked, this, &TDemoDataFrm::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TDemoDataFrm::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TDemoDataFrm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TDemoDataFrm::Button5Click);

    Windows::Register(this);
}

void TDemoDataFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only program-made shows reset the fields; a show caused by the window system (restoring from
    // minimised) keeps what the user typed.
    if (!event->spontaneous())
        FormShow();
}

// Empty text gives an empty list, not one empty line. CRLF becomes LF and a single trailing
// newline is dropped, so "a;b\r\n" gives ["a;b"] while "a\n\n" gives ["a", ""].
QStringList TDemoDataFrm::MemoLines() const
{
    QString text = Memo1->toPlainText();
    if (text.isEmpty())
        return {};
    text.replace(u"\r\n"_s, u"\n"_s);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

void TDemoDataFrm::BuildCustomerTable()
{
    const QStringList lines = MemoLines();
    m_cells.clear();
    for (const QString& line : lines)
        m_cells.append(SplitFields(line, u';'));

    StringGrid1->clear();
    StringGrid1->setRowCount(int(lines.size()));
    // The column count comes from the last line alone: with lines of 7, 7 and 5 fields the table
    // has 5 columns, and the extra fields of earlier lines are not shown.
    StringGrid1->setColumnCount(lines.isEmpty() ? 0 : int(m_cells.last().size()));
    for (int r = 0; r < m_cells.size(); ++r)
        for (int c = 0; c < std::min<int>(int(m_cells[r].size()), StringGrid1->columnCount()); ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem(m_cells[r][c]));
    const QFontMetrics fm(StringGrid1->font());
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < m_cells.size(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(Cell(c, r)));
        StringGrid1->setColumnWidth(c, widest + 5);
    }
}

QString TDemoDataFrm::Cell(int column, int row) const
{
    if (row < 0 || row >= m_cells.size())
        return {};
    // QStringList::value gives an empty string for a column past the row's end.
    return m_cells[row].value(column);
}

void TDemoDataFrm::FormShow()
{
    Edit5->setText(u"1"_s);
    Edit1->setText(u"5"_s);
    Edit2->setText(u"2"_s);
    Edit3->setText(u"10"_s);
    Edit4->setText(u"9"_s);
    BuildCustomerTable();
    Label1->setText(Number(int(MemoLines().size())));
}

void TDemoDataFrm::WriteTestBlock(QIODevice& file, int type, int rows)
{
    // At least 512 pairs are drawn even when fewer rows are written. For rows = 10, 512 pairs are
    // drawn and 10 lines written; for rows = 600, 600 are drawn. Only pair 0 feeds the keys below.
    const int pairs = std::max(PairsPerTest, rows);
    std::vector<int> a(static_cast<size_t>(pairs)), b(static_cast<size_t>(pairs));
    for (int k = 0; k < pairs; ++k) {
        a[size_t(k)] = Random(100);
        b[size_t(k)] = Random(1500);
    }
    // m_start is in days; DaysToDateTime turns it into the test's start date and time.
    const QDateTime start = DaysToDateTime(m_start);
    TMessung test;
    test.MT = Number(type);
    test.SD = FormatDate(start.date());
    test.SU = FormatTime(start.time());
    test.IN = u"1"_s;
    test.MD = u"3"_s;
    test.DS = Number(b[0]);
    test.DE = u"0"_s;
    test.DM = Number(b[0]); // DS - DE
    test.SZ = u"2"_s;
    test.ST = Number(a[0]);
    test.ET = u"0"_s;
    test.EH = u"mbar"_s;
    test.KS = u"1"_s;
    WriteTestKeys(file, test);
    for (int k = 0; k < rows; ++k)
        WriteTextLine(file, Number(a[size_t(k)]) + u';' + Number(b[size_t(k)]));
    WriteBlockEnd(file);
}

void TDemoDataFrm::Button2Click()
{
    Guarded(this, [&] {
        // The first test is dated 100 days before now, and each later test moves forward from
        // there.
        m_start = DateTimeToDays(Platform::Now()) - 100;
        const int first = StrToInt(Edit5->text());
        const int customers = StrToInt(Edit1->text());
        const int tests = StrToInt(Edit2->text());
        const int rows = StrToInt(Edit3->text());
        const int types = StrToInt(Edit4->text());
        const QStringList lines = MemoLines();
        // Fewer memo lines than customers stops the run before anything is written.
        if (lines.size() < customers) {
            Dialogs::Information(this, AppTitle(), MsgF(u"Label64"_s, {Number(int(lines.size()))}));
            return;
        }
        // The table follows the text as it is now, also when lines were pasted after showing.
        BuildCustomerTable();
        if (!CardAllowed(this))
            return;
        const QString root = CardRoot();
        // p is both the file number and the table row that Cell reads. Row 0 is read only when the
        // start number is 0, and rows past the table's end give empty fields.
        for (int p = first; p <= first + customers - 1; ++p) {
            // rightJustified pads but never cuts: p = 7 gives TQ5_0007.DAT, p = 12345 gives
            // TQ5_12345.DAT.
            const QString path = root + u"TQ5_"_s + Number(p).rightJustified(4, u'0') + u".DAT"_s;
            TSafeFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                throw OwnMessages::FileWriteError(path, file.errorString());
            // The table's columns: number, name, other, telephone, town, postcode, street.
            TKunde customer;
            customer.KN = Cell(0, p);
            customer.K1 = Cell(1, p);
            customer.K2 = Cell(6, p);
            customer.K3 = Cell(5, p) + u' ' + Cell(4, p);
            customer.K4 = Cell(3, p);
            customer.K5 = Cell(2, p);
            WriteCustomerKeys(file, customer);
            StatusBar1->showMessage(MsgF(u"Label65"_s, {Number(p), Edit1->text()}));
            for (int t = 0; t < tests; ++t) {
                const int type = 1 + Random(types - 1);
                WriteTestBlock(file, type, rows);
                // Each next test starts at least half a day later, plus a random fraction of up to
                // one day.
                m_start += 0.5 + Random(1000) / 1000.0;
            }
            Label1->setText(Number(p));
            // The loop blocks the event loop, so repaint draws the counter at once instead of at
            // the end.
            Label1->repaint();
            // Buffered bytes that fail to reach the disk are only seen by flush (commit misses them).
            if (!file.flush() || !file.commit())
                throw OwnMessages::FileWriteError(path, file.errorString());
        }
        StatusBar1->showMessage(Msg(u"Label63"_s));
    });
}

void TDemoDataFrm::Button1Click()
{
    Guarded(this, [&] {
        TCardWindowReport report(this);
        // The deletion's status texts go to this dialog's status bar.
        report.status = [this](const QString& text) { StatusBar1->showMessage(text); };
        DeleteCardFiles(report, AppTitle());
    });
}

void TDemoDataFrm::Button4Click()
{
    Guarded(this, [&] { Platform::ShellOpen(GetDataFolder() + u"/"_s); });
}

void TDemoDataFrm::Button5Click()
{
    Guarded(this, [&] {
        const QString root = Platform::DriveRoot(DataDrive);
        // When no root path is known for the drive, the path is built from DataDrive in the form
        // "X:/".
        Platform::ShellOpen(root.isEmpty() ? QString(DataDrive) + u":/"_s : root);
    });
}
