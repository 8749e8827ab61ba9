/*
 * Builds cell texts on demand. Reset stores the start moment, interval and formats and drops the
 * values. SetValues then takes the values. Both run inside a model reset, so attached views
 * reload. Cells serves the string table with row 0 as the header, and data maps model row r to
 * Cells row r + 1, so views and exports read the same texts.
 */
#include "views/TReadingsGrid.h"

#include "shell/uGlobal.h"

#include <QTime>

#include <algorithm>
#include <cmath>

TReadingsGrid::TReadingsGrid(QObject* parent) : QAbstractTableModel(parent) {}

void TReadingsGrid::SetHeader(const QStringList& header)
{
    m_header = header;
    // Header() always holds at least one entry per column.
    while (m_header.size() < 3)
        m_header.append(QString());
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

void TReadingsGrid::Reset(QDate startDate, int startMsecs, double intervalMs, int decimals, bool showValues)
{
    beginResetModel();
    m_startDate = startDate;
    m_startMsecs = startMsecs;
    m_intervalMs = intervalMs;
    m_decimals = decimals;
    m_fractionDigits = TimeFractionDigits(startMsecs, intervalMs);
    m_showValues = showValues;
    m_values.clear();
    // Frees the old readings' memory now, before the next set is read.
    m_values.shrink_to_fit();
    endResetModel();
}

void TReadingsGrid::SetValues(std::vector<float> values)
{
    beginResetModel();
    m_values = std::move(values);
    endResetModel();
}

void TReadingsGrid::MomentOf(int row, QDate* date, int* msecs) const
{
    // Whole milliseconds from the start day, each row's offset rounded on its own, so that a long
    // series does not drift. Far beyond the calendar the date is simply invalid (shown empty).
    constexpr double kLimit = 9.0e15;
    // Example: interval 1000.4 ms, row 3 gives round(2 × 1000.4) = 2001 ms. The clamp keeps the
    // qint64 conversion in range, and a NaN offset counts as 0.
    const double offset = std::clamp(std::round(double(row - 1) * m_intervalMs), -kLimit, kLimit);
    const qint64 total = qint64(m_startMsecs) + qint64(std::isnan(offset) ? 0.0 : offset);
    qint64 days = total / 86400000;
    qint64 rest = total % 86400000;
    // Example: start 23:59:59 (86,399,000 ms) plus 2001 gives days 1, rest 1001, so 00:00:01.001
    // on the next day. A total of −1000 gives 23:59:59 on the day before.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    *date = m_startDate.addDays(days);
    *msecs = int(rest);
}

QString TReadingsGrid::Cells(int column, int row) const
{
    if (row == 0)
        return m_header.value(column);
    if (row < 1 || row > int(m_values.size()) || column < 0 || column > 2)
        return {};
    if (column == 2) {
        const float v = m_values[size_t(row - 1)];
        // A hidden value column or a NaN reading leaves the cell empty.
        if (!m_showValues || std::isnan(v))
            return {};
        return QString::number(double(v), 'f', m_decimals);
    }
    QDate date;
    int msecs = 0;
    MomentOf(row, &date, &msecs);
    if (column == 0)
        return FormatDate(date);
    return FormatTime(QTime::fromMSecsSinceStartOfDay(msecs), m_fractionDigits);
}

int TReadingsGrid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_values.size());
}

int TReadingsGrid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TReadingsGrid::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // The header row lives in headerData, so model row 0 is reading 1.
    return Cells(index.column(), index.row() + 1);
}

QVariant TReadingsGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_header.value(section);
    // Row numbers are counted from 1.
    return section + 1;
}
