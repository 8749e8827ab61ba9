/*
 * Tests the database browser form through TBrowserRig, driving it by button handlers, simulated
 * keys, mouse clicks and wheel events. TScriptedDialogs answers message boxes, and TSearchAnswers
 * answers the search box. CustomerStates folds the customer buttons and fields into one comparable
 * string, and SelectRows and Type prepare the marks and typed text. The tests check several kinds
 * of behaviour: list columns and layout, and details that follow the current row. They also cover
 * button states per action, pending edits dropped on page changes, and cascading deletes with
 * their questions. The rest cover sorting by title, the search rules, the status bar, wheel
 * stepping, and opening or closing on show and hide.
 */
#include "dialogs/TSearchDlgFrm.h"
#include "platform/Platform.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/browser/BrowserRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The customer buttons and fields as one line: E edit, P post, C cancel, A append (both),
// D delete (both), F fields; "+" enabled, "-" disabled.
QString CustomerStates(const TDatabaseFrm& f)
{
    auto mark = [](bool on) { return on ? u'+' : u'-'; };
    QString s;
    s += u'E';
    s += mark(f.KdEditBitBtn->isEnabled());
    s += u" P"_s;
    s += mark(f.KdPostBitBtn->isEnabled());
    s += u" C"_s;
    s += mark(f.KdCancelBitBtn->isEnabled());
    s += u" A"_s;
    // Both append buttons must be enabled for "+", and a trailing '?' marks the case where the two
    // disagree. For example, only one enabled gives "A-?".
    s += mark(f.KdAppendBitBtn->isEnabled() && f.KdAppendBitBtn2->isEnabled());
    if (f.KdAppendBitBtn->isEnabled() != f.KdAppendBitBtn2->isEnabled())
        s += u'?';
    s += u" D"_s;
    s += mark(f.KdDeleteBitBtn->isEnabled() && f.KdDeleteBitBtn2->isEnabled());
    if (f.KdDeleteBitBtn->isEnabled() != f.KdDeleteBitBtn2->isEnabled())
        s += u'?';
    bool fields = true;
    bool same = true;
    // "+" needs all seven controls enabled, and a trailing '?' marks controls that differ from
    // DBEdit1. For example, DBEdit1 enabled with the memo disabled gives "F-?". A full result
    // reads like "E+ P- C- A+ D+ F-".
    const QWidget* controls[] = {f.DBEdit1, f.DBEdit2, f.DBEdit3,     f.DBEdit4,
                                 f.DBEdit5, f.DBEdit6, f.DBKundenMemo};
    for (const QWidget* w : controls) {
        same = same && w->isEnabled() == controls[0]->isEnabled();
        fields = fields && w->isEnabled();
    }
    s += u" F"_s;
    s += mark(fields);
    if (!same)
        s += u'?';
    return s;
}

