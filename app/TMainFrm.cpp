/*
 * The program's main window: the database browser it derives from, extended with menus, two logos,
 * a choice of report forms for the selected test, a hidden tools menu and copies of the database
 * to and from a server. The constructor builds the menus and page additions and makes this
 * window's Db the program's database. FormCreate registers the report forms and loads the
 * settings; FormShow loads the languages and opens the database; FormDestroy and SessionEnds save
 * what is unsaved. m_reportForm holds the one open report form, and each new one replaces it.
 * Closed is emitted only when a close of the visible window is accepted.
 */
#include "app/TMainFrm.h"

#include "app/TLangSettingsFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uServerStart.h"
#include "browser/uBrowserText.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/uCompanyData.h"
#include "dialogs/uWindowLanguage.h"
#include "dialogs/WindowRegistry.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uFormulare.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "store/DatabaseCopy.h"
#include "store/DueDates.h"
#include "store/TDatabase.h"
#include "views/TDemoDataFrm.h"
#include "views/TDueTestsFrm.h"
#include "views/TProtocolFrm.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

// Q_INIT_RESOURCE has to be called outside any namespace; it makes the :/logos pictures available
// before MakeLogo loads one.
static void InitLogoResources()
{
    Q_INIT_RESOURCE(logos);
}

namespace {

// Builds one fixed 281 by 40 logo label; the constructor makes two of them, one for the customer
// detail page and one for the tests page.
QLabel* MakeLogo(QWidget* parent, const QString& name)
{
    auto* logo = new QLabel(parent);
    logo->setObjectName(name);
    logo->setFixedSize(281, 40);
    logo->setPixmap(QPixmap(u":/logos/TQ5Logo.png"_s));
    return logo;
}

} // namespace

