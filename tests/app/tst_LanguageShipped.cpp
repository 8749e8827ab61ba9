/*
 * Checks the shipped language files and switching between them: installing them without
 * overwriting, their agreement with each other, the fit of the test type names in the MT field,
 * that no German text is left after a switch, that errors raised deep in the code reach the error
 * box in the chosen language, how a read-only data folder is reported, and tours through the
 * windows in French. The helpers in the anonymous namespace gather what a window shows on Qt's own
 * terms rather than through the translation code. Shown keys texts by object name; VisibleTexts
 * and TextsOfEveryPage take whatever is visible and reduce it to words. ErrorCases pairs each way
 * of raising an error with the message entry and the arguments it should produce. Each test runs
 * in a fresh TTestHome, and a program started through StartProgram is destroyed in cleanup before
 * that home.
 */
#include "app/TApplicationStart.h"
#include "app/TLangSettingsFrm.h"
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uShippedFiles.h"
#include "browser/TDBGrid.h"
#include "card/CardExchange.h"
#include "card/ImportRecords.h"
#include "card/MeasurementFile.h"
#include "card/TCardImport.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/TLangResFrm.h"
#include "dialogs/TWaitFrm.h"
#include "dialogs/uWindowLanguage.h"
#include "dialogs/WindowRegistry.h"
#include "pdf/uPDF.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/page/TImage.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/TDatabase.h"
#include "tests/common/Immutable.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "views/TCardWindowReport.h"
#include "views/uXLSExport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What a user reads on a window: every label, push button, check box, radio button, menu item and tab
// page that has a name, found here on its own terms (not through the translation code) so that a kind the
// translation overlooks shows up as a German text left behind.
struct TShown
{
    // The object name, which is also the key looked up in the window's section of a language file.
    QString key;
    // The text exactly as shown at the moment Shown ran, untrimmed.
    QString text;
};

// Walks every named descendant in findChildren order. Callers compare two runs element by element,
// so they rely on the same order and the same set of children before and after a language switch.
// A QMenu is tested before the final QWidget branch because a menu is a widget too, and a menu
// left to that branch would never be taken as a tab page anyway.
QList<TShown> Shown(QWidget* window)
{
    QList<TShown> out;
    for (QObject* o : window->findChildren<QObject*>()) {
        const QString name = o->objectName();
        // Unnamed objects have no key to look up, and the qt_ and _q_ prefixes mark Qt's internal
        // children.
        if (name.isEmpty() || name.startsWith(u"qt_"_s) || name.startsWith(u"_q_"_s))
            continue;
        // Windows of their own that a window owns are no part of it, nor is the status bar's text.
        bool elsewhere = false;
        // Climbs to the window. Any ancestor that is a top-level window other than a menu, or that
        // is a status bar, puts the object elsewhere. A popup menu counts as a window in Qt, yet
        // its items still belong to this window.
        for (QObject* p = o->parent(); p && p != window; p = p->parent())
            if (auto* pw = qobject_cast<QWidget*>(p);
                pw && ((pw->isWindow() && !qobject_cast<QMenu*>(pw)) || qobject_cast<QStatusBar*>(pw)))
                elsewhere = true;
        if (elsewhere)
            continue;
        // A label that shows a pixmap has no text to compare, so it falls through all the branches
        // and is dropped.
        if (auto* l = qobject_cast<QLabel*>(o); l && l->pixmap().isNull())
            out.append({name, l->text()});
        else if (auto* b = qobject_cast<QPushButton*>(o))
            out.append({name, b->text()});
        else if (auto* c = qobject_cast<QCheckBox*>(o))
            out.append({name, c->text()});
        else if (auto* r = qobject_cast<QRadioButton*>(o))
            out.append({name, r->text()});
        else if (auto* a = qobject_cast<QAction*>(o))
            out.append({name, a->text()});
        else if (auto* m = qobject_cast<QMenu*>(o)) {
            // A context menu has no caption; a menu in a bar or menu is a menu item.
            if (!m->menuAction()->associatedObjects().isEmpty())
                out.append({name, m->title()});
        } else if (auto* page = qobject_cast<QWidget*>(o)) {
            // A tab page's parent is the QTabWidget's inner QStackedWidget, whose own parent is
            // the QTabWidget. Only a widget found by indexOf in that tab widget counts, and its
            // text is the tab's caption.
            auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (tabs && tabs->indexOf(page) >= 0)
                out.append({name, tabs->tabText(tabs->indexOf(page))});
        }
    }
    return out;
}

// Texts that are the same word in English or French as in German.
bool SameInBothLanguages(const QString& german)
{
    // The lookup trims its input, so these entries must be given in trimmed form.
    static const QStringList same{
        u"TQ5 Report 1.075"_s, u"Name"_s, u"Information"_s, u"OK"_s, u"Tools"_s, u"T1 / °C"_s, u"T2 / °C"_s,
        u"dT / °C"_s, u"4Pa / Pa"_s, u"Flow / m/s"_s, u"Port :"_s, u"TLS :"_s, u"Server"_s,
        // libpq's TLS modes, which the settings offer under libpq's names.
        u"disable"_s, u"allow"_s, u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    return same.contains(german.trimmed());
}

// Every "section.key" of an INI file.
QStringList KeysOf(const QString& path)
{
    // Keys carry their section, as in "SettingsFrm.Button3", so that the same key name in two
    // sections stays distinct when lists are subtracted.
    const TIniFile file(path);
    QStringList out;
    for (const QString& section : file.ReadSections())
        for (const QString& key : file.ReadSection(section))
            out.append(section + u'.' + key);
    return out;
}

// Counts "%s" only. For example, "Auf Laufwerk %s: kann nicht zugegriffen werden." gives 1, and a
// translation must give the same count.
int Placeholders(const QString& text)
{
    return int(text.count(u"%s"_s));
}

// Only what has words: numbers, marks, paths and codes of one to three capitals (field names,
// language codes, file types) are no language's.
QStringList Words(const QStringList& texts)
{
    // The whole text must be one to three capitals: "KN" and "FRA" match, while "Name" and "Tools"
    // do not.
    static const QRegularExpression code(u"^[A-Z]{1,3}$"_s);
    QStringList words;
    for (QString text : texts) {
        text = text.trimmed();
        // The mnemonic marker is removed before testing, so "&OK" becomes "OK" and is then dropped
        // as a code of two capitals.
        text.remove(u'&');
        // A text is kept only if it has at least one letter, is not a capitals code and is not an
        // absolute path. For example, "12,5" and "/tmp/a.xls" are dropped, while "Fortfahren ?" is
        // kept.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }) &&
            !code.match(text).hasMatch() && !QDir::isAbsolutePath(text))
            words.append(text);
    }
    return words;
}

