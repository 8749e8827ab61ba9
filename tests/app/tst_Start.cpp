#include "app/TApplicationStart.h"
#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "app/uInstanceGuard.h"
#include "app/uShippedFiles.h"
#include "dialogs/TDebugFrm.h"
#include "dialogs/WindowRegistry.h"
#include "shell/uGlobal.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kFirstRunSettings = "[System]\r\nDataDrive= \r\nNoProt=0\r\n\r\n[Main]\r\nLanguage=ENG\r\n";

// The settings file less the company data, which the settings dialog writes beside the settings.
QByteArray WithoutCompanyData(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    const qsizetype start = lines.indexOf("[FirmenFrm]\r");
    if (start < 0)
        return bytes;
    // The piece after the last line end is no line.
    const qsizetype count = lines.size() - (lines.last().isEmpty() ? 1 : 0);
    qsizetype end = start + 1;
    while (end < count && !lines[end].startsWith('['))
        ++end;
    const qsizetype from = start > 0 && lines[start - 1] == "\r" ? start - 1 : start;
    lines.remove(from, end - from);
    return lines.join('\n');
}

// Runs work inside the event loop once the main window has been shown and its show step has run
// (the show step is queued when the window appears; two hops put the work behind it).
class TAfterShow : public QObject
{
public:
    TAfterShow(QWidget* main, std::function<void()> work) : m_work(std::move(work))
    {
        main->installEventFilter(this);
    }
    bool ran = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !ran) {
            ran = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { QMetaObject::invokeMethod(this, m_work, Qt::QueuedConnection); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

// Every file below a folder with its size, time and content, to see that nothing was written.
QStringList FilesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out.append(info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                   info.lastModified().toString(Qt::ISODateWithMs) + u' ' +
                   QString::fromLatin1(
                       QCryptographicHash::hash(ReadAll(info.filePath()), QCryptographicHash::Sha1).toHex()));
    }
    out.sort();
    return out;
}

QString SettingsFile(const TTestHome& home, const QString& program)
{
    return home.path() + u"/data/Kestrom GmbH/"_s + program + u"/TQ5Report.INI"_s;
}

} // namespace

class TStartTest : public QObject
{
    Q_OBJECT

    // The program in this process, from start to end; work runs once the main window is up and
    // must end it. Returns the exit status.
    static int RunProgramWith(const std::function<void(TMainFrm&)>& work)
    {
        TApplicationStart program;
        program.Start();
        TAfterShow after(program.MainFrm(), [&] { work(*program.MainFrm()); });
        const int status = program.Run();
        if (!after.ran)
            qWarning("the main window was never shown");
        return status;
    }

    // The program as main runs it, with the check for a running one; a program that does start
    // runs until its window closes, which is closed then.
    int RunWholeProgram()
    {
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"MainFrm"_s && w->isVisible())
                    w->close();
        });
        closer.start(200);
        return RunProgram();
    }

#ifdef TQ5_MENU_QUIT
    // The real program in its own process, with a fresh home, ended through its menu.
    static void RunBinary(const QString& program, const TTestHome& home)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_DATA_HOME"_s, home.path() + u"/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/config"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, home.path() + u"/runtime"_s);
        env.insert(u"TMPDIR"_s, home.path() + u"/tmp"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
#ifdef TQ5_ASAN_RUNTIME
        // A sanitized program needs the sanitizer's runtime first among the preloaded libraries.
        env.insert(u"LD_PRELOAD"_s, QStringLiteral(TQ5_ASAN_RUNTIME " " TQ5_MENU_QUIT));
#else
        env.insert(u"LD_PRELOAD"_s, QStringLiteral(TQ5_MENU_QUIT));
#endif
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(program, {});
        QVERIFY2(p.waitForFinished(120000), "the program did not end");
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, p.readAllStandardError().constData());
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
#endif

