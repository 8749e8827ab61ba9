/*
 * Builds and runs the program's settings dialog: four white pages (program, company data for
 * printouts, database, due intervals) sit in a tab widget whose own tab row is hidden, and a list
 * on the left selects them. The constructor builds every widget, wires the buttons, sizes the
 * dialog in ListPages and reads the company data in FormCreate. Each program-caused show refills
 * drives, intervals and the database choice in FormShow, and each program-caused hide saves the
 * company data in FormHide. Values go to the settings file and, for due intervals, also to the
 * open database. ExecCompanyPage opens the dialog on the company page instead of the program page.
 */
#include "app/TSettingsFrm.h"

#include "app/uCustomerFile.h"
#include "browser/TDatabaseFrm.h"
#include "card/CardExchange.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/ScreenRoom.h"
#include "dialogs/TWaitCursor.h"
#include "dialogs/TWaitFrm.h"
#include "dialogs/uShellOpen.h"
#include "dialogs/WindowRegistry.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/TIniFile.h"
#include "reports/page/TImage.h"
#include "reports/ReportPdfOutput.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "store/DueDates.h"
#include "store/ServerSettings.h"
#include "store/TDatabase.h"
#include "views/TCardWindowReport.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Settings file section that holds the company fields and the logo switch; FormCreate reads it and
// SaveCompanyData writes it, keyed by the widgets' object names.
const QString kSection = u"FirmenFrm"_s;
// Caption of the information boxes after a server choice, an export, an import and the demo data.
const QString kTitle = u"TQ5 Report"_s;
// The room of a page beside the list of pages.
const QSize kPageSize(534, 307);
// Height of each row in the page list; ListPages multiplies it by the page count to get the list's
// height.
constexpr int kPageTitleHeight = 30;
// Room on each side of a title. With a widest title of 100 px and a margin of 2, a row is 100 +
// 2*2 + 2*8 = 120 px wide.
constexpr int kPageTitlePadding = 8;

// The palette's Window colour is only painted when auto-fill is on, so both steps are needed for
// the page to show white over the tab widget.
QWidget* WhitePage(QWidget* parent, const QString& name)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, Qt::white);
    page->setPalette(p);
    page->setAutoFillBackground(true);
    return page;
}

// The caption is set only when T has a setText taking a QString, checked at compile time, so list,
// combo and table widgets ignore it. Object names matter beyond debugging: FormCreate and
// SaveCompanyData use them as settings keys, and DefaultCompanyText looks its defaults up by them.
template <typename T> T* Named(QWidget* parent, const QString& name, const QString& caption = {})
{
    auto* w = new T(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(caption); })
        w->setText(caption);
    return w;
}

// Shows the tables anew in the main window's browser after the dialog changed them.
void RefreshBrowser()
{
    // When no window is registered under that name, nothing is refreshed.
    if (auto* browser = Windows::Get<TDatabaseFrm>(u"MainFrm"_s))
        browser->InitDatabaseView();
}

} // namespace

