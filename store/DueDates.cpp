/*
 * Handles when tests fall due again. It keeps per-type intervals in the settings file, listing due
 * tests with their customers' contact details, and storing a single test's due date.
 * ReadDueIntervals and WriteDueIntervals share one section, and both take values through
 * ParseDueInterval's rules. DueTests and SetDueDate work through cursors of their own, so the
 * window's current rows are never moved. SetDueDate afterwards refreshes the window's test table
 * so it shows the change.
 */
#include "store/DueDates.h"

#include "platform/TIniFile.h"
#include "store/TDatabase.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QHash<int, int> ReadDueIntervals(const QString& settingsFile)
{
    QHash<int, int> months;
    const TIniFile ini(settingsFile);
    for (const QString& key : ini.ReadSection(DueIntervalSection)) {
        bool isType = false;
        // Example: key "MT12" gives type 12; the "MT" prefix itself is checked only in the
        // condition below, so a key like "XY12" is refused there.
        const int type = key.mid(2).toInt(&isType);
        int value = 0;
        // A value typed into the file by hand counts only when the dialog would have taken it.
        if (key.startsWith(u"MT"_s, Qt::CaseInsensitive) && isType &&
            ParseDueInterval(ini.ReadString(DueIntervalSection, key, {}), &value) && value > 0)
            months.insert(type, value);
    }
    return months;
}

void WriteDueIntervals(const QString& settingsFile, const QHash<int, int>& months)
{
    TIniFile ini(settingsFile);
    // Every key already in the section is blanked first, so a type dropped from months reads back
    // as having no interval.
    for (const QString& key : ini.ReadSection(DueIntervalSection))
        ini.WriteString(DueIntervalSection, key, QString());
    for (auto it = months.cbegin(); it != months.cend(); ++it)
        ini.WriteString(DueIntervalSection, u"MT"_s + QString::number(it.key()),
                        it.value() > 0 ? QString::number(it.value()) : QString());
}

bool ParseDueInterval(const QString& text, int* months)
{
    const QString trimmed = text.trimmed();
    *months = 0;
    if (trimmed.isEmpty())
        return true;
    // Only digits pass; toInt alone would also take "+5" or "-3".
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    // Example: " 12 " trims to 12 and passes; "0" and anything above MaxDueIntervalMonths are
    // refused. *months stays 0 on refusal.
    if (!ok || value < 1 || value > MaxDueIntervalMonths)
        return false;
    *months = value;
    return true;
}

QList<TDueTest> DueTests(TDatabase& db, QDate until)
{
    QList<TDueTest> due;
    // Cursors of their own over every row, so that the window's current rows stay where they are.
    TTable tests;
    tests.SetDatabase(db.Database);
    tests.SetTableName(u"MessungenTable"_s);
    tests.Open();
    tests.ForEachRow({u"MESSUNGENID"_s, u"MKUNDENID"_s, DueField, u"SD"_s, u"MT"_s},
                     [&](const TRowValues& row) {
                         const QDate date = row.Value(2).toDate();
                         // An empty or unreadable due date is not a due test; a date after until
                         // is not due yet.
                         if (!date.isValid() || date > until)
                             return true;
                         TDueTest test;
                         test.testId = row.Value(0).toInt();
                         test.customerId = row.Value(1).toInt();
                         test.due = date;
                         test.testDate = row.Value(3).toDate();
                         test.testType = row.Value(4).toString();
                         due.append(test);
                         return true;
                     });
    if (due.isEmpty())
        return due;
    // Maps each customer id to the positions of its tests in due, so one pass over the customers
    // fills every test. A test whose customer is missing keeps empty contact fields.
    QHash<int, QList<qsizetype>> byCustomer;
    for (qsizetype i = 0; i < due.size(); ++i)
        byCustomer[due[i].customerId].append(i);
    TTable customers;
    customers.SetDatabase(db.Database);
    customers.SetTableName(u"KundenTable"_s);
    customers.Open();
    customers.ForEachRow({u"KUNDENID"_s, u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s},
                         [&](const TRowValues& row) {
                             for (const qsizetype i : byCustomer.value(row.Value(0).toInt())) {
                                 due[i].customerNumber = row.Value(1).toString();
                                 due[i].name = row.Value(2).toString();
                                 due[i].street = row.Value(3).toString();
                                 due[i].town = row.Value(4).toString();
                                 due[i].phone = row.Value(5).toString();
                             }
                             return true;
                         });
    // Stable sort: tests equal in due date, test date and name keep the order the table gave them.
    std::stable_sort(due.begin(), due.end(), [](const TDueTest& a, const TDueTest& b) {
        if (a.due != b.due)
            return a.due < b.due;
        if (a.testDate != b.testDate)
            return a.testDate < b.testDate;
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return due;
}

void SetDueDate(TDatabase& db, int testId, QDate due)
{
    // Through a cursor of its own, so that the window's current test stays where it is.
    TTable tests;
    tests.SetDatabase(db.Database);
    tests.SetTableName(u"MessungenTable"_s);
    tests.Open();
    if (!tests.Locate(u"MESSUNGENID"_s, testId))
        return;
    tests.Edit();
    tests.FieldByName(DueField).SetAsDate(due);
    tests.Post();
    tests.Close();
    // Refreshed only while browsing, so a record the user is editing or inserting is left alone.
    if (db.MessungenTable->Active() && db.MessungenTable->State() == TDataSetState::Browse)
        db.MessungenTable->Refresh();
}
