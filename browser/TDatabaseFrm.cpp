/*
 * Builds and runs the database window. It has a customers page and a tests page, each with a
 * details sub-page of bound fields and a list sub-page with a TDBGrid, plus a status bar of row
 * counts. The constructor lays out the widgets, gives the grids the tables of the TDatabase it
 * creates, and makes TFieldLink objects that BindDetails later ties to fields by position. Showing
 * the window queues InitDatabaseView, and hiding it closes the tables. Edits follow an Edit, Post
 * and Cancel cycle that each tab change cancels, while delete, search and card exchange work on
 * the grids' selected bookmarks.
 */
#include "browser/TDatabaseFrm.h"

#include "browser/TDatabaseImpExpFrm.h"
#include "browser/TWheelToArrowKeys.h"
#include "browser/uBrowserText.h"
#include "browser/uGlyphs.h"
#include "card/CardExchange.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/TSearchDlgFrm.h"
#include "dialogs/uShellOpen.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "shell/uTestTypes.h"
#include "store/DueDates.h"
#include "store/TDatabase.h"
#include "views/TCardWindowReport.h"
#include "views/TMeasurementDataFrm.h"
#include "views/TProtocolFrm.h"
#include "views/uXLSExport.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Each edit made here takes at most 30 characters unless the caller raises the limit, as the
    // test fields do.
    edit->setMaxLength(30);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QWidget* MakePage(QTabWidget* pages, const QString& name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

// A page of the window that holds pages of its own, their tabs below them.
QTabWidget* MakeSubPages(QTabWidget* pages, QWidget** page, const QString& pageName, const QString& caption,
                         const QString& name)
{
    *page = MakePage(pages, pageName, caption);
    auto* layout = new QVBoxLayout(*page);
    auto* sub = new QTabWidget(*page);
    sub->setObjectName(name);
    sub->setTabPosition(QTabWidget::South);
    layout->addWidget(sub);
    return sub;
}

// A details page: label and field side by side, rowsPerColumn pairs to a column; below them the memo
// with its label, and the row of buttons at the bottom.
void LayOutDetails(QWidget* page, const QList<QLabel*>& labels, const QList<QLineEdit*>& edits,
                   int rowsPerColumn, QLabel* memoLabel, QPlainTextEdit* memo,
                   const QList<QPushButton*>& buttons)
{
    auto* grid = new QGridLayout(page);
    // Gives the number of label-and-field column pairs, rounded up. Six fields at six per column
    // give 1, and the 19 test fields at 10 per column give 2.
    const int columns = int((edits.size() + rowsPerColumn - 1) / rowsPerColumn);
    for (int i = 0; i < edits.size(); ++i) {
        // Field i goes to row i % rowsPerColumn and grid column 2*(i / rowsPerColumn), with its
        // edit just to the right. For example, field 13 with 10 rows per column lands in row 3,
        // grid columns 2 and 3.
        grid->addWidget(labels[i], i % rowsPerColumn, (i / rowsPerColumn) * 2);
        grid->addWidget(edits[i], i % rowsPerColumn, (i / rowsPerColumn) * 2 + 1);
    }
    // The memo takes the row after the last field row and spans every grid column but the first,
    // which is 3 columns when there are 2 pairs.
    grid->addWidget(memoLabel, rowsPerColumn, 0, Qt::AlignTop);
    grid->addWidget(memo, rowsPerColumn, 1, 1, columns * 2 - 1);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons)
        row->addWidget(b);
    row->addStretch();
    // The button row spans the full width below the memo, and the stretch pushes the buttons to
    // the left.
    grid->addLayout(row, rowsPerColumn + 1, 0, 1, columns * 2);
    // Only the edit columns stretch, so the labels keep their natural width.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
}

bool Editing(const TTable* table)
{
    // Returns true only for an active table in Edit or Insert state. The Post, Cancel and delete
    // handlers use it so that they act only on a pending change.
    return table->Active() &&
           (table->State() == TDataSetState::Edit || table->State() == TDataSetState::Insert);
}

} // namespace

TDatabaseFrm::TDatabaseFrm(QWidget* parent) : TDatabaseFrm(u"DatabaseFrm"_s, parent) {}

