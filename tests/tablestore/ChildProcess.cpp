/*
 * Runs store jobs in a second copy of the test executable, so that a test can hold a database file
 * open, leave a big transaction hanging or write as another user while it watches. Start launches
 * the program's own binary with the job and the file path in the environment. In that child, the
 * static TChildJob reads them before main, runs the job and exits. Parent and child talk through
 * the child's stdout lines ("open", "committed", "inside", "written" or "error:" plus a message)
 * and through the child's stdin, whose closing ends a hold.
 */
#include "tests/tablestore/ChildProcess.h"

#include "platform/TError.h"
#include "tablestore/TDatabaseFile.h"
#include "tablestore/TTable.h"

#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

void Say(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Keeps the file open until stdin reaches its end, so the parent decides how long the hold lasts:
// Stop closes the channel to end it with a Close, while Kill ends it without one.
int Hold(const QString& path)
{
    TDatabaseFile db;
    db.SetFileName(path);
    db.Open();
    Say("open");
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    db.Close();
    return 0;
}

void AddPerson(TTable& people, int n)
{
    people.Append();
    people.FieldByName(u"NAME"_s).SetAsString(u"P%1"_s.arg(n));
    people.FieldByName(u"NOTE"_s).SetAsString(QString(200, u'x'));
    people.Post();
}

// Never returns on its own. After a committed first hundred rows it keeps appending in a second,
// open transaction until the process is killed. It says "inside" once 5001 rows (i from 100 to
// 5100) are in that transaction.
int BigTransaction(const QString& path)
{
    TDatabaseFile db;
    db.SetFileName(path);
    db.Open();
    TTable people;
    people.SetDatabase(&db);
    people.SetTableName(u"People"_s);
    people.Open();
    db.StartTransaction();
    for (int i = 0; i < 100; ++i)
        AddPerson(people, i);
    db.Commit();
    Say("committed");
    db.StartTransaction();
    for (int i = 100;; ++i) {
        AddPerson(people, i);
        if (i == 5100)
            Say("inside");
    }
}

// Reports with a single line, "written" or "error:" plus the store's message, and returns 0 either
// way, so the parent reads the outcome from the output rather than from the exit code.
int OpenAndWrite(const QString& path)
{
#ifdef Q_OS_UNIX
    // Root may write anything; the rights of a plain user are what the case is about.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        Say("error:cannot drop rights");
        return 1;
    }
#endif
    try {
        TDatabaseFile db;
        db.SetFileName(path);
        db.Open();
        TTable people;
        people.SetDatabase(&db);
        people.SetTableName(u"People"_s);
        people.Open();
        AddPerson(people, 1);
        db.Close();
        Say("written");
    } catch (const TError& e) {
        Say(("error:" + e.message().toUtf8()).constData());
    }
    return 0;
}

struct TChildJob
{
    // Runs as a static object, before main, in every process of this binary; without the variable
    // it does nothing and the tests run as usual.
    TChildJob()
    {
        const QByteArray job = qgetenv("TQ5_STORE_CHILD");
        if (job.isEmpty())
            return;
        const QString path = qEnvironmentVariable("TQ5_STORE_FILE"); // Unicode on Windows too
        // Stays 2 for a job name that none of the branches knows.
        int rc = 2;
        try {
            if (job == "hold")
                rc = Hold(path);
            else if (job == "bigtx")
                rc = BigTransaction(path);
            else if (job == "open")
                rc = OpenAndWrite(path);
        } catch (const TError& e) {
            Say(("error:" + e.message().toUtf8()).constData());
            rc = 1;
        }
        std::fflush(stdout);
        // _Exit ends the child without returning to main, so the test runner never starts in it;
        // stdout is flushed by hand first.
        std::_Exit(rc);
    }
};
const TChildJob childJob;

} // namespace

namespace ChildProcess {

struct TChild
{
    QProcess process;
    QByteArray output;
};

// Returns once marker is in the output, once the child has ended, or once no output came within
// timeoutMs. The caller owns the result and must end it with Kill, Stop or, as Run does, delete.
TChild* Start(const QByteArray& job, const QString& databasePath, const QByteArray& marker, int timeoutMs)
{
    auto* child = new TChild;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TQ5_STORE_CHILD"_s, QString::fromLatin1(job));
    env.insert(u"TQ5_STORE_FILE"_s, databasePath);
    child->process.setProcessEnvironment(env);
    child->process.setProgram(QCoreApplication::applicationFilePath());
    child->process.start();
    child->process.waitForStarted(timeoutMs);
    while (!child->output.contains(marker) && child->process.state() == QProcess::Running) {
        if (!child->process.waitForReadyRead(timeoutMs))
            break;
        child->output += child->process.readAllStandardOutput();
    }
    // Picks up output that arrived between the last wait and the loop's end, for example just
    // before the child exited.
    child->output += child->process.readAllStandardOutput();
    return child;
}

QByteArray Output(TChild* child)
{
    QByteArray out = child->output;
    out.replace("\r\n", "\n"); // Windows' text mode ends a child's lines so
    return out;
}

void Kill(TChild* child)
{
    child->process.kill();
    child->process.waitForFinished(30000);
    delete child;
}

void Stop(TChild* child)
{
    child->process.closeWriteChannel();
    child->process.waitForFinished(30000);
    delete child;
}

QByteArray Run(const QByteArray& job, const QString& databasePath, int timeoutMs)
{
    // The marker "\n" waits only for the first line; the rest is read after the child finishes.
    TChild* child = Start(job, databasePath, "\n", timeoutMs);
    child->process.waitForFinished(timeoutMs);
    QByteArray out = child->output + child->process.readAllStandardOutput();
    delete child;
    return out.trimmed();
}

} // namespace ChildProcess