// Builds the four pages in order; that order is the page index used by the list, the tab widget
// and the list's rows.
TSettingsFrm::TSettingsFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"SettingsFrm"_s);
    setWindowTitle(u"Programmeinstellungen "_s);
    setModal(true);

    // The pages are listed down the left side, each title whole in every language however many
    // pages there are; the tab widget beside keeps the pages, its own tab row hidden.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The list's rows are filled only later in ListPages, once every page exists.
    PageList = Named<QListWidget>(this, u"PageList"_s);
    PageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PageList->setStyleSheet(u"QListWidget#PageList { border: none; background: #e8e8e8; }"
                            u"QListWidget#PageList::item:selected { background: white; color: black; }"_s);
    layout->addWidget(PageList);
    PageControl1 = Named<QTabWidget>(this, u"PageControl1"_s);
    PageControl1->tabBar()->hide();
    PageControl1->setStyleSheet(u"QTabWidget::pane { border: none; }"_s);
    layout->addWidget(PageControl1, 1);
    // Row -1 arrives while the list is empty or being cleared; it is ignored so the shown page
    // stays.
    connect(PageList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            PageControl1->setCurrentIndex(row);
    });
    // The reverse direction keeps the list in step when code picks a page, as FormShow does.
    // Setting a row that is already current emits nothing, so the two connections do not loop.
    connect(PageControl1, &QTabWidget::currentChanged, PageList,
            [this](int page) { PageList->setCurrentRow(page); });

    // --- Programm ---
    SettingsTabSheet = WhitePage(PageControl1, u"SettingsTabSheet"_s);
    PageControl1->addTab(SettingsTabSheet, u"   Programm   "_s);
    auto* program = new QGridLayout(SettingsTabSheet);
    Label1 =
        Named<QLabel>(SettingsTabSheet, u"Label1"_s, u"Kartenlaufwerk für Datenaustausch mit dem TQ5 : "_s);
    ComboBox1 = Named<QComboBox>(SettingsTabSheet, u"ComboBox1"_s);
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(220);
    // The check boxes carry no text; the label in the column beside each one describes it.
    CheckBox1 = Named<QCheckBox>(SettingsTabSheet, u"CheckBox1"_s, QString());
    Label2 = Named<QLabel>(SettingsTabSheet, u"Label2"_s, u"Import-/Export-Protokolle nicht anzeigen"_s);
    CheckBox2 = Named<QCheckBox>(SettingsTabSheet, u"CheckBox2"_s, QString());
    Label9 = Named<QLabel>(SettingsTabSheet, u"Label9"_s,
                           u"Berichte als PDF/A speichern (Schriften eingebettet)"_s);
    OKButton = Named<QPushButton>(SettingsTabSheet, u"OKButton"_s, u"&Übernehmen"_s);
    program->addWidget(Label1, 0, 0, 1, 2);
    program->addWidget(ComboBox1, 1, 0, 1, 2);
    program->addWidget(CheckBox1, 2, 0);
    program->addWidget(Label2, 2, 1);
    program->addWidget(CheckBox2, 3, 0);
    program->addWidget(Label9, 3, 1);
    // Column 1 takes spare width and the empty row 4 takes spare height, pushing the OK button to
    // the bottom right.
    program->setColumnStretch(1, 1);
    program->setRowStretch(4, 1);
    program->addWidget(OKButton, 5, 1, Qt::AlignRight);

    // --- Firmendaten ---
    CompanyTabSheet2 = WhitePage(PageControl1, u"CompanyTabSheet2"_s);
    PageControl1->addTab(CompanyTabSheet2, u"   Firmendaten Ausdruck   "_s);
    auto* company = new QGridLayout(CompanyTabSheet2);
    // One entry per company row: where to store the created label and edit, and their object names
    // and captions.
    const struct
    {
        QLabel** label;
        const char16_t* labelName;
        const char16_t* caption;
        QLineEdit** edit;
        const char16_t* editName;
    } rows[] = {{&Label3, u"Label3", u"Firmenname  : ", &Edit1, u"Edit1"},
                {&Label4, u"Label4", u"Anschrift : ", &Edit3, u"Edit3"},
                {&Label5, u"Label5", u"PLZ Ort : ", &Edit4, u"Edit4"},
                {&Label6, u"Label6", u"E-Mail : ", &Edit5, u"Edit5"},
                {&Label7, u"Label7", u"Telefon : ", &Edit6, u"Edit6"},
                {&Label8, u"Label8", u"Fax : ", &Edit7, u"Edit7"}};
    int row = 0;
    for (const auto& r : rows) {
        *r.label = Named<QLabel>(CompanyTabSheet2, QStringView(r.labelName).toString(),
                                 QStringView(r.caption).toString());
        *r.edit = Named<QLineEdit>(CompanyTabSheet2, QStringView(r.editName).toString());
        (*r.edit)->setMaxLength(35);
        company->addWidget(*r.label, row, 0);
        company->addWidget(*r.edit, row, 1);
        ++row;
    }
    // The hidden edit holds the chosen logo file's path; empty means no own logo, and CompanyLogo
    // then returns a null image.
    Edit8 = Named<QLineEdit>(CompanyTabSheet2, u"Edit8"_s);
    Edit8->hide();
    Image1 = Named<TImage>(CompanyTabSheet2, u"Image1"_s);
    Image1->setFixedSize(160, 50);
    Image1->SetStretch(true);
    // The hidden Image2 keeps the built-in picture; ShowLogo copies it into Image1 when no logo
    // file can be used.
    Image2 = Named<TImage>(CompanyTabSheet2, u"Image2"_s);
    Image2->setFixedSize(160, 50);
    Image2->SetStretch(true);
    Image2->SetPicture(DefaultLogo());
    Image2->hide();
    Button2 = Named<QPushButton>(CompanyTabSheet2, u"Button2"_s, u"Logodatei wählen..."_s);
    CheckBox3 = Named<QCheckBox>(CompanyTabSheet2, u"CheckBox3"_s, u"Kestrom Logo"_s);
    Button1 = Named<QPushButton>(CompanyTabSheet2, u"Button1"_s, u"Übernehmen"_s);
    // The logo preview spans company rows 0 to 2 in the third column, beside the edits.
    company->addWidget(Image1, 0, 2, 3, 1, Qt::AlignTop | Qt::AlignRight);
    company->addWidget(Button2, 3, 2);
    company->addWidget(CheckBox3, 4, 2);
    company->addWidget(Button1, 5, 2);
    company->setColumnStretch(1, 1);

    // --- Datenbank ---
    TabSheet1 = WhitePage(PageControl1, u"TabSheet1"_s);
    PageControl1->addTab(TabSheet1, u"   Datenbank   "_s);
    auto* database = new QVBoxLayout(TabSheet1);
    Label10 = Named<QLabel>(TabSheet1, u"Label10"_s, u"Datenbankdatei : "_s);
    // The database path goes here in FormShow; eventFilter turns a mouse release on it into
    // Label11Click.
    Label11 = Named<QLabel>(TabSheet1, u"Label11"_s, QString());
    Label11->setCursor(Qt::PointingHandCursor);
    // Matches the 393 px that FormShow elides the path to.
    Label11->setFixedWidth(393);
    Label11->installEventFilter(this);
    database->addWidget(Label10);
    database->addWidget(Label11);
    auto* buttons = new QGridLayout;
    Button3 = Named<QPushButton>(TabSheet1, u"Button3"_s, u"Datenbank reparieren"_s);
    Button4 = Named<QPushButton>(TabSheet1, u"Button4"_s, u"Datenbank komprimieren"_s);
    Button5 = Named<QPushButton>(TabSheet1, u"Button5"_s, u"Tabellen löschen"_s);
    Button6 = Named<QPushButton>(TabSheet1, u"Button6"_s, u"Kundendaten importieren"_s);
    Button7 = Named<QPushButton>(TabSheet1, u"Button7"_s, u"Kundendaten exportieren"_s);
    Button8 = Named<QPushButton>(TabSheet1, u"Button8"_s, u"Demodaten erzeugen"_s);
    // Six buttons fill three rows of two: row i/2, column i%2, so Button7 at i = 4 lands in row 2,
    // column 0.
    QPushButton* const order[] = {Button3, Button4, Button5, Button6, Button7, Button8};
    for (int i = 0; i < 6; ++i)
        buttons->addWidget(order[i], i / 2, i % 2);
    database->addLayout(buttons);
    auto* place = new QGridLayout;
    place->setVerticalSpacing(2);
    DbPlaceLabel = Named<QLabel>(TabSheet1, u"DbPlaceLabel"_s, u"Datenbank : "_s);
    DbLocalRadio = Named<QRadioButton>(TabSheet1, u"DbLocalRadio"_s, u"Lokal"_s);
    DbServerRadio = Named<QRadioButton>(TabSheet1, u"DbServerRadio"_s, u"Server"_s);
    ServerMissingLabel =
        Named<QLabel>(TabSheet1, u"ServerMissingLabel"_s, u"Auf diesem System nicht verfügbar"_s);
    HostLabel = Named<QLabel>(TabSheet1, u"HostLabel"_s, u"Server : "_s);
    HostEdit = Named<QLineEdit>(TabSheet1, u"HostEdit"_s);
    PortLabel = Named<QLabel>(TabSheet1, u"PortLabel"_s, u"Port : "_s);
    PortEdit = Named<QSpinBox>(TabSheet1, u"PortEdit"_s);
    PortEdit->setRange(1, 65535);
    DbNameLabel = Named<QLabel>(TabSheet1, u"DbNameLabel"_s, u"Datenbankname : "_s);
    DbNameEdit = Named<QLineEdit>(TabSheet1, u"DbNameEdit"_s);
    UserLabel = Named<QLabel>(TabSheet1, u"UserLabel"_s, u"Benutzer : "_s);
    UserEdit = Named<QLineEdit>(TabSheet1, u"UserEdit"_s);
    SslLabel = Named<QLabel>(TabSheet1, u"SslLabel"_s, u"TLS : "_s);
    SslBox = Named<QComboBox>(TabSheet1, u"SslBox"_s);
    SslBox->addItems(ServerSslModes());
    ServerOKButton = Named<QPushButton>(TabSheet1, u"ServerOKButton"_s, u"Übernehmen"_s);
    place->addWidget(DbPlaceLabel, 0, 0);
    place->addWidget(DbLocalRadio, 0, 1);
    place->addWidget(DbServerRadio, 0, 2);
    place->addWidget(ServerMissingLabel, 0, 3, 1, 2);
    place->addWidget(ServerOKButton, 0, 5);
    place->addWidget(HostLabel, 1, 0);
    place->addWidget(HostEdit, 1, 1, 1, 2);
    place->addWidget(PortLabel, 1, 3);
    place->addWidget(PortEdit, 1, 4);
    place->addWidget(DbNameLabel, 2, 0);
    place->addWidget(DbNameEdit, 2, 1, 1, 2);
    place->addWidget(UserLabel, 2, 3);
    place->addWidget(UserEdit, 2, 4);
    place->addWidget(SslLabel, 1, 5);
    place->addWidget(SslBox, 2, 5);
    place->setColumnStretch(1, 1);
    place->setColumnStretch(4, 1);
    database->addLayout(place);
    // Without the server engine the choice is shown, but only the local file can be chosen.
    ServerMissingLabel->setVisible(!TDatabaseFile::ServerAvailable());
    DbServerRadio->setEnabled(TDatabaseFile::ServerAvailable());
    // Enables the five server fields only while the server radio is checked. ShowDatabaseChoice
    // repeats this loop because setting a radio that is already checked emits no toggled.
    auto serverFields = [this] {
        const bool on = DbServerRadio->isChecked();
        for (QWidget* w : std::initializer_list<QWidget*>{HostEdit, PortEdit, DbNameEdit, UserEdit, SslBox})
            w->setEnabled(on);
    };
    connect(DbServerRadio, &QRadioButton::toggled, this, serverFields);
    // Status line written by SetStatus, for example during the demo data copy.
    Label12 = Named<QLabel>(TabSheet1, u"Label12"_s, QString());
    // A long path in the status line must not widen the fixed dialog.
    Label12->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    database->addWidget(Label12);
    database->addStretch(1);

    // --- Fälligkeit ---
    DueTabSheet = WhitePage(PageControl1, u"DueTabSheet"_s);
    PageControl1->addTab(DueTabSheet, u"   Fälligkeit   "_s);
    auto* due = new QVBoxLayout(DueTabSheet);
    DueLabel = Named<QLabel>(DueTabSheet, u"DueLabel"_s,
                             u"Prüfintervall in Monaten je Messungstyp (leer: keine Fälligkeit)"_s);
    // Column 0 holds the test type's name (read-only), column 1 the interval in months.
    DueIntervalGrid = Named<QTableWidget>(DueTabSheet, u"DueIntervalGrid"_s);
    DueIntervalGrid->setColumnCount(2);
    DueIntervalGrid->horizontalHeader()->setVisible(false);
    DueIntervalGrid->verticalHeader()->setVisible(false);
    DueIntervalGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DueOKButton = Named<QPushButton>(DueTabSheet, u"DueOKButton"_s, u"Übernehmen"_s);
    // Never shown; its text is the template for the message of a refused interval, its two "%s"
    // filled in DueOKButtonClick.
    DueRefusedLabel =
        Named<QLabel>(DueTabSheet, u"DueRefusedLabel"_s,
                      u"Das Prüfintervall \u201E%s\u201C für %s ist ungültig: erlaubt sind ganze "
                      u"Monate von 1 bis 600 (50 Jahre), leer heißt keine Fälligkeit."_s);
    DueRefusedLabel->setVisible(false);
    due->addWidget(DueLabel);
    due->addWidget(DueIntervalGrid, 1);
    due->addWidget(DueOKButton, 0, Qt::AlignRight);

    // DueOKButtonClick returns a bool; the clicked signal ignores it.
    connect(OKButton, &QPushButton::clicked, this, &TSettingsFrm::OKButtonClick);
    connect(DueOKButton, &QPushButton::clicked, this, &TSettingsFrm::DueOKButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TSettingsFrm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TSettingsFrm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TSettingsFrm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TSettingsFrm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TSettingsFrm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TSettingsFrm::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TSettingsFrm::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TSettingsFrm::Button8Click);
    connect(ServerOKButton, &QPushButton::clicked, this, &TSettingsFrm::ServerOKButtonClick);

    // The pages must exist before ListPages sizes the dialog; FormCreate then fills the company
    // fields from the settings file.
    ListPages();
    Windows::Register(this);
    FormCreate();
}