TDatabaseFrm::TDatabaseFrm(const QString& objectName, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(objectName);
    setWindowTitle(objectName);
    // The three table pointers are copies of Db's members and stay valid only while Db exists.
    Db = new TDatabase(this);
    connect(Db, &TDatabase::NeedRepair, this, &TDatabaseFrm::DatabaseNeedRepair);
    KundenTable = Db->KundenTable;
    MessungenTable = Db->MessungenTable;
    MessdatenTable = Db->MessdatenTable;

    auto* central = new QWidget(this);
    central->setObjectName(u"Panel1"_s);
    setCentralWidget(central);
    auto* mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(4, 4, 4, 4);

    PageControl = new QTabWidget(central);
    PageControl->setObjectName(u"PageControl"_s);
    mainLayout->addWidget(PageControl);

    // --- customers ---
    KundenPageControl = MakeSubPages(PageControl, &CustomerTabSheet, u"CustomerTabSheet"_s, u"Kunden"_s,
                                     u"KundenPageControl"_s);

    CustomerDetailTabSheet =
        MakePage(KundenPageControl, u"CustomerDetailTabSheet"_s, u"Details zum Kunden"_s);
    {
        Label1 = MakeLabel(CustomerDetailTabSheet, u"Label1"_s, u"Kundennummer : "_s);
        Label2 = MakeLabel(CustomerDetailTabSheet, u"Label2"_s, u"Kunde 1 :"_s);
        Label3 = MakeLabel(CustomerDetailTabSheet, u"Label3"_s, u"Kunde 2 : "_s);
        Label4 = MakeLabel(CustomerDetailTabSheet, u"Label4"_s, u"Kunde 3 : "_s);
        Label5 = MakeLabel(CustomerDetailTabSheet, u"Label5"_s, u"Kunde 4 : "_s);
        Label6 = MakeLabel(CustomerDetailTabSheet, u"Label6"_s, u"Kunde 5 : "_s);
        Label7 = MakeLabel(CustomerDetailTabSheet, u"Label7"_s, u"Memo zum Kunden : "_s);
        DBEdit1 = MakeEdit(CustomerDetailTabSheet, u"DBEdit1"_s);
        DBEdit2 = MakeEdit(CustomerDetailTabSheet, u"DBEdit2"_s);
        DBEdit3 = MakeEdit(CustomerDetailTabSheet, u"DBEdit3"_s);
        DBEdit4 = MakeEdit(CustomerDetailTabSheet, u"DBEdit4"_s);
        DBEdit5 = MakeEdit(CustomerDetailTabSheet, u"DBEdit5"_s);
        DBEdit6 = MakeEdit(CustomerDetailTabSheet, u"DBEdit6"_s);
        DBKundenMemo = new QPlainTextEdit(CustomerDetailTabSheet);
        DBKundenMemo->setObjectName(u"DBKundenMemo"_s);
        KdEditBitBtn = MakeButton(CustomerDetailTabSheet, u"KdEditBitBtn"_s, u"Ändern"_s);
        KdPostBitBtn = MakeButton(CustomerDetailTabSheet, u"KdPostBitBtn"_s, u"Speichern"_s);
        KdCancelBitBtn = MakeButton(CustomerDetailTabSheet, u"KdCancelBitBtn"_s, u"Abbrechen"_s);
        KdAppendBitBtn = MakeButton(CustomerDetailTabSheet, u"KdAppendBitBtn"_s, u"Neu"_s);
        KdDeleteBitBtn = MakeButton(CustomerDetailTabSheet, u"KdDeleteBitBtn"_s, u"Löschen"_s);
        // Six customer fields at six per column make a single column of pairs.
        LayOutDetails(CustomerDetailTabSheet, {Label1, Label2, Label3, Label4, Label5, Label6},
                      {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6}, 6, Label7, DBKundenMemo,
                      {KdEditBitBtn, KdPostBitBtn, KdCancelBitBtn, KdAppendBitBtn, KdDeleteBitBtn});
    }

    KundeListeTabSheet = MakePage(KundenPageControl, u"KundeListeTabSheet"_s, u"Kundenübersicht"_s);
    {
        auto* layout = new QVBoxLayout(KundeListeTabSheet);
        KundenDBGrid = new TDBGrid(KundeListeTabSheet);
        KundenDBGrid->setObjectName(u"KundenDBGrid"_s);
        SearchEdit = new QLineEdit(KundeListeTabSheet);
        SearchEdit->setObjectName(u"SearchEdit"_s);
        SearchBitBtn = MakeButton(KundeListeTabSheet, u"SearchBitBtn"_s, u"Suchen"_s);
        KdAppendBitBtn2 = MakeButton(KundeListeTabSheet, u"KdAppendBitBtn2"_s, u"Neu"_s);
        KdDeleteBitBtn2 = MakeButton(KundeListeTabSheet, u"KdDeleteBitBtn2"_s, u"Löschen"_s);
        TransferKdBitBtn = MakeButton(KundeListeTabSheet, u"TransferKdBitBtn"_s, u"Auf Karte speichern"_s);
        layout->addWidget(KundenDBGrid, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(SearchEdit);
        for (QPushButton* b : {SearchBitBtn, KdAppendBitBtn2, KdDeleteBitBtn2, TransferKdBitBtn})
            row->addWidget(b);
        layout->addLayout(row);
    }

    // --- tests of the current customer ---
    MessungenPageControl = MakeSubPages(PageControl, &MeasurementTabSheet, u"MeasurementTabSheet"_s,
                                        u"Messungen zum Kunden"_s, u"MessungenPageControl"_s);

    MeasurementDetailTabSheet =
        MakePage(MessungenPageControl, u"MeasurementDetailTabSheet"_s, u"Details zur Messung"_s);
    {
        // There are 19 captions, for Label8 to Label26. The last one labels the memo, so only the
        // first 18 get an edit.
        const QString captions[] = {u"Messungstyp : "_s,
                                    u"Startdatum : "_s,
                                    u"Startuhrzeit : "_s,
                                    u"Intervall in Sekunden : "_s,
                                    u"Druck Start : "_s,
                                    u"Druck Ende : "_s,
                                    u"Messdauer in Minuten : "_s,
                                    u"Differenzdruck Start Ende : "_s,
                                    u"Stabilisierungszeit in Minuten : "_s,
                                    u"Starttemperatur °C : "_s,
                                    u"Endtemperatur °C : "_s,
                                    u"Einheit : "_s,
                                    u"Anzahl Kommastellen : "_s,
                                    u"Luftdruck in hPa :"_s,
                                    u"Referenzdruck : "_s,
                                    u"Leckrate in l/h, normiert :"_s,
                                    u"Leckrate in l/h, unnormiert :"_s,
                                    u"Gerät : "_s,
                                    u"Memo zur Messung : "_s};
        QLabel** labels[] = {&Label8,  &Label9,  &Label10, &Label11, &Label12, &Label13, &Label14,
                             &Label15, &Label16, &Label17, &Label18, &Label19, &Label20, &Label21,
                             &Label22, &Label23, &Label24, &Label25, &Label26};
        QLineEdit** edits[] = {&DBEdit7,  &DBEdit8,  &DBEdit9,  &DBEdit10, &DBEdit11, &DBEdit12,
                               &DBEdit13, &DBEdit14, &DBEdit15, &DBEdit16, &DBEdit17, &DBEdit18,
                               &DBEdit19, &DBEdit20, &DBEdit21, &DBEdit22, &DBEdit23, &DBEdit24};
        // Labels are named Label8 upward and edits DBEdit7 upward, matching the member that each
        // pointer in the arrays fills.
        for (int i = 0; i < 19; ++i)
            *labels[i] =
                MakeLabel(MeasurementDetailTabSheet, u"Label"_s + QString::number(8 + i), captions[i]);
        for (int i = 0; i < 18; ++i) {
            *edits[i] = MakeEdit(MeasurementDetailTabSheet, u"DBEdit"_s + QString::number(7 + i));
            (*edits[i])->setMaxLength(50);
            (*edits[i])->setEnabled(false);
            (*edits[i])->setReadOnly(true);
            // Locked, but readable: the normal text colour on the read-only background.
            QPalette readable = (*edits[i])->palette();
            // A disabled edit draws with the palette's Disabled group, so copying the Active text
            // colour into that group keeps the text as dark as in a normal field.
            readable.setColor(QPalette::Disabled, QPalette::Text,
                              readable.color(QPalette::Active, QPalette::Text));
            readable.setColor(QPalette::Disabled, QPalette::Base,
                              readable.color(QPalette::Active, QPalette::Window));
            (*edits[i])->setPalette(readable);
        }
        DBMessungMemo = new QPlainTextEdit(MeasurementDetailTabSheet);
        DBMessungMemo->setObjectName(u"DBMessungMemo"_s);
        DueDateLabel = MakeLabel(MeasurementDetailTabSheet, u"DueDateLabel"_s, u"Fällig am : "_s);
        DBDueDateEdit = MakeEdit(MeasurementDetailTabSheet, u"DBDueDateEdit"_s);
        DBDueDateEdit->setMaxLength(10);
        DBDueDateEdit->setEnabled(false);
        // The due date field borrows the readable palette of the last test field. It is not
        // read-only, because EnableMeasurementMemo makes it editable.
        DBDueDateEdit->setPalette(DBEdit24->palette());
        // This label is never shown. Its text only serves as the title of the due date column in
        // SetColumnTitles.
        DueColumnLabel = MakeLabel(MeasurementDetailTabSheet, u"DueColumnLabel"_s, u"Fällig am"_s);
        DueColumnLabel->setVisible(false);
        DataBitBtn = MakeButton(MeasurementDetailTabSheet, u"DataBitBtn"_s, u" Messreihe ansehen"_s);
        MeEditBitBtn = MakeButton(MeasurementDetailTabSheet, u"MeEditBitBtn"_s, u"Ändern"_s);
        MePostBitBtn = MakeButton(MeasurementDetailTabSheet, u"MePostBitBtn"_s, u"Speichern"_s);
        MeCancelBitBtn = MakeButton(MeasurementDetailTabSheet, u"MeCancelBitBtn"_s, u"Abbrechen"_s);
        // Two columns of label and field; the memo and the buttons below them.
        QList<QLabel*> fieldLabels;
        QList<QLineEdit*> fieldEdits;
        // The 18 field pairs plus the due date make 19 pairs at 10 per column, which gives two
        // columns, with the due date last in the second.
        for (int i = 0; i < 18; ++i) {
            fieldLabels << *labels[i];
            fieldEdits << *edits[i];
        }
        fieldLabels << DueDateLabel;
        fieldEdits << DBDueDateEdit;
        LayOutDetails(MeasurementDetailTabSheet, fieldLabels, fieldEdits, 10, Label26, DBMessungMemo,
                      {DataBitBtn, MeEditBitBtn, MePostBitBtn, MeCancelBitBtn});
    }

    MessungenListeTabSheet =
        MakePage(MessungenPageControl, u"MessungenListeTabSheet"_s, u"Alle Messungen beim Kunden"_s);
    {
        auto* layout = new QHBoxLayout(MessungenListeTabSheet);
        MessungenDBGrid = new TDBGrid(MessungenListeTabSheet);
        MessungenDBGrid->setObjectName(u"MessungenDBGrid"_s);
        LoadMesBitBtn = MakeButton(MessungenListeTabSheet, u"LoadMesBitBtn"_s, u"Von Karte laden"_s);
        FormShowBitBtn = MakeButton(MessungenListeTabSheet, u"FormShowBitBtn"_s, u"Formular anzeigen"_s);
        AvailFrmsComboBox = new QComboBox(MessungenListeTabSheet);
        AvailFrmsComboBox->setObjectName(u"AvailFrmsComboBox"_s);
        AvailFrmsComboBox->setEditable(false);
        AvailFrmsComboBox->setMinimumWidth(281);
        layout->addWidget(MessungenDBGrid, 1);
        auto* side = new QVBoxLayout;
        side->setObjectName(u"MessungenSideLayout"_s);
        side->addWidget(LoadMesBitBtn);
        side->addSpacing(16);
        side->addWidget(AvailFrmsComboBox);
        side->addWidget(FormShowBitBtn);
        side->addStretch();
        layout->addLayout(side);
    }

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(u"StatusBar"_s);
    StatusBar->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar);
    // No object name: the status text is the program's own, never a caption of the language files.
    StatusBar->addWidget(StatusText, 1);
    setStatusBar(StatusBar);

    // Each listed button gets its icon from Glyph. The search, card and readings buttons keep text
    // only.
    const std::pair<QPushButton*, TGlyph> glyphs[] = {
        {KdEditBitBtn, TGlyph::Edit},      {KdPostBitBtn, TGlyph::Post},
        {KdCancelBitBtn, TGlyph::Cancel},  {KdAppendBitBtn, TGlyph::Append},
        {KdDeleteBitBtn, TGlyph::Delete},  {KdAppendBitBtn2, TGlyph::Append},
        {KdDeleteBitBtn2, TGlyph::Delete}, {MeEditBitBtn, TGlyph::Edit},
        {MePostBitBtn, TGlyph::Post},      {MeCancelBitBtn, TGlyph::Cancel}};
    for (const auto& [button, kind] : glyphs)
        button->setIcon(QIcon(Glyph(kind)));

    // Each grid creates its own TGridModel here, so the models exist before SetColumnTitles titles
    // their columns.
    KundenDBGrid->SetTable(KundenTable);
    MessungenDBGrid->SetTable(MessungenTable);

    // Bound details.
    for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6})
        m_customerLinks << new TFieldLink(e, this);
    // m_customerLinks holds the six edits and then the memo, in the same order as customerFields
    // in BindDetails, which binds by position.
    m_customerLinks << new TFieldLink(DBKundenMemo, this);
    for (QLineEdit* e :
         {DBEdit7, DBEdit8, DBEdit9, DBEdit10, DBEdit11, DBEdit12, DBEdit13, DBEdit14, DBEdit15, DBEdit16,
          DBEdit17, DBEdit18, DBEdit19, DBEdit20, DBEdit21, DBEdit22, DBEdit23, DBEdit24}) {
        auto* link = new TFieldLink(e, this);
        // Test fields are shown but not written back. Only the memo and due date links become
        // writable, in EnableMeasurementMemo.
        link->SetWritable(false);
        if (e == DBEdit7)
            link->SetDisplay([this](const QString& stored) {
                const TField* number = MessungenTable->FindField(u"MTNR"_s);
                return number ? TestTypeName(number->AsString(), stored) : stored;
            });
        m_measurementLinks << link;
    }
    // The memo link is the 19th test link, matching MMEMO as the last name in BindDetails' test
    // fields.
    m_memoLink = new TFieldLink(DBMessungMemo, this);
    m_measurementLinks << m_memoLink;
    // The due date link stays out of m_measurementLinks, so it is bound on its own to DueField.
    m_dueLink = new TFieldLink(DBDueDateEdit, this);
    m_dueLink->SetWritable(false);

    connect(KdEditBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::KdEditBitBtnClick);
    connect(KdPostBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::KdPostBitBtnClick);
    connect(KdCancelBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::KdCancelBitBtnClick);
    // The two Append buttons share one handler, and so do the two Delete buttons.
    connect(KdAppendBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::KdAppendBitBtnClick);
    connect(KdAppendBitBtn2, &QPushButton::clicked, this, &TDatabaseFrm::KdAppendBitBtnClick);
    connect(KdDeleteBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::KdDeleteBitBtnClick);
    connect(KdDeleteBitBtn2, &QPushButton::clicked, this, &TDatabaseFrm::KdDeleteBitBtnClick);
    connect(MeEditBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::MeEditBitBtnClick);
    connect(MePostBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::MePostBitBtnClick);
    connect(MeCancelBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::MeCancelBitBtnClick);
    connect(DataBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::DataBitBtnClick);
    connect(SearchBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::SearchBitBtnClick);
    connect(TransferKdBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::TransferKdBitBtnClick);
    connect(LoadMesBitBtn, &QPushButton::clicked, this, &TDatabaseFrm::LoadMesBitBtnClick);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &TDatabaseFrm::SearchEditKeyPress);
    connect(KundenDBGrid, &TDBGrid::TitleClick, this, &TDatabaseFrm::KundenDBGridTitleClick);
    connect(MessungenDBGrid, &TDBGrid::TitleClick, this, &TDatabaseFrm::MessungenDBGridTitleClick);
    connect(KundenDBGrid, &TDBGrid::DblClick, this, &TDatabaseFrm::KundenDBGridDblClick);
    connect(MessungenDBGrid, &TDBGrid::DblClick, this, &TDatabaseFrm::MessungenDBGridDblClick);
    // The modifiers are dropped, because both key handlers look only at the key.
    connect(KundenDBGrid, &TDBGrid::KeyDown, this,
            [this](int key, Qt::KeyboardModifiers) { KundenDBGridKeyDown(key); });
    connect(MessungenDBGrid, &TDBGrid::KeyDown, this,
            [this](int key, Qt::KeyboardModifiers) { MessungenDBGridKeyDown(key); });
    // Any tab change runs the Cancel handlers, so switching tabs drops unsaved edits.
    connect(PageControl, &QTabWidget::currentChanged, this, &TDatabaseFrm::PageControlChange);
    connect(KundenPageControl, &QTabWidget::currentChanged, this, &TDatabaseFrm::KundenPageControlChange);
    connect(MessungenPageControl, &QTabWidget::currentChanged, this,
            &TDatabaseFrm::MessungenPageControlChange);

    // The status bar counts follow data and row changes of the customers, data changes of the
    // readings, and test changes through MessungenDataSourceDataChange.
    connect(KundenTable, &TTable::DataChange, this, &TDatabaseFrm::UpdateStatusBar);
    connect(KundenTable, &TTable::RowsChange, this, &TDatabaseFrm::UpdateStatusBar);
    connect(MessungenTable, &TTable::DataChange, this, &TDatabaseFrm::MessungenDataSourceDataChange);
    connect(MessdatenTable, &TTable::DataChange, this, &TDatabaseFrm::UpdateStatusBar);

    TWheelToArrowKeys::Install();
    Windows::Register(this);
}

