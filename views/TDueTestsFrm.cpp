/*
 * Window listing the tests that are overdue or fall due within the days chosen in the spin box.
 * RefreshBitBtnClick runs on the button and on every change of the spin box; it checks the
 * program's database and calls Fill with today's date. Fill keeps that date in m_today and the
 * DueTests result in m_tests, then builds the grid from Titles and RowTexts. SheetRows reuses
 * those two functions, so the exported worksheet has the same columns and texts as the grid.
 * ExportBitBtnClick asks for a file name made from the window title and m_today.
 */
#include "views/TDueTestsFrm.h"

#include "dialogs/Dialogs.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "views/uXLSExport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These labels only carry translatable texts; they are never placed in a layout.
QLabel* Hidden(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setVisible(false);
    return label;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TDueTestsFrm::TDueTestsFrm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"DueTestsFrm"_s);
    setWindowTitle(u"Fällige Prüfungen"_s);
    resize(900, 480);

    Label1 = new QLabel(u"Überfällige und in den nächsten"_s, this);
    Label1->setObjectName(u"Label1"_s);
    DaysSpinBox = new QSpinBox(this);
    DaysSpinBox->setObjectName(u"DaysSpinBox"_s);
    // From 0 (only overdue and today's tests) up to 3650 days ahead.
    DaysSpinBox->setRange(0, 3650);
    DaysSpinBox->setValue(DefaultDays);
    Label2 = new QLabel(u"Tagen fällige Prüfungen"_s, this);
    Label2->setObjectName(u"Label2"_s);
    DueGrid = new QTableWidget(this);
    DueGrid->setObjectName(u"DueGrid"_s);
    DueGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DueGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DueGrid->verticalHeader()->setVisible(false);
    RefreshBitBtn = Button(this, u"RefreshBitBtn"_s, u"Aktualisieren"_s);
    ExportBitBtn = Button(this, u"ExportBitBtn"_s, u"Als Tabelle speichern\u2026"_s);
    CloseBitBtn = Button(this, u"CloseBitBtn"_s, u"Schließen"_s);
    DueTitleLabel = Hidden(this, u"DueTitleLabel"_s, u"Fällig am"_s);
    OverdueLabel = Hidden(this, u"OverdueLabel"_s, u"überfällig"_s);
    TodayLabel = Hidden(this, u"TodayLabel"_s, u"heute"_s);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(DaysSpinBox);
    top->addWidget(Label2);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(DueGrid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RefreshBitBtn);
    bottom->addWidget(ExportBitBtn);
    bottom->addStretch();
    bottom->addWidget(CloseBitBtn);
    layout->addLayout(bottom);

    connect(RefreshBitBtn, &QPushButton::clicked, this, &TDueTestsFrm::RefreshBitBtnClick);
    connect(ExportBitBtn, &QPushButton::clicked, this, &TDueTestsFrm::ExportBitBtnClick);
    connect(CloseBitBtn, &QPushButton::clicked, this, &QWidget::close);
    // Each step of the spin box reads the database again.
    connect(DaysSpinBox, &QSpinBox::valueChanged, this, &TDueTestsFrm::RefreshBitBtnClick);
    Windows::Register(this);
}

QStringList TDueTestsFrm::Titles() const
{
    // The column order here must match the field order in RowTexts, or titles and values would not
    // line up.
    return {DueTitleLabel->text(), OverdueLabel->text(), Msg(u"Label34"_s), Msg(u"Label35"_s),
            Msg(u"Label36"_s),     Msg(u"Label37"_s),    Msg(u"Label39"_s), Msg(u"Label40"_s)};
}

QStringList TDueTestsFrm::RowTexts(const TDueTest& test) const
{
    // Due before today gives the overdue word, due today gives the today word, and a later date
    // leaves the column empty.
    const QString state = test.due < m_today    ? OverdueLabel->text()
                          : test.due == m_today ? TodayLabel->text()
                                                : QString();
    return {FormatDate(test.due),
            state,
            test.name,
            test.street,
            test.town,
            test.phone,
            test.testType,
            test.testDate.isValid() ? FormatDate(test.testDate) : QString()};
}

void TDueTestsFrm::Fill(TDatabase& db, QDate today)
{
    m_today = today;
    // Every test due up to the end date is asked for; the start of the range is left to DueTests.
    m_tests = DueTests(db, today.addDays(DaysSpinBox->value()));
    const QStringList titles = Titles();
    // clear() also removes the header labels, which is why they are set again right after.
    DueGrid->clear();
    DueGrid->setColumnCount(int(titles.size()));
    DueGrid->setHorizontalHeaderLabels(titles);
    DueGrid->setRowCount(int(m_tests.size()));
    for (int row = 0; row < m_tests.size(); ++row) {
        const QStringList texts = RowTexts(m_tests[row]);
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // Every cell of an overdue row is drawn in red, not just the date.
            if (m_tests[row].due < m_today)
                item->setForeground(Qt::red);
            DueGrid->setItem(row, column, item);
        }
    }
    DueGrid->resizeColumnsToContents();
}

QList<QStringList> TDueTestsFrm::SheetRows() const
{
    // Before the first Fill, m_tests is empty and the sheet holds only the titles.
    QList<QStringList> rows{Titles()};
    for (const TDueTest& test : m_tests)
        rows << RowTexts(test);
    return rows;
}

void TDueTestsFrm::ExportTo(const QString& path) const
{
    ExportGridToXls(SheetRows(), path);
}

void TDueTestsFrm::RefreshBitBtnClick()
{
    Guarded(this, [&] {
        TDatabase* db = TQ5Database();
        // A missing or disconnected database ends the refresh with an error; the grid keeps its
        // earlier contents.
        if (!db || !db->Database->Connected())
            throw TError(Msg(u"MsgNoDatabase"_s));
        Fill(*db, Platform::Now().date());
    });
}

void TDueTestsFrm::ExportBitBtnClick()
{
    Guarded(this, [&] {
        Dialogs::TFileRequest request;
        request.save = true;
        request.title = ExportBitBtn->text();
        request.folder = GetDocumentsFolder();
        // Before any Fill, m_today is invalid and toString gives an empty string, so the name then
        // has no date.
        request.fileName = windowTitle() + u" "_s + m_today.toString(u"yyyy-MM-dd"_s) + u".xls"_s;
        request.filter = u"XLS (*.xls)"_s;
        request.defaultSuffix = u"xls"_s;
        const QString path = Dialogs::SaveFile(this, request);
        // An empty path means the dialog was cancelled, and nothing is written.
        if (!path.isEmpty())
            ExportTo(path);
    });
}