// "MainFrm" is the name under which TLangSettingsFrm looks this window up as a TDatabaseFrm to
// refresh its column titles.
TMainFrm::TMainFrm(QWidget* parent) : TDatabaseFrm(u"MainFrm"_s, parent)
{
    // The resources must be registered before MakeLogo below loads the logo picture.
    InitLogoResources();
    setWindowTitle(u"TQ5 Report"_s);
    resize(1000, 551);
    setMinimumSize(1000, 500);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    // --- menus ---
    File1 = menuBar()->addMenu(u"&Datei"_s);
    File1->setObjectName(u"File1"_s);
    DueTests1 = File1->addAction(u"Fällige Prüfungen"_s);
    DueTests1->setObjectName(u"DueTests1"_s);
    TransferToServer1 = File1->addAction(u"Lokale Datenbank auf den Server übertragen"_s);
    TransferToServer1->setObjectName(u"TransferToServer1"_s);
    BackupFromServer1 = File1->addAction(u"Sicherung vom Server"_s);
    BackupFromServer1->setObjectName(u"BackupFromServer1"_s);
    Quit1 = File1->addAction(u"&Beenden"_s);
    Quit1->setObjectName(u"Quit1"_s);
    Settings1 = menuBar()->addMenu(u"&Einstellungen"_s);
    Settings1->setObjectName(u"Settings1"_s);
    ProgramSettings1 = Settings1->addAction(u"Programm"_s);
    ProgramSettings1->setObjectName(u"ProgramSettings1"_s);
    Language1 = Settings1->addAction(u"&Sprache"_s);
    Language1->setObjectName(u"Language1"_s);
    Tools1 = menuBar()->addMenu(u"Tools"_s);
    Tools1->setObjectName(u"Tools1"_s);
    Demodata1 = Tools1->addAction(u"Demodaten"_s);
    Demodata1->setObjectName(u"Demodata1"_s);
    AlleKundenmarkieren1 = Tools1->addAction(u"&Alle Kunden markieren"_s);
    AlleKundenmarkieren1->setObjectName(u"AlleKundenmarkieren1"_s);
    // WindowShortcut: Ctrl+A selects all customers wherever the focus is inside this window; the
    // popup entry below calls the same handler.
    AlleKundenmarkieren1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    AlleKundenmarkieren1->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works while the Tools menu is hidden, so the window holds the action too.
    addAction(AlleKundenmarkieren1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    AlleauswhlenStrgA1 = PopupMenu1->addAction(u"Alle auswählen Strg-A"_s);
    AlleauswhlenStrgA1->setObjectName(u"AlleauswhlenStrgA1"_s);
    // customContextMenuRequested reports a grid's position in viewport coordinates, so the popup
    // is placed by mapping from the viewport, not from the grid.
    KundenDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(KundenDBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(KundenDBGrid->viewport()->mapToGlobal(pos)); });

    connect(DueTests1, &QAction::triggered, this, &TMainFrm::DueTests1Click);
    connect(TransferToServer1, &QAction::triggered, this, &TMainFrm::TransferToServer1Click);
    connect(BackupFromServer1, &QAction::triggered, this, &TMainFrm::BackupFromServer1Click);
    connect(Quit1, &QAction::triggered, this, &TMainFrm::Quit1Click);
    connect(ProgramSettings1, &QAction::triggered, this, &TMainFrm::ProgramSettings1Click);
    connect(Language1, &QAction::triggered, this, &TMainFrm::Language1Click);
    connect(Demodata1, &QAction::triggered, this, &TMainFrm::Demodata1Click);
    connect(AlleKundenmarkieren1, &QAction::triggered, this, &TMainFrm::AlleKundenmarkieren1Click);
    connect(AlleauswhlenStrgA1, &QAction::triggered, this, &TMainFrm::AlleauswhlenStrgA1Click);
    connect(FormShowBitBtn, &QPushButton::clicked, this, &TMainFrm::FormShowBitBtnClick);
    // Colours the menu bar once here; event() and Language1Click repeat it after translated
    // captions have changed the menus.
    ApplyMenuColor();

    // --- what the main window adds to the browser's pages ---
    PageControl->setStyleSheet(
        u"QTabWidget#PageControl > QTabBar::tab { min-width: 360px; min-height: 60px; }"_s);

    // The five field labels of the customer detail page, in the same order as the names, each set
    // in bold.
    const QString names[] = {u"Name :"_s, u"Straße : "_s, u"PLZ / Ort : "_s, u"Telefon : "_s,
                             u"Sonstiges : "_s};
    QLabel* labels[] = {Label2, Label3, Label4, Label5, Label6};
    for (int i = 0; i < 5; ++i) {
        labels[i]->setText(names[i]);
        QFont bold = labels[i]->font();
        bold.setBold(true);
        labels[i]->setFont(bold);
    }
    LogoImage2 = MakeLogo(CustomerDetailTabSheet, u"LogoImage2"_s);
    // Only a grid layout takes the logo, in row 0, column 2, at the top right; any other layout
    // leaves it unplaced.
    if (auto* grid = qobject_cast<QGridLayout*>(CustomerDetailTabSheet->layout()))
        grid->addWidget(LogoImage2, 0, 2, Qt::AlignTop | Qt::AlignRight);

    Label27 = new QLabel(u"Verfügbare Messreihen zu diesem Kunden : "_s, MessungenListeTabSheet);
    Label27->setObjectName(u"Label27"_s);
    Label28 = new QLabel(u" Formulare zur Messreihe : "_s, MessungenListeTabSheet);
    Label28->setObjectName(u"Label28"_s);
    LogoImage1 = MakeLogo(MessungenListeTabSheet, u"LogoImage1"_s);
    // Label28 goes in at position 2 of the side column and the logo after everything else; without
    // a layout of that name both stay unplaced.
    if (auto* side = MessungenListeTabSheet->findChild<QVBoxLayout*>(u"MessungenSideLayout"_s)) {
        side->insertWidget(2, Label28);
        side->addWidget(LogoImage1);
    }
    if (auto* row = qobject_cast<QBoxLayout*>(MessungenListeTabSheet->layout())) {
        // The heading above the list: the list's column gets a layout of its own.
        auto* column = new QVBoxLayout;
        row->removeWidget(MessungenDBGrid);
        column->addWidget(Label27);
        column->addWidget(MessungenDBGrid, 1);
        row->insertLayout(0, column, 1);
    }

    // This window's database becomes the program's; the destructor clears it only while it is
    // still this one.
    SetTQ5Database(Db);
}