// The company data are saved once more as the dialog is destroyed.
TSettingsFrm::~TSettingsFrm()
{
    FormDestroy();
}

// Draws the built-in picture at 160 by 50 px, the fixed size of both image fields, so it shows
// unscaled.
QImage TSettingsFrm::DefaultLogo()
{
    QImage logo(160, 50, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // A pressure gauge: dial, scale and needle.
    const QColor blue(0, 84, 159);
    p.setPen(QPen(blue, 3));
    p.drawEllipse(QRectF(5, 5, 40, 40));
    p.setPen(QPen(blue, 1.5));
    // Nine ticks from -135 to +135 degrees: -135 + 8 * 33.75 = 135.
    for (int i = 0; i <= 8; ++i) {
        p.save();
        p.translate(25, 25);
        p.rotate(-135 + i * 33.75);
        p.drawLine(QPointF(0, -16), QPointF(0, -12));
        p.restore();
    }
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    // The needle points up and to the right from the dial's centre at (25, 25).
    p.drawLine(QPointF(25, 25), QPointF(35, 15));
    p.setBrush(blue);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(25, 25), 3, 3);
    QFont font(u"Liberation Sans"_s);
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(blue);
    p.drawText(QRectF(52, 4, 106, 28), Qt::AlignLeft | Qt::AlignVCenter, u"KESTROM"_s);
    font.setPixelSize(10);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRectF(53, 30, 106, 14), Qt::AlignLeft | Qt::AlignVCenter, u"Druckprüftechnik"_s);
    return logo;
}

