/*
 * Finds the entry fields a user fills in on a report page and types into them key by key. It also
 * reads back the texts that a PDF content stream places, together with their positions.
 */
#include "tests/reports/PageInput.h"

#include "platform/Win1252.h"
#include "reports/TReportMasterFrm.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QList<QLineEdit*> UserEdits(TReportMasterFrm* form)
{
    static const QRegularExpression numbered(u"^Edit([0-9]+)$"_s);
    QList<QLineEdit*> edits;
    for (QObject* child : form->FrmPanel->children()) {
        auto* edit = qobject_cast<QLineEdit*>(child);
        const auto match = numbered.match(child->objectName());
        // Only line edits named Edit plus a number above 6 count, so Edit07 counts, while Edit1 to
        // Edit6 and other names do not.
        if (edit && match.hasMatch() && match.captured(1).toInt() > 6)
            edits << edit;
    }
    return edits;
}

void TypeInto(QWidget* control, const QString& text)
{
    for (const QChar c : text) {
        // The events carry text but key code 0; a character beyond 16 bits goes as two halves.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
        QApplication::sendEvent(control, &release);
    }
}

QList<TPdfTextRun> PdfTextRuns(const QString& path)
{
    QList<TPdfTextRun> runs;
    // "x y Td" then "(text) Tj", as the page's writer places each text.
    static const QRegularExpression place(u"(-?[0-9.]+) (-?[0-9.]+) Td\r?\n\\(((?:[^\\\\)]|\\\\.)*)\\) Tj"_s);
    // Latin-1 turns each byte into one character, so unicode() gives the byte back below.
    const QString content = QString::fromLatin1(ReadAll(path));
    for (auto it = place.globalMatch(content); it.hasNext();) {
        const auto m = it.next();
        QByteArray bytes;
        const QString escaped = m.captured(3);
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            // A backslash makes the next character count as it stands; a lone backslash at the end
            // is kept.
            if (escaped[i] == u'\\' && i + 1 < escaped.size())
                ++i;
            bytes += char(escaped[i].unicode());
        }
        runs.append({m.captured(1).toDouble(), m.captured(2).toDouble(), Win1252::Decode(bytes)});
    }
    return runs;
}
