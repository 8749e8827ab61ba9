#pragma once

#include "browser/TDatabaseFrm.h"
#include "reports/TReportContext.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>

class QAbstractButton;

// The main window: the customer and measurement browser with the program's menus, a hidden
// Tools menu and status bar that a reserved search word unlocks, the report choice for the
// current test, a guard in front of the transfer to the card, the selection of all customers and
// grey pictures for disabled buttons. Closing it ends the program.
class TMainFrm : public TDatabaseFrm
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
    ~TMainFrm() override;

    QMenu* File1;
    QAction* DueTests1;
    QAction* TransferToServer1;
    QAction* BackupFromServer1;
    QAction* Quit1;
    QMenu* Settings1;
    QAction* ProgramSettings1;
    QAction* Language1;
    QMenu* Tools1;
    QAction* Demodata1;
    QAction* AlleKundenmarkieren1;
    QMenu* PopupMenu1;
    QAction* AlleauswhlenStrgA1;

    QLabel* LogoImage2;
    QLabel* Label27;
    QLabel* Label28;
    QLabel* LogoImage1;

    // The menu bar's background colour.
    static QColor MenuColor() { return QColor(114, 255, 220); }
    // The search word that unlocks the Tools menu and the status bar.
    static QString ToolsKeyword() { return QStringLiteral("KALVORNDEST"); }

    bool ToolsUnlocked() const { return m_toolsUnlocked; }
    // The report form opened last; it stays current (perhaps hidden) until the next one replaces it.
    QWidget* CurrentReportForm() const { return m_reportForm; }

    // The picture of a disabled button: each pixel (R, G, B) becomes the grey
    // ((R + G + B) / 3) / 2 + 96, in whole numbers.
    static QImage DisabledGlyph(const QImage& picture);
    // Gives each button in turn a grey picture for its disabled state. A button whose picture is
    // not square stops the run; it and the buttons after it keep their one picture.
    static void AddDisabledGlyphs(const QList<QAbstractButton*>& buttons);

public slots:
    // Creation step: report form classes, date format, settings, report catalogue.
    void FormCreate() override;
    // Show step: paint, language, database, tools hidden, grey button pictures, date format.
    void FormShow() override;
    // Destruction step: saves the settings.
    void FormDestroy() override;
    // The user's session ends (log-off, shut-down) with the program open: saves what is not saved
    // yet, the settings, the company data and the open report form's defaults, without a box,
    // since the session waits for nobody; what cannot be written is told in the protocol window.
    void SessionEnds();
    // Tells the user, before the database opens, which of the settings file and the database file
    // this user may not change, naming the data folder and what to ask the administrator. False
    // when the database cannot be written.
    bool TellUnwritableFiles();

    void SearchBitBtnClick() override;
    void TransferKdBitBtnClick() override;
    void MessungenDataSourceDataChange() override;
    void FormShowBitBtnClick();
    // Creates the report form "T" + formName in place of the current one and shows it.
    void OpenReportForm(const QString& formName);
    // What a report form reads of the program: the current rows, company data, catalogue, settings.
    TReportContext ReportContext();

    // "Fällige Prüfungen": the window of the tests that fall due, read anew each time it opens.
    void DueTests1Click();
    // The local database file onto the server the program works on, and a backup of the server
    // into a local file; both with a progress window that can stop them.
    void TransferToServer1Click();
    void BackupFromServer1Click();
    void Quit1Click();
    void ProgramSettings1Click();
    void Language1Click();
    void Demodata1Click();
    void AlleKundenmarkieren1Click();
    void AlleauswhlenStrgA1Click();

    // Menu bar colour; set again whenever the menus change (after a translation, say).
    void ApplyMenuColor();

signals:
    // The window was closed by the user or by "&Beenden": the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void RefreshReportChoice();
    void InitLanguageList();
    void SetToolsVisible(bool visible);

    bool m_toolsUnlocked = false;
    // The company data were asked for before a PDF in this run.
    bool m_companyDataAsked = false;
    QPointer<QWidget> m_reportForm;
};