// Types text the way a keyboard does, umlauts included.
void Type(QWidget* widget, const QString& text)
{
    // Each character goes out as a press and a release carrying it as event text with key code 0,
    // so umlauts arrive as text without any key mapping.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void SelectRows(TDBGrid* grid, const QList<int>& recNos)
{
    // Clearing first leaves exactly the given record numbers marked, and an empty list leaves
    // none.
    grid->ClearSelection();
    for (int r : recNos)
        grid->SetRowSelected(r, true);
}

// The search box answered from a list: true = "Weiter suchen". Records what each box showed.
struct TSearchAnswers
{
    QStringList shown;
    QList<bool> answers;
    TSearchAnswers()
    {
        // While the object lives, every search box is answered by this lambda, which records the
        // box's info text. Answers are consumed in order, and once they run out the lambda returns
        // false, which stops the search at that box.
        TSearchDlgFrm::SetResponder([this](TSearchDlgFrm& box) {
            shown << box.InfoLabel->text();
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }
    // Removing the responder lets later code get the real, interactive box again.
    ~TSearchAnswers() { TSearchDlgFrm::SetResponder({}); }
};

} // namespace

class TDatabaseFrmTest : public QObject
{
    Q_OBJECT
private slots:
    void listsShowTheirTitlesAndHideTheRest()
    {
        TBrowserRig rig;
        TDBGrid* kunden = rig.frm->KundenDBGrid;
        QStringList titles, fields;
        // Collects each column's title and field name in display order, so hidden fields must be
        // absent from both lists.
        for (int c = 0; c < kunden->Model()->columnCount(); ++c) {
            titles << kunden->Model()->headerData(c, Qt::Horizontal).toString();
            fields << kunden->ColumnField(c);
        }
        QCOMPARE(fields, (QStringList{u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s}));
        QCOMPARE(titles, (QStringList{u"Kundennummer"_s, u"Name"_s, u"Straße"_s, u"PLZ / Ort"_s, u"Telefon"_s,
                                      u"Sonstiges"_s}));
        TDBGrid* tests = rig.frm->MessungenDBGrid;
        titles.clear();
        fields.clear();
        for (int c = 0; c < tests->Model()->columnCount(); ++c) {
            titles << tests->Model()->headerData(c, Qt::Horizontal).toString();
            fields << tests->ColumnField(c);
        }
        QCOMPARE(fields, (QStringList{u"SD"_s, u"SU"_s, u"MT"_s, u"MD"_s, u"LD"_s, u"RD"_s, u"LR"_s, u"LU"_s,
                                      u"NR"_s, u"FD"_s}));
        QCOMPARE(titles, (QStringList{u"Datum"_s, u"Uhrzeit"_s, u"Messungstyp"_s, u"Messdauer (Minuten)"_s,
                                      u"LD"_s, u"RD"_s, u"LR"_s, u"LU"_s, u"NR"_s, u"Fällig am"_s}));
        // The form starts on the customer page, showing the customer list.
        QCOMPARE(rig.frm->PageControl->currentWidget(), rig.frm->CustomerTabSheet);
        QCOMPARE(rig.frm->KundenPageControl->currentWidget(), rig.frm->KundeListeTabSheet);
    }

    // Every column is at least as wide as its title and the last takes the free width; Tab moves
    // on out of a list; the locked test fields keep the normal text colour.
    void listsAndFieldsReadWell()
    {
        TBrowserRig rig;
        // Gives the grids room, so stretching the last section and fitting the titles both have
        // width to work with.
        rig.frm->resize(1000, 600);
        for (TDBGrid* grid : {rig.frm->KundenDBGrid, rig.frm->MessungenDBGrid}) {
            QHeaderView* header = grid->horizontalHeader();
            // The failure message names the column whose width falls short of its title's size
            // hint.
            for (int c = 0; c < header->count(); ++c)
                QVERIFY2(grid->columnWidth(c) >= header->sectionSizeHint(c),
                         qPrintable(grid->Model()->headerData(c, Qt::Horizontal).toString()));
            QVERIFY(header->stretchLastSection());
            QVERIFY(!grid->tabKeyNavigation());
        }
        // These fields are disabled, yet their disabled text colour must equal the active one.
        for (QLineEdit* edit : {rig.frm->DBEdit7, rig.frm->DBEdit16, rig.frm->DBEdit24}) {
            QVERIFY(!edit->isEnabled());
            const QPalette p = edit->palette();
            QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
        }
    }

    void detailsFollowTheCurrentRows()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"4711"_s, u"Muster"_s);
        rig.AddTest(QDate(2010, 3, 14), QTime(9, 15, 0), 1, u"10"_s);
        rig.AddCustomer(u"4712"_s, u"Beispiel"_s);
        rig.AddTest(QDate(2011, 1, 2), QTime(8, 0, 5), 4, u"30"_s);
        // Each customer was given its own test, so moving between customers must also switch the
        // test fields. Dates show as dd.MM.yy, e.g. 2010-03-14 gives "14.03.10".
        rig.frm->KundenTable->First();
        QCOMPARE(rig.frm->DBEdit1->text(), u"4711"_s);
        QCOMPARE(rig.frm->DBEdit2->text(), u"Muster"_s);
        QCOMPARE(rig.frm->DBEdit8->text(), u"14.03.10"_s);
        QCOMPARE(rig.frm->DBEdit9->text(), u"09:15:00"_s);
        QCOMPARE(rig.frm->DBEdit13->text(), u"10"_s);
        rig.frm->KundenTable->Next();
        QCOMPARE(rig.frm->DBEdit1->text(), u"4712"_s);
        QCOMPARE(rig.frm->DBEdit8->text(), u"02.01.11"_s);
        // Test fields only show; the memo too until "Ändern".
        QVERIFY(!rig.frm->DBEdit7->isEnabled());
        QVERIFY(rig.frm->DBEdit7->isReadOnly());
        QVERIFY(rig.frm->DBMessungMemo->isReadOnly());
    }

    // Button states after each action, with and without customers.
    void customerButtonStates_data()
    {
        QTest::addColumn<int>("customers");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("states");
        // The three expected outcomes. "Ändern, none" stays browseNone because editing without a
        // row changes nothing, and deleting the last customer also returns to browseNone.
        const QString browseWith = u"E+ P- C- A+ D+ F-"_s;
        const QString browseNone = u"E- P- C- A+ D- F-"_s;
        const QString editing = u"E- P+ C+ A- D- F+"_s;
        QTest::newRow("start, none") << 0 << QStringList{} << browseNone;
        QTest::newRow("start, two") << 2 << QStringList{} << browseWith;
        QTest::newRow("Ändern, two") << 2 << QStringList{u"edit"_s} << editing;
        QTest::newRow("Ändern, none") << 0 << QStringList{u"edit"_s} << browseNone;
        QTest::newRow("Neu, none") << 0 << QStringList{u"append"_s} << editing;
        QTest::newRow("Neu 2, two") << 2 << QStringList{u"append2"_s} << editing;
        QTest::newRow("Neu Speichern, none") << 0 << QStringList{u"append"_s, u"post"_s} << browseWith;
        QTest::newRow("Neu Abbrechen, none") << 0 << QStringList{u"append"_s, u"cancel"_s} << browseNone;
        QTest::newRow("Ändern Speichern, two") << 2 << QStringList{u"edit"_s, u"post"_s} << browseWith;
        QTest::newRow("Ändern Abbrechen, two") << 2 << QStringList{u"edit"_s, u"cancel"_s} << browseWith;
        QTest::newRow("Löschen, two") << 2 << QStringList{u"delete"_s} << browseWith;
        QTest::newRow("Löschen, one") << 1 << QStringList{u"delete"_s} << browseNone;
        QTest::newRow("Löschen 2, one") << 1 << QStringList{u"delete2"_s} << browseNone;
        QTest::newRow("Löschen, none") << 0 << QStringList{u"delete"_s} << browseNone;
    }
    void customerButtonStates()
    {
        QFETCH(int, customers);
        QFETCH(QStringList, actions);
        QFETCH(QString, states);
        TBrowserRig rig;
        for (int i = 0; i < customers; ++i)
            rig.AddCustomer(u"K"_s + QString::number(i));
        // The view is initialized again once the rows exist, so the starting states reflect the
        // row count before any action runs.
        rig.frm->InitDatabaseView();
        TScriptedDialogs dialogs;
        for (const QString& action : actions) {
            if (action == u"edit"_s)
                rig.frm->KdEditBitBtnClick();
            else if (action == u"append"_s)
                QTest::mouseClick(rig.frm->KdAppendBitBtn, Qt::LeftButton);
            else if (action == u"append2"_s)
                QTest::mouseClick(rig.frm->KdAppendBitBtn2, Qt::LeftButton);
            else if (action == u"post"_s)
                rig.frm->KdPostBitBtnClick();
            else if (action == u"cancel"_s)
                rig.frm->KdCancelBitBtnClick();
            else if (action == u"delete"_s || action == u"delete2"_s) {
                // Every delete asks first, and the scripted Yes lets it go ahead.
                dialogs.ExpectMessage(QMessageBox::Yes);
                rig.frm->KdDeleteBitBtnClick();
            }
        }
        QVERIFY(dialogs.Done());
        QCOMPARE(CustomerStates(*rig.frm), states);
    }

    void newCustomerIsStoredFromTheFields()
    {
        TBrowserRig rig;
        // Appending switches to the detail sub-page, so typing reaches the customer fields.
        rig.frm->KdAppendBitBtnClick();
        QCOMPARE(rig.frm->KundenPageControl->currentWidget(), rig.frm->CustomerDetailTabSheet);
        // The store keeps 20 characters of a customer number.
        Type(rig.frm->DBEdit1, u"1234567890123456789012345"_s);
        Type(rig.frm->DBEdit2, u"Müller"_s);
        rig.frm->DBKundenMemo->setFocus();
        Type(rig.frm->DBKundenMemo, u"Hof hinten"_s);
        rig.frm->KdPostBitBtnClick();
        QCOMPARE(rig.Customers(), 1);
        QCOMPARE(rig.CustomerColumn(u"KN"_s), QStringList{u"12345678901234567890"_s});
        QCOMPARE(rig.CustomerColumn(u"K1"_s), QStringList{u"Müller"_s});
        QCOMPARE(rig.frm->KundenTable->FieldByName(u"KMEMO"_s).AsString(), u"Hof hinten"_s);
        QCOMPARE(rig.frm->DBEdit1->text(), u"12345678901234567890"_s);
        // After saving, the number field is locked again.
        QVERIFY(rig.frm->DBEdit1->isReadOnly());
    }

    // Any change of page drops a pending edit without asking.
    void pageChangesCancel_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("customer sub-page") << 0;
        QTest::newRow("main page") << 1;
    }
    void pageChangesCancel()
    {
        QFETCH(int, change);
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s, u"Alt"_s);
        rig.frm->InitDatabaseView();
        rig.frm->KundenPageControl->setCurrentWidget(rig.frm->CustomerDetailTabSheet);
        rig.frm->KdEditBitBtnClick();
        Type(rig.frm->DBEdit2, u"Neu"_s);
        // Case 0 leaves the customer detail sub-page for the list, and case 1 switches the main
        // page to measurements; both must behave the same.
        if (change == 0)
            rig.frm->KundenPageControl->setCurrentWidget(rig.frm->KundeListeTabSheet);
        else
            rig.frm->PageControl->setCurrentWidget(rig.frm->MeasurementTabSheet);
        // The edit was dropped, not saved: the stored name, the field and the buttons are back to
        // browsing with a customer.
        QCOMPARE(rig.frm->KundenTable->State(), TDataSetState::Browse);
        QCOMPARE(rig.CustomerColumn(u"K1"_s), QStringList{u"Alt"_s});
        QCOMPARE(rig.frm->DBEdit2->text(), u"Alt"_s);
        QCOMPARE(CustomerStates(*rig.frm), u"E+ P- C- A+ D+ F-"_s);
    }

    void testMemoIsTheOnlyEditableField()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddTest(QDate(2020, 5, 1), QTime(10, 0, 0), 1);
        rig.frm->InitDatabaseView();
        // The memo stays disabled until "Ändern", which enables it and swaps the edit button for
        // post and cancel.
        QVERIFY(!rig.frm->DBMessungMemo->isEnabled());
        rig.frm->MeEditBitBtnClick();
        QVERIFY(rig.frm->DBMessungMemo->isEnabled());
        QVERIFY(!rig.frm->DBMessungMemo->isReadOnly());
        QVERIFY(!rig.frm->MeEditBitBtn->isEnabled());
        QVERIFY(rig.frm->MePostBitBtn->isEnabled() && rig.frm->MeCancelBitBtn->isEnabled());
        Type(rig.frm->DBMessungMemo, u"Dichtheit i.O."_s);
        rig.frm->MePostBitBtnClick();
        QCOMPARE(rig.frm->MessungenTable->FieldByName(u"MMEMO"_s).AsString(), u"Dichtheit i.O."_s);
        QVERIFY(rig.frm->MeEditBitBtn->isEnabled());
        QVERIFY(!rig.frm->MePostBitBtn->isEnabled() && !rig.frm->MeCancelBitBtn->isEnabled());
        QVERIFY(rig.frm->DBMessungMemo->isReadOnly());

        // A change dropped by leaving the sub-page.
        rig.frm->MessungenPageControl->setCurrentWidget(rig.frm->MeasurementDetailTabSheet);
        rig.frm->MeEditBitBtnClick();
        Type(rig.frm->DBMessungMemo, u" nicht"_s);
        // Leaving the detail sub-page for the list cancels the memo edit, so the saved text
        // remains.
        rig.frm->MessungenPageControl->setCurrentWidget(rig.frm->MessungenListeTabSheet);
        QCOMPARE(rig.frm->MessungenTable->State(), TDataSetState::Browse);
        QCOMPARE(rig.frm->MessungenTable->FieldByName(u"MMEMO"_s).AsString(), u"Dichtheit i.O."_s);

        // Without a test "Ändern" adds nothing.
        rig.AddCustomer(u"2"_s);
        rig.frm->MeEditBitBtnClick();
        QCOMPARE(rig.frm->MessungenTable->State(), TDataSetState::Browse);
        QCOMPARE(rig.Tests(), 1);
    }

    void doubleClicksOpenTheDetails()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        rig.frm->InitDatabaseView();
        // A real double-click at the centre of the first cell of the customer list opens the
        // details. The test list is checked through its handler directly.
        QTest::mouseDClick(
            rig.frm->KundenDBGrid->viewport(), Qt::LeftButton, {},
            rig.frm->KundenDBGrid->visualRect(rig.frm->KundenDBGrid->Model()->index(0, 0)).center());
        QCOMPARE(rig.frm->KundenPageControl->currentWidget(), rig.frm->CustomerDetailTabSheet);
        rig.frm->MessungenPageControl->setCurrentWidget(rig.frm->MessungenListeTabSheet);
        rig.frm->MessungenDBGridDblClick();
        QCOMPARE(rig.frm->MessungenPageControl->currentWidget(), rig.frm->MeasurementDetailTabSheet);
    }

    void insertKeyStartsANewCustomer()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddCustomer(u"2"_s);
        rig.frm->InitDatabaseView();
        // Two rows are marked first, to show that Insert starts the new customer and clears the
        // marks.
        SelectRows(rig.frm->KundenDBGrid, {1, 2});
        QTest::keyClick(rig.frm->KundenDBGrid, Qt::Key_Insert);
        QCOMPARE(rig.frm->KundenPageControl->currentWidget(), rig.frm->CustomerDetailTabSheet);
        QCOMPARE(rig.frm->KundenTable->State(), TDataSetState::Insert);
        QCOMPARE(rig.frm->KundenDBGrid->SelectedCount(), 0);
        QCOMPARE(CustomerStates(*rig.frm), u"E- P+ C+ A- D- F+"_s);
    }

    // Three of four customers selected: one plural question, and they go with their tests and
    // their readings.
    void deleteSelectedCustomersWithTestsAndReadings()
    {
        TBrowserRig rig;
        // 4 customers, each with 2 tests of 5 readings, give the 40 readings checked below.
        for (int c = 1; c <= 4; ++c) {
            rig.AddCustomer(QString::number(c));
            for (int t = 0; t < 2; ++t) {
                rig.AddTest(QDate(2020, c, 1 + t), QTime(10, 0, 0), 1);
                rig.AddReadings(5);
            }
        }
        rig.frm->InitDatabaseView();
        QCOMPARE(rig.Readings(), 40);
        // Records 1, 2 and 4 are marked, so only customer 3 remains, with 2 tests and 10 readings.
        SelectRows(rig.frm->KundenDBGrid, {1, 2, 4});
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::Yes);
        QTest::keyClick(rig.frm->KundenDBGrid, Qt::Key_Delete);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, u"Sicherheitsabfrage"_s);
        // The question uses the plural form, with "\r" as its line break.
        QCOMPARE(dialogs.messages[0].text, u"Sollen die Kunden und die diesen Kunden zugeordneten\r"
                                           u"Messungen wirklich gelöscht werden ?"_s);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Question));
        QCOMPARE(rig.CustomerColumn(u"KN"_s), QStringList{u"3"_s});
        QCOMPARE(rig.Tests(), 2);
        QCOMPARE(rig.Readings(), 10);
        // Counts readings whose MESSDATENID matches no remaining MESSUNGENID; zero means no
        // reading outlived its test.
        QCOMPARE(rig.Scalar(u"SELECT COUNT(*) FROM \"MessdatenTable\" WHERE \"MESSDATENID\" NOT IN "
                            u"(SELECT \"MESSUNGENID\" FROM \"MessungenTable\")"_s),
                 0);
        // The remaining customer is current and marked.
        QCOMPARE(rig.frm->KundenDBGrid->SelectedCount(), 1);
        QVERIFY(rig.frm->KundenDBGrid->RowSelected(rig.frm->KundenTable->RecNo()));
    }

    void deleteCustomersAsked_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        const QString one = u"Sollen der Kunde und die diesem Kunden zugeordneten\r"
                            u"Messungen wirklich gelöscht werden ?"_s;
        const QString many = u"Sollen die Kunden und die diesen Kunden zugeordneten\r"
                             u"Messungen wirklich gelöscht werden ?"_s;
        // With nothing marked the plural question still comes, and even with Yes all three
        // customers remain.
        QTest::newRow("none selected, yes")
            << QList<int>{} << int(QMessageBox::Yes) << many << QStringList{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("one selected, yes")
            << QList<int>{2} << int(QMessageBox::Yes) << one << QStringList{u"1"_s, u"3"_s};
        QTest::newRow("one selected, no")
            << QList<int>{2} << int(QMessageBox::No) << one << QStringList{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("two selected, no")
            << QList<int>{1, 3} << int(QMessageBox::No) << many << QStringList{u"1"_s, u"2"_s, u"3"_s};
    }
    void deleteCustomersAsked()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        TBrowserRig rig;
        for (int c = 1; c <= 3; ++c)
            rig.AddCustomer(QString::number(c));
        rig.frm->InitDatabaseView();
        SelectRows(rig.frm->KundenDBGrid, selected);
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage(QMessageBox::StandardButton(answer));
        rig.frm->KdDeleteBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, question);
        QCOMPARE(rig.CustomerColumn(u"KN"_s), left);
    }

    void deleteMeasurementsWithTheirReadings()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        // Customer 1 gets 3 tests of 4 readings and customer 2 one test of 7, giving 19 readings
        // in all.
        for (int t = 1; t <= 3; ++t) {
            rig.AddTest(QDate(2020, 1, t), QTime(10, 0, 0), 1);
            rig.AddReadings(4);
        }
        rig.AddCustomer(u"2"_s);
        rig.AddTest(QDate(2021, 1, 1), QTime(10, 0, 0), 1);
        rig.AddReadings(7);
        // Adding customer 2 made it current, so this moves back to customer 1 and its three tests.
        rig.frm->KundenTable->First();
        rig.frm->InitDatabaseView();

        TScriptedDialogs dialogs;
        // Deleting the second test asks the singular question and removes its 4 readings, leaving
        // 19 - 4 = 15.
        SelectRows(rig.frm->MessungenDBGrid, {2});
        dialogs.ExpectMessage(QMessageBox::Yes);
        QTest::keyClick(rig.frm->MessungenDBGrid, Qt::Key_Delete);
        QCOMPARE(dialogs.messages.last().text, u"Soll die Messung wirklich gelöscht werden ?"_s);
        QCOMPARE(rig.TestColumn(u"SD"_s), (QStringList{u"01.01.20"_s, u"03.01.20"_s}));
        QCOMPARE(rig.Readings(), 15);

        // Both remaining tests go through the direct call with the plural question. Their 8
        // readings leave only customer 2's 7, and the marks are cleared.
        SelectRows(rig.frm->MessungenDBGrid, {1, 2});
        dialogs.ExpectMessage(QMessageBox::Yes);
        rig.frm->DeleteSelectedMeasurements();
        QCOMPARE(dialogs.messages.last().text, u"Sollen die Messungen wirklich gelöscht werden ?"_s);
        QCOMPARE(rig.frm->MessungenTable->RecordCount(), 0);
        QCOMPARE(rig.Readings(), 7);
        QCOMPARE(rig.frm->MessungenDBGrid->SelectedCount(), 0);
    }

    // Sorting by title: the customer index of the field, "I" + field for tests.
    void sortingByColumnTitle()
    {
        TBrowserRig rig;
        // All three tests belong to customer 1 ("Albers"), who is current when they are added.
        rig.AddCustomer(u"3"_s, u"Zander"_s);
        rig.AddCustomer(u"1"_s, u"Albers"_s);
        rig.AddTest(QDate(2020, 1, 5), QTime(8, 0, 0), 1, u"3"_s);
        rig.AddTest(QDate(2021, 6, 1), QTime(9, 0, 0), 1, u"10"_s);
        rig.AddTest(QDate(2019, 2, 7), QTime(7, 0, 0), 1, u"25"_s);
        rig.AddCustomer(u"2"_s, u"Meier"_s);
        rig.frm->InitDatabaseView();
        // Before any title click, the list keeps insertion order.
        QCOMPARE(rig.CustomerColumn(u"K1"_s), (QStringList{u"Zander"_s, u"Albers"_s, u"Meier"_s}));

        TDBGrid* kunden = rig.frm->KundenDBGrid;
        // Sorting by K1 orders the names alphabetically and makes only that title bold, both in
        // TitleBold and in the header's font role.
        rig.frm->KundenDBGridTitleClick(kunden->Model()->ColumnOf(u"K1"_s));
        QCOMPARE(rig.CustomerColumn(u"K1"_s), (QStringList{u"Albers"_s, u"Meier"_s, u"Zander"_s}));
        QVERIFY(kunden->Model()->TitleBold(kunden->Model()->ColumnOf(u"K1"_s)));
        QVERIFY(!kunden->Model()->TitleBold(kunden->Model()->ColumnOf(u"KN"_s)));
        QVERIFY(kunden->Model()
                    ->headerData(kunden->Model()->ColumnOf(u"K1"_s), Qt::Horizontal, Qt::FontRole)
                    .value<QFont>()
                    .bold());

        // Customer 1 is made current, so the test list shows its three tests.
        rig.frm->KundenTable->Locate(u"KN"_s, u"1"_s);
        TDBGrid* tests = rig.frm->MessungenDBGrid;
        TGridModel* model = tests->Model();
        const int datum = model->ColumnOf(u"SD"_s);
        // A real click 5 pixels into the "Datum" header section sorts the dates newest first.
        QTest::mouseClick(tests->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(tests->horizontalHeader()->sectionViewportPosition(datum) + 5, 5));
        QCOMPARE(rig.TestColumn(u"SD"_s), (QStringList{u"01.06.21"_s, u"05.01.20"_s, u"07.02.19"_s}));
        // Clicking the same title again keeps the order rather than reversing it.
        rig.frm->MessungenDBGridTitleClick(datum);
        QCOMPARE(rig.TestColumn(u"SD"_s), (QStringList{u"01.06.21"_s, u"05.01.20"_s, u"07.02.19"_s}));
        QVERIFY(model->TitleBold(datum));

        // Durations are text: "10" before "25" before "3".
        rig.frm->MessungenDBGridTitleClick(model->ColumnOf(u"MD"_s));
        QCOMPARE(rig.TestColumn(u"MD"_s), (QStringList{u"10"_s, u"25"_s, u"3"_s}));
        QVERIFY(model->TitleBold(model->ColumnOf(u"MD"_s)));
        QVERIFY(!model->TitleBold(datum));

        // No index "ILD": the store's error, order and fonts as they were.
        TScriptedDialogs dialogs;
        // Sorting by LD looks for an index "ILD" and fails. The store's error is shown, while the
        // order and the bold title stay on MD.
        dialogs.ExpectMessage();
        rig.frm->MessungenDBGridTitleClick(model->ColumnOf(u"LD"_s));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Error));
        QVERIFY2(dialogs.messages[0].text.contains(u"ILD"_s), qPrintable(dialogs.messages[0].text));
        QCOMPARE(rig.TestColumn(u"MD"_s), (QStringList{u"10"_s, u"25"_s, u"3"_s}));
        QVERIFY(model->TitleBold(model->ColumnOf(u"MD"_s)));
        QVERIFY(!model->TitleBold(model->ColumnOf(u"LD"_s)));
    }

    // Only a to z are upper-cased, so "müller" finds "Müller" and not "MÜLLER". Going on past the
    // last hit says so and leaves that hit current and marked.
    void searchFindsWhatTheRulesAllow_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("message");
        const QString none = u"Kein Eintrag gefunden."_s;
        const QString noMore = u"Keine weiteren Einträge gefunden."_s;
        // Only a to z are upper-cased on both sides. "müller" becomes "MüLLER", which matches
        // customer 2 but not "MÜLLER", and the box shows the found text in that form.
        QTest::newRow("müller") << u"müller"_s << QList<bool>{} << QStringList{u"MüLLER"_s} << u"2"_s
                                << QString();
        QTest::newRow("blanks around")
            << u"  müller "_s << QList<bool>{} << QStringList{u"MüLLER"_s} << u"2"_s << QString();
        // Going on past the only hit brings the "no more" message, and customer 2 stays current.
        QTest::newRow("one hit, go on")
            << u"müller"_s << QList<bool>{true} << QStringList{u"MüLLER"_s} << u"2"_s << noMore;
        // Customer 3 matches in two columns, name and street, so two boxes come up one after the
        // other.
        QTest::newRow("two columns, go on")
            << u"haupt"_s << QList<bool>{true, true} << QStringList{u"HAUPTMANN"_s, u"HAUPTSTR. 1"_s}
            << u"3"_s << noMore;
        QTest::newRow("two columns, stop")
            << u"haupt"_s << QList<bool>{false} << QStringList{u"HAUPTMANN"_s} << u"3"_s << QString();
        // Without a hit the "none" message comes and the current customer stays at 4, the last one
        // added.
        QTest::newRow("nothing") << u"xyz"_s << QList<bool>{} << QStringList{} << u"4"_s << none;
        QTest::newRow("empty") << u""_s << QList<bool>{} << QStringList{} << u"4"_s << none;
        QTest::newRow("blanks only") << u"   "_s << QList<bool>{} << QStringList{} << u"4"_s << none;
    }
    void searchFindsWhatTheRulesAllow()
    {
        QFETCH(QString, term);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, shown);
        QFETCH(QString, current);
        QFETCH(QString, message);
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s, u"MÜLLER"_s);
        rig.AddCustomer(u"2"_s, u"Müller"_s);
        rig.AddCustomer(u"3"_s, u"Hauptmann"_s, u"Hauptstr. 1"_s);
        rig.AddCustomer(u"4"_s, u"Ende"_s);
        rig.frm->InitDatabaseView();
        TSearchAnswers box;
        box.answers = answers;
        TScriptedDialogs dialogs;
        // A message box is scripted only for the rows that expect one.
        if (!message.isEmpty())
            dialogs.ExpectMessage();
        rig.frm->SearchEdit->setText(term);
        rig.frm->SearchBitBtnClick();
        QCOMPARE(box.shown, shown);
        QCOMPARE(rig.frm->KundenTable->FieldByName(u"KN"_s).AsString(), current);
        QCOMPARE(dialogs.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(dialogs.messages[0].text, message);
        if (shown.isEmpty()) {
            QCOMPARE(rig.frm->KundenDBGrid->SelectedCount(), 0);
        } else {
            // The last hit stays current and marked, whether the user stopped there or went on.
            QCOMPARE(rig.frm->KundenDBGrid->SelectedCount(), 1);
            QVERIFY(rig.frm->KundenDBGrid->RowSelected(rig.frm->KundenTable->RecNo()));
        }
        // When the user stopped at a hit (last answer false), the search text is cleared.
        if (!answers.isEmpty() && !answers.last())
            QVERIFY(rig.frm->SearchEdit->text().isEmpty());
        QVERIFY(dialogs.Done());
    }

    // Enter in the search box searches; the real box opens with the focus on "Suche abbrechen",
    // so a second Enter stops at the first find.
    void enterSearchesAndEnterStops()
    {
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s, u"Alpha"_s);
        rig.AddCustomer(u"2"_s, u"Beta"_s, u"Betastraße"_s);
        rig.AddCustomer(u"3"_s, u"Beta"_s);
        rig.frm->InitDatabaseView();
        TSearchDlgFrm box;
        box.setObjectName(u"SearchDlgFrm"_s);
        int boxes = 0;
        // Without a responder the real box opens. Every 20 ms the timer presses Return on the
        // active modal widget's focus and counts each box it finds.
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++boxes;
                QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
            }
        });
        timer.start();
        rig.frm->SearchEdit->setText(u"beta"_s);
        // A single box with customer 2 current shows that the first Return on the box stopped at
        // the first find, although "Beta" also matches again in customer 2's street and in
        // customer 3.
        QTest::keyClick(rig.frm->SearchEdit, Qt::Key_Return);
        timer.stop();
        QCOMPARE(boxes, 1);
        QCOMPARE(rig.frm->KundenTable->FieldByName(u"KN"_s).AsString(), u"2"_s);
        QVERIFY(rig.frm->KundenDBGrid->RowSelected(2));
        QVERIFY(rig.frm->SearchEdit->text().isEmpty());
    }

    void statusBarCountsTheRows()
    {
        // A fixed clock makes the time at the start of the status text predictable.
        Platform::TManualClock clock;
        clock.now = QDateTime(QDate(2024, 3, 15), QTime(10, 15, 2));
        Platform::SetClock(&clock);
        TBrowserRig rig;
        rig.AddCustomer(u"1"_s);
        rig.AddCustomer(u"2"_s);
        rig.AddTest(QDate(2020, 1, 1), QTime(8, 0, 0), 1);
        rig.AddTest(QDate(2020, 1, 2), QTime(8, 0, 0), 1);
        // The 180 readings go to the second test of customer 2.
        rig.AddReadings(180);
        rig.AddCustomer(u"3"_s);
        rig.frm->KundenTable->SetRecNo(2);
        rig.frm->MessungenTable->Last();
        // Each counter reads current/total: customer 2 of 3, test 2 of 2, and reading 1 of 180.
        // After First, the test without readings shows "D0/0".
        QCOMPARE(rig.frm->StatusBarText(), u"10:15:02 K2/3 M2/2 D1/180"_s);
        rig.frm->MessungenTable->First();
        QCOMPARE(rig.frm->StatusBarText(), u"10:15:02 K2/3 M1/2 D0/0"_s);
        // The clock is reset before the tables close. With the tables closed, the status text has
        // no customer counter.
        Platform::SetClock(nullptr);
        rig.frm->Db->CloseTables();
        rig.frm->UpdateStatusBar();
        QVERIFY(!rig.frm->StatusBarText().contains(u'K'));
    }

    // One notch away from the user is Up, towards the user Down.
    void wheelMovesTheCurrentRow()
    {
        TBrowserRig rig;
        for (int c = 1; c <= 5; ++c)
            rig.AddCustomer(QString::number(c));
        rig.frm->InitDatabaseView();
        rig.frm->show();
        rig.frm->KundenTable->SetRecNo(3);
        QWidget* viewport = rig.frm->KundenDBGrid->viewport();
        auto turn = [&](int delta) {
            const QPointF pos(10, 10);
            QWheelEvent wheel(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        };
        // A negative delta of one notch (-120) moves from record 3 to 4, and two positive notches
        // bring it back to 2.
        turn(-120);
        QCOMPARE(rig.frm->KundenTable->RecNo(), 4);
        turn(120);
        turn(120);
        QCOMPARE(rig.frm->KundenTable->RecNo(), 2);
        // Half notches add up.
        turn(-60);
        QCOMPARE(rig.frm->KundenTable->RecNo(), 2);
        turn(-60);
        QCOMPARE(rig.frm->KundenTable->RecNo(), 3);
        rig.frm->hide();
    }

    // Showing opens (and first creates) the database; hiding closes it and removes report PDFs.
    void showAndHide()
    {
        // Not opened, so no database file exists before the form is shown.
        TBrowserRig rig(false);
        QVERIFY(!QFile::exists(TDatabase::DatabasePath()));
        const QString pdf = GetDataFolder() + u"/BDTRGI2008_101500.pdf"_s;
        QVERIFY(WriteAll(pdf, "%PDF-1.4"));
        // Only the registered PDF is removed on hide, while the unregistered keep.txt must
        // survive.
        RecordReportPdf(pdf); // as the report's PDF button does
        QVERIFY(WriteAll(GetDataFolder() + u"/keep.txt"_s, "x"));
        rig.frm->show();
        // QTRY waits, since the tables may become active only after the show has been processed.
        QTRY_VERIFY(rig.frm->KundenTable->Active());
        QVERIFY(QFile::exists(TDatabase::DatabasePath()));
        rig.frm->hide();
        QVERIFY(!rig.frm->KundenTable->Active());
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(QFile::exists(GetDataFolder() + u"/keep.txt"_s));
    }

    // A file without the program's tables (a first start stopped before they were made) brings the
    // repair message alone; the lists stay closed until the repair.
    void fileWithoutTablesOffersTheRepair()
    {
        TBrowserRig rig(false);
        QVERIFY(QDir().mkpath(GetDataFolder()));
        TDatabaseFile file;
        // A bare file is created at the program's database path without the program's tables, and
        // FormShow is called directly on it.
        file.SetFileName(TDatabase::DatabasePath());
        file.CreateDatabaseFile();
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        rig.frm->FormShow();
        QVERIFY(dialogs.Done());
        QCOMPARE(dialogs.messages.size(), 1);
        // Exactly one message, titled "Datenbankfehler", comes up. The tables stay closed and
        // editing stays disabled.
        QCOMPARE(dialogs.messages[0].title, u"Datenbankfehler"_s);
        QVERIFY(!rig.frm->KundenTable->Active());
        QVERIFY(!rig.frm->KdEditBitBtn->isEnabled());
    }
};

TQ5_TEST(TDatabaseFrmTest)
#include "tst_DatabaseFrm.moc"