TMainFrm::~TMainFrm()
{
    // The report form is deleted here explicitly, before the window it was created under goes.
    delete m_reportForm;
    // A database set elsewhere in the meantime is left as it is.
    if (TQ5Database() == Db)
        SetTQ5Database(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Creation, show and destruction steps

void TMainFrm::FormCreate()
{
    // Order matters: the report forms are registered before the choice list and the catalogue are
    // built from them, and the settings are loaded before the catalogue is built.
    Guarded(this, [&] {
        RegisterReportForms();
        SetDateFormat();
        LoadSettings();
        SetReportChoiceList(AvailFrmsComboBox);
        SetReportCatalogueBuilder(&BuildReportCatalogue);
        BuildReportCatalogue();
    });
}

void TMainFrm::FormShow()
{
    Guarded(this, [&] {
        // Let the window paint before the language files and the database are opened.
        QCoreApplication::processEvents();
        // Inside a member this name finds TMainFrm::InitLanguageList, which runs the free function
        // and then recolours the menu bar.
        InitLanguageList();
        // A database this user may not change is not opened: the user was told what to ask for.
        if (TellUnwritableFiles()) {
            // The server the settings choose, when they do; otherwise, or when it cannot be used,
            // the local file.
            OpenChosenDatabase(this, Db);
            // The browser's own show step runs only when the database could be written; otherwise
            // the lists stay closed.
            TDatabaseFrm::FormShow();
        }
        // The tools menu and the status bar stay hidden until the search word is entered.
        SetToolsVisible(false);
        // These buttons get a grey picture for their disabled state.
        AddDisabledGlyphs({KdEditBitBtn, KdPostBitBtn, KdCancelBitBtn, KdAppendBitBtn, KdDeleteBitBtn,
                           MeEditBitBtn, MeCancelBitBtn, MePostBitBtn});
        // The date format is set again after the language files have been loaded.
        SetDateFormat();
    });
}

void TMainFrm::FormDestroy()
{
    // Saves the settings at the program's end, its errors handled by GuardedAtEnd.
    GuardedAtEnd([&] { SaveSettings(); }, true);
}

// Each save is tried on its own, so a failing one does not stop the next. Failures go to the
// protocol window, not a dialog, since the session may end without notice. The same error text is
// written only once: if the settings and the company data both fail with one text, one line is
// written.
void TMainFrm::SessionEnds()
{
    QStringList failures;
    auto attempt = [&](const auto& save) {
        try {
            save();
        } catch (const std::exception& e) {
            if (const QString text = ErrorText(e); !failures.contains(text))
                failures.append(text);
        }
    };
    attempt([] { SaveSettings(); });
    if (auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s))
        attempt([&] { settings->SaveCompanyData(); });
    // The form saves its defaults when "Vorgabe speichern" is ticked, as closing it would.
    if (auto* form = qobject_cast<TReportMasterFrm*>(m_reportForm.data()))
        attempt([&] { form->FormHide(); });
    if (auto* protocol = Windows::Get<TProtocolFrm>(u"ProtocolFrm"_s))
        for (const QString& failure : std::as_const(failures))
            protocol->AppendProtocolLine(failure);
}

// Returns true when nothing stands in the way. Otherwise it warns with one line per unwritable
// file plus a line asking for an administrator, and returns whether the database can be written. A
// read-only settings file alone only warns, and the database still opens.
bool TMainFrm::TellUnwritableFiles()
{
    const QString folder = GetDataFolder();
    // A folder that could not be made counts only when a folder above it refused it; anything else
    // in the way (a file under its name) is told by the file operations as what it is.
    const bool folderTakesFiles = QFileInfo(folder).isDir() ? Platform::FolderTakesFiles(folder)
                                                            : !OwnMessages::FolderIsReadOnly(folder);
    auto writable = [&](const QString& path) {
        return QFileInfo::exists(path) ? Platform::FileTakesWrites(path) : folderTakesFiles;
    };
    const QString database = TDatabase::DatabasePath();
    // The database keeps its write-ahead log beside it, in a file of its own.
    const bool databaseWritable = writable(database) && folderTakesFiles;
    QStringList lines;
    for (const auto& [path, ok] : {std::pair{GetSettingsFileName(), writable(GetSettingsFileName())},
                                   std::pair{database, databaseWritable}})
        if (!ok)
            lines.append(MsgF(u"MsgNoWriteRights"_s, {QDir::toNativeSeparators(path)}));
    if (lines.isEmpty())
        return true;
    lines.append(MsgF(u"MsgAskAdministrator"_s, {QDir::toNativeSeparators(folder)}));
    // The lines are joined with carriage returns into one message.
    Dialogs::Message(this, u"TQ5 Report"_s, lines.join(u'\r'), Dialogs::Icon::Warning, QMessageBox::Ok);
    return databaseWritable;
}

void TMainFrm::InitLanguageList()
{
    ::InitLanguageList();
    ApplyMenuColor();
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // Read before the base class handles the event, because an accepted close hides the window.
    const bool wasOpen = isVisible();
    TDatabaseFrm::closeEvent(event);
    // Closed, which ends the event loop, comes only from an accepted close of a window that was
    // shown; a refused close keeps the program running.
    if (event->isAccepted() && wasOpen)
        emit Closed();
}

bool TMainFrm::event(QEvent* event)
{
    // Translated captions change the menus; their colour goes with them.
    if (event->type() == QEvent::LanguageChange)
        ApplyMenuColor();
    return TDatabaseFrm::event(event);
}

void TMainFrm::ApplyMenuColor()
{
    // The menu bar's background is set from MenuColor's red, green and blue parts through a style
    // sheet.
    const QColor c = MenuColor();
    menuBar()->setStyleSheet(
        u"QMenuBar { background-color: rgb(%1, %2, %3); }"_s.arg(c.red()).arg(c.green()).arg(c.blue()));
}

void TMainFrm::SetToolsVisible(bool visible)
{
    // Hides the Tools menu's entry in the menu bar, with its actions, and the status bar
    // alongside.
    Tools1->menuAction()->setVisible(visible);
    StatusBar->setVisible(visible);
}

// ---------------------------------------------------------------------------------------------
// Search word, transfer guard

void TMainFrm::SearchBitBtnClick()
{
    // The search text is made upper case and trimmed before it is compared, so " tools " and
    // "TOOLS" match a keyword "TOOLS". On a match the field is cleared and no search runs.
    if (TrimBlanks(UpperAZ(SearchEdit->text())) == ToolsKeyword()) {
        SearchEdit->clear();
        m_toolsUnlocked = true;
        SetToolsVisible(true);
        return;
    }
    TDatabaseFrm::SearchBitBtnClick();
}

void TMainFrm::TransferKdBitBtnClick()
{
    const QString title = Msg(u"Label3"_s);
    // A null or blank drive letter means that no data drive has been set.
    if (DataDrive.isNull() || DataDrive == u' ') {
        Dialogs::Information(this, title, Compose({Msg(u"Label1"_s), Msg(u"Label2"_s)}));
        return;
    }
    if (DriveAccessible(DataDrive)) {
        TDatabaseFrm::TransferKdBitBtnClick();
        return;
    }
    // The drive is set but cannot be reached: its letter is named in the message.
    Dialogs::Information(this, title, Compose({MsgF(u"Label4"_s, {QString(DataDrive)}), Msg(u"Label5"_s)}));
}

// ---------------------------------------------------------------------------------------------
// Report choice and report forms

void TMainFrm::MessungenDataSourceDataChange()
{
    TDatabaseFrm::MessungenDataSourceDataChange();
    RefreshReportChoice();
}

void TMainFrm::RefreshReportChoice()
{
    // Stays 0 when the tests table is closed or empty, so the list gets the titles that
    // FittingReportTitles returns for 0.
    int mtnr = 0;
    if (MessungenTable->Active() && !MessungenTable->IsEmpty())
        mtnr = MessungenTable->FieldByName(u"MTNR"_s).AsInteger();
    AvailFrmsComboBox->clear();
    AvailFrmsComboBox->addItems(FittingReportTitles(mtnr));
    // The first title is preselected; an empty list has no selection, so FormShowBitBtnClick does
    // nothing.
    AvailFrmsComboBox->setCurrentIndex(AvailFrmsComboBox->count() > 0 ? 0 : -1);
}

void TMainFrm::FormShowBitBtnClick()
{
    Guarded(this, [&] {
        if (!ListsOpen() || AvailFrmsComboBox->currentIndex() < 0)
            return;
        const QString title = AvailFrmsComboBox->currentText();
        // A title can stand for several forms. Each opening replaces the form before, so the last
        // name's form is the one left open.
        for (const QString& formName : FormNamesForTitle(title))
            OpenReportForm(formName);
        // The choice list is rebuilt after opening.
        RefreshReportChoice();
    });
}

void TMainFrm::OpenReportForm(const QString& formName)
{
    // The registry's class name is the form name with a "T" in front.
    const QString className = u"T"_s + formName;
    // A form this build does not carry leaves the current one as it is.
    if (!ReportFormRegistered(className))
        throw TError(Compose({Msg(u"Label78"_s), className}));
    // The form in use is hidden and deleted only once the new class is known to be registered.
    if (m_reportForm) {
        m_reportForm->hide();
        delete m_reportForm;
    }
    QWidget* form = CreateReportForm(className, ReportContext(), this);
    if (!form)
        throw TError(Compose({Msg(u"Label78"_s), className}));
    // Created under this window, so it goes when the window goes, yet shown in a window of its
    // own.
    form->setWindowFlag(Qt::Window, true);
    m_reportForm = form;
    // The translated captions of the base window's top bar.
    if (auto* master = Windows::Get<TReportMasterFrm>(u"ReportMasterFrm"_s))
        for (QObject* child : master->TopPanel->children()) {
            const QString name = child->objectName();
            if (auto* from = qobject_cast<QAbstractButton*>(child)) {
                if (auto* to = form->findChild<QAbstractButton*>(name))
                    to->setText(from->text());
            } else if (auto* from = qobject_cast<QLabel*>(child)) {
                if (auto* to = form->findChild<QLabel*>(name))
                    to->setText(from->text());
            }
        }
    // Not on top of everything: the user selects tests here beside it and clicks its charts.
    form->show();
}

// Bundles the tables, the company data and the callbacks a report form needs, so that the form
// reaches this window only through them.
TReportContext TMainFrm::ReportContext()
{
    TReportContext context;
    context.customers = KundenTable;
    context.tests = MessungenTable;
    context.readings = MessdatenTable;
    context.companyData = &CompanyData;
    context.message = &Msg;
    context.applyLanguage = [] { ApplyLanguage(Language); };
    context.settingsFile = GetSettingsFileName();
    context.dataFolder = GetDataFolder();
    context.documentsFolder = GetDocumentsFolder();
    context.setDueDate = [this](int test, QDate due) { SetDueDate(*Db, test, due); };
    // The sample company data of a fresh installation never reach a customer's report unasked:
    // the first PDF of the run asks for the real ones.
    context.companyDataUnset = [this] {
        if (m_companyDataAsked)
            return false;
        const TCompanyData company = CompanyData();
        for (const auto& [key, text] :
             {std::pair{u"Edit1"_s, company.name}, std::pair{u"Edit3"_s, company.street},
              std::pair{u"Edit4"_s, company.town}, std::pair{u"Edit5"_s, company.email},
              std::pair{u"Edit6"_s, company.phone}, std::pair{u"Edit7"_s, company.fax}})
            if (text.trimmed() == TSettingsFrm::DefaultCompanyText(key))
                return true;
        return false;
    };
    context.editCompanyData = [this] {
        m_companyDataAsked = true;
        if (auto* dialog = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s))
            dialog->ExecCompanyPage();
    };
    return context;
}

