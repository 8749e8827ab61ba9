/*
 * Checks through the main window and the usability report form that writing a report sets its
 * test's due date, that the mail button hands a kept PDF to the mail program, how a missing or
 * refusing mail program is reported, that a due test shows in the due window, and that the
 * settings dialog checks type intervals. TUsabilityRig builds a home with the shipped language
 * files, one customer and two type-3 tests. TMailRecorder replaces the mailer for its lifetime, so
 * messages are recorded and not sent. Each test puts recorders in place for the shell, the clock
 * and the dialogs before it clicks, and resets shell and clock afterwards.
 */
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uShippedFiles.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/PlatformMail.h"
#include "reports/TReportMasterFrm.h"
#include "shell/uGlobal.h"
#include "store/DueDates.h"
#include "tablestore/TTable.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/PdfReaders.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"
#include "views/TDueTestsFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace PlatformMail;

namespace {

// Base date for every expected due date; 28 days on it is 2024-04-12, which the due window shows
// as "12.04.24".
const QDate TestDate(2024, 3, 15);

// The program in the language given, with one customer whose other information is k5 and two
// usability tests (type 3): the first on TestDate, the second a day later. The language files that
// ship with the program are installed.
struct TUsabilityRig
{
    // Its constructor takes a setup run on the test home; here it installs the language files and
    // writes the settings file.
    TMainFrmRig rig;
    int first = 0;
    int second = 0;
    explicit TUsabilityRig(const QByteArray& language, const QString& k5 = {}, const QString& memo = {})
        : rig([&](TTestHome&) {
              InstallShippedFiles();
              // The settings file is written with CRLF lines, and only the language key is set.
              WriteAll(GetSettingsFileName(), "[Main]\r\nLanguage=" + language + "\r\n");
          })
    {
        // If the window does not show, first and second stay 0.
        if (!rig.Show())
            return;
        rig.AddCustomer(u"4711"_s, u"Jürgen Weiß"_s);
        // KundenTable is left on the row AddCustomer just added, so the edit below changes that
        // customer; the mail tests read the recipient from K5 and KMEMO.
        TTable* customers = rig.main->KundenTable;
        customers->Edit();
        customers->FieldByName(u"K5"_s).SetAsString(k5);
        customers->FieldByName(u"KMEMO"_s).SetAsString(memo);
        customers->Post();
        // AddTest returns the test's id; the second test exists so a test can move the main window
        // away from the first.
        first = rig.AddTest(3, TestDate);
        second = rig.AddTest(3, TestDate.addDays(1));
    }
    // Opens the usability report for the first test.
    TReportMasterFrm* OpenReport()
    {
        TTable* tests = rig.main->MessungenTable;
        // Making the first test current is what makes FormShowBitBtnClick open its report; an
        // unknown id gives null.
        if (!tests->Locate(u"MESSUNGENID"_s, first))
            return nullptr;
        rig.main->FormShowBitBtnClick();
        // Null if the current report form is not a TReportMasterFrm.
        return qobject_cast<TReportMasterFrm*>(rig.main->CurrentReportForm());
    }
    QDate Due(int test) const
    {
        TTable* tests = rig.main->MessungenTable;
        // Moves MessungenTable's current row as a side effect.
        tests->Locate(u"MESSUNGENID"_s, test);
        return tests->FieldByName(DueField).AsDate();
    }
};

// Records what would go to the mail program, and answers as told.
struct TMailRecorder
{
    QList<TMailMessage> sent;
    TMailResult answer = TMailResult::Handed;
    TMailRecorder()
    {
        // The lambda reads answer at call time, so setting answer after construction still changes
        // what the mailer returns.
        SetMailer([this](const TMailMessage& m) {
            sent << m;
            return answer;
        });
    }
    // The lambda captures this, so the mailer is cleared before the recorder goes away.
    ~TMailRecorder() { SetMailer({}); }
};

} // namespace

