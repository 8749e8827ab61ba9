// The user's way through the installed program, for the end-to-end run under Wine
// (tests/windows/end-to-end.sh). Windows has no preloading: this is a Qt generic plugin the
// installed program loads when the run asks for it (in its folder, "-plugin tq5e2e"); it is
// never part of the setup program. Once the main window is up it presses what a user presses:
// "Von Karte laden", answers each question with "Ja" (writing the question into its log), opens the
// report of the current test, clicks each chart to take the test over, presses "PDF erzeugen",
// keeps a copy of the PDF, ticks "Vorgabe speichern", types an entry and asks the program as
// Windows does at a log-off whether the session may end (WM_QUERYENDSESSION to the main window):
// the entry must then be in the settings file. Last it ends the program through "Datei" >
// "Beenden".
//   TQ5_E2E_OUT  a folder for the log ("driver.log") and the copy of the PDF ("report.pdf")
// Exit status 5 tells the script where it got stuck (the log says which step).

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

QString OutFolder()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("TQ5_E2E_OUT"));
}

void Log(const QString& line)
{
    QFile f(OutFolder() + u"/driver.log"_s);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((QTime::currentTime().toString(u"HH:mm:ss.zzz"_s) + u' ' + line + u'\n').toUtf8());
}

QWidget* VisibleTopLevel(const std::function<bool(QWidget*)>& match)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && match(w))
            return w;
    return nullptr;
}