// ---------------------------------------------------------------------------------------------
// Grey pictures

QImage TMainFrm::DisabledGlyph(const QImage& picture)
{
    // Converted to ARGB32 so that every scan line can be read as an array of QRgb.
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb px = line[x];
            // Halving the average and adding 96 keeps the grey between 96 and 223: white
            // (255,255,255) gives 127 + 96 = 223, black gives 96.
            const int g = ((qRed(px) + qGreen(px) + qBlue(px)) / 3) / 2 + 96;
            // The alpha channel is kept, so transparent parts stay transparent.
            line[x] = qRgba(g, g, g, qAlpha(px));
        }
    }
    return grey;
}

void TMainFrm::AddDisabledGlyphs(const QList<QAbstractButton*>& buttons)
{
    for (QAbstractButton* button : buttons) {
        const QIcon icon = button->icon();
        const QList<QSize> sizes = icon.availableSizes(QIcon::Normal);
        // Uses the icon's first normal size, or the button's icon size when none is listed.
        const QImage picture = icon.pixmap(sizes.isEmpty() ? button->iconSize() : sizes.first()).toImage();
        // A missing or non-square picture ends the pass here.
        if (picture.isNull() || picture.width() != picture.height())
            return;
        const int c = picture.width();
        // Enabled picture at the left, its grey copy at c.
        QImage pair(2 * c, c, QImage::Format_ARGB32);
        pair.fill(Qt::transparent);
        QPainter painter(&pair);
        painter.drawImage(0, 0, picture);
        painter.drawImage(c, 0, DisabledGlyph(picture));
        painter.end();
        QIcon twoPart;
        twoPart.addPixmap(QPixmap::fromImage(pair.copy(0, 0, c, c)), QIcon::Normal);
        twoPart.addPixmap(QPixmap::fromImage(pair.copy(c, 0, c, c)), QIcon::Disabled);
        button->setIcon(twoPart);
    }
}

