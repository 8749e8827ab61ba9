/*
 * Implements the scripted responder. Each expectation goes into a queue, and each call first
 * records its request. It then answers from the matching queue or, when that queue is empty, fails
 * the running test through QTest::qFail. File expectations fill the path queue and the filter
 * queue together, so each file call takes one entry from each.
 */
#include "tests/common/ScriptedDialogs.h"

#include <QTest>

// Keeps the responder that was in place so the destructor can put it back; stacked instances
// restore when destroyed in reverse order.
TScriptedDialogs::TScriptedDialogs() : m_previous(Dialogs::Responder())
{
    Dialogs::SetResponder(this);
}

TScriptedDialogs::~TScriptedDialogs()
{
    Dialogs::SetResponder(m_previous);
}

void TScriptedDialogs::ExpectMessage(QMessageBox::StandardButton answer)
{
    m_answers.enqueue(answer);
}
void TScriptedDialogs::ExpectFile(const QString& path)
{
    ExpectFile(path, -1);
}
void TScriptedDialogs::ExpectFile(const QString& path, int chosenFilter)
{
    m_paths.enqueue(path);
    m_filters.enqueue(chosenFilter);
}

QMessageBox::StandardButton TScriptedDialogs::Message(QWidget*, const Dialogs::TMessage& message)
{
    messages.append(message);
    if (m_answers.isEmpty()) {
        const QByteArray what =
            "Unexpected message box: " + message.title.toUtf8() + " / " + message.text.toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        // The fallback answer is No where the box offers that button, else Cancel.
        return message.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel;
    }
    return m_answers.dequeue();
}

QString TScriptedDialogs::File(QWidget*, const Dialogs::TFileRequest& request)
{
    files.append(request);
    if (m_paths.isEmpty()) {
        const QByteArray what = "Unexpected file dialog: " + request.title.toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return {};
    }
    // Dropped here only to keep the filter queue in step with the path queue.
    m_filters.dequeue();
    return m_paths.dequeue();
}

QString TScriptedDialogs::FileAndFilter(QWidget* parent, const Dialogs::TFileRequest& request,
                                        int* chosenFilter)
{
    // Peeks before File dequeues the entry. A -1 entry, or no entry at all, falls back to the
    // request's own filterIndex.
    const int filter = m_filters.isEmpty() ? -1 : m_filters.head();
    const QString path = File(parent, request);
    *chosenFilter = filter < 0 ? request.filterIndex : filter;
    return path;
}

void TScriptedDialogs::ExpectPassword(const QString& password)
{
    m_passwords.enqueue(password);
}

bool TScriptedDialogs::Password(QWidget*, const Dialogs::TMessage& message, QString* password)
{
    passwordBoxes.append(message);
    if (m_passwords.isEmpty()) {
        const QByteArray what = "Unexpected password box: " + message.text.toUtf8();
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return false;
    }
    *password = m_passwords.dequeue();
    // A null text cancels, while an empty but non-null password still answers true.
    return !password->isNull();
}
