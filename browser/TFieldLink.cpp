/*
 * Ties one line edit or one plain-text memo to a named field of a table, so that the control shows
 * the current row's value and can write typed text back. Bind hooks the table's state, data, open
 * and close signals, and each of them reloads, empties or re-locks the control. Typing only sets a
 * modified flag. For a line edit, finishing the edit copies the text into the field through
 * UpdateRecord. The control is read-only unless the link is writable and the table is in Edit or
 * Insert.
 */
#include "browser/TFieldLink.h"

#include "dialogs/ErrorGuard.h"
#include "tablestore/TTable.h"

#include <QLineEdit>
#include <QPlainTextEdit>

TFieldLink::TFieldLink(QLineEdit* edit, QObject* parent) : QObject(parent), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, &TFieldLink::UserEdited);
    // editingFinished also fires when focus merely leaves the control, so the field is written
    // only after real typing, and any error from the write is handled by Guarded for this control.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (m_modified)
            Guarded(Control(), [&] { UpdateRecord(); });
    });
    ApplyReadOnly();
}

TFieldLink::TFieldLink(QPlainTextEdit* memo, QObject* parent) : QObject(parent), m_memo(memo)
{
    // textChanged also fires for text set by the program, so m_loading keeps a Load from counting
    // as a user edit; the line edit's textEdited fires only for typing.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            UserEdited();
    });
    ApplyReadOnly();
}

QWidget* TFieldLink::Control() const
{
    if (m_edit)
        return m_edit;
    return m_memo;
}

void TFieldLink::Bind(TTable* table, const QString& fieldName)
{
    // Rebinding drops the old table's connections, so that table's signals no longer overwrite
    // this control.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_table = table;
    m_fieldName = fieldName;
    if (table) {
        m_connections << connect(table, &TTable::StateChange, this, &TFieldLink::TableStateChanged);
        m_connections << connect(table, &TTable::DataChange, this, &TFieldLink::TableDataChanged);
        m_connections << connect(table, &TTable::AfterOpen, this, &TFieldLink::Load);
        m_connections << connect(table, &TTable::BeforeClose, this, [this] { SetControlText({}); });
    }
    Load();
}

void TFieldLink::SetDisplay(std::function<QString(const QString& stored)> display)
{
    m_display = std::move(display);
    Load();
}

void TFieldLink::SetWritable(bool writable)
{
    m_writable = writable;
    ApplyReadOnly();
}

void TFieldLink::Load()
{
    m_modified = false;
    QString text;
    if (m_table && m_table->Active())
        if (TField* field = m_table->FindField(m_fieldName)) {
            text = m_memo ? field->AsString() : field->DisplayText();
            // The display function is used only by links that are not writable, so a writable
            // control holds the field's own text, which UpdateRecord writes back.
            if (m_display && !m_writable)
                text = m_display(text);
        }
    // With no table, an inactive table or an unknown field name, the control is emptied.
    SetControlText(text);
    ApplyReadOnly();
}

void TFieldLink::UpdateRecord()
{
    // In any other state the typed text is not written, and m_modified stays set.
    if (!m_modified || !m_table || !m_table->Active())
        return;
    const TDataSetState state = m_table->State();
    if (state != TDataSetState::Edit && state != TDataSetState::Insert)
        return;
    m_table->FieldByName(m_fieldName).SetAsString(ControlText());
    m_modified = false;
}

void TFieldLink::TableStateChanged()
{
    // Leaving edit mode (post or cancel) shows what the row now holds.
    const TDataSetState state = m_table ? m_table->State() : TDataSetState::Inactive;
    // While the row is edited, the control keeps whatever the user has typed.
    if (state != TDataSetState::Edit && state != TDataSetState::Insert)
        Load();
    ApplyReadOnly();
}

void TFieldLink::TableDataChanged(TField* field)
{
    // A change of our own field while the user types in the control keeps the typed text.
    if (field && field->FieldName().compare(m_fieldName, Qt::CaseInsensitive) != 0)
        return;
    if (field && m_modified)
        return;
    Load();
}

void TFieldLink::UserEdited()
{
    m_modified = true;
}

void TFieldLink::ApplyReadOnly()
{
    bool editing = false;
    if (m_table && m_table->Active()) {
        const TDataSetState state = m_table->State();
        editing = state == TDataSetState::Edit || state == TDataSetState::Insert;
    }
    // For example, a writable link on a table in Browse state stays read-only until Edit is
    // called.
    const bool readOnly = !(m_writable && editing);
    if (m_edit)
        m_edit->setReadOnly(readOnly);
    if (m_memo)
        m_memo->setReadOnly(readOnly);
}

QString TFieldLink::ControlText() const
{
    if (m_edit)
        return m_edit->text();
    if (m_memo)
        return m_memo->toPlainText();
    return {};
}

void TFieldLink::SetControlText(const QString& text)
{
    m_loading = true;
    if (m_edit) {
        m_edit->setText(text);
        // Moving the cursor to the start makes a long value show its beginning.
        m_edit->setCursorPosition(0);
    }
    // Setting the memo only when its text differs keeps its cursor and scroll position in place.
    if (m_memo && m_memo->toPlainText() != text)
        m_memo->setPlainText(text);
    m_loading = false;
}