TDatabaseFrm::~TDatabaseFrm()
{
    // The tables go while the lists and fields that follow them still exist.
    delete Db;
}

QString TDatabaseFrm::StatusBarText() const
{
    return StatusText->text();
}

// ---------------------------------------------------------------------------------------------
// Preparing, showing, hiding

void TDatabaseFrm::InitDatabaseView()
{
    // Again after the settings dialog has emptied or filled the tables, which stay open.
    if (!KundenTable->Active() || !MessungenTable->Active() || !MessdatenTable->Active())
        Db->OpenOrCreate(TDatabase::DatabasePath());
    // Clears any status text left from before the window was hidden.
    StatusText->clear();
    // Links are bound before SetColumnTitles, which ends by reloading the first test link.
    BindDetails();

    SetColumnTitles();

    // The window opens on the customer list with the cursor in the search edit.
    PageControl->setCurrentWidget(CustomerTabSheet);
    KundenPageControl->setCurrentWidget(KundeListeTabSheet);
    SearchEdit->setFocus();
    SearchEdit->clear();

    // Both Cancel handlers drop any edit left open and put the buttons into browse state.
    KdCancelBitBtnClick();
    MeCancelBitBtnClick();

    // Marks the row each table's cursor is on, so the lists start with one selected row.
    KundenDBGrid->SetCurrentRowSelected(true);
    MessungenDBGrid->SetCurrentRowSelected(true);
    UpdateStatusBar();
}