// Fallback text for each company edit by object name; any other key yields an empty string.
QString TSettingsFrm::DefaultCompanyText(const QString& key)
{
    static const QHash<QString, QString> defaults{
        {u"Edit1"_s, u"Kestrom GmbH"_s},        {u"Edit3"_s, u"Musterstraße 1"_s},
        {u"Edit4"_s, u"12345 Musterstadt"_s},   {u"Edit5"_s, u"info@example.com"_s},
        {u"Edit6"_s, u"Telefon 0123 456789"_s}, {u"Edit7"_s, u"Telefax 0123 456788"_s}};
    return defaults.value(key);
}

// A logo is given only when a file was chosen; the built-in picture shown in Image1 otherwise is
// not returned.
QImage TSettingsFrm::CompanyLogo() const
{
    return Edit8->text().isEmpty() ? QImage() : Image1->Picture();
}

// Builds a drive list entry. An inaccessible drive shows only its letter, "E:". Otherwise, with
// label STICK, file system FAT32, 3221225472 bytes free and folder "/media/x/", the text is "E:
// STICK (/media/x, FAT32, " plus MsgDriveFree with 3072, then ")".
QString TSettingsFrm::DriveEntry(QChar letter, bool accessible, const QString& label,
                                 const QString& fileSystem, qint64 freeBytes, const QString& folder)
{
    const QString text = QString(letter).toUpper() + u':';
    if (!accessible)
        return text;
    QString where;
    if (!folder.isEmpty()) {
        where = folder;
        // Trailing slashes go, but a lone "/" is kept.
        while (where.size() > 1 && where.endsWith(u'/'))
            where.chop(1);
        where = QDir::toNativeSeparators(where) + u", "_s;
    }
    return text + u' ' + label + u" ("_s + where + fileSystem + u", "_s +
           MsgF(u"MsgDriveFree"_s, {QString::number(freeBytes / 1024 / 1024)}) + u")"_s;
}