// Every text a user reads on a window as it stands: its title, the labels, buttons, check boxes and
// group titles that are visible, the tab titles, the column titles of its lists and every item
// of its menu bar, menus included. Found on Qt's own terms, whatever the translation knows of.
QStringList VisibleTexts(QWidget* window)
{
    // The title comes first, even for a window whose title may be dropped later by Words.
    QStringList out{window->windowTitle()};
    // std::function makes the lambda recursive. A submenu adds its own title and is then
    // descended, while hidden actions and separators contribute nothing.
    std::function<void(QMenu*)> menu = [&](QMenu* m) {
        out.append(m->title());
        for (QAction* a : m->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            if (a->menu())
                menu(a->menu());
            else
                out.append(a->text());
        }
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo skips widgets hidden inside the window, such as those on tab pages that are
        // not current, which is why TextsOfEveryPage cycles the pages. Separate top-level windows
        // other than the window itself are skipped.
        if (!w->isVisibleTo(window) || (w->isWindow() && w != window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->pixmap().isNull())
            out.append(l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out.append(b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            out.append(g->title());
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Every item of a combo box is taken, not only the current one.
            for (int i = 0; i < c->count(); ++i)
                out.append(c->itemText(i));
        } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                out.append(t->tabText(i));
        } else if (auto* v = qobject_cast<QTableView*>(w);
                   v && v->model() && v->horizontalHeader()->isVisible()) {
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (!v->isColumnHidden(c))
                    out.append(v->model()->headerData(c, Qt::Horizontal).toString());
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions())
                if (a->isVisible() && a->menu())
                    menu(a->menu());
        }
    }
    // Numbers, codes, paths and empty texts are filtered out only at the end, after collection.
    return Words(out);
}

// The same on every page of every tab of the window, each page shown in turn.
QStringList TextsOfEveryPage(QWidget* window)
{
    // Starts with the window as it stands, then adds each page of each tab widget.
    QStringList out = VisibleTexts(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // Its own page in the tabs around it first, so that it can be seen at all.
        for (QWidget* w = tabs; w && w != window; w = w->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
            if (auto* outer = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                outer->setCurrentWidget(w);
        }
        // The whole window is collected again for every page, so texts repeat. Callers only test
        // membership, so the repeats do no harm.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            out += VisibleTexts(window);
        }
        // Going back to the first page leaves the window as a later tour expects to find it.
        tabs->setCurrentIndex(0);
    }
    return out;
}

// The texts of the message box that raise() shows through the real dialog seam, answered with
// answer.
QStringList BoxTexts(const std::function<void()>& raise, QMessageBox::StandardButton answer)
{
    QStringList texts;
    // The zero-delay timer fires only once an event loop runs, which the message box's own modal
    // loop provides inside raise(). The callback reads the box and clicks answer, which closes it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without an active modal box nothing is read, and the result stays empty.
        if (!box)
            return;
        texts = VisibleTexts(box);
        box->button(answer)->click();
    });
    // Must follow the timer: raise() does not return while the box is open.
    raise();
    return texts;
}