void TDatabaseFrm::SetColumnTitles()
{
    // An empty title hides a column, so the ID and memo fields and the other test fields listed
    // with no title stay out of the lists. The other titles come from the message catalogue.
    SetGridColumn(KundenDBGrid, u"KUNDENID"_s, {});
    SetGridColumn(KundenDBGrid, u"KN"_s, Msg(u"Label33"_s));
    SetGridColumn(KundenDBGrid, u"K1"_s, Msg(u"Label34"_s));
    SetGridColumn(KundenDBGrid, u"K2"_s, Msg(u"Label35"_s));
    SetGridColumn(KundenDBGrid, u"K3"_s, Msg(u"Label36"_s));
    SetGridColumn(KundenDBGrid, u"K4"_s, Msg(u"Label37"_s));
    SetGridColumn(KundenDBGrid, u"K5"_s, Msg(u"Label38"_s));
    SetGridColumn(KundenDBGrid, u"KMEMO"_s, {});

    SetGridColumn(MessungenDBGrid, u"MKUNDENID"_s, {});
    SetGridColumn(MessungenDBGrid, u"MESSUNGENID"_s, {});
    SetGridColumn(MessungenDBGrid, u"MT"_s, Msg(u"Label39"_s));
    SetGridColumn(MessungenDBGrid, u"MTNR"_s, {});
    SetGridColumn(MessungenDBGrid, u"SD"_s, Msg(u"Label40"_s));
    SetGridColumn(MessungenDBGrid, u"SU"_s, Msg(u"Label41"_s));
    for (const QString& field : {u"IN"_s, u"DS"_s, u"DE"_s})
        SetGridColumn(MessungenDBGrid, field, {});
    SetGridColumn(MessungenDBGrid, u"MD"_s, Msg(u"Label42"_s));
    for (const QString& field : {u"DM"_s, u"SZ"_s, u"ST"_s, u"ET"_s, u"EH"_s, u"KS"_s, u"MMEMO"_s})
        SetGridColumn(MessungenDBGrid, field, {});
    // The due date column takes its title from the hidden DueColumnLabel.
    SetGridColumn(MessungenDBGrid, DueField, DueColumnLabel->text());
    // Columns are widened to their titles before the type column is sized, so that width starts at
    // least at its title's width.
    KundenDBGrid->FitColumnsToTitles();
    MessungenDBGrid->FitColumnsToTitles();
    if (TGridModel* model = MessungenDBGrid->Model()) {
        // A test is stored with its type's name in the language of its import; the list shows it in
        // the current one, and its column is as wide as the longest of them.
        model->SetTypeNameField(u"MT"_s, u"MTNR"_s);
        // ColumnOf gives -1 when no column shows MT, and then the sizing is skipped.
        if (const int column = model->ColumnOf(u"MT"_s); column >= 0) {
            int width = MessungenDBGrid->columnWidth(column);
            // The column takes the largest of its width and each name for type numbers 0 to 14
            // plus 12 pixels, so no translated name is cut off.
            for (int type = 0; type <= 14; ++type)
                width = std::max(width,
                                 MessungenDBGrid->fontMetrics().horizontalAdvance(TestTypeName(type)) + 12);
            MessungenDBGrid->setColumnWidth(column, width);
        }
        // The columns titled with their field's name say what they hold, in the words of the
        // test's details.
        const std::pair<QString, QLabel*> hints[] = {{u"LD"_s, Label21},
                                                     {u"RD"_s, Label22},
                                                     {u"LR"_s, Label23},
                                                     {u"LU"_s, Label24},
                                                     {u"NR"_s, Label25}};
        for (const auto& [field, label] : hints) {
            // Each hint is the details label's text without its trailing colon and spaces. For
            // example, "Luftdruck in hPa :" becomes "Luftdruck in hPa".
            QString hint = label->text().trimmed();
            if (hint.endsWith(u':'))
                hint = hint.chopped(1).trimmed();
            model->SetTitleHint(field, hint);
        }
    }
    // Reloads the type field, whose shown name depends on the current MTNR and the current
    // language.
    if (!m_measurementLinks.isEmpty())
        m_measurementLinks.first()->Load();
}

