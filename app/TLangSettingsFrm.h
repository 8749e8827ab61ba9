#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>

// The language dialog: the choice of the user interface language. There is no OK button; a choice
// takes effect at once and the dialog is closed with its close box.
class TLangSettingsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TLangSettingsFrm(QWidget* parent = nullptr);

    QLabel* Label1;
    // The offered language codes, choice only.
    QComboBox* ComboBox1;

    // The width the window needs to show its whole title in the title bar, with the window's
    // icon, its close button and its frame beside the text.
    int TitleWidth() const;

public slots:
    // The user chose a language: it becomes the current one, every language-aware window follows
    // and the choice goes into the settings file at once.
    void ComboBox1Change();

protected:
    // A translated title may be longer than the last one: the window widens to show it whole.
    void changeEvent(QEvent* event) override;

private:
    void FitTitle();
};

// Fills the language dialog's list, selects the language in use (the saved one when offered, else
// the user's own, else "ENG"), translates the windows into the saved language, rebuilds the report
// catalogue and titles the main window. Run once, by the main window's show step.
void InitLanguageList();