private slots:
    void init()
    {
        DataDrive = u'#';
        NoProt = true;
        Language = u"???"_s;
    }

    // Thirteen windows in their order, each reachable by its object name; the settings are there
    // before any window but the main window.
    void windowsComeInTheirOrder()
    {
        TTestHome home;
        QVERIFY(WriteAll(SettingsFile(home, u"tst_app"_s),
                         "[Main]\r\nLanguage=FRA\r\n[System]\r\nDataDrive=e\r\n"));
        TApplicationStart program;
        program.Start();
        QCOMPARE(QApplication::applicationDisplayName(), u"TQ5 Report"_s);
        const QStringList expected{
            u"MainFrm TMainFrm"_s,
            u"LangResFrm TLangResFrm"_s,
            u"LangSettingsFrm TLangSettingsFrm"_s,
            u"ReportMasterFrm TReportMasterFrm"_s,
            u"DemoDataFrm TDemoDataFrm"_s,
            u"SettingsFrm TSettingsFrm"_s,
            u"DatabaseFrm TDatabaseFrm"_s,
            u"SearchDlgFrm TSearchDlgFrm"_s,
            u"DebugFrm TDebugFrm"_s,
            u"ProtocolFrm TProtocolFrm"_s,
            u"MeasurementDataFrm TMeasurementDataFrm"_s,
            u"DatabaseImpExpFrm TDatabaseImpExpFrm"_s,
            u"WaitFrm TWaitFrm"_s,
        };
        QStringList created, registered;
        for (QWidget* w : program.CreatedWindows())
            created.append(w->objectName() + u' ' + QString::fromLatin1(w->metaObject()->className()));
        for (QWidget* w : Windows::All())
            registered.append(w->objectName() + u' ' + QString::fromLatin1(w->metaObject()->className()));
        QCOMPARE(created, expected);
        QCOMPARE(registered, expected);
        for (QWidget* w : program.CreatedWindows()) {
            QCOMPARE(Windows::Find(w->objectName()), w);
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        }
        QCOMPARE(program.MainFrm()->windowTitle(), u"TQ5 Report"_s);
        QCOMPARE(Language, u"FRA"_s);
        QCOMPARE(DataDrive, QChar(u'e'));
        QVERIFY(!NoProt);

        program.Shutdown();
        QVERIFY(Windows::All().isEmpty());
    }

    // First start in an empty home: the data folder comes, the settings file holds the defaults at
    // the end; a second start finds what the first saved.
    void firstAndSecondStart()
    {
        TTestHome home;
        const QString settings = SettingsFile(home, u"tst_app"_s);
        QVERIFY(!QFileInfo::exists(home.path() + u"/data/Kestrom GmbH"_s));
        bool folderDuringRun = false;
        const int first = RunProgramWith([&](TMainFrm& main) {
            folderDuringRun = QFileInfo(settings).dir().exists();
            QVERIFY(main.isVisible());
            main.Quit1->trigger();
        });
        QCOMPARE(first, 0);
        QVERIFY(folderDuringRun);
        QVERIFY(Windows::All().isEmpty());
        QCOMPARE(WithoutCompanyData(ReadAll(settings)), kFirstRunSettings);

        // The settings dialogs change the settings during a run; they reach the file at its end.
        const int second = RunProgramWith([&](TMainFrm& main) {
            QCOMPARE(DataDrive, QChar(u' '));
            QCOMPARE(Language, u"ENG"_s);
            DataDrive = u'E';
            NoProt = true;
            Language = u"DEU"_s;
            QCOMPARE(WithoutCompanyData(ReadAll(settings)), kFirstRunSettings);
            main.Quit1->trigger();
        });
        QCOMPARE(second, 0);

        const int third = RunProgramWith([&](TMainFrm& main) {
            QCOMPARE(DataDrive, QChar(u'E'));
            QVERIFY(NoProt);
            QCOMPARE(Language, u"DEU"_s);
            main.close(); // the window's close box ends the program as well
        });
        QCOMPARE(third, 0);
    }

    // The settings file and a language file in the data folder are links to files elsewhere: the
    // program reads them through the links, and at its end the files they named are as they were;
    // the links have given way to the program's own files.
    void linksInTheDataFolderAreNeverWrittenThrough()
    {
        TTestHome home;
        const QString settings = SettingsFile(home, u"tst_app"_s);
        const QString language = QFileInfo(settings).absolutePath() + u"/Language.ENG"_s;
        const QString passwd = home.path() + u"/elsewhere/passwd"_s;
        const QString shared = home.path() + u"/elsewhere/Language.ENG"_s;
        const QByteArray passwdBytes = "root:x:0:0:root:/root:/bin/bash\n[System]\nNoProt=1\n";
        const QByteArray sharedBytes = "[SettingsFrm]\nButton3=Mend the database\n";
        QVERIFY(WriteAll(passwd, passwdBytes));
        QVERIFY(WriteAll(shared, sharedBytes));
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        if (!MakeSymLink(passwd, settings) || !MakeSymLink(shared, language))
            QSKIP("this system cannot make a symbolic link (tests/windows/linux-only.txt)");

        bool noProt = false;
        const int status = RunProgramWith([&](TMainFrm& main) {
            noProt = NoProt;
            main.Quit1->trigger();
        });
        QCOMPARE(status, 0);
        QVERIFY(noProt);
        QCOMPARE(ReadAll(passwd), passwdBytes);
        QCOMPARE(ReadAll(shared), sharedBytes);
        for (const QString& path : {settings, language}) {
            QVERIFY2(!QFileInfo(path).isSymLink() && QFileInfo(path).isFile(), qPrintable(path));
        }
        QVERIFY(ReadAll(settings).contains("[Main]\r\nLanguage=ENG\r\n"));
        QVERIFY(ReadAll(settings).contains("[FirmenFrm]\r\n"));
        // The key the link showed stays; the keys it lacked were added beside it.
        QVERIFY(ReadAll(language).startsWith("[SettingsFrm]\r\nButton3=Mend the database\r\n"));
        QVERIFY(ReadAll(language).contains("[MainFrm]\r\n"));
    }

    // A second start while the program runs: the running one is called to the front, the user is
    // told in the saved language, and the second ends without a window and without writing a file.
    void secondStartWritesNothing()
    {
        TTestHome home;
        QVERIFY(
            WriteAll(SettingsFile(home, u"tst_app"_s),
                     "[Main]\r\nLanguage=FRA\r\n[System]\r\nDataDrive=E\r\n[FirmenFrm]\r\nEdit1=Erste\r\n"));
        InstallShippedFiles(); // as the first instance found them
        // The first instance answers from a thread of its own, as another program would: the
        // second one's call must not need this thread's event loop (on Windows a pipe write
        // completes only once the other side reads).
        QThread firstThread;
        firstThread.start();
        QObject firstHome;
        firstHome.moveToThread(&firstThread);
        auto inFirst = [&](const std::function<void()>& work) {
            QMetaObject::invokeMethod(&firstHome, work, Qt::BlockingQueuedConnection);
        };
        std::unique_ptr<TInstanceGuard> first;
        std::atomic<int> calledForward = 0;
        bool acquired = false;
        const QString folder = GetDataFolder();
        inFirst([&] {
            first = std::make_unique<TInstanceGuard>(folder);
            first->OnBringForward = [&] { ++calledForward; };
            acquired = first->Acquire();
        });
        const auto endFirst = qScopeGuard([&] {
            inFirst([&] { first.reset(); });
            firstThread.quit();
            firstThread.wait();
        });
        QVERIFY(acquired);
        const QStringList before = FilesBelow(home.path());

        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QCOMPARE(RunWholeProgram(), 1);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text,
                 u"TQ5 Report est déjà en cours d'exécution.\rSa fenêtre a été mise au premier plan."_s);
        QVERIFY(Windows::All().isEmpty());
        QTRY_COMPARE(calledForward.load(), 1);
        QCOMPARE(FilesBelow(home.path()), before);

        // Once the first has ended, the next start is the only one again.
        inFirst([&] { first.reset(); });
        TInstanceGuard next(GetDataFolder());
        QVERIFY(next.Acquire());
    }

    // Whatever a lock file holds, or whatever lies under its name, the program starts: an empty one
    // (a power cut just after a start), one with foreign text and one of an ended program are taken
    // over without a word; a pipe or a link is never read but replaced, a folder is left alone and
    // the program runs without a lock. Either is told in the saved language.
    void lockFileNeverLocksTheUserOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told"); // the own message, or empty for none
        QTest::newRow("empty") << u"empty"_s << QString();
        QTest::newRow("foreign text") << u"foreign"_s << QString();
        QTest::newRow("of an ended program") << u"ended"_s << QString();
        QTest::newRow("named pipe") << u"pipe"_s
                                    << u"Die Sperrdatei %1 war keine gewöhnliche Datei und wurde ersetzt."_s;
        QTest::newRow("link to /dev/zero")
            << u"zero"_s << u"Die Sperrdatei %1 war keine gewöhnliche Datei und wurde ersetzt."_s;
        QTest::newRow("folder") << u"folder"_s
                                << u"Die Sperrdatei %1 ist keine gewöhnliche Datei und lässt sich nicht "
                                   u"ersetzen; das Programm läuft ohne sie."_s;
    }
    void lockFileNeverLocksTheUserOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        TTestHome home;
        QVERIFY(WriteAll(SettingsFile(home, u"tst_app"_s), "[Main]\r\nLanguage=DEU\r\n"));
        const QString lock = GetDataFolder() + u"/TQ5Report.lock"_s;
        std::unique_ptr<TPipeWatch> watch;
        if (kind == u"empty"_s) {
            QVERIFY(WriteAll(lock, QByteArray()));
        } else if (kind == u"foreign"_s) {
            QVERIFY(WriteAll(lock, "[Main]\r\nnot a lock of ours\r\n"));
        } else if (kind == u"ended"_s) {
            QVERIFY(WriteAll(lock, "2147483646\nTQ5Report\n" + QSysInfo::machineHostName().toUtf8() + '\n'));
        } else if (kind == u"pipe"_s) {
            if (!MakePipe(lock))
                QSKIP("this system has no named pipes (tests/windows/linux-only.txt)");
            watch = std::make_unique<TPipeWatch>(lock);
        } else if (kind == u"zero"_s) {
            if (!MakeSymLink(u"/dev/zero"_s, lock))
                QSKIP("this system cannot make a symbolic link (tests/windows/linux-only.txt)");
        } else {
            QVERIFY(WriteAll(lock + u"/inside.txt"_s, "kept"));
        }

        TScriptedDialogs dialogs;
        if (!told.isEmpty())
            dialogs.ExpectMessage();
        QCOMPARE(RunWholeProgram(), 0);
        if (watch)
            QVERIFY2(!watch->Unblocked(), "the start waited on the pipe");
        QStringList said;
        for (const auto& m : dialogs.messages)
            said.append(m.text);
        QCOMPARE(said,
                 told.isEmpty() ? QStringList() : QStringList{told.arg(QDir::toNativeSeparators(lock))});
        if (kind == u"folder"_s) {
            QCOMPARE(ReadAll(lock + u"/inside.txt"_s), QByteArray("kept"));
        } else {
            QVERIFY(!QFileInfo(lock).isSymLink());
            QVERIFY(QFileInfo(lock).isFile());
        }
    }

    // A lock that the system holds for a live program counts even when that program does not
    // answer (it is still starting): the start ends with the words of a second start.
    void heldLockCountsWithoutAnAnswer()
    {
        TTestHome home;
        QVERIFY(WriteAll(SettingsFile(home, u"tst_app"_s), "[Main]\r\nLanguage=DEU\r\n"));
        InstallShippedFiles();
        QLockFile held(GetDataFolder() + u"/TQ5Report.lock"_s);
        QVERIFY(held.tryLock(0));
        const QStringList before = FilesBelow(home.path());
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QCOMPARE(RunProgram(), 1);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, u"TQ5 Report läuft bereits."_s);
        QCOMPARE(FilesBelow(home.path()), before);
        QVERIFY(Windows::All().isEmpty());

        held.unlock();
        TInstanceGuard next(GetDataFolder());
        QVERIFY(next.Acquire());
    }

    // At the end the report PDFs go, and windows still open close with the main window.
    void endClosesEverything()
    {
        TTestHome home;
        const QString data = GetDataFolder();
        QVERIFY(WriteAll(data + u"/BDTRGI2008_101010.pdf"_s, "%PDF"));
        RecordReportPdf(data + u"/BDTRGI2008_101010.pdf"_s); // a report written by an earlier run
        QVERIFY(WriteAll(data + u"/TQ5Report.DB.keep"_s, "x"));
        QPointer<QWidget> debug;
        const int status = RunProgramWith([&](TMainFrm& main) {
            debug = Windows::Find(u"DebugFrm"_s);
            debug->show();
            Windows::Find(u"MeasurementDataFrm"_s)->show();
            main.Quit1->trigger();
        });
        QCOMPARE(status, 0);
        QVERIFY(debug.isNull());
        QVERIFY(!QFileInfo::exists(data + u"/BDTRGI2008_101010.pdf"_s));
        QVERIFY(QFileInfo::exists(data + u"/TQ5Report.DB.keep"_s));
    }

    // A data folder that cannot be made: the program runs, and the settings that cannot be saved
    // at the end show the system's message in the error box.
    void dataFolderThatCannotBeMade()
    {
        TTestHome home;
        QVERIFY(WriteAll(home.path() + u"/data/Kestrom GmbH"_s, "in the way"));
        TScriptedDialogs dialogs;
        for (int i = 0; i < 5; ++i)
            dialogs.ExpectMessage(); // whatever else fails to reach the folder may say so too
        const int status = RunProgramWith([](TMainFrm& main) { main.Quit1->trigger(); });
        QCOMPARE(status, 0);
        QVERIFY(!dialogs.messages.isEmpty());
        for (const auto& m : dialogs.messages)
            QCOMPARE(int(m.icon), int(Dialogs::Icon::Error));
        const QString last = dialogs.messages.last().text;
        QVERIFY2(last.contains(u"TQ5Report.INI"_s) &&
                     last.contains(u"Ein Teil des Pfades ist eine Datei, kein Ordner."_s),
                 qPrintable(last));
    }

    // At the end the company data and the settings go into the settings file one after the other;
    // when it cannot be written (a full disk, here a folder under its name) the user hears it once.
    void settingsThatCannotBeSavedAreToldOnce()
    {
        TTestHome home;
        const QString settings = SettingsFile(home, u"tst_app"_s);
        QVERIFY(WriteAll(settings, "[Main]\r\nLanguage=DEU\r\n"));
        TScriptedDialogs dialogs;
        for (int i = 0; i < 3; ++i)
            dialogs.ExpectMessage();
        const int status = RunProgramWith([&](TMainFrm& main) {
            auto* company = qobject_cast<TSettingsFrm*>(Windows::Find(u"SettingsFrm"_s));
            company->Edit1->setText(u"Neue Firma"_s);
            DataDrive = u'F';
            QVERIFY(QFile::remove(settings));
            QVERIFY(QDir().mkpath(settings));
            main.Quit1->trigger();
        });
        QCOMPARE(status, 0);
        // The folder is in place before the window's first show, which tells first that the file
        // cannot be changed; the saving at the end is then told once.
        QStringList said;
        for (const auto& m : dialogs.messages)
            if (m.icon == Dialogs::Icon::Error)
                said.append(m.text);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QDir::toNativeSeparators(settings)) &&
                     said[0].contains(u"An dieser Stelle liegt ein Ordner, keine Datei."_s),
                 qPrintable(said[0]));
    }