void TDatabaseFrm::BindDetails()
{
    const QString customerFields[] = {u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s, u"KMEMO"_s};
    // Binding is by position: link i gets customerFields[i]. Both lists must keep the same order,
    // and there must be no more links than names.
    for (int i = 0; i < m_customerLinks.size(); ++i)
        m_customerLinks[i]->Bind(KundenTable, customerFields[i]);
    // There are 19 names, one for each of the 18 test edits and one for the memo link, in the
    // order the constructor added them.
    const QString testFields[] = {u"MT"_s, u"SD"_s, u"SU"_s, u"IN"_s, u"DS"_s,   u"DE"_s, u"MD"_s,
                                  u"DM"_s, u"SZ"_s, u"ST"_s, u"ET"_s, u"EH"_s,   u"KS"_s, u"LD"_s,
                                  u"RD"_s, u"LR"_s, u"LU"_s, u"NR"_s, u"MMEMO"_s};
    for (int i = 0; i < m_measurementLinks.size(); ++i)
        m_measurementLinks[i]->Bind(MessungenTable, testFields[i]);
    m_dueLink->Bind(MessungenTable, DueField);
}

void TDatabaseFrm::FormCreate() {}
void TDatabaseFrm::FormDestroy() {}

void TDatabaseFrm::FormShow()
{
    Guarded(this, [&] { InitDatabaseView(); });
}

void TDatabaseFrm::FormHide()
{
    Guarded(this, [&] {
        // Closed tables are reopened by InitDatabaseView the next time the window is shown.
        CloseTables();
        DeleteReportPdfs();
    });
}

void TDatabaseFrm::CloseTables()
{
    Db->CloseTables();
}

void TDatabaseFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The show step runs once the window is on the screen, so that it can paint before the slow work.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(
            this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TDatabaseFrm::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Only hides the program causes itself close the tables. Spontaneous ones from the window
    // system, such as minimising, leave them open.
    if (!event->spontaneous())
        FormHide();
}

void TDatabaseFrm::UpdateStatusBar()
{
    // The card import writes its own progress there while it runs.
    if (CardExchangeBusy())
        return;
    // The text is the time followed by K, M and D parts for customers, tests and readings, each
    // record number over count, for example "10:15 K3/10 M1/4 D5/120". A table that is not active
    // adds no part.
    QString text = FormatTime(Platform::Now().time()) + u' ';
    // An exception stops further parts but keeps those already added.
    try {
        if (KundenTable->Active())
            text += u"K"_s + QString::number(KundenTable->RecNo()) + u'/' +
                    QString::number(KundenTable->RecordCount()) + u' ';
        if (MessungenTable->Active())
            text += u"M"_s + QString::number(MessungenTable->RecNo()) + u'/' +
                    QString::number(MessungenTable->RecordCount()) + u' ';
        if (MessdatenTable->Active())
            text += u"D"_s + QString::number(MessdatenTable->RecNo()) + u'/' +
                    QString::number(MessdatenTable->RecordCount());
    } catch (const std::exception&) {
        // A table that cannot count now shows no part.
    }
    StatusText->setText(text);
}

// After a repair or a compaction the lists stay closed until the program is started again; an
// action on them says so rather than doing nothing.
bool TDatabaseFrm::ListsOpen()
{
    // Callers return at once on false. The dialog appears each time a closed table is found.
    if (KundenTable->Active() && MessungenTable->Active() && MessdatenTable->Active())
        return true;
    Dialogs::Information(this, Msg(u"Label8"_s), Msg(u"Label87"_s));
    return false;
}

void TDatabaseFrm::SetGridColumn(TDBGrid* grid, const QString& fieldName, const QString& title)
{
    grid->SetGridColumn(fieldName, title);
}

// ---------------------------------------------------------------------------------------------
// Customers

void TDatabaseFrm::EnableCustomerEdits(bool on)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBKundenMemo})
        w->setEnabled(on);
    // The Edit and both Delete buttons depend only on whether there is a customer, not on the on
    // flag, so an empty list never offers them.
    const bool any = KundenTable->Active() && !KundenTable->IsEmpty();
    KdEditBitBtn->setEnabled(any);
    KdDeleteBitBtn->setEnabled(any);
    KdDeleteBitBtn2->setEnabled(any);
}

