/*
 * Opens a path with the system's handler and, when that fails, tells the user which file or folder
 * could not be opened and in which folder it lies.
 */
#include "dialogs/uShellOpen.h"

#include "dialogs/Dialogs.h"
#include "platform/Platform.h"
#include "shell/TMessageCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

bool OpenOrTell(QWidget* parent, const QString& path)
{
    if (Platform::ShellOpen(path))
        return true;
    TellCannotOpen(parent, path);
    return false;
}

void TellCannotOpen(QWidget* parent, const QString& path)
{
    QString clean = path;
    // Trailing slashes are dropped so a folder path still yields a name: "/home/u/docs/" gives the
    // name "docs" in "/home/u", while "/" is kept and, having no file name, is shown as the whole
    // path.
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    const QFileInfo info(clean);
    const QString name = info.fileName().isEmpty() ? QDir::toNativeSeparators(clean) : info.fileName();
    Dialogs::Information(parent, QGuiApplication::applicationDisplayName(),
                         Compose({MsgF(u"MsgCannotOpen"_s, {name}),
                                  MsgF(u"MsgLocation"_s, {QDir::toNativeSeparators(info.absolutePath())})}));
}