// An unset company field takes its default, an unset logo path stays empty, and the logo switch
// defaults to on.
void TSettingsFrm::FormCreate()
{
    Guarded(this, [&] {
        const TIniFile file(GetSettingsFileName());
        for (QLineEdit* edit : {Edit1, Edit3, Edit4, Edit5, Edit6, Edit7})
            edit->setText(
                file.ReadString(kSection, edit->objectName(), DefaultCompanyText(edit->objectName())));
        Edit8->setText(file.ReadString(kSection, u"Edit8"_s, QString()));
        CheckBox3->setChecked(file.ReadBool(kSection, u"CheckBox3"_s, true));
        ShowLogo();
    });
}

// The logo file is used only when it is a regular file that loads; otherwise its path is cleared,
// so the next SaveCompanyData stores an empty path, and the built-in picture is shown.
void TSettingsFrm::ShowLogo()
{
    if (RegularFile::Is(Edit8->text())) {
        try {
            Image1->LoadFromFile(Edit8->text());
            return;
        } catch (const TError&) {
            // A logo file that can no longer be read counts as gone.
        }
    }
    Edit8->clear();
    Image1->SetPicture(Image2->Picture());
}

// FormShow reads the flag while exec runs; it is cleared afterwards so a later plain show opens on
// the program page.
int TSettingsFrm::ExecCompanyPage()
{
    m_companyPageFirst = true;
    const int result = exec();
    m_companyPageFirst = false;
    return result;
}

void TSettingsFrm::FormShow()
{
    Guarded(this, [&] {
        SetStatus(QString());
        PageControl1->setCurrentWidget(m_companyPageFirst ? CompanyTabSheet2 : SettingsTabSheet);
        FillDriveList();
        FillDueIntervals();
        CheckBox1->setChecked(NoProt);
        CheckBox2->setChecked(ReportsAsPdfA());
        ShowLogo();
        const QString path = QDir::toNativeSeparators(TDatabase::DatabasePath());
        // The path is shortened in its middle to the label's 393 px; the tooltip keeps it whole.
        Label11->setText(Label11->fontMetrics().elidedText(path, Qt::ElideMiddle, 393));
        Label11->setToolTip(path);
        ShowDatabaseChoice();
    });
}

void TSettingsFrm::ShowDatabaseChoice()
{
    // The server radio is checked only when the stored choice says server and the engine exists;
    // otherwise the local radio is.
    const TDatabaseChoice choice = ReadDatabaseChoice(GetSettingsFileName());
    (choice.server && TDatabaseFile::ServerAvailable() ? DbServerRadio : DbLocalRadio)->setChecked(true);
    HostEdit->setText(choice.address.host);
    PortEdit->setValue(choice.address.port);
    DbNameEdit->setText(choice.address.database);
    UserEdit->setText(choice.address.user);
    SslBox->setCurrentText(choice.address.sslMode);
    const bool on = DbServerRadio->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{HostEdit, PortEdit, DbNameEdit, UserEdit, SslBox})
        w->setEnabled(on);
    // The server keeps its database itself: no file to repair or compact.
    const TDatabase* db = TQ5Database();
    // With no database open both buttons stay enabled; the database functions then report
    // MsgNoDatabase.
    for (QPushButton* b : {Button3, Button4})
        b->setEnabled(!db || !db->OnServer());
}

// The fields are trimmed before the comparison, so text differing only in spaces counts as
// unchanged. Only a real change is written, followed by the MsgServerNextStart message.
void TSettingsFrm::ServerOKButtonClick()
{
    TDatabaseChoice choice;
    choice.server = DbServerRadio->isChecked();
    choice.address.host = HostEdit->text().trimmed();
    choice.address.port = PortEdit->value();
    choice.address.database = DbNameEdit->text().trimmed();
    choice.address.user = UserEdit->text().trimmed();
    choice.address.sslMode = SslBox->currentText();
    Guarded(this, [&] {
        if (choice == ReadDatabaseChoice(GetSettingsFileName()))
            return;
        WriteDatabaseChoice(GetSettingsFileName(), choice);
        Dialogs::Information(this, kTitle, Msg(u"MsgServerNextStart"_s));
    });
}