// ---------------------------------------------------------------------------------------------
// Menu entries

void TMainFrm::DueTests1Click()
{
    Guarded(this, [&] {
        auto* due = Windows::Get<TDueTestsFrm>(u"DueTestsFrm"_s);
        // A due-tests window that is not registered is built here under the main window.
        if (!due)
            due = new TDueTestsFrm(this);
        // Translated every time it is opened, so it follows a language chosen since the last time.
        TranslateForm(due, Language);
        due->RefreshBitBtnClick();
        due->show();
        due->raise();
        due->activateWindow();
    });
}

namespace {

// Runs a copy between the local file and the server behind a progress window whose button stops it.
DatabaseCopy::TResult
RunCopy(QWidget* parent, const QString& title, const QString& cancel,
        const std::function<DatabaseCopy::TResult(const DatabaseCopy::TProgress&)>& work)
{
    // The range is per mille of the copy; the window shows only when the copy runs longer than 300
    // ms, and it does not reset itself on reaching the end.
    QProgressDialog progress(title, cancel, 0, 1000, parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    QElapsedTimer pump;
    pump.start();
    return work([&](qint64 done, qint64 total) {
        // The window is updated and events processed at most every 50 ms. The qint64 product
        // avoids an overflow: 3 MB done of 12 MB gives 250.
        if (pump.elapsed() >= 50) {
            progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
            QCoreApplication::processEvents();
            pump.restart();
        }
        // False after a click on the cancel button, which tells the copy to stop.
        return !progress.wasCanceled();
    });
}

} // namespace

void TMainFrm::TransferToServer1Click()
{
    Guarded(this, [&] {
        // Copying is offered only while the database is on a server.
        if (!Db->Database->OnServer()) {
            Dialogs::Information(this, TransferToServer1->text(), Msg(u"MsgNeedsServer"_s));
            return;
        }
        Dialogs::TFileRequest request;
        request.title = TransferToServer1->text();
        // The file dialog starts at the local database in its folder.
        request.folder = QFileInfo(TDatabase::DatabasePath()).absolutePath();
        request.fileName = TDatabase::DatabaseName;
        request.filter = u"TQ5 Report (*.DB *.db);;"_s + Msg(u"MsgAllFiles"_s);
        const QString path = Dialogs::OpenFile(this, request);
        if (path.isEmpty())
            return;
        const TServerAddress server = Db->Database->Server();
        const auto result =
            RunCopy(this, TransferToServer1->text(), KdCancelBitBtn->text(),
                    [&](const auto& step) { return DatabaseCopy::TransferToServer(path, server, step); });
        // The customer list is reread only while it is open and browsing.
        if (KundenTable->Active() && KundenTable->State() == TDataSetState::Browse)
            KundenTable->Refresh();
        Dialogs::Information(this, TransferToServer1->text(), DatabaseCopy::TransferText(result));
    });
}

void TMainFrm::BackupFromServer1Click()
{
    Guarded(this, [&] {
        if (!Db->Database->OnServer()) {
            Dialogs::Information(this, BackupFromServer1->text(), Msg(u"MsgNeedsServer"_s));
            return;
        }
        Dialogs::TFileRequest request;
        // A save dialog, starting in the documents folder, with DB added to a name that has no
        // suffix.
        request.save = true;
        request.title = BackupFromServer1->text();
        request.folder = GetDocumentsFolder();
        request.fileName = TDatabase::DatabaseName;
        request.filter = u"TQ5 Report (*.DB *.db);;"_s + Msg(u"MsgAllFiles"_s);
        request.defaultSuffix = u"DB"_s;
        const QString path = Dialogs::OpenFile(this, request);
        if (path.isEmpty())
            return;
        const TServerAddress server = Db->Database->Server();
        const auto result =
            RunCopy(this, BackupFromServer1->text(), KdCancelBitBtn->text(),
                    [&](const auto& step) { return DatabaseCopy::BackupFromServer(server, path, step); });
        Dialogs::Information(this, BackupFromServer1->text(), DatabaseCopy::BackupText(result, path));
    });
}

void TMainFrm::Quit1Click()
{
    // Goes through closeEvent, whose Closed signal ends the event loop.
    close();
}

void TMainFrm::ProgramSettings1Click()
{
    if (auto* dialog = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s))
        dialog->exec();
}

