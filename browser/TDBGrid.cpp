/*
 * Shows a TTable in a table view whose whole rows are selected. TGridModel is a TTableModel that
 * reads each cell's display text by a cached field index. It can replace one column's stored test
 * type name through TestTypeName, using another column's number, and it adds bold and tooltip
 * column titles. TDBGrid creates and owns that model in SetTable and maps the view's rows, counted
 * from 0, to the table's record numbers, counted from 1. Before an outside refresh it keeps the
 * scroll place and the selected bookmarks in m_kept, and afterwards it restores them, matching
 * rows by rowId.
 */
#include "browser/TDBGrid.h"

#include "shell/uTestTypes.h"

#include <algorithm>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSet>

TGridModel::TGridModel(TTable* table, QObject* parent) : TTableModel(table, parent)
{
    // A reset may bring other columns, so the cached field indexes are dropped and FieldIndex
    // rebuilds them on its next call.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_fieldIndex.clear(); });
}

int TGridModel::FieldIndex(int column) const
{
    // The cache is rebuilt whenever its length differs from the column count, as it does right
    // after a reset. It is mutable so that this const lookup can fill it.
    if (m_fieldIndex.size() != columnCount()) {
        m_fieldIndex.clear();
        for (int c = 0; c < columnCount(); ++c) {
            // A column whose name the table does not know maps to -1, and so does every column
            // while there is no table.
            const TField* field = Table() ? Table()->FindField(FieldName(c)) : nullptr;
            m_fieldIndex << (field ? field->Index() : -1);
        }
    }
    // A column outside 0..count-1 also gives -1, so callers need only test for a negative result.
    return column >= 0 && column < m_fieldIndex.size() ? m_fieldIndex[column] : -1;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    // The list shows display texts; reading them by field index spares a look-up per cell.
    if (role != Qt::DisplayRole || !index.isValid() || !Table() || !Table()->Active())
        return TTableModel::data(index, role);
    // A column with no matching field shows nothing, and the base model is not asked.
    const int field = FieldIndex(index.column());
    if (field < 0)
        return {};
    try {
        // Model rows start at 0 and record numbers at 1, so row 0 reads record 1.
        const QString text = Table()->DisplayTextAt(index.row() + 1, field);
        // Only the configured name column, compared without case, is replaced. If the number field
        // is not found, the stored text is shown as it is.
        if (!m_typeNameField.isEmpty() &&
            FieldName(index.column()).compare(m_typeNameField, Qt::CaseInsensitive) == 0)
            if (const TField* number = Table()->FindField(m_typeNumberField))
                return TestTypeName(Table()->DisplayTextAt(index.row() + 1, number->Index()), text);
        return text;
    } catch (...) {
        // Any exception while reading the table leaves this cell empty, so it does not propagate
        // out of data().
        return {};
    }
}

