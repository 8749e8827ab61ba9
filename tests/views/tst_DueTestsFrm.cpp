/*
 * Checks the window that lists tests falling due: a fixture writes six customers, each with one
 * test whose due date is placed around a fixed Today, and then calls the window's Fill with that
 * database and day. The grid is compared column by column with the expected names and states,
 * earliest due date first. The export is checked by reading the written worksheet back with
 * ReadXlsWithXlrd. Each test slot builds its own fixture, so no rows carry over between slots.
 */
#include "shell/uGlobal.h"
#include "store/DueDates.h"
#include "store/TDatabase.h"
#include "tablestore/TTable.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "tests/views/XlsReader.h"
#include "views/TDueTestsFrm.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fixed reference day handed to Fill, so results never depend on the clock; every fixture due date
// but LongOverdue's is an offset from it.
const QDate Today(2024, 6, 10);

// Customers with one test each, by name: its due date (invalid: none).
struct TDueFixture
{
    // Its path() is the folder where the export is expected to propose the worksheet.
    TTestHome home;
    TDatabase db;
    TDueFixture()
    {
        db.OpenOrCreate(TDatabase::DatabasePath());
        // Rows are added out of due-date order, so the order the tests expect must come from the
        // window; Beyond lies one day past the default 30-day span.
        Add(u"Beyond"_s, Today.addDays(31));
        Add(u"Today"_s, Today);
        // An invalid QDate leaves this test without a due date; it appears in no expected list.
        Add(u"Without"_s, {});
        Add(u"In30"_s, Today.addDays(30));
        Add(u"Overdue"_s, Today.addDays(-40));
        // Earliest due date of all, so it heads every expected list and its row is the one whose
        // other columns are checked.
        Add(u"LongOverdue"_s, QDate(2023, 12, 31));
    }
    // KN gets the name's first three letters, e.g. "Lon" for LongOverdue; every measurement shares
    // the same kind and test date, which columns 6 and 7 show.
    void Add(const QString& name, QDate due)
    {
        db.KundenTable->Append();
        db.KundenTable->FieldByName(u"KN"_s).SetAsString(name.left(3));
        db.KundenTable->FieldByName(u"K1"_s).SetAsString(name);
        db.KundenTable->FieldByName(u"K2"_s).SetAsString(u"Weg 1"_s);
        db.KundenTable->FieldByName(u"K3"_s).SetAsString(u"12345 Ort"_s);
        db.KundenTable->FieldByName(u"K4"_s).SetAsString(u"0301234"_s);
        db.KundenTable->Post();
        db.MessungenTable->Append();
        db.MessungenTable->FieldByName(u"SD"_s).SetAsDate(QDate(2023, 1, 2));
        db.MessungenTable->FieldByName(u"MT"_s).SetAsString(u"Gebrauchsfähigkeit"_s);
        // DueField names the due-date column; an invalid date is stored as given.
        db.MessungenTable->FieldByName(DueField).SetAsDate(due);
        db.MessungenTable->Post();
    }
};

// Every cell of the column must have an item, because item() is dereferenced without a check.
QStringList Column(const QTableWidget* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->item(row, column)->text();
    return texts;
}

} // namespace

class TDueTestsFrmTest : public QObject
{
    Q_OBJECT
private slots:
    // The upper bound is inclusive: with 30 days In30 (Today+30) is listed and Beyond (Today+31)
    // is not; 0 keeps only overdue and today's tests; 31 adds Beyond. States read "überfällig"
    // before Today, "heute" on it, and stay empty after.
    void overdueAndDueWithinTheDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("states");
        const QString over = u"überfällig"_s;
        QTest::newRow("30 days") << 30 << QStringList{u"LongOverdue"_s, u"Overdue"_s, u"Today"_s, u"In30"_s}
                                 << QStringList{over, over, u"heute"_s, QString()};
        QTest::newRow("today only") << 0 << QStringList{u"LongOverdue"_s, u"Overdue"_s, u"Today"_s}
                                    << QStringList{over, over, u"heute"_s};
        QTest::newRow("31 days") << 31
                                 << QStringList{u"LongOverdue"_s, u"Overdue"_s, u"Today"_s, u"In30"_s,
                                                u"Beyond"_s}
                                 << QStringList{over, over, u"heute"_s, QString(), QString()};
    }
    void overdueAndDueWithinTheDays()
    {
        QFETCH(int, days);
        QFETCH(QStringList, names);
        QFETCH(QStringList, states);
        TDueFixture f;
        TDueTestsFrm frm;
        QCOMPARE(frm.DaysSpinBox->value(), 30);
        // Signals are blocked so setValue cannot run any slot connected to the spin box; only the
        // explicit Fill with the fixed Today fills the grid.
        frm.DaysSpinBox->blockSignals(true);
        frm.DaysSpinBox->setValue(days);
        frm.Fill(f.db, Today);
        QCOMPARE(Column(frm.DueGrid, 2), names);
        QCOMPARE(Column(frm.DueGrid, 1), states);
        // Columns 0 and 3 to 7 hold due date (two-digit year), street, place, phone, test kind and
        // test date.
        QCOMPARE(frm.DueGrid->item(0, 0)->text(), u"31.12.23"_s);
        QCOMPARE(frm.DueGrid->item(0, 3)->text(), u"Weg 1"_s);
        QCOMPARE(frm.DueGrid->item(0, 4)->text(), u"12345 Ort"_s);
        QCOMPARE(frm.DueGrid->item(0, 5)->text(), u"0301234"_s);
        QCOMPARE(frm.DueGrid->item(0, 6)->text(), u"Gebrauchsfähigkeit"_s);
        QCOMPARE(frm.DueGrid->item(0, 7)->text(), u"02.01.23"_s);
        // The window's own cursors: the current customer of the program stays.
        QCOMPARE(f.db.KundenTable->FieldByName(u"K1"_s).AsString(), u"LongOverdue"_s);
    }

    // With the default 30 days the worksheet has a header in row 0 and the four listed tests in
    // rows 1 to 4; no row 5 means Beyond and Without are absent.
    void worksheetOpensInASpreadsheetReader()
    {
        TDueFixture f;
        TDueTestsFrm frm;
        frm.Fill(f.db, Today);
        const QString path = f.home.path() + u"/Fällige Prüfungen.xls"_s;
        TScriptedDialogs dialogs;
        dialogs.ExpectFile(path);
        frm.ExportBitBtnClick();
        QVERIFY(dialogs.Done());
        QString error;
        const auto cells = ReadXlsWithXlrd(path, &error);
        QVERIFY2(cells, qPrintable(error));
        QHash<QPair<int, int>, QString> text;
        // Numeric cells are turned into text, so matching "31.12.23" also shows dates are written
        // as text cells.
        for (const TXlsCell& c : *cells)
            text.insert({c.row, c.column},
                        c.number ? QString::number(c.value.toDouble()) : c.value.toString());
        QCOMPARE(text.value({0, 0}), u"Fällig am"_s);
        QCOMPARE(text.value({0, 2}), u"Name"_s);
        QCOMPARE(text.value({0, 5}), u"Telefon"_s);
        QCOMPARE(text.value({1, 0}), u"31.12.23"_s);
        QCOMPARE(text.value({1, 1}), u"überfällig"_s);
        QCOMPARE(text.value({4, 2}), u"In30"_s);
        // Row 4 is In30, due 30 days after Today.
        QCOMPARE(text.value({4, 0}), u"10.07.24"_s);
        QVERIFY(!text.contains({5, 0}));
    }
};

TQ5_TEST(TDueTestsFrmTest)
#include "tst_DueTestsFrm.moc"
