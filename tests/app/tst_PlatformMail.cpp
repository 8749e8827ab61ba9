/*
 * Tests the mail hand-over: finding and checking an address in a text, the Linux path through
 * xdg-email, the Linux result when no xdg-email can be found, the Windows MAPI call and how its
 * answer codes map to results, and the SetMailer seam that records messages instead of sending
 * them. For the Linux tests, TFakeXdgEmail puts a shell script first on PATH that records every
 * argument it gets, so the exact argument list can be compared. Each test that changes PATH
 * restores it, and every file it needs lies in a TTestHome scratch folder.
 */
#include "platform/PlatformMail.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace PlatformMail;

namespace {

// Puts a stand-in for xdg-email first on the search path for its lifetime: it writes each of its
// arguments, ended by a NUL byte, into a file beside it and ends with the code given.
class TFakeXdgEmail
{
public:
    TFakeXdgEmail(const TTestHome& home, int exitCode) : m_folder(home.MakeFolder(u"bin"_s))
    {
        // The loop prints each argument followed by a NUL into the arguments file. "$@" and "$a"
        // are quoted so that blanks or quotes inside an argument never split it.
        const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" +
                                  QFile::encodeName(Arguments()) + "\"\nexit " +
                                  QByteArray::number(exitCode) + "\n";
        const QString path = m_folder + u"/xdg-email"_s;
        WriteAll(path, script);
        // Owner read, write and execute only, so the shell can run the script.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_savedPath = qgetenv("PATH");
        // Prepended with ':' so this folder is searched before every other folder on the saved
        // PATH.
        qputenv("PATH", QFile::encodeName(m_folder) + ':' + m_savedPath);
    }
    // Puts back the PATH saved in the constructor.
    ~TFakeXdgEmail() { qputenv("PATH", m_savedPath); }
    QString Arguments() const { return m_folder + u"/arguments"_s; }
    QStringList Received() const
    {
        QStringList args;
        for (const QByteArray& a : ReadAll(Arguments()).split('\0'))
            args << QString::fromUtf8(a);
        // Every argument ends with a NUL, so splitting leaves one empty piece at the end. Example:
        // "a\0b\0" splits into a, b and an empty piece, and removing the last piece leaves a and
        // b.
        args.removeLast();
        return args;
    }

private:
    QString m_folder;
    QByteArray m_savedPath;
};

} // namespace