void TDatabaseFrm::SetCustomerBrowseButtons()
{
    // Browse state: nothing to post or cancel, and adding is always allowed.
    KdPostBitBtn->setEnabled(false);
    KdCancelBitBtn->setEnabled(false);
    KdAppendBitBtn->setEnabled(true);
    KdAppendBitBtn2->setEnabled(true);
    EnableCustomerEdits(false);
}

void TDatabaseFrm::UpdateCustomerRecord()
{
    // Called just before Post, so the record holds the edited texts when it is saved.
    for (TFieldLink* link : m_customerLinks)
        link->UpdateRecord();
}

void TDatabaseFrm::KdEditBitBtnClick()
{
    Guarded(this, [&] {
        // An empty list has no row to edit.
        if (CardExchangeBusy() || !ListsOpen() || KundenTable->IsEmpty())
            return;
        // The table enters edit mode first. Until Post or Cancel ends it, only those two buttons
        // stay enabled.
        KundenTable->Edit();
        EnableCustomerEdits(true);
        KdEditBitBtn->setEnabled(false);
        KdPostBitBtn->setEnabled(true);
        KdCancelBitBtn->setEnabled(true);
        KdAppendBitBtn->setEnabled(false);
        KdAppendBitBtn2->setEnabled(false);
        KdDeleteBitBtn->setEnabled(false);
        KdDeleteBitBtn2->setEnabled(false);
        DBEdit1->setFocus();
    });
}

void TDatabaseFrm::KdAppendBitBtnClick()
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        // Switches to the details page first, so the new empty row is typed where its fields are.
        PageControl->setCurrentWidget(CustomerTabSheet);
        KundenPageControl->setCurrentWidget(CustomerDetailTabSheet);
        KundenTable->Append();
        EnableCustomerEdits(true);
        KdEditBitBtn->setEnabled(false);
        KdPostBitBtn->setEnabled(true);
        KdCancelBitBtn->setEnabled(true);
        KdAppendBitBtn->setEnabled(false);
        KdAppendBitBtn2->setEnabled(false);
        KdDeleteBitBtn->setEnabled(false);
        KdDeleteBitBtn2->setEnabled(false);
        DBEdit1->setFocus();
    });
}

void TDatabaseFrm::KdPostBitBtnClick()
{
    Guarded(this, [&] {
        // Runs ListsOpen before Editing, since both handlers need open tables.
        if (!ListsOpen())
            return;
        if (Editing(KundenTable)) {
            // A value the store refuses keeps the row in edit mode, buttons as they are.
            UpdateCustomerRecord();
            KundenTable->Post();
        }
        SetCustomerBrowseButtons();
        // The selection is reset to the row the cursor is on after Post.
        KundenDBGrid->ClearSelection();
        KundenDBGrid->SetCurrentRowSelected(true);
    });
}

void TDatabaseFrm::KdCancelBitBtnClick()
{
    Guarded(this, [&] {
        // Runs without ListsOpen because tab changes and InitDatabaseView call it. Active is
        // checked instead, so a closed table is skipped without a dialog.
        if (KundenTable->Active() && Editing(KundenTable))
            KundenTable->Cancel();
        SetCustomerBrowseButtons();
    });
}

void TDatabaseFrm::KdDeleteBitBtnClick()
{
    // The buttons are reset after the delete returns, whether rows were deleted or the question
    // was declined.
    DeleteSelectedCustomers();
    Guarded(this, [&] { SetCustomerBrowseButtons(); });
}

void TDatabaseFrm::DeleteSelectedCustomers()
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        // An open edit is cancelled first, because the cursor moves to each bookmark below.
        if (Editing(KundenTable))
            KundenTable->Cancel();
        const QList<TBookmark> selected = KundenDBGrid->SelectedBookmarks();
        const QString title = Msg(u"Label48"_s);
        // Exactly one mark asks the single-row question. No marks or several marks ask the plural
        // one, and with no marks the loop then deletes nothing.
        if (selected.size() == 1) {
            if (!Dialogs::Ask(this, title, Compose({Msg(u"Label46"_s), Msg(u"Label47"_s)})))
                return;
            // The one marked row, which is the current one unless the user moved away from it.
            KundenTable->GotoBookmark(selected.first());
            Db->DeleteCurrentCustomer();
        } else {
            if (!Dialogs::Ask(this, title, Compose({Msg(u"Label49"_s), Msg(u"Label47"_s)})))
                return;
            for (const TBookmark& mark : selected) {
                // A bookmark whose row no longer exists is skipped.
                if (!KundenTable->BookmarkValid(mark))
                    continue;
                KundenTable->GotoBookmark(mark);
                Db->DeleteCurrentCustomer();
            }
        }
        KundenDBGrid->ClearSelection();
        // When the list is emptied, no row is marked again.
        if (!KundenTable->IsEmpty())
            KundenDBGrid->SetCurrentRowSelected(true);
    });
}

// ---------------------------------------------------------------------------------------------
// Tests

void TDatabaseFrm::EnableMeasurementMemo(bool on)
{
    // Only the memo and the due date become editable. The other test fields stay read-only links.
    DBMessungMemo->setEnabled(on);
    m_memoLink->SetWritable(on);
    // The due date is the test's other field the user keeps.
    DBDueDateEdit->setEnabled(on);
    m_dueLink->SetWritable(on);
}

void TDatabaseFrm::MeEditBitBtnClick()
{
    Guarded(this, [&] {
        // Editing an empty list would add an empty test.
        if (CardExchangeBusy() || !ListsOpen() || MessungenTable->IsEmpty())
            return;
        // An edit of the current test ends only through Post, Cancel or a tab change.
        MessungenTable->Edit();
        MePostBitBtn->setEnabled(true);
        MeCancelBitBtn->setEnabled(true);
        MeEditBitBtn->setEnabled(false);
        EnableMeasurementMemo(true);
        DBMessungMemo->setFocus();
    });
}

void TDatabaseFrm::MePostBitBtnClick()
{
    Guarded(this, [&] {
        if (!ListsOpen())
            return;
        if (Editing(MessungenTable)) {
            // Only the memo and due date are written back, since they are the only writable test
            // fields.
            m_memoLink->UpdateRecord();
            m_dueLink->UpdateRecord();
            MessungenTable->Post();
        }
        MeEditBitBtn->setEnabled(true);
        MePostBitBtn->setEnabled(false);
        MeCancelBitBtn->setEnabled(false);
        EnableMeasurementMemo(false);
    });
}