void Click(QWidget* widget)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Newest PDF below a folder.
QString NewestPdf(const QString& folder)
{
    QString newest;
    QDateTime when;
    QDirIterator it(folder, {u"*.pdf"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (newest.isEmpty() || info.lastModified() > when) {
            newest = info.filePath();
            when = info.lastModified();
        }
    }
    return newest;
}

class TDriver : public QObject
{
public:
    TDriver()
    {
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, &TDriver::Tick);
        m_timer.start();
        Log(u"driver loaded"_s);
    }

private:
    enum TStep
    {
        WaitForMain,
        Import,
        OpenReport,
        TakeOver,
        WritePdf,
        KeepPdf,
        SessionEnd,
        Quit,
        Done
    };

    void Fail(const QString& why)
    {
        Log(u"FAILED: "_s + why);
        m_timer.stop();
        QCoreApplication::exit(5);
    }

    // A question or a message on the screen: noted and answered with "Ja" (or its only button).
    bool AnswerBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        Log(u"box: "_s + box->text().simplified());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        if (!yes)
            yes = box->button(QMessageBox::Ok);
        if (!yes && !box->buttons().isEmpty())
            yes = box->buttons().first();
        if (yes)
            yes->click();
        return true;
    }

    void Tick()
    {
        ++m_ticks;
        if (m_ticks > 4 * 240)
            return Fail(u"no progress after 240 s in step %1"_s.arg(int(m_step)));
        if (AnswerBox())
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) { // some other dialog is busy
            if (modal != m_lastModal)
                Log(u"waiting for %1 \"%2\""_s.arg(QString::fromLatin1(modal->metaObject()->className()),
                                                   modal->windowTitle()));
            m_lastModal = modal;
            return;
        }
        // A step that runs the program's own event loop (an import with its questions) comes back
        // here through the timer: then only boxes are answered, the step is not taken again.
        if (m_busy)
            return;
        QWidget* main = VisibleTopLevel([](QWidget* w) { return w->objectName() == u"MainFrm"_s; });
        switch (m_step) {
        case WaitForMain:
            if (main) {
                Log(u"main window up"_s);
                // What the user reads in: the family Windows' font mapper really draws.
                Log(u"window font: "_s + QFontInfo(main->font()).family());
                m_step = Import;
            }
            return;
        case Import: {
            auto* load = main ? main->findChild<QAbstractButton*>(u"LoadMesBitBtn"_s) : nullptr;
            if (!load)
                return Fail(u"no \"Von Karte laden\" button"_s);
            Log(u"press "_s + load->text());
            m_step = OpenReport;
            Press(load); // runs the import to its end, answering its questions through the timer
            Log(u"import ended"_s);
            return;
        }
        case OpenReport: {
            auto* show = main ? main->findChild<QAbstractButton*>(u"FormShowBitBtn"_s) : nullptr;
            auto* choice = main ? main->findChild<QComboBox*>(u"AvailFrmsComboBox"_s) : nullptr;
            if (!show || !choice)
                return Fail(u"no report choice in the main window"_s);
            if (choice->currentText().isEmpty())
                return Fail(u"no report offered for the current test (was anything imported?)"_s);
            Log(u"report: "_s + choice->currentText());
            m_step = TakeOver;
            Press(show);
            return;
        }
        case TakeOver: {
            m_form = VisibleTopLevel([](QWidget* w) { return w->inherits("TReportMasterFrm"); });
            if (!m_form)
                return;
            int charts = 0;
            for (QWidget* chart : m_form->findChildren<QWidget*>())
                if (chart->inherits("TChart") && chart->isVisible()) {
                    Click(chart);
                    ++charts;
                }
            Log(u"form %1: %2 charts clicked"_s.arg(m_form->objectName()).arg(charts));
            m_step = WritePdf;
            return;
        }
        case WritePdf: {
            auto* pdf = m_form->findChild<QAbstractButton*>(u"PDFFrmBitBtn"_s);
            if (!pdf)
                return Fail(u"no \"PDF erzeugen\" button"_s);
            m_started = QDateTime::currentDateTime().addSecs(-2);
            Log(u"press "_s + pdf->text());
            m_step = KeepPdf;
            Press(pdf);
            return;
        }
        case KeepPdf: {
            const QString data = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData"));
            const QString pdf = NewestPdf(data + u"/Kestrom GmbH"_s);
            if (pdf.isEmpty() || QFileInfo(pdf).lastModified() < m_started)
                return Fail(u"no new PDF below "_s + data);
            QFile::remove(OutFolder() + u"/report.pdf"_s);
            if (!QFile::copy(pdf, OutFolder() + u"/report.pdf"_s))
                return Fail(u"cannot copy "_s + pdf);
            Log(u"pdf: "_s + pdf);
            m_step = SessionEnd;
            return;
        }
        case SessionEnd: {
            auto* keep = m_form->findChild<QCheckBox*>(u"VorgabeSpeichernCheckBox"_s);
            QLineEdit* entry = nullptr;
            for (QLineEdit* edit : m_form->findChildren<QLineEdit*>())
                if (edit->objectName().startsWith(u"Edit"_s) && edit->isVisible() && edit->isEnabled() &&
                    !edit->isReadOnly()) {
                    entry = edit;
                    break;
                }
            if (!keep || !entry || !main)
                return Fail(u"no \"Vorgabe speichern\" or no entry field on the form"_s);
            const QString typed = u"E2E-Sitzungsende"_s;
            keep->setChecked(true);
            entry->setText(typed);
            const auto hwnd = reinterpret_cast<HWND>(main->winId());
            const LRESULT answer = SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            const QString settings = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData")) +
                                     u"/Kestrom GmbH/TQ5Report/TQ5Report.INI"_s;
            QFile file(settings);
            const bool saved = file.open(QIODevice::ReadOnly) && file.readAll().contains(typed.toLatin1());
            // The log-off does not happen: the program goes on as after a cancelled one.
            SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
            Log(u"session end: answer %1, %2 %3 in %4"_s.arg(answer).arg(
                entry->objectName(), saved ? u"saved"_s : u"NOT saved"_s, settings));
            if (answer == 0)
                return Fail(u"the program held up the end of the session"_s);
            if (!saved)
                return Fail(u"the end of the session did not save the form's defaults"_s);
            m_form->close();
            m_step = Quit;
            return;
        }
        case Quit: {
            auto* file = main ? main->findChild<QMenu*>(u"File1"_s) : nullptr;
            QAction* quit = file ? file->findChild<QAction*>(u"Quit1"_s) : nullptr;
            if (!quit || !file->actions().contains(quit))
                return Fail(u"no \"Beenden\" in the file menu"_s);
            Log(u"choose "_s + file->title() + u" > "_s + quit->text());
            m_step = Done;
            quit->trigger();
            return;
        }
        case Done:
            return;
        }
    }

    QTimer m_timer;
    TStep m_step = WaitForMain;
    // Clicks a button whose handler may run an event loop of its own; the timer keeps answering
    // boxes meanwhile but takes no step.
    void Press(QAbstractButton* button)
    {
        m_busy = true;
        button->click();
        m_busy = false;
    }

    int m_ticks = 0;
    QWidget* m_form = nullptr;
    QWidget* m_lastModal = nullptr;
    bool m_busy = false;
    QDateTime m_started;
};

} // namespace

class TE2EDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "E2EDriver.json")
public:
    QObject* create(const QString& name, const QString&) override
    {
        if (name.compare(u"tq5e2e"_s, Qt::CaseInsensitive) != 0)
            return nullptr;
        return new TDriver;
    }
};

#include "E2EDriver.moc"