class TPlatformMailTest : public QObject
{
    Q_OBJECT
private slots:
    void mailAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("plain") << u"max@example.com"_s << u"max@example.com"_s;
        QTest::newRow("in a sentence")
            << u"Mail an Anna.B-Meier@firma-x.de."_s << u"Anna.B-Meier@firma-x.de"_s;
        QTest::newRow("mailto and brackets") << u"Kontakt <mailto:info@haus.de>"_s << u"info@haus.de"_s;
        QTest::newRow("first of two") << u"a@b.de, c@d.de"_s << u"a@b.de"_s;
        // An empty expected value means no address may be found in the text.
        QTest::newRow("no domain") << u"max@"_s << QString();
        QTest::newRow("domain without dot") << u"max@localhost"_s << QString();
        QTest::newRow("an option for the mail program") << u"-oQ@evil.de"_s << QString();
        QTest::newRow("more headers") << u"a@b.de?cc=c@d.de"_s << QString();
        QTest::newRow("two at signs") << u"a@b@c.de"_s << QString();
        QTest::newRow("umlaut") << u"müller@firma.de"_s << QString();
        QTest::newRow("telephone only") << u"030 1234567"_s << QString();
    }
    void mailAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        QCOMPARE(FindMailAddress({QString(), text}), found);
        // Only an address that is the whole text counts as one. Example: the sentence row finds an
        // address, but IsMailAddress is false for the full sentence.
        QCOMPARE(IsMailAddress(text), found == text);
    }

    // The Linux hand-over: xdg-email gets every argument whole (a path with blanks and umlauts, a
    // subject with quotes and a semicolon), the address last and only when it is one; its exit code
    // tells whether a mail program took the message.
    void xdgEmail_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("result");
        QTest::newRow("handed over") << u"max@example.com"_s << 0 << int(TMailResult::Handed);
        // Exit code 0 gives Handed even without a valid address; the address is simply left off
        // the command line.
        QTest::newRow("no address") << u"max@"_s << 0 << int(TMailResult::Handed);
        QTest::newRow("no mail tool") << u"max@example.com"_s << 3 << int(TMailResult::NoMailProgram);
        QTest::newRow("nothing takes mailto") << QString() << 4 << int(TMailResult::NoMailProgram);
        QTest::newRow("refused") << u"max@example.com"_s << 1 << int(TMailResult::Failed);
    }
    void xdgEmail()
    {
#ifdef Q_OS_WIN
        QSKIP("xdg-email is the hand-over on Linux; Windows hands over through MAPI (mapiCall)");
#else
        QFETCH(QString, recipient);
        QFETCH(int, exitCode);
        QFETCH(int, result);
        TTestHome home;
        TFakeXdgEmail xdg(home, exitCode);
        // Blanks, umlauts, '&', "$HOME" and backticks in the path must reach the script unchanged,
        // as must the quotes and the semicolon in the subject.
        const QString pdf = home.MakeFolder(u"Prüfberichte Müller & Söhne"_s) + u"/Gas $HOME `x` ü.pdf"_s;
        QVERIFY(WriteAll(pdf, "%PDF-1.4\n"));
        const QString subject = u"Gebrauchsfähigkeit - \"Weiß\"; rm -rf ~ - 15.03.24"_s;
        QCOMPARE(int(SendMail({recipient, subject, pdf})), result);
        // The fixed order of arguments. The recipient is appended last, and only when
        // IsMailAddress accepts it.
        QStringList expected{u"--utf8"_s, u"--subject"_s, subject, u"--attach"_s, pdf};
        if (IsMailAddress(recipient))
            expected << recipient;
        QCOMPARE(xdg.Received(), expected);
#endif
    }

    void noXdgEmailIsNoMailProgram()
    {
#ifdef Q_OS_WIN
        QSKIP("xdg-email is the hand-over on Linux");
#else
        TTestHome home;
        const QByteArray saved = qgetenv("PATH");
        // PATH holds only an empty folder, so no xdg-email can be found.
        qputenv("PATH", QFile::encodeName(home.MakeFolder(u"empty"_s)));
        const TMailResult result = SendMail({u"a@b.de"_s, u"x"_s, home.path() + u"/x.pdf"_s});
        // Restored before the comparison, so a failure cannot leave PATH changed for later tests.
        qputenv("PATH", saved);
        QCOMPARE(result, TMailResult::NoMailProgram);
#endif
    }

    // The Windows hand-over, as MAPISendMailW receives it.
    void mapiCall()
    {
        const TMapiCall call =
            MapiCallFor({u"max@example.com"_s, u"Bericht"_s, u"C:/Users/Jürgen/Eigene Dateien/a b.pdf"_s});
        // The address gets an SMTP: prefix, and the bare address also serves as the recipient's
        // name.
        QCOMPARE(call.recipientAddress, u"SMTP:max@example.com"_s);
        QCOMPARE(call.recipientName, u"max@example.com"_s);
        QCOMPARE(call.subject, u"Bericht"_s);
        // The path is turned into backslashes, and fileName is its last part, blanks included.
        QCOMPARE(call.pathName, u"C:\\Users\\Jürgen\\Eigene Dateien\\a b.pdf"_s);
        QCOMPARE(call.fileName, u"a b.pdf"_s);
        // An address with a blank is not accepted, so both recipient fields stay empty.
        const TMapiCall none = MapiCallFor({u"max@ example.com"_s, u"Bericht"_s, u"C:/a.pdf"_s});
        QVERIFY(none.recipientAddress.isEmpty() && none.recipientName.isEmpty());
    }

    void mapiAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("result");
        QTest::newRow("success") << 0 << int(TMailResult::Handed);
        QTest::newRow("user abort") << 1 << int(TMailResult::Cancelled);
        QTest::newRow("failure") << 2 << int(TMailResult::NoMailProgram);
        QTest::newRow("login failure") << 3 << int(TMailResult::NoMailProgram);
        QTest::newRow("not supported") << 26 << int(TMailResult::NoMailProgram);
        QTest::newRow("attachment not found") << 11 << int(TMailResult::Failed);
    }
    // Example: code 11 ("attachment not found") gives Failed, while 2, 3 and 26 all give
    // NoMailProgram.
    void mapiAnswers()
    {
        QFETCH(int, code);
        QFETCH(int, result);
        QCOMPARE(int(MapiResult(code)), result);
    }

    // The seam gets the message as the system would: the address checked, the path made whole.
    void seamRecordsTheMessage()
    {
        QList<TMailMessage> sent;
        // Replaces the hand-over with a recorder; SetMailer({}) below puts the default back.
        SetMailer([&](const TMailMessage& m) {
            sent << m;
            return TMailResult::Handed;
        });
        const QString relative = u"Bericht.pdf"_s;
        SendMail({u" a@b.de "_s, u"S"_s, relative});
        SendMail({u"kein@"_s, u"S"_s, relative});
        SetMailer({});
        QCOMPARE(sent.size(), 2);
        // The surrounding blanks are trimmed from the recipient, and a relative attachment is made
        // absolute against the current folder.
        QCOMPARE(sent[0].recipient, u"a@b.de"_s);
        QCOMPARE(sent[0].attachment, QDir::current().absoluteFilePath(relative));
        // "kein@" is no address, so the message still goes out, but with an empty recipient.
        QCOMPARE(sent[1].recipient, QString());
    }
};

TQ5_TEST(TPlatformMailTest)
#include "tst_PlatformMail.moc"