void TSettingsFrm::FillDriveList()
{
    // Each entry carries its letter; the entry of a chosen card that is not there carries none.
    ComboBox1->clear();
    // When no drive letter was chosen before, no absent entry is added.
    const QChar chosen = DataDrive.toUpper();
    int current = -1;
    for (const Platform::TDriveInfo& drive : Platform::Drives()) {
        // Only what may be the card is offered.
        if (CardDriveFault(drive) != Platform::TCardFault::None)
            continue;
#ifdef Q_OS_WIN
        const QString folder;
#else
        // Two sticks may have the same label; their mount folders tell them apart.
        const QString folder = drive.root;
#endif
        // Each entry's data is its letter; OKButtonClick reads it back.
        ComboBox1->addItem(DriveEntry(drive.letter, DriveAccessible(drive.letter), drive.label,
                                      drive.fileSystem, drive.free, folder),
                           QString(drive.letter));
        // A remembered medium must also match: the same letter holding another medium does not
        // become current.
        if (drive.letter == chosen &&
            (!DataDriveMedium.Known() || MediumOnDrive(drive.letter) == DataDriveMedium))
            current = ComboBox1->count() - 1;
    }
    // A chosen card that is not there is shown as absent, and no other medium takes its place.
    if (current < 0 && chosen.isLetter()) {
        ComboBox1->addItem(MsgF(u"MsgDriveAbsent"_s, {DriveDisplayName(chosen, DataDriveMedium)}), QString());
        current = ComboBox1->count() - 1;
    }
    // With nothing chosen the first drive is taken; with no entries at all the index stays -1.
    if (current < 0 && ComboBox1->count() > 0)
        current = 0;
    ComboBox1->setCurrentIndex(current);
}

// Runs on each program-caused hide, so OK, closing and exec's end all save the company data.
void TSettingsFrm::FormHide()
{
    // Closing the dialog confirms the company data; the report pages read the logo switch from the
    // settings file, so it goes there at once too.
    Guarded(this, [&] { SaveCompanyData(); });
}

void TSettingsFrm::FormDestroy()
{
    GuardedAtEnd([&] { SaveCompanyData(); }, false);
}