void TDatabaseFrm::MeCancelBitBtnClick()
{
    Guarded(this, [&] {
        // Runs without ListsOpen, like the customer Cancel, because tab changes call it.
        if (MessungenTable->Active() && Editing(MessungenTable))
            MessungenTable->Cancel();
        MeEditBitBtn->setEnabled(true);
        MePostBitBtn->setEnabled(false);
        MeCancelBitBtn->setEnabled(false);
        EnableMeasurementMemo(false);
    });
}

void TDatabaseFrm::DeleteSelectedMeasurements()
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        // An open edit is cancelled first, because the cursor moves to each bookmark below.
        if (Editing(MessungenTable))
            MessungenTable->Cancel();
        const QList<TBookmark> selected = MessungenDBGrid->SelectedBookmarks();
        const QString title = Msg(u"Label48"_s);
        // One mark asks the single-test question, and no marks or several marks ask the plural
        // one.
        if (selected.size() == 1) {
            if (!Dialogs::Ask(this, title, Msg(u"Label50"_s)))
                return;
            MessungenTable->GotoBookmark(selected.first());
            Db->DeleteCurrentMeasurement();
        } else {
            if (!Dialogs::Ask(this, title, Msg(u"Label51"_s)))
                return;
            for (const TBookmark& mark : selected) {
                // A bookmark whose test no longer exists is skipped.
                if (!MessungenTable->BookmarkValid(mark))
                    continue;
                MessungenTable->GotoBookmark(mark);
                Db->DeleteCurrentMeasurement();
            }
        }
        MessungenDBGrid->ClearSelection();
        // Passes false when no tests are left, so nothing is marked.
        MessungenDBGrid->SetCurrentRowSelected(!MessungenTable->IsEmpty());
    });
}

void TDatabaseFrm::MessungenDataSourceDataChange()
{
    UpdateStatusBar();
}

void TDatabaseFrm::DatabaseNeedRepair()
{
    // Only tells the user. No repair is started here.
    Dialogs::Information(this, Msg(u"Label8"_s), Compose({Msg(u"Label6"_s), Msg(u"Label7"_s)}));
}

// ---------------------------------------------------------------------------------------------
// Readings

QString TDatabaseFrm::RegisteredProgram(const QString& extension)
{
    return Platform::AssociatedProgram(extension);
}

bool TDatabaseFrm::OpenWithRegisteredProgram(const QString& program, const QString& path)
{
    const QFileInfo file(path);
    return Platform::ShellRun(program, file.fileName(), file.absolutePath());
}

bool TDatabaseFrm::OpenWithNotepad(const QString& path)
{
    const QFileInfo file(path);
    // If Notepad does not start, ShellOpen is tried with the file's full path.
    if (Platform::ShellRun(u"NOTEPAD.EXE"_s, file.fileName(), file.absolutePath()))
        return true;
    return Platform::ShellOpen(file.absoluteFilePath());
}

void TDatabaseFrm::DataBitBtnClick()
{
    Guarded(this, [&] {
        if (!ListsOpen() || MessungenTable->IsEmpty())
            return;
        const int mtnr = MessungenTable->FieldByName(u"MTNR"_s).AsInteger();
        // Type numbers other than 0 and 12 show the readings in the curve window. Those two take
        // the file path below.
        if (mtnr != 0 && mtnr != 12) {
            // If the window registry has no curve window, nothing opens.
            if (auto* curve = Windows::Get<TMeasurementDataFrm>(u"MeasurementDataFrm"_s)) {
                // The curve window opens centred over the window that asked for it.
                if (!curve->isVisible())
                    curve->move(frameGeometry().center() - curve->rect().center());
                curve->LoadReadings(MessdatenTable, MessungenTable);
            }
            return;
        }
        // Logger tests keep their readings in a CSV file named by their start moment.
        const QDate date = MessungenTable->FieldByName(u"SD"_s).AsDate();
        const QTime time = MessungenTable->FieldByName(u"SU"_s).AsTime();
        const QString csv = GetDataFolder() + u'/' + LoggerExportFileName(date, time);
        // The CSV is converted to an XLS first. The XLS opens with the program registered for XLS
        // when that program file exists, and otherwise the CSV opens in Notepad.
        const QString xls = ConvertCsvToXls(csv);
        const QString program = RegisteredProgram(u"XLS"_s);
        if (!program.isEmpty() && QFileInfo::exists(program)) {
            if (!OpenWithRegisteredProgram(program, xls))
                TellCannotOpen(this, xls);
        } else if (!OpenWithNotepad(csv)) {
            TellCannotOpen(this, csv);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Lists: sorting, double clicks, keys

void TDatabaseFrm::KundenDBGridTitleClick(int column)
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        const QString field = KundenDBGrid->ColumnField(column);
        // A column without a field leaves the order unchanged.
        if (field.isEmpty())
            return;
        // The customer indexes are named after their fields.
        KundenTable->SetIndexName(field);
        // The bold title follows the chosen index.
        KundenDBGrid->Model()->SetBoldField(field);
        // After the reorder the cursor's row is marked, wherever it now sits.
        KundenDBGrid->SetCurrentRowSelected(true);
    });
}

void TDatabaseFrm::MessungenDBGridTitleClick(int column)
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        const QString field = MessungenDBGrid->ColumnField(column);
        if (field.isEmpty())
            return;
        // "I" + field: IMT, ISD (newest first), ISU, IMD; other columns have no index.
        MessungenTable->SetIndexName(u"I"_s + field);
        // The bold title follows the chosen index, by the field's name without the prefix.
        MessungenDBGrid->Model()->SetBoldField(field);
        MessungenDBGrid->SetCurrentRowSelected(true);
    });
}

void TDatabaseFrm::KundenDBGridDblClick()
{
    KundenPageControl->setCurrentWidget(CustomerDetailTabSheet);
}

void TDatabaseFrm::MessungenDBGridDblClick()
{
    MessungenPageControl->setCurrentWidget(MeasurementDetailTabSheet);
}

void TDatabaseFrm::KundenDBGridKeyDown(int key)
{
    if (key == Qt::Key_Delete) {
        // Delete in the list works like the Delete button: it deletes the marked customers and
        // then resets the buttons.
        DeleteSelectedCustomers();
        Guarded(this, [&] { SetCustomerBrowseButtons(); });
    } else if (key == Qt::Key_Insert) {
        KundenPageControl->setCurrentWidget(CustomerDetailTabSheet);
        KdAppendBitBtnClick();
        // The selection is cleared so that no old mark remains beside the new row being typed.
        KundenDBGrid->ClearSelection();
        DBEdit1->setFocus();
    }
}

void TDatabaseFrm::MessungenDBGridKeyDown(int key)
{
    if (key == Qt::Key_Delete)
        DeleteSelectedMeasurements();
}

