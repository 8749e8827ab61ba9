#pragma once

#include <functional>
#include <QList>
#include <QString>

class QObject;
class QWidget;

// The windows' side of the language files (shell/uLanguage.h): captions found by object name and
// translated in component order.

// One translatable control of a window: its object name (the key) and its caption.
struct TCaption
{
    QString key;
    QObject* control = nullptr;
};
// The translatable controls of a window in its component order: labels (not pictures), push
// buttons, check boxes, menu items and tab pages that have an object name. Windows of their own
// that a window happens to own are not part of it (menus are).
QList<TCaption> TranslatableControls(QWidget* window);
QString CaptionOf(const QObject* control);
void SetCaptionOf(QObject* control, const QString& caption);

// Translates one window from the language file of the code. The title comes from the key
// object name + "Caption" (default: the object name) and is written back unless the file holds it so; every
// control key comes from the file with the control's current caption as default and is written only when the
// file lacks it. A file that cannot be written still gives what it holds. The catalogue window
// shows the message catalogue: translating it loads the catalogue, which it follows.
void TranslateForm(QWidget* window, const QString& code);

// Translates the language-aware windows that exist and the message catalogue (whether or not its
// window exists), rebuilds the report catalogue and gives the main window its title
// "TQ5 Report 1.075".
void ApplyLanguage(const QString& code);
// The step of ApplyLanguage that rebuilds the report catalogue; the application installs it
// (the catalogue lives above this library). An empty function removes it.
void SetReportCatalogueBuilder(std::function<void()> builder);