// Writes all seven company edits, the hidden logo path included, and the logo switch, between
// BeginGroup and EndGroup.
void TSettingsFrm::SaveCompanyData()
{
    TIniFile file(GetSettingsFileName());
    file.BeginGroup();
    for (QLineEdit* edit : {Edit1, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        file.WriteString(kSection, edit->objectName(), edit->text());
    file.WriteBool(kSection, u"CheckBox3"_s, CheckBox3->isChecked());
    file.EndGroup();
}

// Closing then hides the dialog, and FormHide saves the company data as well.
void TSettingsFrm::OKButtonClick()
{
    // The medium on the chosen letter is remembered with it, so that a card operation can tell it
    // from a medium that takes the letter later. The entry of an absent card keeps the choice.
    if (const QString letter = ComboBox1->currentData().toString(); !letter.isEmpty())
        ChooseDataDrive(letter.at(0));
    // Set before the guarded save, so the switch holds for this run even when writing the file
    // fails.
    NoProt = CheckBox1->isChecked();
    // The report pages read it from the settings file, so it goes there at once; the card drive
    // and the protocol switch too, so that a session that ends before the program keeps them.
    Guarded(this, [&] {
        SetReportsAsPdfA(CheckBox2->isChecked());
        SaveSettings();
    });
    close();
}

void TSettingsFrm::Button1Click()
{
    // The company data are in effect as they are typed; the button writes them down.
    Guarded(this, [&] { SaveCompanyData(); });
}

// Cancelling leaves everything as it was. The picture is loaded before the path is stored, so a
// file that fails to load leaves the previous path in place.
void TSettingsFrm::Button2Click()
{
    Guarded(this, [&] {
        Dialogs::TFileRequest request;
        request.filter = u"Bitmaps (*.bmp *.BMP *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG)"_s;
        if (!Edit8->text().isEmpty())
            request.folder = QFileInfo(Edit8->text()).absolutePath();
        const QString path = Dialogs::OpenFile(this, request);
        if (path.isEmpty())
            return;
        Image1->LoadFromFile(path);
        Edit8->setText(path);
    });
}

void TSettingsFrm::Label11Click()
{
    // The trailing slash marks the path as a folder for OpenOrTell.
    Guarded(this, [&] { OpenOrTell(this, GetDataFolder() + u'/'); });
}

// True only when a database exists and its customer table is active; otherwise tells the user and
// returns false.
bool TSettingsFrm::TablesOpen()
{
    TDatabase* db = TQ5Database();
    if (db && db->KundenTable->Active())
        return true;
    Dialogs::Information(this, Msg(u"Label8"_s), Msg(u"Label87"_s));
    return false;
}

// The inner block closes the progress window before the cursor is restored and the result box
// appears.
void TSettingsFrm::Button3Click()
{
    Guarded(this, [&] {
        if (!Dialogs::Ask(this, Msg(u"Label85"_s), Compose({Msg(u"Label83"_s), Msg(u"Label84"_s)})))
            return;
        TDatabase* db = TQ5Database();
        if (!db)
            throw OwnMessages::Error(u"MsgNoDatabase"_s, {});
        TWaitCursor busy;
        {
            TWaitScope wait(Msg(u"Label85"_s), 0, 100);
            // Progress runs from 0 to 100, the range given to the wait window.
            db->RepairDatabase([&](int percent) { wait.Step(percent); });
        }
        busy.Restore();
        Dialogs::Information(this, Msg(u"Label85"_s), Compose({Msg(u"Label86"_s), Msg(u"Label87"_s)}));
    });
}

void TSettingsFrm::Button4Click()
{
    Guarded(this, [&] {
        if (!Dialogs::Ask(this, Msg(u"Label89"_s), Compose({Msg(u"Label88"_s), Msg(u"Label84"_s)})))
            return;
        TDatabase* db = TQ5Database();
        if (!db)
            throw OwnMessages::Error(u"MsgNoDatabase"_s, {});
        TWaitCursor busy;
        {
            // Only a damaged file takes long: it is repaired, and the copy of its rows is shown.
            TWaitScope wait(Msg(u"Label89"_s), 0, 100);
            db->CompactDatabase([&](int percent) { wait.Step(percent); });
        }
        busy.Restore();
        Dialogs::Information(this, Msg(u"Label89"_s), Compose({Msg(u"Label90"_s), Msg(u"Label87"_s)}));
    });
}

void TSettingsFrm::Button5Click()
{
    Guarded(this, [&] {
        if (!Dialogs::Ask(this, Msg(u"Label92"_s), Compose({Msg(u"Label91"_s), Msg(u"Label84"_s)})))
            return;
        TDatabase* db = TQ5Database();
        if (!db)
            throw OwnMessages::Error(u"MsgNoDatabase"_s, {});
        // The browser is shown anew afterwards so it lists no rows that were deleted.
        db->EmptyTables();
        RefreshBrowser();
        Dialogs::Information(this, Msg(u"Label92"_s), Msg(u"Label93"_s));
    });
}

void TSettingsFrm::Button6Click()
{
    Guarded(this, [&] {
        if (!TablesOpen())
            return;
        const QString text = Compose({Msg(u"Label94"_s), Msg(u"Label95"_s), Msg(u"Label96"_s), QString(),
                                      Msg(u"Label97"_s), QString(), Msg(u"Label84"_s)});
        // Only Yes goes on; No and Cancel both stop before a file is asked for.
        if (Dialogs::Message(this, Msg(u"Label84"_s), text, Dialogs::Icon::Question,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
            return;
        Dialogs::TFileRequest request;
        request.filter = u"CSV (*.csv *.CSV);;TXT (*.txt *.TXT);;"_s + Msg(u"MsgAllFiles"_s);
        const QString path = Dialogs::OpenFile(this, request);
        if (path.isEmpty())
            return;
        ImportCustomers(path);
        RefreshBrowser();
    });
}

void TSettingsFrm::Button7Click()
{
    Guarded(this, [&] {
        if (!TablesOpen())
            return;
        Dialogs::TFileRequest request;
        request.save = true;
        request.folder = GetDocumentsFolder();
        // The time's colons are removed: if FormatTime gives 14:05:09, the proposed name is
        // Customers_140509.csv.
        request.fileName = u"Customers_"_s + FormatTime(Platform::Now().time()).remove(u':') + u".csv"_s;
        request.filter = u"CSV (*.csv);;TXT (*.txt)"_s;
        request.defaultSuffix = u"CSV"_s;
        const QString path = Dialogs::SaveFile(this, request);
        if (path.isEmpty())
            return;
        ExportCustomers(path);
    });
}

// Collects which customers had characters replaced while writing, for the closing message.
void TSettingsFrm::ExportCustomers(const QString& fileName)
{
    TReplacedCharacters replaced;
    ::ExportCustomers(*TQ5Database()->KundenTable, fileName, &replaced);
    QString text = Msg(u"Label9"_s);
    if (replaced.count > 0) {
        // The customers by number, as many as a message box holds.
        QStringList shown = replaced.customers.mid(0, 10);
        if (replaced.customers.size() > shown.size())
            shown.append(u"\u2026"_s);
        // The count of replacements, the number of customers and the list fill MsgExportReplaced,
        // on its own line after Label9.
        text += u'\r' + MsgF(u"MsgExportReplaced"_s,
                             {QString::number(replaced.count), QString::number(replaced.customers.size()),
                              shown.join(u", "_s)});
    }
    Dialogs::Information(this, kTitle, text);
}

void TSettingsFrm::ImportCustomers(const QString& fileName)
{
    ::ImportCustomers(*TQ5Database()->KundenTable, fileName);
    Dialogs::Information(this, kTitle, Msg(u"Label10"_s));
}

// The repaint happens at once, so the status shows while the demo data copy keeps the event loop
// from running.
void TSettingsFrm::SetStatus(const QString& text)
{
    Label12->setText(text);
    Label12->repaint();
}

void TSettingsFrm::Button8Click()
{
    Guarded(this, [&] {
        TCardWindowReport report(this);
        report.status = [this](const QString& text) { SetStatus(text); };
        // The card operation reports its progress through the status line above.
        CopyDemoDataToCard(report, kTitle);
    });
}

// Shows 15 test types, numbered 0 to 14, whose names are catalogue entries 13 + type, Label13 to
// Label27.
void TSettingsFrm::FillDueIntervals()
{
    // The test types by their names in the current language (catalogue entries Label13 to Label27).
    const QHash<int, int> months = ReadDueIntervals(GetSettingsFileName());
    DueIntervalGrid->setRowCount(15);
    for (int type = 0; type < 15; ++type) {
        auto* name = new QTableWidgetItem(Msg(u"Label"_s + QString::number(13 + type)));
        name->setFlags(Qt::ItemIsEnabled);
        DueIntervalGrid->setItem(type, 0, name);
        // A type with no interval, or with one of zero or less, shows an empty cell.
        DueIntervalGrid->setItem(
            type, 1,
            new QTableWidgetItem(months.value(type) > 0 ? QString::number(months.value(type)) : QString()));
    }
}

// Checks each row in turn; the first invalid one is selected and reported, and nothing at all is
// written. Positive intervals are stored, empty ones left out. True only after both the settings
// file and the open database got the intervals; an error caught by Guarded also leaves it false.
bool TSettingsFrm::DueOKButtonClick()
{
    bool stored = false;
    Guarded(this, [&] {
        QHash<int, int> months;
        for (int type = 0; type < DueIntervalGrid->rowCount(); ++type) {
            const QTableWidgetItem* item = DueIntervalGrid->item(type, 1);
            const QString text = item ? item->text() : QString();
            int value = 0;
            if (!ParseDueInterval(text, &value)) {
                DueIntervalGrid->setCurrentCell(type, 1);
                // The typed text and the type's name fill the two "%s" in turn.
                const QStringList parts = DueRefusedLabel->text().split(u"%s"_s);
                const QStringList args{text.trimmed(), DueIntervalGrid->item(type, 0)->text()};
                QString message = parts.value(0);
                for (qsizetype i = 1; i < parts.size(); ++i)
                    message += args.value(i - 1) + parts[i];
                Dialogs::Information(
                    this, PageControl1->tabText(PageControl1->indexOf(DueTabSheet)).trimmed(), message);
                return;
            }
            if (value > 0)
                months.insert(type, value);
        }
        WriteDueIntervals(GetSettingsFileName(), months);
        if (TDatabase* db = TQ5Database())
            db->SetDueIntervals(months);
        stored = true;
    });
    return stored;
}

// The list holds the pages' titles as they read now, a page added or a language chosen since
// included; the dialog takes the list's width beside its pages.
void TSettingsFrm::ListPages()
{
    // Clearing and refilling would emit row changes that switch the page; they are blocked, and
    // the current row is set directly afterwards.
    const QSignalBlocker quiet(PageList);
    PageList->clear();
    const QFontMetrics fm(PageList->font());
    // One pixel more than the style's focus frame margin on each side, so the focus frame does not
    // touch a title.
    const int margin = PageList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, PageList) + 1;
    int widest = 0;
    for (int i = 0; i < PageControl1->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(PageControl1->tabText(i).trimmed()));
    const int rowWidth = widest + 2 * margin + 2 * kPageTitlePadding;
    for (int i = 0; i < PageControl1->count(); ++i) {
        auto* item = new QListWidgetItem(PageControl1->tabText(i).trimmed(), PageList);
        item->setSizeHint(QSize(rowWidth, kPageTitleHeight));
        item->setTextAlignment(Qt::AlignCenter);
    }
    PageList->setFixedWidth(rowWidth + 2 * PageList->frameWidth());
    PageList->setCurrentRow(PageControl1->currentIndex());
    // Height of all rows plus the frame.
    const int listHeight = PageControl1->count() * kPageTitleHeight + 2 * PageList->frameWidth();
    const QSize largest = LargestClientSize();
    // Width is page plus list, capped at the largest client size; height is at least the page's
    // 307 px. Four pages with a 1 px frame need 122 px, so 307 is used.
    setFixedSize(std::min(kPageSize.width() + PageList->width(), largest.width()),
                 std::clamp(listHeight, kPageSize.height(), largest.height()));
}

// Only program-caused shows refill, recentre and reload; a show by the window system, such as
// restoring from minimised, leaves position and fields as they are.
void TSettingsFrm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        ListPages();
    if (QWidget* main = Windows::Find(u"MainFrm"_s); main && main->isVisible() && !event->spontaneous())
        move(main->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSettingsFrm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A hide by the window system, such as minimising, saves nothing.
    if (!event->spontaneous())
        FormHide();
}

bool TSettingsFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label11 && event->type() == QEvent::MouseButtonRelease)
        Label11Click();
    // The release is passed on, so the label still receives its event.
    return QDialog::eventFilter(watched, event);
}
