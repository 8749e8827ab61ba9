#include "app/TApplicationStart.h"

#include "app/TLangSettingsFrm.h"
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uInstanceGuard.h"
#include "app/uShippedFiles.h"
#include "browser/TDatabaseFrm.h"
#include "browser/TDatabaseImpExpFrm.h"
#include "dialogs/Dialogs.h"
#include "dialogs/TDebugFrm.h"
#include "dialogs/TLangResFrm.h"
#include "dialogs/TSearchDlgFrm.h"
#include "dialogs/TWaitFrm.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/TIniFile.h"
#include "reports/page/TPageBuilder.h"
#include "reports/TReportMasterFrm.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "shell/uQtTranslation.h"
#include "views/TDemoDataFrm.h"
#include "views/TMeasurementDataFrm.h"
#include "views/TProtocolFrm.h"

#include <QApplication>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

using namespace Qt::StringLiterals;

TApplicationStart::TApplicationStart() = default;

TApplicationStart::~TApplicationStart()
{
    Shutdown();
}

void TApplicationStart::Start()
{
    // The application's name, not a display name: the window system would append a display name
    // to every window title ("TQ5 Report 1.075 — TQ5 Report").
    QApplication::setApplicationName(u"TQ5 Report"_s);
    // The program ends when the main window closes, not when the last window does: a curve window
    // or a report form may still be open, and they close with it.
    m_quitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    // The report pages show the font their PDF embeds.
    RegisterPageFonts();
    // The windows speak in the system's dialog font, or a sans-serif one where it is missing.
    m_font = QApplication::font();
    QApplication::setFont(Platform::WindowFont());

    auto* main = new TMainFrm;
    m_windows.emplace_back(main);
    m_main = main;
    main->FormCreate();
    QObject::connect(main, &TMainFrm::Closed, main, [] { QCoreApplication::exit(0); });
#if QT_CONFIG(sessionmanager)
    // Windows asks with WM_QUERYENDSESSION, which Qt passes on as commitDataRequest; the process may
    // be ended without further notice once it is answered. Direct: the answer waits for the saving.
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, main, [main](QSessionManager&) { main->SessionEnds(); },
        Qt::DirectConnection);
#endif
    // WM_ENDSESSION without a question before it (a forced log-off) reaches Qt as aboutToQuit, with
    // the main window still open; the program's own end closes the main window first.
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, main,
        [main] {
            if (main->isVisible())
                main->SessionEnds();
        },
        Qt::DirectConnection);

    m_windows.emplace_back(new TLangResFrm);
    m_windows.emplace_back(new TLangSettingsFrm);
    m_windows.emplace_back(new TReportMasterFrm);
    m_windows.emplace_back(new TDemoDataFrm);
    m_windows.emplace_back(new TSettingsFrm);
    auto* database = new TDatabaseFrm;
    m_windows.emplace_back(database);
    database->FormCreate();
    m_windows.emplace_back(new TSearchDlgFrm);
    m_windows.emplace_back(new TDebugFrm);
    m_windows.emplace_back(new TProtocolFrm);
    m_windows.emplace_back(new TMeasurementDataFrm);
    m_windows.emplace_back(new TDatabaseImpExpFrm);
    m_windows.emplace_back(new TWaitFrm);
}

int TApplicationStart::Run()
{
    if (!m_main)
        Start();
    m_main->show();
    const int status = QApplication::exec();
    Shutdown();
    return status;
}

void TApplicationStart::Shutdown()
{
    if (m_windows.empty())
        return;
    // A main window still open (the event loop ended otherwise) goes through its hide step first.
    if (m_main && m_main->isVisible())
        m_main->hide();
    while (!m_windows.empty()) {
        QWidget* w = m_windows.back().get();
        if (auto* browser = qobject_cast<TDatabaseFrm*>(w))
            browser->FormDestroy();
        m_windows.pop_back();
    }
    m_main = nullptr;
    QApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
    QApplication::setFont(m_font);
}

QList<QWidget*> TApplicationStart::CreatedWindows() const
{
    QList<QWidget*> out;
    for (const auto& w : m_windows)
        out.append(w.get());
    return out;
}

namespace {

// An own message in the saved language before any window exists. Only read: the settings for the
// language, its file for the words, Qt's for the button.
QString StartText(const QString& name, const QStringList& args = {})
{
    LoadSettings();
    InstallQtTranslation(Language);
    const TIniFile file(LanguageFileName(Language));
    return FormatPattern(file.ReadString(u"LangResFrm"_s, name, OwnMessages::DefaultText(name)), args);
}

} // namespace

void TellAlreadyRunning(bool broughtForward)
{
    QString message = StartText(u"MsgAlreadyRunning"_s);
    if (broughtForward)
        message += u'\r' + StartText(u"MsgAlreadyRunning2"_s);
    Dialogs::Information(nullptr, u"TQ5 Report"_s, message);
}

int RunProgram()
{
    // A second start finds the first one before anything is written, calls its window forward and
    // ends; its settings and company data would otherwise overwrite those of the first at its end.
    TInstanceGuard instance(GetDataFolder());
    if (!instance.Acquire()) {
        TellAlreadyRunning(instance.BringRunningForward());
        return 1;
    }
    // As an installer would: the language and demonstration files that the data folder lacks.
    InstallShippedFiles();
    // What was done with a lock file that was none, in the words of the language files just made.
    if (!instance.Notice().isEmpty())
        Dialogs::Information(nullptr, u"TQ5 Report"_s, StartText(instance.Notice(), instance.NoticeArgs()));
    TApplicationStart program;
    program.Start();
    instance.OnBringForward = [&program] {
        if (QWidget* main = program.MainFrm()) {
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
            main->show();
            main->raise();
            main->activateWindow();
        }
    };
    return program.Run();
}
