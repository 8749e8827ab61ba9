/*
 * Every dialog of the program is answered by one responder: an installed TResponder if there is
 * one, else the file-local TRealResponder that opens QMessageBox, QInputDialog or QFileDialog.
 * OpenFile and SaveFile fill in a start folder before asking and record the chosen file's folder
 * afterwards, in g_lastFolder, which both of them share.
 */
#include "dialogs/Dialogs.h"

#include "shell/uGlobal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace Dialogs {
namespace {

class TRealResponder final : public TResponder
{
public:
    QMessageBox::StandardButton Message(QWidget* parent, const TMessage& m) override
    {
        // The initial value keeps the icon defined even when the switch matches no case.
        QMessageBox::Icon icon = QMessageBox::Information;
        switch (m.icon) {
        case Icon::Information:
            icon = QMessageBox::Information;
            break;
        case Icon::Question:
            icon = QMessageBox::Question;
            break;
        case Icon::Warning:
            icon = QMessageBox::Warning;
            break;
        case Icon::Error:
            icon = QMessageBox::Critical;
            break;
        }
        QMessageBox box(icon, m.title, m.text, m.buttons, parent);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }

    bool Password(QWidget* parent, const TMessage& m, QString* password) override
    {
        // ok stays false when the user cancels, and then the typed text is not used.
        bool ok = false;
        *password = QInputDialog::getText(parent, m.title, m.text, QLineEdit::Password, {}, &ok);
        return ok;
    }

    QString File(QWidget* parent, const TFileRequest& r) override
    {
        QString start = r.folder;
        // The start is a folder and file name joined, e.g. "C:/Data" and "out.txt" give
        // "C:/Data/out.txt"; without a folder the name stands alone.
        if (!r.fileName.isEmpty())
            start = r.folder.isEmpty() ? r.fileName : r.folder + u'/' + r.fileName;
        if (r.save)
            return QFileDialog::getSaveFileName(parent, r.title, start, r.filter);
        return QFileDialog::getOpenFileName(parent, r.title, start, r.filter);
    }

    QString FileAndFilter(QWidget* parent, const TFileRequest& r, int* chosenFilter) override
    {
        // Open dialogs report no filter here; the base class answers with request.filterIndex.
        if (!r.save)
            return TResponder::FileAndFilter(parent, r, chosenFilter);
        QString start = r.folder;
        if (!r.fileName.isEmpty())
            start = r.folder.isEmpty() ? r.fileName : r.folder + u'/' + r.fileName;
        const QStringList filters = r.filter.split(QStringLiteral(";;"));
        // QList::value gives an empty text for an index out of range, so the dialog then picks its
        // own filter.
        QString selected = filters.value(r.filterIndex);
        const QString path = QFileDialog::getSaveFileName(parent, r.title, start, r.filter, &selected);
        *chosenFilter = std::max(0, int(filters.indexOf(selected)));
        return path;
    }
};

// The fallback used whenever no responder is installed.
TRealResponder g_real;
TResponder* g_responder = nullptr;
QString g_lastFolder;

// A dialog without a folder of its own starts where the user chose a file last, else in the
// documents folder, never in the program's working folder.
void StartFolder(TFileRequest& request)
{
    // The caller's folder is kept only when it names an existing folder.
    if (!request.folder.isEmpty() && QFileInfo(request.folder).isDir())
        return;
    request.folder =
        !g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir() ? g_lastFolder : GetDocumentsFolder();
}

QString Remembered(const QString& path)
{
    // A cancelled dialog returns an empty path and leaves the last folder as it was.
    if (!path.isEmpty())
        g_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

} // namespace

void SetResponder(TResponder* responder)
{
    g_responder = responder;
}
TResponder* Responder()
{
    return g_responder ? g_responder : &g_real;
}

bool Password(QWidget* parent, const QString& title, const QString& text, QString* password)
{
    // The icon and buttons travel in the message, but TRealResponder uses only its title and text.
    return Responder()->Password(
        parent, TMessage{title, text, Icon::Question, QMessageBox::Ok | QMessageBox::Cancel}, password);
}

QMessageBox::StandardButton Message(QWidget* parent, const QString& title, const QString& text, Icon icon,
                                    QMessageBox::StandardButtons buttons)
{
    return Responder()->Message(parent, TMessage{title, text, icon, buttons});
}

void Error(QWidget* parent, const QString& text)
{
    // The box's title is the application's display name.
    Message(parent, QApplication::applicationDisplayName(), text, Icon::Error);
}

QString OpenFile(QWidget* parent, const TFileRequest& request)
{
    TFileRequest r = request;
    // save is forced off, so the responder shows an open dialog whatever the caller set.
    r.save = false;
    StartFolder(r);
    return Remembered(Responder()->File(parent, r));
}

QString SaveFile(QWidget* parent, TFileRequest request)
{
    // The chosen filter is discarded.
    int chosen = 0;
    return SaveFile(parent, request, &chosen);
}

QString SaveFile(QWidget* parent, TFileRequest request, int* chosenFilter)
{
    request.save = true;
    StartFolder(request);
    QString path = Remembered(Responder()->FileAndFilter(parent, request, chosenFilter));
    // A suffix is added only to a path without any dot, e.g. "report" with "csv" gives
    // "report.csv", while "report.txt" stays as it is.
    if (!path.isEmpty() && !request.defaultSuffix.isEmpty() && !path.contains(u'.'))
        path += u'.' + request.defaultSuffix;
    return path;
}

} // namespace Dialogs
