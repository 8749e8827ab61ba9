#include "app/TLangSettingsFrm.h"

#include "browser/TDatabaseFrm.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/uWindowLanguage.h"
#include "dialogs/WindowRegistry.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"

#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TLangSettingsFrm::TLangSettingsFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"LangSettingsFrm"_s);
    setWindowTitle(u"Sprachauswahl"_s);
    setModal(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(u"Bitte Sprache auswählen"_s, this);
    Label1->setObjectName(u"Label1"_s);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setEditable(false);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    FitTitle();
    // Only a choice of the user counts; filling and preselecting the list change nothing.
    connect(ComboBox1, &QComboBox::activated, this, &TLangSettingsFrm::ComboBox1Change);
    Windows::Register(this);
}

void TLangSettingsFrm::ComboBox1Change()
{
    Guarded(this, [&] {
        if (ComboBox1->currentIndex() < 0)
            return;
        Language = ComboBox1->currentText();
        ApplyLanguage(Language);
        // The lists' column titles come from the catalogue; they change at once, not at the next start.
        if (auto* main = Windows::Get<TDatabaseFrm>(u"MainFrm"_s))
            main->SetColumnTitles();
        // A choice is kept even when the session ends before the program does.
        SaveSettings();
    });
}

int TLangSettingsFrm::TitleWidth() const
{
    // Title bars draw in their own font, often bold: the wider of the system's title font and the
    // window font, both bold, so that no system cuts the title.
    int text = 0;
    for (QFont font : {QFontDatabase::systemFont(QFontDatabase::TitleFont), QApplication::font()}) {
        font.setBold(true);
        text = std::max(text, QFontMetrics(font).horizontalAdvance(windowTitle()));
    }
    // The window's icon, the close button and the frame.
    constexpr int decoration = 120;
    return text + decoration;
}

void TLangSettingsFrm::FitTitle()
{
    setFixedSize(std::max(260, TitleWidth()), 90);
}

void TLangSettingsFrm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange)
        FitTitle();
}

void InitLanguageList()
{
    SetReportCatalogueBuilder(&BuildReportCatalogue);
    if (auto* dialog = Windows::Get<TLangSettingsFrm>(u"LangSettingsFrm"_s)) {
        QComboBox* list = dialog->ComboBox1;
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(OfferedLanguages());
        list->setCurrentIndex(0);
        for (const QString& code : {u"ENG"_s, GetUserLanguageAbbreviation(), Language})
            if (const int at = list->findText(code); at >= 0)
                list->setCurrentIndex(at);
    }
    ApplyLanguage(Language);
}