void TMainFrm::Language1Click()
{
    if (auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s))
        dialog->exec();
    // The menu bar is recoloured after the dialog closes, whether or not the language changed.
    ApplyMenuColor();
}

void TMainFrm::Demodata1Click()
{
    if (auto* dialog = Windows::Get<TDemoDataFrm>(u"DemoDataFrm"_s))
        dialog->exec();
}

void TMainFrm::AlleKundenmarkieren1Click()
{
    Guarded(this, [&] {
        if (!ListsOpen() || KundenTable->IsEmpty())
            return;
        // Repaints are held off while the whole list is selected, so the grid redraws once.
        KundenDBGrid->setUpdatesEnabled(false);
        // The table is moved to its last record before the model's row count is read for the
        // selection.
        KundenTable->Last();
        TGridModel* model = KundenDBGrid->Model();
        // One range from the first cell to the last, selected by whole rows.
        const QItemSelection all(model->index(0, 0),
                                 model->index(model->rowCount() - 1, model->columnCount() - 1));
        KundenDBGrid->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        KundenDBGrid->setUpdatesEnabled(true);
    });
}

void TMainFrm::AlleauswhlenStrgA1Click()
{
    // The popup's entry does the same as the Tools menu's.
    AlleKundenmarkieren1Click();
}
