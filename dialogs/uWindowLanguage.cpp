#include "dialogs/uWindowLanguage.h"

#include "dialogs/TLangResFrm.h"
#include "dialogs/WindowRegistry.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uLanguage.h"
#include "shell/uQtTranslation.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

std::function<void()>& CatalogueBuilder()
{
    static std::function<void()> builder;
    return builder;
}

// The tab widget a widget is a page of, or nullptr.
QTabWidget* TabWidgetOfPage(const QObject* object)
{
    auto* page = qobject_cast<const QWidget*>(object);
    if (!page)
        return nullptr;
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (!stack)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (!tabs || tabs->indexOf(const_cast<QWidget*>(page)) < 0)
        return nullptr;
    return tabs;
}

bool IsTranslatable(const QObject* object)
{
    const QString name = object->objectName();
    // Qt names the helpers it creates itself (scroll bars, clear buttons) with these prefixes.
    if (name.isEmpty() || name.startsWith("qt_"_L1) || name.startsWith("_q_"_L1))
        return false;
    if (auto* label = qobject_cast<const QLabel*>(object))
        return label->pixmap().isNull() && !label->movie();
    if (qobject_cast<const QPushButton*>(object) || qobject_cast<const QCheckBox*>(object) ||
        qobject_cast<const QRadioButton*>(object))
        return true;
    if (qobject_cast<const QAction*>(object))
        return true;
    // A menu is a menu item of the bar or menu it hangs in; a context menu has no caption.
    if (auto* menu = qobject_cast<const QMenu*>(object))
        return !menu->menuAction()->associatedObjects().isEmpty();
    return TabWidgetOfPage(object) != nullptr;
}

// A parent's children in component order. The pages of a page control come in page order: the
// control raises the page it shows, which moves it to the end of its parent's children.
QObjectList Components(QObject* parent)
{
    QObjectList children = parent->children();
    if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
        QObjectList pages;
        for (int i = 0; i < stack->count(); ++i)
            pages.append(stack->widget(i));
        for (QObject* child : children)
            if (!pages.contains(child))
                pages.append(child);
        children = pages;
    }
    return children;
}

void Collect(QObject* parent, QList<TCaption>& out)
{
    for (QObject* child : Components(parent)) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Another window the window owns (a dialog, a report form) keeps its own captions;
        // a menu pops up as a window of its own but belongs to the window's menu bar.
        if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
            continue;
        // The status bar's texts are the program's running state, not captions.
        if (qobject_cast<QStatusBar*>(child))
            continue;
        if (IsTranslatable(child))
            out.append({child->objectName(), child});
        Collect(child, out);
    }
}

} // namespace

QList<TCaption> TranslatableControls(QWidget* window)
{
    QList<TCaption> out;
    if (window)
        Collect(window, out);
    return out;
}

QString CaptionOf(const QObject* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* action = qobject_cast<const QAction*>(control))
        return action->text();
    if (auto* menu = qobject_cast<const QMenu*>(control))
        return menu->title();
    if (QTabWidget* tabs = TabWidgetOfPage(control))
        return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(qobject_cast<const QWidget*>(control))));
    return {};
}

void SetCaptionOf(QObject* control, const QString& caption)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(caption);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setText(caption);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(caption);
    else if (QTabWidget* tabs = TabWidgetOfPage(control))
        tabs->setTabText(tabs->indexOf(qobject_cast<QWidget*>(control)), caption);
}

void TranslateForm(QWidget* window, const QString& code)
{
    if (!window)
        return;
    if (qobject_cast<TLangResFrm*>(window)) {
        TMessageCatalogue::Instance().Load(code);
        return;
    }
    QStringList keys;
    QStringList shown;
    const QList<TCaption> controls = TranslatableControls(window);
    for (const TCaption& item : controls) {
        keys.append(item.key);
        shown.append(CaptionOf(item.control));
    }
    const TSectionTexts texts = TranslateSection(code, window->objectName(), keys, shown);
    window->setWindowTitle(texts.title);
    for (qsizetype i = 0; i < controls.size(); ++i)
        SetCaptionOf(controls[i].control, texts.texts[i]);
}

void ApplyLanguage(const QString& code)
{
    InstallQtTranslation(code);
    for (const QString& name : LanguageAwareWindows()) {
        QWidget* window = Windows::Find(name);
        // The catalogue is the program's messages: it follows the language without its window too.
        if (name == TMessageCatalogue::Section() && !qobject_cast<TLangResFrm*>(window))
            TMessageCatalogue::Instance().Load(code);
        TranslateForm(window, code);
    }
    if (CatalogueBuilder())
        CatalogueBuilder()();
    if (QWidget* main = Windows::Find(u"MainFrm"_s))
        main->setWindowTitle(MainWindowTitle());
}

void SetReportCatalogueBuilder(std::function<void()> builder)
{
    CatalogueBuilder() = std::move(builder);
}