void TGridModel::SetTypeNameField(const QString& nameField, const QString& numberField)
{
    m_typeNameField = nameField;
    m_typeNumberField = numberField;
    // All cells are announced as changed for the display role, so the view repaints them with the
    // new names. With no rows or no columns there is no valid range, and nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

void TGridModel::SetTitleHint(const QString& fieldName, const QString& hint)
{
    // Keys are stored in upper case and looked up in headerData by the upper-cased field name, so
    // the hint matches whatever case the name is given in.
    m_titleHints.insert(fieldName.toUpper(), hint);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TGridModel::SetBoldField(const QString& fieldName)
{
    m_boldField = fieldName;
    // The fonts of all titles are announced as changed, so the previously bold title is redrawn
    // plain.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

bool TGridModel::TitleBold(int column) const
{
    // An empty bold field never matches, so clearing it leaves every title plain.
    return !m_boldField.isEmpty() && FieldName(column).compare(m_boldField, Qt::CaseInsensitive) == 0;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::FontRole) {
        QFont font;
        // Every horizontal title gets a font, bold or not, so only the chosen field's title stands
        // out.
        font.setBold(TitleBold(section));
        return font;
    }
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
        const QString hint = m_titleHints.value(FieldName(section).toUpper());
        // For no hint this returns an invalid QVariant rather than an empty string, so the view
        // shows no tooltip.
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    return TTableModel::headerData(section, orientation, role);
}

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells never open an editor. A double click only reaches the DblClick signal.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view never sorts by itself. A title click is only passed on through TitleClick, so the
    // row order stays with the table's index.
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 6 pixels, for example 22 pixels for a
    // 16-pixel font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column takes the free width of the window; Tab moves on to the next control.
    horizontalHeader()->setStretchLastSection(true);
    setTabKeyNavigation(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::TitleClick);
}

void TDBGrid::SetTable(TTable* table)
{
    // Setting the same table again keeps the model, the selection and the column setup.
    if (m_model && m_model->Table() == table)
        return;
    TGridModel* old = m_model;
    m_model = table ? new TGridModel(table, this) : nullptr;
    // The old model is deleted only after the view has taken the new one, so the view never points
    // at a deleted model. BindSelection gets the fresh selection model that setModel creates.
    setModel(m_model);
    if (m_model)
        m_model->BindSelection(selectionModel());
    delete old;
    if (table) {
        // Rows changed at another desk: the list stays where the user scrolled it, with its marks.
        connect(table, &TTable::BeforeOutsideRefresh, m_model, [this] {
            m_kept = {verticalScrollBar()->value(), horizontalScrollBar()->value(), SelectedBookmarks()};
        });
        connect(table, &TTable::AfterOutsideRefresh, m_model, [this] {
            if (!m_kept.marks.isEmpty() && Table()) {
                // Marks are matched by rowId, because a refresh can move rows to other record
                // numbers.
                const QSet<qint64> marks = [&] {
                    QSet<qint64> ids;
                    for (const TBookmark& b : std::as_const(m_kept.marks))
                        ids.insert(b.rowId);
                    return ids;
                }();
                // Walks every row once and reselects each row whose rowId was marked. For example,
                // marks on rowIds 7 and 9 come back wherever those rows now sit.
                for (int recNo = 1; recNo <= m_model->rowCount(); ++recNo)
                    if (marks.contains(Table()->BookmarkAt(recNo).rowId))
                        SetRowSelected(recNo, true);
            }
            // The scroll range of the rows as they are now, before the place is set in it.
            executeDelayedItemsLayout();
            updateGeometries();
            // The scroll values are clamped to the range that updateGeometries has just set, so a
            // list that has shrunk ends at its bottom.
            verticalScrollBar()->setValue(m_kept.top);
            horizontalScrollBar()->setValue(m_kept.left);
            // Emptying m_kept means a later AfterOutsideRefresh without its Before reapplies no
            // old marks.
            m_kept = {};
        });
    }
}

TTable* TDBGrid::Table() const
{
    return m_model ? m_model->Table() : nullptr;
}

void TDBGrid::FitColumnsToTitles()
{
    QHeaderView* header = horizontalHeader();
    // Columns are only ever widened: one already wider than its title's size hint keeps its width,
    // and hidden columns are not touched.
    for (int c = 0; c < header->count(); ++c)
        if (!isColumnHidden(c))
            setColumnWidth(c, std::max(columnWidth(c), header->sectionSizeHint(c)));
}

void TDBGrid::SetGridColumn(const QString& fieldName, const QString& title)
{
    if (m_model)
        m_model->SetColumn(fieldName, title);
}

QString TDBGrid::ColumnField(int column) const
{
    return m_model ? m_model->FieldName(column) : QString();
}

int TDBGrid::SelectedCount() const
{
    // Counts rows whose full width is selected, which SelectRows makes true of each selected row.
    return selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
}

QList<TBookmark> TDBGrid::SelectedBookmarks() const
{
    QList<TBookmark> marks;
    if (!selectionModel() || !Table())
        return marks;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const TBookmark mark = Table()->BookmarkAt(index.row() + 1);
        // Rows whose bookmark is not valid are dropped.
        if (mark.IsValid())
            marks << mark;
    }
    // The list is ordered by rowId, not by list position. For example, marked rows showing rowIds
    // 9, 3 and 5 give 3, 5, 9.
    std::sort(marks.begin(), marks.end(),
              [](const TBookmark& a, const TBookmark& b) { return a.rowId < b.rowId; });
    return marks;
}

bool TDBGrid::RowSelected(int recNo) const
{
    // Record number recNo is view row recNo-1. A recNo of 0 or less gives false.
    return selectionModel() && m_model && recNo >= 1 && selectionModel()->isRowSelected(recNo - 1, {});
}

void TDBGrid::ClearSelection()
{
    if (selectionModel())
        selectionModel()->clearSelection();
}

void TDBGrid::SetRowSelected(int recNo, bool selected)
{
    // Record numbers outside 1..rowCount, and a model without columns, are ignored, since no valid
    // index exists for them.
    if (!selectionModel() || !m_model || recNo < 1 || recNo > m_model->rowCount() ||
        m_model->columnCount() == 0)
        return;
    const QModelIndex index = m_model->index(recNo - 1, 0);
    // Selecting column 0 with the Rows flag marks the whole row and leaves the other marks as they
    // are.
    selectionModel()->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
}

void TDBGrid::SetCurrentRowSelected(bool selected)
{
    if (Table() && Table()->Active())
        SetRowSelected(Table()->RecNo(), selected);
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Receivers run before the view moves the current row, so a Delete handler acts on the
    // selection as it stands.
    emit KeyDown(event->key(), event->modifiers());
    QTableView::keyPressEvent(event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handling runs first, so the clicked row is already current when DblClick is
    // emitted.
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}