class TMainFrmDueMailTest : public QObject
{
    Q_OBJECT
private slots:
    // The result a usability report records sets its test's due date when the report is written,
    // whichever test the main window shows then; a result that asks for nothing, or a box only
    // ticked, changes nothing.
    void dueDateFromTheReportsResult_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QDate>("due");
        // Sentinel due date set before the report is written; a row that still expects it proves
        // nothing was changed. CheckBox40 means reduced (+28 days), CheckBox41 none (due at once)
        // and CheckBox39 unrestricted in German; other languages number their boxes differently.
        const QDate before(2030, 1, 1);
        QTest::newRow("reduced: four weeks")
            << "DEU"_ba << QStringList{u"CheckBox40"_s} << u"pdf"_s << TestDate.addDays(28);
        QTest::newRow("none: at once") << "DEU"_ba << QStringList{u"CheckBox41"_s} << u"pdf"_s << TestDate;
        QTest::newRow("unrestricted keeps it")
            << "DEU"_ba << QStringList{u"CheckBox39"_s} << u"pdf"_s << before;
        QTest::newRow("ticked, not written")
            << "DEU"_ba << QStringList{u"CheckBox41"_s} << u"none"_s << before;
        QTest::newRow("saved elsewhere")
            << "DEU"_ba << QStringList{u"CheckBox40"_s} << u"saveas"_s << TestDate.addDays(28);
        QTest::newRow("sent") << "DEU"_ba << QStringList{u"CheckBox40"_s} << u"mail"_s
                              << TestDate.addDays(28);
        QTest::newRow("English reduced")
            << "ENG"_ba << QStringList{u"CheckBox4"_s} << u"pdf"_s << TestDate.addDays(28);
        // Both results ticked give due dates of TestDate and TestDate+28; the earlier one,
        // TestDate, is expected.
        QTest::newRow("French both: the earlier")
            << "FRA"_ba << QStringList{u"CheckBox4"_s, u"CheckBox5"_s} << u"pdf"_s << TestDate;
    }
    void dueDateFromTheReportsResult()
    {
        QFETCH(QByteArray, language);
        QFETCH(QStringList, boxes);
        QFETCH(QString, action);
        QFETCH(QDate, due);
        TUsabilityRig u(language);
        QVERIFY(u.first > 0);
        // The preset date tells a kept date apart from a null or a newly set one.
        SetDueDate(*u.rig.main->Db, u.first, QDate(2030, 1, 1));
        TReportMasterFrm* form = u.OpenReport();
        QVERIFY(form && form->isVisible());
        for (const QString& box : boxes)
            form->PageCheckBox(box)->setChecked(true);
        // The main window moves on to the other test meanwhile.
        QVERIFY(u.rig.main->MessungenTable->Locate(u"MESSUNGENID"_s, u.second));
        // Opening the written PDF is caught here, so no viewer starts.
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        // Only the save-as row scripts an answer, a file path; Done() is checked after the action.
        TScriptedDialogs dialogs;
        TMailRecorder mail;
        if (action == u"pdf"_s) {
            form->PDFFrmBitBtnClick();
        } else if (action == u"saveas"_s) {
            dialogs.ExpectFile(u.rig.home.path() + u"/Bericht.pdf"_s);
            form->PDFSaveAsBitBtnClick();
        } else if (action == u"mail"_s) {
            form->MailBitBtnClick();
        }
        // The shell is reset before the checks, so a failing QVERIFY cannot leave it set.
        Platform::SetShell(nullptr);
        QVERIFY(dialogs.Done());
        QCOMPARE(u.Due(u.first), due);
        // The second test is current while the report is written, yet its due date stays null: the
        // result goes to the report's own test.
        QVERIFY(u.Due(u.second).isNull());
        form->hide();
    }

    // "Per E-Mail senden": the mail program gets the customer's address where the customer's data
    // hold one, the subject and a PDF in the documents folder that stays when the program ends.
    void mailHandsOverAKeptPdf_data()
    {
        QTest::addColumn<QString>("k5");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("recipient");
        QTest::newRow("in the other information")
            << u"max@weiss-haus.de"_s << QString() << u"max@weiss-haus.de"_s;
        // The address is taken from a mailto: in the memo, without the prefix and without the
        // sentence's closing dot.
        QTest::newRow("in the memo") << u"Tel. 030 123"_s << u"Rechnung an mailto:buero@weiss.de."_s
                                     << u"buero@weiss.de"_s;
        // No dot after the @ means not an address, and one that starts with a dash is refused too;
        // both give an empty recipient.
        QTest::newRow("not an address") << u"max@weiss"_s << QString() << QString();
        QTest::newRow("an option") << u"-oQ@evil.de"_s << QString() << QString();
        QTest::newRow("none") << QString() << QString() << QString();
    }
    void mailHandsOverAKeptPdf()
    {
        QFETCH(QString, k5);
        QFETCH(QString, memo);
        QFETCH(QString, recipient);
        TUsabilityRig u("DEU", k5, memo);
        TReportMasterFrm* form = u.OpenReport();
        QVERIFY(form);
        QCOMPARE(form->MailBitBtn->text(), u"Per E-Mail senden"_s);
        TMailRecorder mail;
        TScriptedDialogs dialogs;
        // A real mouse click on the button, so the button's wiring is tested too, not only the
        // slot.
        QTest::mouseClick(form->MailBitBtn, Qt::LeftButton);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(mail.sent.size(), 1);
        QCOMPARE(mail.sent[0].recipient, recipient);
        // Subject is the report title, the customer's name and the test date as dd.MM.yy.
        QCOMPARE(mail.sent[0].subject, u"Gebrauchsfähigkeitsprüfung TRGI2018 - Jürgen Weiß - 15.03.24"_s);
        const QString pdf = mail.sent[0].attachment;
        // The attachment sits directly in the documents folder and is named as the form proposes.
        QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(GetDocumentsFolder()).absoluteFilePath());
        QCOMPARE(QFileInfo(pdf).fileName(), form->ProposedPdfName());
        QCOMPARE(PdfReaders::QpdfProblems(pdf), QString());
        form->hide();
        // What the program deletes at its end, it deletes; the PDF sent stays.
        u.rig.main->close();
        u.rig.program.Shutdown();
        // Clears the report PDFs after shutdown; the file handed to the mail program must survive
        // it.
        DeleteReportPdfs();
        QVERIFY(QFileInfo::exists(pdf));
    }

    // Without a mail program the user is told so and offered "PDF speichern unter…"; a mail
    // program that refuses the message is told too.
    void withoutAMailProgram_data()
    {
        // TMailResult goes through the data table as an int and is cast back below.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("no mail program, saved elsewhere") << int(TMailResult::NoMailProgram) << true;
        QTest::newRow("no mail program, not saved") << int(TMailResult::NoMailProgram) << false;
        // Failed expects one message box; Cancelled expects none, since the user already chose in
        // the mail program.
        QTest::newRow("refused") << int(TMailResult::Failed) << false;
        QTest::newRow("cancelled in the mail program") << int(TMailResult::Cancelled) << false;
    }
    void withoutAMailProgram()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveAs);
        TUsabilityRig u("DEU");
        TReportMasterFrm* form = u.OpenReport();
        QVERIFY(form);
        TMailRecorder mail;
        mail.answer = TMailResult(answer);
        TScriptedDialogs dialogs;
        // Target folder and file name contain a space and an umlaut.
        const QString elsewhere = u.rig.home.MakeFolder(u"USB Stick"_s) + u"/Bericht Weiß.pdf"_s;
        if (mail.answer == TMailResult::NoMailProgram) {
            // Yes accepts the offer to save, and the file dialog then gets this path; No ends the
            // action without a file.
            dialogs.ExpectMessage(saveAs ? QMessageBox::Yes : QMessageBox::No);
            if (saveAs)
                dialogs.ExpectFile(elsewhere);
        } else if (mail.answer == TMailResult::Failed) {
            dialogs.ExpectMessage();
        }
        form->MailBitBtnClick();
        QVERIFY(dialogs.Done());
        // The mailer is asked exactly once, whatever it answers.
        QCOMPARE(mail.sent.size(), 1);
        if (mail.answer == TMailResult::NoMailProgram)
            QCOMPARE(dialogs.messages[0].text, form->NoMailProgramLabel->text());
        if (mail.answer == TMailResult::Failed)
            QVERIFY(dialogs.messages[0].text.startsWith(form->MailFailedLabel->text()));
        QCOMPARE(QFileInfo::exists(elsewhere), saveAs);
        if (saveAs)
            QCOMPARE(PdfReaders::QpdfProblems(elsewhere), QString());
        form->hide();
    }

    // The message in the user's language.
    void noMailProgramInEnglish()
    {
        TUsabilityRig u("ENG");
        TReportMasterFrm* form = u.OpenReport();
        QVERIFY(form);
        QCOMPARE(form->MailBitBtn->text(), u"Send by e-mail"_s);
        TMailRecorder mail;
        mail.answer = TMailResult::NoMailProgram;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::No);
        form->MailBitBtnClick();
        // Compared by its start, so only the label's sentence is fixed.
        QVERIFY(dialogs.messages[0].text.startsWith(u"No e-mail program is set up on this computer."_s));
        form->hide();
    }

    // A new user's way: a reduced usability written as PDF shows in "Fällige Prüfungen".
    void reducedUsabilityAppearsInTheDueWindow()
    {
        TUsabilityRig u("DEU");
        // The clock stands 10 days after the test, so a due date 28 days after it (2024-04-12)
        // lies 18 days ahead and is listed.
        Platform::TManualClock clock;
        clock.now = QDateTime(TestDate.addDays(10), QTime(9, 0));
        Platform::SetClock(&clock);
        TReportMasterFrm* form = u.OpenReport();
        QVERIFY(form);
        form->PageCheckBox(u"CheckBox40"_s)->setChecked(true);
        Platform::TShellRecorder shell;
        Platform::SetShell(&shell);
        form->PDFFrmBitBtnClick();
        Platform::SetShell(nullptr);
        form->hide();
        u.rig.main->DueTests1->trigger();
        auto* due = Windows::Get<TDueTestsFrm>(u"DueTestsFrm"_s);
        QVERIFY(due && due->isVisible());
        // The clock is reset only once the due window has been filled.
        Platform::SetClock(nullptr);
        QCOMPARE(due->DueGrid->rowCount(), 1);
        // Column 0 holds the due date as dd.MM.yy and column 2 the customer's name.
        QCOMPARE(due->DueGrid->item(0, 0)->text(), u"12.04.24"_s);
        QCOMPARE(due->DueGrid->item(0, 2)->text(), u"Jürgen Weiß"_s);
        due->close();
    }

    // A type interval in the settings: text, zero and more than 50 years are refused with a message
    // and nothing is stored; a good one is stored and taken by the tests added next.
    void typeIntervalsInTheSettings_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("text") << u"jährlich"_s << false;
        QTest::newRow("zero") << u"0"_s << false;
        // 601 months is more than 600, the 50 years allowed.
        QTest::newRow("more than 50 years") << u"601"_s << false;
        QTest::newRow("a year") << u"12"_s << true;
        // An emptied cell is taken and stored as 0, and tests added afterwards get no due date.
        QTest::newRow("emptied") << u""_s << true;
    }
    void typeIntervalsInTheSettings()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        // Written before the dialog shows, so the dialog reads type 1 as 24 months; refused rows
        // check this map is left as it is.
        WriteDueIntervals(GetSettingsFileName(), {{1, 24}});
        auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s);
        QVERIFY(settings);
        settings->FormShow();
        // Grid row 1 is type 1 and row 3 is type 3, so row numbers match the type numbers here.
        QCOMPARE(settings->DueIntervalGrid->item(1, 1)->text(), u"24"_s);
        QCOMPARE(settings->DueIntervalGrid->item(3, 0)->text(), u"Gebrauchsfähigkeitprüfung (Leckmenge)"_s);
        settings->DueIntervalGrid->item(3, 1)->setText(typed);
        TScriptedDialogs dialogs;
        if (!taken)
            dialogs.ExpectMessage();
        // DueOKButtonClick returns whether the intervals were stored.
        QCOMPARE(settings->DueOKButtonClick(), taken);
        QVERIFY(dialogs.Done());
        const QHash<int, int> stored = ReadDueIntervals(GetSettingsFileName());
        if (!taken) {
            // The message quotes the typed value in German quotation marks and names the test
            // type.
            QVERIFY2(dialogs.messages[0].text.contains(u"\u201E"_s + typed + u"\u201C"_s),
                     qPrintable(dialogs.messages[0].text));
            QVERIFY(dialogs.messages[0].text.contains(u"Gebrauchsfähigkeitprüfung (Leckmenge)"_s));
            QCOMPARE(stored, (QHash<int, int>{{1, 24}}));
            return;
        }
        QCOMPARE(stored.value(3), typed.toInt());
        QCOMPARE(stored.value(1), 24);
        rig.AddCustomer(u"1"_s);
        rig.AddTest(3, TestDate);
        // With 12 months stored, a type-3 test on TestDate becomes due on 2025-03-15.
        QCOMPARE(rig.main->MessungenTable->FieldByName(DueField).AsDate(),
                 typed.isEmpty() ? QDate() : TestDate.addMonths(12));
    }
};

TQ5_TEST(TMainFrmDueMailTest)
#include "tst_MainFrmDueMail.moc"