#ifdef TQ5_MENU_QUIT
    // The real program starts headless and ends through "&Datei" > "&Beenden" with status 0; a
    // copy under another name keeps its settings in a data folder of its own.
    void realProgramEndsThroughItsMenu()
    {
        TTestHome home;
        RunBinary(QStringLiteral(TQ5_PROGRAM), home);
        if (QTest::currentTestFailed())
            return;
        const QString settings = SettingsFile(home, u"TQ5Report"_s);
        QCOMPARE(WithoutCompanyData(ReadAll(settings)), kFirstRunSettings);

        QVERIFY(WriteAll(settings, "[Main]\r\nLanguage=DEU\r\n[System]\r\nDataDrive=F\r\nNoProt=1\r\n"));
        RunBinary(QStringLiteral(TQ5_PROGRAM), home);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(WithoutCompanyData(ReadAll(settings)),
                 QByteArray("[Main]\r\nLanguage=DEU\r\n[System]\r\nDataDrive=F\r\nNoProt=1\r\n"));

        const QString renamed = home.path() + u"/TQ5Zweit"_s;
        QVERIFY(QFile::copy(QStringLiteral(TQ5_PROGRAM), renamed));
        RunBinary(renamed, home);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(WithoutCompanyData(ReadAll(SettingsFile(home, u"TQ5Zweit"_s))), kFirstRunSettings);
        QCOMPARE(WithoutCompanyData(ReadAll(settings)),
                 QByteArray("[Main]\r\nLanguage=DEU\r\n[System]\r\nDataDrive=F\r\nNoProt=1\r\n"));
    }
#endif
};

TQ5_TEST(TStartTest)
#include "tst_Start.moc"