// Makes a folder take no new files for its lifetime: without write permission, and where
// permissions do not bind (root), immutable.
class TReadOnlyFolder
{
public:
    // Where permissions do not bind, the immutable flag is set instead, and m_immutable records
    // whether that worked so that the destructor undoes only what was done.
    explicit TReadOnlyFolder(const QString& folder) : m_folder(folder)
    {
        if (!PermissionsBind()) {
            m_immutable = SetImmutable(folder, true);
            return;
        }
        // Owner read and execute only: the folder can still be listed and entered, but no file can
        // be created in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~TReadOnlyFolder()
    {
        // Clears the immutable flag first when it was set, then gives the owner read, write and
        // execute whichever way was used.
        if (m_immutable)
            SetImmutable(m_folder, false);
        QFile::setPermissions(m_folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Copying is disabled, since each copy would restore the folder on its own.
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;
    // True when no file can be made in the folder now.
    bool Works() const { return !QFile(m_folder + u"/probe"_s).open(QIODevice::WriteOnly); }

private:
    QString m_folder;
    bool m_immutable = false;
};

// Sends one customer to the card in drive E, mapped to card when given and missing otherwise.
void TransferOneCustomer(const QString& folder, const QString& card)
{
    // Installs a drive provider for drive E for the duration of the call. The destructor removes
    // the provider and blanks DataDrive again, even when the transfer throws.
    struct TDrive
    {
        Platform::TMappedDrives drives;
        TDrive() { Platform::SetDriveProvider(&drives); }
        ~TDrive()
        {
            Platform::SetDriveProvider(nullptr);
            DataDrive = u' ';
        }
    } drive;
    // With an empty card, no mapping is added and drive E cannot be found, which is the "drive not
    // found" case.
    if (!card.isEmpty())
        drive.drives.Add(u'E', card);
    DataDrive = u'E';
    TDatabase db;
    db.OpenOrCreate(folder + u"/T.DB"_s);
    // A customer with KN 1 is added to T.DB in folder and passed to the transfer by its bookmark,
    // together with a report bound to a wait window.
    db.KundenTable->Append();
    db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"1"_s);
    db.KundenTable->Post();
    TWaitFrm wait;
    TCardWindowReport report;
    report.waitFrm = &wait;
    TransferCustomersToCard({&db, &report}, {db.KundenTable->GetBookmark()});
}

// An error raised by the code that meets it, and the own message the error box must show for it.
struct TErrorCase
{
    // The message entry, used both as a key in the LangResFrm section and as a key for
    // TMessageCatalogue's built-in German.
    QString entry;
    // Its arguments, given the folder the case works in; with a reason, the last one is the
    // reason's entry, whose text fills it.
    std::function<QStringList(const QString& folder)> args;
    // Empty when the case has no reason.
    QString reason;
    // Runs the code that throws; the test wraps it in Guarded.
    std::function<void(const QString& folder)> raise;
    // Questions asked before the error, each answered Yes.
    int questions = 0;
};

const QMap<QString, TErrorCase>& ErrorCases()
{
    // Wraps a constant argument list as a function of the folder that ignores the folder.
    auto fixed = [](QStringList args) { return [args](const QString&) { return args; }; };
    // Built once, on first use. QMap keeps its keys sorted, so the data rows come out in
    // alphabetical order.
    static const QMap<QString, TErrorCase> cases{
        {u"card: integer"_s,
         {u"MsgNoInteger"_s, fixed({u"x1"_s}), {}, [](const QString&) { StrToInt(u"x1"_s); }}},
        {u"card: decimal"_s,
         {u"MsgNoFloat"_s, fixed({u"1,5"_s}), {}, [](const QString&) { StrToFloat(u"1,5"_s); }}},
        {u"card: time"_s,
         {u"MsgNoTime"_s, fixed({u"25:99"_s}), {}, [](const QString&) { StrToTime(u"25:99"_s); }}},
        {u"card: date"_s,
         {u"MsgNoDate"_s, fixed({u"31.02.24"_s}), {}, [](const QString&) { StrToCardDate(u"31.02.24"_s); }}},
        {u"card: reading beyond the calendar"_s,
         {u"MsgOutOfCalendar"_s,
          fixed({u"3"_s, u"1e300"_s}),
          {},
          [](const QString&) {
              // A reading taken at 10:00:00 on 01.02.24 with IN at 1e300. The moment of reading 2
              // then lies beyond the calendar, and the message is expected with the arguments 3
              // and 1e300.
              TMessdaten test;
              test.SD = u"01.02.24"_s;
              test.SU = u"10:00:00"_s;
              test.IN = u"1e300"_s;
              test.Prepare();
              QDate date;
              QTime time;
              test.MomentOf(2, &date, &time);
          }}},
        {u"card: drive not found"_s,
         {u"MsgDriveNotFound"_s,
          fixed({u"E"_s}),
          {},
          [](const QString& folder) { TransferOneCustomer(folder, {}); },
          1}},
        // Emptying the card deletes files only: the folder stays where the customer file should go.
        {u"card: customer file is a folder"_s,
         {u"MsgCannotWrite"_s,
          [](const QString& folder) {
              // The path in native separators, then the reason entry, which the test replaces with
              // the reason's text.
              return QStringList{QDir::toNativeSeparators(folder + u"/card/TQ5_1.DAT"_s), u"MsgIsAFolder"_s};
          },
          u"MsgIsAFolder"_s,
          [](const QString& folder) {
              // The child x keeps the folder TQ5_1.DAT from being empty.
              QVERIFY(QDir(folder).mkpath(u"card/TQ5_1.DAT/x"_s));
              TransferOneCustomer(folder, folder + u"/card"_s);
          },
          1}},
        // Listed, then gone before it was read.
        {u"card: file vanished"_s,
         {u"MsgCannotRead"_s,
          [](const QString& folder) {
              // GONE.DAT is never written, so the import meets a file that is not there.
              return QStringList{QDir::toNativeSeparators(folder + u"/GONE.DAT"_s), u"MsgNotFound"_s};
          },
          u"MsgNotFound"_s,
          [](const QString& folder) {
              TDatabase db;
              db.OpenOrCreate(folder + u"/T.DB"_s);
              TCardImport().ImportFile(db.KundenTable, db.MessungenTable, db.MessdatenTable,
                                       folder + u"/GONE.DAT"_s);
          }}},
        {u"card: line too long"_s,
         {u"Label108"_s,
          [](const QString& folder) {
              return QStringList{QDir::toNativeSeparators(folder + u"/LANG.DAT"_s), u"2"_s,
                                 QString::number(TLineReader::MaxLineBytes)};
          },
          {},
          [](const QString& folder) {
              // The second line is one byte over MaxLineBytes; the first line reads normally.
              QVERIFY(WriteAll(folder + u"/LANG.DAT"_s,
                               "KN=1\r\n" + QByteArray(TLineReader::MaxLineBytes + 1, '7') + "\r\n"));
              QFile file(folder + u"/LANG.DAT"_s);
              QVERIFY(file.open(QIODevice::ReadOnly));
              TLineReader reader(file, QDir::toNativeSeparators(file.fileName()));
              QString line;
              while (reader.ReadLine(&line)) {
              }
          }}},
        {u"worksheet: too many rows"_s,
         {u"MsgSheetRows"_s,
          fixed({QString::number(XlsMaxRows)}),
          {},
          [](const QString& folder) {
              // One column and XlsMaxRows + 1 rows, one more than the expected limit.
              ExportCellsToXls(
                  1, XlsMaxRows + 1, [](int, int) { return QString(); }, folder + u"/a.xls"_s);
          }}},
        {u"worksheet: folder missing"_s,
         {u"MsgCannotWrite"_s,
          [](const QString& folder) {
              return QStringList{QDir::toNativeSeparators(folder + u"/none/a.xls"_s), u"MsgNotFound"_s};
          },
          u"MsgNotFound"_s,
          [](const QString& folder) {
              // The subfolder none is never made.
              ExportGridToXls(QList<QStringList>{{u"1"_s}}, folder + u"/none/a.xls"_s);
          }}},
        {u"logo: not a picture"_s,
         {u"MsgNoPicture"_s,
          [](const QString& folder) {
              return QStringList{QDir::toNativeSeparators(folder + u"/logo.png"_s)};
          },
          {},
          [](const QString& folder) {
              // Plain text under a .png name.
              QVERIFY(WriteAll(folder + u"/logo.png"_s, "no picture"));
              TImage().LoadFromFile(folder + u"/logo.png"_s);
          }}},
        {u"PDF: folder missing"_s,
         {u"MsgCannotWrite"_s,
          [](const QString& folder) {
              return QStringList{QDir::toNativeSeparators(folder + u"/none/a.pdf"_s), u"MsgNotFound"_s};
          },
          u"MsgNotFound"_s,
          [](const QString& folder) {
              // The PDF is begun and finished in a folder that does not exist.
              TPrintPDF pdf;
              pdf.FileName = folder + u"/none/a.pdf"_s;
              pdf.BeginDocument();
              pdf.FinishDocument();
          }}},
        {u"store: value of a field"_s,
         {u"MsgNoInteger"_s,
          fixed({u"12a"_s}),
          {},
          [](const QString& folder) {
              TDatabase db;
              db.OpenOrCreate(folder + u"/T.DB"_s);
              db.MessungenTable->Append();
              // "12a" is given to MKUNDENID, which the case expects to be an integer field.
              db.MessungenTable->FieldByName(u"MKUNDENID"_s).SetAsString(u"12a"_s);
          }}},
        {u"store: empty table"_s,
         {u"MsgEmptyTable"_s,
          fixed({u"KundenTable"_s}),
          {},
          [](const QString& folder) {
              TDatabase db;
              db.OpenOrCreate(folder + u"/T.DB"_s);
              // Deleting from an empty customer table.
              db.DeleteCurrentCustomer();
          }}},
        {u"store: file is a folder"_s,
         {u"MsgDbIsFolder"_s,
          [](const QString& folder) { return QStringList{QDir::toNativeSeparators(folder)}; },
          {},
          [](const QString& folder) {
              TDatabase db;
              // The data folder itself is given as the database file.
              db.OpenOrCreate(folder);
          }}},
        {u"anything else"_s, {u"MsgUnknownError"_s, fixed({}), {}, [](const QString&) { throw 1; }}},
        {u"settings: repair without a database"_s,
         {u"MsgNoDatabase"_s,
          fixed({}),
          {},
          [](const QString&) {
              // The settings dialog without a database: Button3Click asks one question, then
              // raises the error.
              TSettingsFrm settings;
              settings.Button3Click();
          },
          1}},
    };
    return cases;
}

} // namespace

class TShippedLanguageTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<TTestHome>();
        Language = u"ENG"_s;
    }
    void cleanup()
    {
        m_program.reset();
        Platform::SetUserLocale(std::nullopt);
        SetReportCatalogueBuilder({});
        m_home.reset();
    }

    void installingPutsMissingFilesInPlaceAndNeverOverwrites()
    {
        // The first install reports each file it wrote. Every offered language file must be among
        // them, byte-equal to the shipped copy, and writable so that the program can add keys to
        // it later.
        const QStringList first = InstallShippedFiles();
        for (const QString& code : OfferedLanguages()) {
            QVERIFY(first.contains(LanguageFileName(code)));
            QCOMPARE(ReadAll(LanguageFileName(code)), ReadAll(ShippedLanguageFile(code)));
            QVERIFY(QFileInfo(LanguageFileName(code)).isWritable());
        }
        // The demo data comes from the resource folder :/shipped/Demodata and holds only .DAT
        // files, at least three of them.
        const QString demo = GetDataFolder() + u"/Demodata"_s;
        const QStringList demoFiles = QDir(demo).entryList(QDir::Files, QDir::Name);
        QVERIFY(demoFiles.size() >= 3);
        for (const QString& name : demoFiles) {
            QVERIFY(name.endsWith(u".DAT"_s));
            QCOMPARE(ReadAll(demo + u'/' + name), ReadAll(u":/shipped/Demodata/"_s + name));
        }

        // A language file that was extended, and a Demodata folder that was changed, stay as they are.
        QVERIFY(WriteAll(LanguageFileName(u"FRA"_s), "[MainFrm]\r\nFile1=&Dossier\r\n"));
        // With DEU and one demo file removed, a second install writes back only DEU. The demo
        // folder is not refilled because it already exists, and the changed FRA file is left as it
        // is.
        QVERIFY(QFile::remove(LanguageFileName(u"DEU"_s)));
        QVERIFY(QFile::remove(demo + u'/' + demoFiles.first()));
        QCOMPARE(InstallShippedFiles(), QStringList{LanguageFileName(u"DEU"_s)});
        QCOMPARE(ReadAll(LanguageFileName(u"FRA"_s)), QByteArray("[MainFrm]\r\nFile1=&Dossier\r\n"));
        QCOMPARE(QDir(demo).entryList(QDir::Files).size(), demoFiles.size() - 1);
    }

    void shippedFilesAgreeWithEachOther()
    {
        // The German file is the reference that the two other files are checked against.
        const TIniFile deu(ShippedLanguageFile(u"DEU"_s));
        for (const QString& code : {u"ENG"_s, u"FRA"_s}) {
            const TIniFile other(ShippedLanguageFile(code));
            // The same sections, in the same order.
            QCOMPARE(other.ReadSections(), deu.ReadSections());
            for (const QString& window : LanguageAwareWindows()) {
                // Each window section needs its caption key. The caption must differ from the bare
                // window name, which is what a file written without translations holds; and,
                // except for MainFrm, it must differ from the German caption.
                QVERIFY2(other.ValueExists(window, window + u"Caption"_s), qPrintable(code + u' ' + window));
                const QString title = other.ReadString(window, window + u"Caption"_s, {});
                QVERIFY2(title != window, qPrintable(code + u' ' + window));
                if (window != u"MainFrm"_s)
                    QVERIFY2(title != deu.ReadString(window, window + u"Caption"_s, {}),
                             qPrintable(code + u' ' + window));
                // The same keys per window, in the same order.
                QCOMPARE(other.ReadSection(window), deu.ReadSection(window));
                for (const QString& key : deu.ReadSection(window)) {
                    const QString german = deu.ReadString(window, key, {});
                    const QString translated = other.ReadString(window, key, {});
                    const QString where = code + u' ' + window + u'.' + key + u": "_s + translated;
                    // A translation keeps the count of "%s" placeholders, and it is empty exactly
                    // where the German text is empty.
                    QVERIFY2(Placeholders(translated) == Placeholders(german), qPrintable(where));
                    QVERIFY2(german.isEmpty() == translated.isEmpty(), qPrintable(where));
                }
            }
        }
        // The chart placeholder breaks its text at a blank, since the hint drops the "#" without one.
        const QString hint =
            TIniFile(ShippedLanguageFile(u"ENG"_s)).ReadString(u"LangResFrm"_s, u"Label77"_s, {});
        QVERIFY(!hint.contains(u"#"_s) || hint.contains(u" #"_s) || hint.contains(u"# "_s));
    }

    // A test is stored with its type's name in the current language: every shipped name must fit
    // the test's MT field whole.
    void testTypeNamesFitTheirField()
    {
        // Looks up the declared size of MessungenTable.MT in the schema.
        int size = 0;
        for (const TTableDef& table : TDatabase::Schema())
            for (const TFieldDef& field : table.fields)
                if (table.name == u"MessungenTable"_s && field.name == u"MT"_s)
                    size = field.size;
        QCOMPARE(size, 50);
        for (const QString& code : OfferedLanguages()) {
            const TIniFile file(ShippedLanguageFile(code));
            // Checks the fifteen entries Label13 to Label27 of every offered file: each must be
            // present and no longer than the MT field.
            for (int entry = 13; entry <= 27; ++entry) {
                const QString name =
                    file.ReadString(u"LangResFrm"_s, u"Label"_s + QString::number(entry), {});
                QVERIFY2(
                    !name.isEmpty() && name.size() <= size,
                    qPrintable(u"%1 Label%2 (%3): %4"_s.arg(code).arg(entry).arg(name.size()).arg(name)));
            }
        }
    }

    void noCaptionOrMessageStaysGerman_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << u"ENG"_s;
        QTest::newRow("French") << u"FRA"_s;
    }
    void noCaptionOrMessageStaysGerman()
    {
        QFETCH(QString, code);
        InstallShippedFiles();
        StartProgram();
        // The texts each window shows right after start form the baseline that the switch must
        // change.
        QHash<QString, QList<TShown>> german;
        for (const QString& window : LanguageAwareWindows())
            if (QWidget* w = Windows::Find(window))
                german.insert(window, Shown(w));
        // The keys of the installed file, taken before the switch, so that any key the program
        // adds afterwards stands out.
        const QStringList before = KeysOf(LanguageFileName(code));

        Language = code;
        ApplyLanguage(code);

        // Everything came from the shipped file: the program had nothing to add to it.
        QStringList added = KeysOf(LanguageFileName(code));
        // Removing one occurrence per earlier key leaves only the keys added by the switch.
        for (const QString& key : before)
            added.removeOne(key);
        QVERIFY2(added.isEmpty(), qPrintable(u"missing in the shipped file: "_s + added.join(u", "_s)));
        const TIniFile shipped(ShippedLanguageFile(code));
        for (const QString& window : LanguageAwareWindows()) {
            QWidget* w = Windows::Find(window);
            if (!w)
                continue;
            const QList<TShown> now = Shown(w);
            // The switch must neither add nor drop shown items, so the items can be compared by
            // index.
            QCOMPARE(now.size(), german[window].size());
            for (int i = 0; i < now.size(); ++i) {
                const TShown& de = german[window][i];
                const QString where = window + u'.' + de.key + u": "_s + de.text + u" -> "_s + now[i].text;
                QVERIFY2(shipped.ValueExists(window, de.key), qPrintable(u"not in the file: "_s + where));
                // The German program names this file type in English already.
                const bool englishInGerman = code == u"ENG"_s && de.text == u"All files (*)"_s;
                // Empty texts, words shared by both languages, and the one file type the German
                // program already names in English may stay as they were.
                if (!de.text.trimmed().isEmpty() && !SameInBothLanguages(de.text) && !englishInGerman)
                    QVERIFY2(now[i].text.trimmed() != de.text.trimmed(), qPrintable(u"German: "_s + where));
                QVERIFY2(Placeholders(now[i].text) == Placeholders(de.text), qPrintable(where));
            }
            // Apart from MainFrm, a title must be neither the bare window name nor the German
            // caption.
            if (window != u"MainFrm"_s)
                QVERIFY2(w->windowTitle() != window &&
                             w->windowTitle().trimmed() != TIniFile(ShippedLanguageFile(u"DEU"_s))
                                                               .ReadString(window, window + u"Caption"_s, {}),
                         qPrintable(window + u": "_s + w->windowTitle()));
        }
        QCOMPARE(Windows::Find(u"MainFrm"_s)->windowTitle(), u"TQ5 Report 1.075"_s);
    }

    // Errors raised below the windows reach the error box in the chosen language: German as built
    // in, English and French as the shipped files give them.
    void errorsSpeakTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // One row for each pair of error case and offered language, for example "card: date, FRA".
        for (const QString& name : ErrorCases().keys())
            for (const QString& code : OfferedLanguages())
                QTest::newRow(qPrintable(name + u", "_s + code)) << name << code;
    }
    void errorsSpeakTheChosenLanguage()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        const TErrorCase& c = ErrorCases()[name];
        InstallShippedFiles();
        TLangResFrm catalogue;
        // Translating a TLangResFrm into the code chosen for the row, before any error is raised.
        TranslateForm(&catalogue, code);
        const QString folder = GetDataFolder();

        // Answers each expected question with Yes, in order, and then takes the error box.
        TScriptedDialogs dialogs;
        for (int i = 0; i < c.questions; ++i)
            dialogs.ExpectMessage(QMessageBox::Yes);
        dialogs.ExpectMessage();
        // Guarded catches the error and shows it through the dialog seam, where dialogs records
        // it.
        Guarded(nullptr, [&] { c.raise(folder); });
        QCOMPARE(dialogs.messages.size(), c.questions + 1);
        QCOMPARE(int(dialogs.messages.last().icon), int(Dialogs::Icon::Error));

        const TIniFile file(ShippedLanguageFile(code));
        auto text = [&](const QString& entry) { return file.ReadString(u"LangResFrm"_s, entry, {}); };
        auto german = [&](const QString& entry) { return TMessageCatalogue::DefaultText(entry); };
        // Builds the expected text with the entry's pattern in one language. For "worksheet:
        // folder missing" the arguments are the path and MsgNotFound, and MsgNotFound is replaced
        // by its own text before FormatPattern fills the pattern.
        auto filled = [&](const std::function<QString(const QString&)>& of) {
            QStringList args = c.args(folder);
            if (!c.reason.isEmpty())
                args.last() = of(c.reason);
            return FormatPattern(of(c.entry), args);
        };
        QVERIFY(!text(c.entry).isEmpty());
        QCOMPARE(dialogs.messages.last().text, filled(text));
        // The shipped German file must match the built-in texts, while English and French must
        // differ from them.
        if (code == u"DEU"_s)
            QCOMPARE(dialogs.messages.last().text, filled(german));
        else
            QVERIFY2(text(c.entry) != german(c.entry), qPrintable(text(c.entry)));
    }

    // A data folder that takes no files is told as read-only, whether it is there and read-only or
    // could not be made at all because the folder above it is read-only.
    void readOnlyDataFolderIsToldAsReadOnly_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::newRow("read-only, no database yet") << u"empty"_s;
        QTest::newRow("read-only, with its database") << u"database"_s;
        QTest::newRow("not made, the folder above read-only") << u"missing"_s;
    }
    void readOnlyDataFolderIsToldAsReadOnly()
    {
        QFETCH(QString, setUp);
        const QString data = GetDataFolder();
        // Creates the database and then closes it, so that the folder already holds it.
        if (setUp == u"database"_s) {
            TDatabase db;
            db.OpenOrCreate(TDatabase::DatabasePath());
            db.CloseTables();
        }
        // The data folder is removed, and its parent is made read-only instead.
        if (setUp == u"missing"_s)
            QVERIFY(QDir(data).removeRecursively());
        // Lives to the end of the function; the program is destroyed at the end before this
        // restores the folder.
        TReadOnlyFolder readOnly(setUp == u"missing"_s ? QFileInfo(data).absolutePath() : data);
        QVERIFY2(readOnly.Works(), "the folder still takes files");
        // At the first show neither the settings file nor the database can be written; at the end
        // the settings file cannot take the company data nor the settings, which is told once.
        TScriptedDialogs dialogs;
        // Allows up to three messages; the checks below see exactly two.
        for (int i = 0; i < 3; ++i)
            dialogs.ExpectMessage();
        StartProgram();
        m_program->MainFrm()->show();
        // Waits for the show to be handled, at which point the first message appears.
        QTRY_COMPARE(dialogs.messages.size(), 1);
        const QString native = QDir::toNativeSeparators(data);
        // A single message names both the INI and the DB file, with separators made native.
        QCOMPARE(
            dialogs.messages[0].text,
            u"Ihr Benutzerkonto darf die Datei %1/TQ5Report.INI nicht ändern.\r"
            u"Ihr Benutzerkonto darf die Datei %1/TQ5Report.DB nicht ändern.\r"
            u"Bitte wenden Sie sich an Ihren Administrator: Er kann den Benutzern dieses Computers das "
            u"Recht „Ändern“ für den Ordner %1 geben (oder TQ5 Report erneut installieren)."_s.arg(native)
                .replace(u"/"_s, QDir::separator()));
        // Destroying the program tries to write the settings, which fails, and the failure is
        // reported once.
        m_program.reset();
        QCOMPARE(dialogs.messages.size(), 2);
        const QString settings = QDir::toNativeSeparators(data + u"/TQ5Report.INI"_s);
        QCOMPARE(dialogs.messages[1].text,
                 u"Die Datei %1 kann nicht geschrieben werden: Zugriff verweigert."_s.arg(settings));
    }

    // French chosen in the language dialog: the lists' column titles follow at once, Qt's own
    // buttons and file dialogs speak French, and an error in the program's own words is French too.
    void frenchTourShowsNeitherGermanNorEnglish()
    {
        InstallShippedFiles();
        StartProgram();
        TMainFrm* main = m_program->MainFrm();
        main->show();
        QTRY_COMPARE(main->windowTitle(), u"TQ5 Report 1.075"_s);
        auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        // Setting the index alone applies nothing; the emitted activated signal is what switches
        // the language.
        dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(u"FRA"_s));
        emit dialog->ComboBox1->activated(dialog->ComboBox1->currentIndex());
        QCOMPARE(Language, u"FRA"_s);

        const TIniFile fra(ShippedLanguageFile(u"FRA"_s));
        auto french = [&](const QString& entry) { return fra.ReadString(u"LangResFrm"_s, entry, {}); };
        // Only visible columns count, in model order.
        auto titles = [](TDBGrid* grid) {
            QStringList out;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (!grid->isColumnHidden(c))
                    out.append(grid->model()->headerData(c, Qt::Horizontal).toString());
            return out;
        };
        // The customer grid shows the French Label33 to Label38, in that order.
        QCOMPARE(titles(main->KundenDBGrid),
                 (QStringList{french(u"Label33"_s), french(u"Label34"_s), french(u"Label35"_s),
                              french(u"Label36"_s), french(u"Label37"_s), french(u"Label38"_s)}));
        // Only the first four columns of the test grid are compared.
        QCOMPARE(titles(main->MessungenDBGrid).mid(0, 4),
                 (QStringList{french(u"Label40"_s), french(u"Label41"_s), french(u"Label39"_s),
                              french(u"Label42"_s)}));

        // Qt's standard buttons, as every message box of the program shows them.
        QMessageBox box(QMessageBox::Question, u"T"_s, u"x"_s,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
        // Yes, No and Cancel must be non-empty and differ from Qt's English texts; Yes must read
        // "&Oui".
        for (const auto& [button, english] :
             {std::pair{QMessageBox::Yes, u"&Yes"_s}, std::pair{QMessageBox::No, u"&No"_s},
              std::pair{QMessageBox::Cancel, u"Cancel"_s}}) {
            const QString shown = box.button(button)->text();
            QVERIFY2(!shown.isEmpty() && shown != english, qPrintable(shown));
        }
        QCOMPARE(box.button(QMessageBox::Yes)->text(), u"&Oui"_s);

        // A file dialog of Qt's own: its buttons and labels.
        QFileDialog files(main, u"T"_s, GetDataFolder());
        // A non-native dialog is needed so that its buttons and labels exist as Qt widgets that
        // can be searched.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptOpen);
        QStringList english{u"&Open"_s, u"Cancel"_s, u"Look in:"_s, u"File &name:"_s, u"Files of type:"_s};
        int checked = 0;
        QStringList shown;
        for (QPushButton* b : files.findChildren<QPushButton*>())
            shown.append(b->text());
        for (QLabel* l : files.findChildren<QLabel*>())
            shown.append(l->text());
        for (const QString& text : shown) {
            QVERIFY2(!english.contains(text), qPrintable(text));
            // Counts the non-empty texts, so that an empty dialog cannot pass unnoticed.
            checked += text.isEmpty() ? 0 : 1;
        }
        QVERIFY(checked >= 4);

        // An error the program raises in its own words.
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        // Guarded returns false when the call raised an error.
        QVERIFY(!Guarded(main, [] { StrToDate(u"31.02.24"_s); }));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, u"'31.02.24' n'est pas une date valide"_s);

        // Back to English: Qt's buttons follow.
        dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(u"ENG"_s));
        emit dialog->ComboBox1->activated(dialog->ComboBox1->currentIndex());
        // A box made after the switch back to English shows Qt's English button text again.
        QMessageBox again(QMessageBox::Question, u"T"_s, u"x"_s, QMessageBox::Yes);
        QCOMPARE(again.button(QMessageBox::Yes)->text(), u"&Yes"_s);
        QCOMPARE(titles(main->KundenDBGrid).value(0),
                 TIniFile(ShippedLanguageFile(u"ENG"_s)).ReadString(u"LangResFrm"_s, u"Label33"_s, {}));
    }

    // A tour of the main window with its menus and lists, the settings dialog, the language dialog,
    // the curve window and an error box, once in each language: nothing the French tour shows is
    // a German or English text of the same tour, unless the French file says the same.
    void frenchTourOfTheWindows()
    {
        InstallShippedFiles();
        StartProgram();
        TMainFrm* main = m_program->MainFrm();
        main->show();
        QTRY_COMPARE(main->windowTitle(), u"TQ5 Report 1.075"_s);
        // A customer with one test and its readings, so that the curve window has a curve.
        main->KundenTable->Append();
        main->KundenTable->FieldByName(u"KN"_s).SetAsString(u"4711"_s);
        main->KundenTable->FieldByName(u"K1"_s).SetAsString(u"Kalvorndest"_s);
        main->KundenTable->Post();
        main->MessungenTable->Append();
        main->MessungenTable->FieldByName(u"SD"_s).SetAsDate(QDate(2024, 2, 1));
        main->MessungenTable->FieldByName(u"SU"_s).SetAsTime(QTime(8, 0));
        main->MessungenTable->FieldByName(u"MTNR"_s).SetAsInteger(1);
        main->MessungenTable->FieldByName(u"MT"_s).SetAsString(u"4711"_s);
        main->MessungenTable->FieldByName(u"IN"_s).SetAsString(u"1"_s);
        main->MessungenTable->FieldByName(u"KS"_s).SetAsString(u"1"_s);
        main->MessungenTable->Post();
        for (int i = 0; i < 5; ++i) {
            main->MessdatenTable->Append();
            main->MessdatenTable->FieldByName(u"DA"_s).SetAsDate(QDate(2024, 2, 1));
            main->MessdatenTable->FieldByName(u"UZ"_s).SetAsTime(QTime(8, 0, i));
            // The readings are one second apart with the values 10 to 14.
            main->MessdatenTable->FieldByName(u"MW"_s).SetAsFloat(10 + i);
            main->MessdatenTable->Post();
        }

        auto* language = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s);
        QWidget* settings = Windows::Find(u"SettingsFrm"_s);
        QWidget* curve = Windows::Find(u"MeasurementDataFrm"_s);
        QVERIFY(language && settings && curve);
        // Switches to code and collects the texts of the seven places. If the curve window does
        // not appear, it returns early with fewer keys, which the count checks below catch.
        auto tour = [&](const QString& code) {
            language->ComboBox1->setCurrentIndex(language->ComboBox1->findText(code));
            emit language->ComboBox1->activated(language->ComboBox1->currentIndex());
            QHash<QString, QStringList> shown;
            shown[u"main window"_s] = TextsOfEveryPage(main);
            for (QWidget* w : {static_cast<QWidget*>(language), settings}) {
                w->show();
                shown[w->objectName()] = TextsOfEveryPage(w);
                w->hide();
            }
            // Opens the curve window for the current test.
            main->DataBitBtnClick();
            if (!curve->isVisible())
                return shown;
            shown[u"curve window"_s] = TextsOfEveryPage(curve);
            curve->hide();
            shown[u"error box"_s] =
                BoxTexts([&] { Guarded(main, [] { StrToInt(u"x1"_s); }); }, QMessageBox::Ok);
            // The names of the file types the customer import offers (the dialog itself is Qt's).
            {
                // Answers the question with Yes and records the file dialog, answered empty. Each
                // filter entry is cut at its "(", so a name such as "Kunden (*.DAT)" keeps only
                // its part before the bracket.
                TScriptedDialogs dialogs;
                dialogs.ExpectMessage(QMessageBox::Yes);
                dialogs.ExpectFile({});
                static_cast<TSettingsFrm*>(settings)->Button6Click();
                QStringList names;
                for (const QString& type : dialogs.files.value(0).filter.split(u";;"_s))
                    names.append(type.section(u'(', 0, 0));
                shown[u"file types"_s] = Words(names);
            }
            // A question with Qt's standard buttons: shall the customer go?
            main->PageControl->setCurrentIndex(0);
            shown[u"question box"_s] = BoxTexts([&] { main->KdDeleteBitBtnClick(); }, QMessageBox::No);
            return shown;
        };
        // The tours run in German, English, then French, and each leaves the program in its
        // language.
        const QHash<QString, QStringList> german = tour(u"DEU"_s);
        const QHash<QString, QStringList> english = tour(u"ENG"_s);
        const QHash<QString, QStringList> french = tour(u"FRA"_s);
        // The seven keys: main window, the language and settings dialogs by object name, curve
        // window, error box, file types and question box.
        QCOMPARE(french.keys().size(), 7);
        QCOMPARE(german.keys().size(), 7);
        QCOMPARE(main->KundenTable->RecordCount(), 1);

        // The words that are French too: every text the French file holds.
        QSet<QString> alsoFrench;
        const TIniFile fra(ShippedLanguageFile(u"FRA"_s));
        for (const QString& section : fra.ReadSections())
            for (const QString& key : fra.ReadSection(section))
                alsoFrench.insert(fra.ReadString(section, key, {}).remove(u'&'));
        QStringList left;
        for (auto it = french.begin(); it != french.end(); ++it) {
            // Each place must show something in both French and German, or the comparison would
            // prove nothing.
            QVERIFY2(!it.value().isEmpty() && !german[it.key()].isEmpty(), qPrintable(it.key()));
            for (const QString& text : it.value()) {
                if (alsoFrench.contains(text) || SameInBothLanguages(text))
                    continue;
                if (german[it.key()].contains(text))
                    left.append(u"German: "_s + it.key() + u": "_s + text);
                if (english[it.key()].contains(text))
                    left.append(u"English: "_s + it.key() + u": "_s + text);
            }
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u"\n"_s)));
    }

    // Every item Shown finds must match the German file's entry with the shown text trimmed; a
    // missing key reads as "<missing>" and fails.
    void germanFileHoldsTheBuiltInTexts()
    {
        InstallShippedFiles();
        StartProgram();
        const TIniFile deu(ShippedLanguageFile(u"DEU"_s));
        for (const QString& window : LanguageAwareWindows()) {
            QWidget* w = Windows::Find(window);
            if (!w)
                continue;
            for (const TShown& item : Shown(w))
                QVERIFY2(deu.ReadString(window, item.key, u"<missing>"_s) == item.text.trimmed(),
                         qPrintable(window + u'.' + item.key + u": "_s + item.text));
        }
    }

    // Without installed files the program writes an English file itself, with each window's name
    // as its caption and the built-in German texts as its values.
    void firstStartWithoutLanguageFilesWritesTheGermanTexts()
    {
        StartProgram();
        QHash<QString, QList<TShown>> german;
        for (const QString& window : LanguageAwareWindows())
            if (QWidget* w = Windows::Find(window))
                german.insert(window, Shown(w));

        TMainFrm* main = m_program->MainFrm();
        main->show();
        QTRY_COMPARE(main->windowTitle(), u"TQ5 Report 1.075"_s);

        const TIniFile eng(LanguageFileName(u"ENG"_s));
        QVERIFY(QFile::exists(eng.FileName()));
        QStringList sections;
        for (const QString& window : LanguageAwareWindows()) {
            QWidget* w = Windows::Find(window);
            if (!w)
                continue;
            sections.append(window);
            // The caption written is the bare window name, and every window but MainFrm shows it
            // as its title.
            QCOMPARE(eng.ReadString(window, window + u"Caption"_s, {}), window);
            if (window != u"MainFrm"_s)
                QCOMPARE(w->windowTitle(), window);
            for (const TShown& item : german[window])
                QVERIFY2(eng.ReadString(window, item.key, u"<missing>"_s) == item.text.trimmed(),
                         qPrintable(window + u'.' + item.key));
        }
        // The file holds exactly the sections of the windows found, in the same order.
        QCOMPARE(eng.ReadSections(), sections);
        QCOMPARE(Windows::Find(u"SettingsFrm"_s)->windowTitle(), u"SettingsFrm"_s);
        // Even the message entries are written with their German patterns, placeholder included.
        QCOMPARE(eng.ReadString(u"LangResFrm"_s, u"Label4"_s, {}),
                 u"Auf Laufwerk %s: kann nicht zugegriffen werden."_s);
    }

private:
    // Makes a new TApplicationStart each time. Holding it in m_program lets cleanup, or a test
    // itself, destroy it before the home.
    void StartProgram()
    {
        m_program = std::make_unique<TApplicationStart>();
        m_program->Start();
    }

    std::unique_ptr<TTestHome> m_home;
    std::unique_ptr<TApplicationStart> m_program;
};

TQ5_TEST(TShippedLanguageTest)
#include "tst_LanguageShipped.moc"
