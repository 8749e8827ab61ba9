#pragma once

#include "store/DueDates.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

class TDatabase;

// "Fällige Prüfungen": the tests that are overdue or fall due within the chosen number of days,
// earliest first, with the name, address and telephone of their customers, so that the office
// can ring them. The list can be saved as a worksheet. It is read anew from the database when the
// window opens, when the number of days changes and on "Aktualisieren".
class TDueTestsFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TDueTestsFrm(QWidget* parent = nullptr);

    QLabel* Label1;
    QSpinBox* DaysSpinBox;
    QLabel* Label2;
    QTableWidget* DueGrid;
    QPushButton* RefreshBitBtn;
    QPushButton* ExportBitBtn;
    QPushButton* CloseBitBtn;
    // Never shown: the translated titles of the columns the message catalogue has no entry for, and
    // the word for a test that is overdue.
    QLabel* DueTitleLabel;
    QLabel* OverdueLabel;
    QLabel* TodayLabel;

    inline static constexpr int DefaultDays = 30;

    // Reads the tests due on or before today + the chosen days from the database.
    void Fill(TDatabase& db, QDate today);
    const QList<TDueTest>& Tests() const { return m_tests; }
    // The list as the worksheet holds it: the column titles, then one row per test.
    QList<QStringList> SheetRows() const;
    // Writes the list as a worksheet to the file.
    void ExportTo(const QString& path) const;

public slots:
    // Fill from the program's database with today's date.
    void RefreshBitBtnClick();
    // Asks for a file and writes the worksheet there.
    void ExportBitBtnClick();

private:
    QStringList Titles() const;
    QStringList RowTexts(const TDueTest& test) const;
    QDate m_today;
    QList<TDueTest> m_tests;
};