void TDatabaseFrm::SearchEditKeyPress()
{
    // Return in the search edit presses the search button, so both start the same search.
    SearchBitBtn->click();
}

void TDatabaseFrm::PageControlChange()
{
    // Any switch of the main tabs ends open edits of both lists without saving.
    UpdateStatusBar();
    KdCancelBitBtnClick();
    MeCancelBitBtnClick();
}

void TDatabaseFrm::KundenPageControlChange()
{
    KdCancelBitBtnClick();
}

void TDatabaseFrm::MessungenPageControlChange()
{
    MeCancelBitBtnClick();
}

// ---------------------------------------------------------------------------------------------
// Search

void TDatabaseFrm::SearchBitBtnClick()
{
    RunCustomerSearch();
}

void TDatabaseFrm::RunCustomerSearch()
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        // Starts with no marks, so only the row of the current hit is marked.
        KundenDBGrid->ClearSelection();
        const QString term = SearchTerm(SearchEdit->text());
        const int count = KundenTable->RecordCount();
        TGridModel* model = KundenDBGrid->Model();
        QList<int> fields;
        // Every model column whose field the table knows is searched.
        for (int column = 0; column < model->columnCount(); ++column)
            if (TField* f = KundenTable->FindField(model->FieldName(column)))
                fields << f->Index();

        // Uses the registered search box if there is one. Otherwise a box owned by this call is
        // used and deleted when the call returns.
        auto* box = Windows::Get<TSearchDlgFrm>(u"SearchDlgFrm"_s);
        std::unique_ptr<TSearchDlgFrm> ownBox;
        if (!box) {
            ownBox = std::make_unique<TSearchDlgFrm>(this);
            box = ownBox.get();
        }

        int lastHit = 0;
        for (int recNo = 1; recNo <= count; ++recNo) {
            for (int field : fields) {
                // The text passes through UpperAZ and is compared with the term from SearchTerm by
                // containment. An empty term matches nothing.
                const QString text = UpperAZ(KundenTable->DisplayTextAt(recNo, field));
                if (term.isEmpty() || !text.contains(term))
                    continue;
                lastHit = recNo;
                // Each hit moves the cursor, marks the row and scrolls to it, then asks whether to
                // go on. Declining ends the search on that row and empties the search edit. A row
                // that matches in two columns is offered twice.
                KundenTable->SetRecNo(recNo);
                KundenDBGrid->SetRowSelected(recNo, true);
                KundenDBGrid->scrollTo(model->index(recNo - 1, 0));
                if (!box->AskContinue(text)) {
                    SearchEdit->clear();
                    return;
                }
                // Going on unmarks the row again, so only the hit the search ends on stays marked.
                KundenDBGrid->SetRowSelected(recNo, false);
            }
        }
        if (lastHit == 0) {
            // The search ends on the last customer, as a walk through the list does.
            if (count > 0)
                KundenTable->SetRecNo(count);
            Dialogs::Information(this, QApplication::applicationDisplayName(), Msg(u"Label60"_s));
            return;
        }
        // Searched on past the last hit: it stays where the user saw it, and the user is told.
        KundenTable->SetRecNo(lastHit);
        KundenDBGrid->SetRowSelected(lastHit, true);
        KundenDBGrid->scrollTo(model->index(lastHit - 1, 0));
        Dialogs::Information(this, QApplication::applicationDisplayName(), Msg(u"MsgNoMoreHits"_s));
    });
}

// ---------------------------------------------------------------------------------------------
// Card

void TDatabaseFrm::SetUpCardReport(TCardWindowReport& report)
{
    report.window = this;
    // Status texts go straight to the status bar. LoadMesBitBtnClick wraps this callback.
    report.status = [this](const QString& text) { StatusText->setText(text); };
    report.showLists = [this](bool visible) {
        // showLists hides or shows both grids together.
        KundenDBGrid->setVisible(visible);
        MessungenDBGrid->setVisible(visible);
    };
    if (auto* protocol = Windows::Get<TProtocolFrm>(u"ProtocolFrm"_s)) {
        // QPointer makes the protocol callback do nothing once the protocol window is destroyed.
        QPointer<TProtocolFrm> guard = protocol;
        report.protocol = [guard](const QString& line) {
            if (guard)
                guard->AppendProtocolLine(line);
        };
        report.inputWindows << protocol;
    }
}

void TDatabaseFrm::LoadMesBitBtnClick()
{
    // These checks run before Guarded. The import and the refresh each get a Guarded call of their
    // own.
    if (CardExchangeBusy() || !ListsOpen())
        return;
    // The import's closing words (what it added) stay beside the row counts.
    QString closing;
    TCardWindowReport report;
    SetUpCardReport(report);
    // Wraps the status callback: each text still reaches the status bar, and the last one is kept
    // in closing.
    report.status = [&, shown = report.status](const QString& text) {
        if (shown)
            shown(text);
        closing = text;
    };
    // host points at the local report, whose callbacks capture closing. All of them live until
    // this method returns.
    const TCardHost host{Db, &report, Windows::Get<TDatabaseImpExpFrm>(u"DatabaseImpExpFrm"_s)};
    Guarded(this, [&] { LoadMesFromCard(host); });
    // The list refresh runs in a second Guarded call, after the import has returned.
    Guarded(this, [&] {
        // If the customer table is not active after the import, nothing is refreshed.
        if (!KundenTable->Active())
            return;
        EnableCustomerEdits(!KundenTable->IsEmpty());
        KundenDBGrid->ClearSelection();
        KundenDBGrid->SetCurrentRowSelected(true);
        MessungenDBGrid->ClearSelection();
        MessungenDBGrid->SetCurrentRowSelected(true);
        // UpdateStatusBar rewrites the whole text, so the closing words are appended after it with
        // two spaces.
        UpdateStatusBar();
        if (!closing.isEmpty())
            StatusText->setText(StatusText->text() + u"  "_s + closing);
    });
}

void TDatabaseFrm::TransferKdBitBtnClick()
{
    Guarded(this, [&] {
        if (CardExchangeBusy() || !ListsOpen())
            return;
        TCardWindowReport report;
        SetUpCardReport(report);
        // The bookmarks of the marked customers, in rowId order, are passed on to be written to
        // the card.
        TransferCustomersToCard({Db, &report, Windows::Get<TDatabaseImpExpFrm>(u"DatabaseImpExpFrm"_s)},
                                KundenDBGrid->SelectedBookmarks());
    });
}
