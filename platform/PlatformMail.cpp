/*
 * Opens a new message with a file attached in the user's mail program, or hands it to a
 * replacement function when one is set. SendMail first tidies the message with Checked, then calls
 * the replacement set by SetMailer or SendBySystem. On Windows, SendBySystem loads MAPI32.DLL at
 * each call, fills Simple MAPI structures from MapiCallFor and turns the answer into a result with
 * MapiResult; on Linux, it starts xdg-email with XdgEmailArguments and reads its exit code through
 * XdgEmailResult. IsMailAddress decides everywhere which recipient is passed on.
 */
#include "platform/PlatformMail.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace PlatformMail {

namespace {

TMailer& Mailer()
{
    // Created on first use and starts as an empty function, which means the system hand-over.
    static TMailer mailer;
    return mailer;
}

TMailMessage Checked(const TMailMessage& message)
{
    TMailMessage checked = message;
    // A recipient with blanks around it is trimmed, and anything that is then no address becomes
    // empty, so the user types one.
    checked.recipient = message.recipient.trimmed();
    if (!IsMailAddress(checked.recipient))
        checked.recipient.clear();
    // A relative attachment path is resolved against the current folder, as the mail program runs
    // from another one.
    checked.attachment = QFileInfo(message.attachment).absoluteFilePath();
    return checked;
}

#ifdef Q_OS_WIN

// The Simple MAPI declarations of the wide interface, as MAPI32.DLL expects them.
struct TMapiRecipDescW
{
    ULONG ulReserved;
    ULONG ulRecipClass;
    PWSTR lpszName;
    PWSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};
struct TMapiFileDescW
{
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    PWSTR lpszPathName;
    PWSTR lpszFileName;
    LPVOID lpFileType;
};
struct TMapiMessageW
{
    ULONG ulReserved;
    PWSTR lpszSubject;
    PWSTR lpszNoteText;
    PWSTR lpszMessageType;
    PWSTR lpszDateReceived;
    PWSTR lpszConversationID;
    ULONG flFlags;
    TMapiRecipDescW* lpOriginator;
    ULONG nRecipCount;
    TMapiRecipDescW* lpRecips;
    ULONG nFileCount;
    TMapiFileDescW* lpFiles;
};
using TMapiSendMailW = ULONG(WINAPI*)(ULONG_PTR session, ULONG_PTR uiParam, TMapiMessageW* message,
                                      ULONG flags, ULONG reserved);
constexpr ULONG kMapiTo = 1;
constexpr ULONG kMapiLogonUi = 0x1;
constexpr ULONG kMapiDialog = 0x8;

// An empty text becomes a null pointer so that MAPI sees no value; the pointer stays valid only
// while the string lives and is not changed.
PWSTR Wide(std::wstring& text)
{
    return text.empty() ? nullptr : text.data();
}

TMailResult SendBySystem(const TMailMessage& message)
{
    HMODULE mapi = LoadLibraryW(L"MAPI32.DLL");
    if (!mapi)
        return TMailResult::NoMailProgram;
    auto send =
        reinterpret_cast<TMapiSendMailW>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMailW")));
    if (!send) {
        FreeLibrary(mapi);
        return TMailResult::NoMailProgram;
    }
    // The wide strings below must outlive the send call, since the structures point into their
    // buffers.
    const TMapiCall call = MapiCallFor(message);
    std::wstring address = call.recipientAddress.toStdWString();
    std::wstring name = call.recipientName.toStdWString();
    std::wstring subject = call.subject.toStdWString();
    std::wstring path = call.pathName.toStdWString();
    std::wstring file = call.fileName.toStdWString();
    TMapiRecipDescW recipient{};
    recipient.ulRecipClass = kMapiTo;
    recipient.lpszName = Wide(name);
    recipient.lpszAddress = Wide(address);
    TMapiFileDescW attachment{};
    // MAPI takes -1 as the position meaning the attachment is not placed within the message text.
    attachment.nPosition = ULONG(-1);
    attachment.lpszPathName = Wide(path);
    attachment.lpszFileName = Wide(file);
    TMapiMessageW mail{};
    mail.lpszSubject = Wide(subject);
    // With no valid address there is no recipient entry at all, and the user fills one in the mail
    // program's window.
    mail.nRecipCount = address.empty() ? 0 : 1;
    mail.lpRecips = address.empty() ? nullptr : &recipient;
    mail.nFileCount = 1;
    mail.lpFiles = &attachment;
    // The logon and dialog flags let the mail program sign in if needed and show the message for
    // the user to complete instead of sending it at once.
    const ULONG code = send(0, 0, &mail, kMapiLogonUi | kMapiDialog, 0);
    FreeLibrary(mapi);
    return MapiResult(code);
}

#else

TMailResult SendBySystem(const TMailMessage& message)
{
    const QString program = QStandardPaths::findExecutable(u"xdg-email"_s);
    if (program.isEmpty())
        return TMailResult::NoMailProgram;
    // Each argument is passed as it is, never through a shell.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(XdgEmailArguments(message));
    process->setStandardInputFile(QProcess::nullDevice());
    // Deletes the process object once xdg-email ends, even after this function has returned.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start();
    if (!process->waitForStarted()) {
        process->deleteLater();
        return TMailResult::NoMailProgram;
    }
    // xdg-email ends once the mail program has the message; one that keeps it waiting longer has it
    // too, and is left to end by itself.
    if (!process->waitForFinished(20000))
        return TMailResult::Handed;
    if (process->exitStatus() != QProcess::NormalExit)
        return TMailResult::Failed;
    return XdgEmailResult(process->exitCode());
}

#endif

} // namespace

TMailResult SendMail(const TMailMessage& message)
{
    const TMailMessage checked = Checked(message);
    if (Mailer())
        return Mailer()(checked);
    return SendBySystem(checked);
}

void SetMailer(TMailer mailer)
{
    Mailer() = std::move(mailer);
}

bool IsMailAddress(const QString& text)
{
    static const QRegularExpression address(
        u"^[A-Za-z0-9_+][A-Za-z0-9._+-]*@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
        u"(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$"_s);
    return text.size() <= 254 && !text.contains(u".."_s) && address.match(text).hasMatch();
}

QString FindMailAddress(const QStringList& texts)
{
    static const QRegularExpression separators(u"[\\s,;<>()\\[\\]\"']+"_s);
    for (const QString& text : texts)
        for (QString word : text.split(separators, Qt::SkipEmptyParts)) {
            if (word.startsWith(u"mailto:"_s, Qt::CaseInsensitive))
                word = word.mid(7);
            // A sentence may end right after the address.
            while (word.endsWith(u'.') || word.endsWith(u':') || word.endsWith(u'!') || word.endsWith(u'?'))
                word.chop(1);
            // The first word that is an address wins; texts are searched in the order given.
            if (IsMailAddress(word))
                return word;
        }
    return {};
}

QStringList XdgEmailArguments(const TMailMessage& message)
{
    QStringList arguments{u"--utf8"_s, u"--subject"_s, message.subject, u"--attach"_s, message.attachment};
    // The recipient goes last and only when it is an address; as one cannot begin with "-",
    // xdg-email never takes it for an option.
    if (IsMailAddress(message.recipient))
        arguments << message.recipient;
    return arguments;
}

TMailResult XdgEmailResult(int exitCode)
{
    switch (exitCode) {
    case 0:
        return TMailResult::Handed;
    case 3: // a required tool could not be found
    case 4: // the action failed: no program takes mailto
        return TMailResult::NoMailProgram;
    default:
        return TMailResult::Failed;
    }
}

TMapiCall MapiCallFor(const TMailMessage& message)
{
    TMapiCall call;
    if (IsMailAddress(message.recipient)) {
        // The "SMTP:" prefix gives MAPI the address type; the plain address serves as the name
        // shown.
        call.recipientAddress = u"SMTP:"_s + message.recipient;
        call.recipientName = message.recipient;
    }
    call.subject = message.subject;
    // "C:/Data/log.csv" becomes "C:\Data\log.csv", while fileName keeps "log.csv" as the name
    // shown for the attachment.
    call.pathName = QString(message.attachment).replace(u'/', u'\\');
    call.fileName = QFileInfo(message.attachment).fileName();
    return call;
}

TMailResult MapiResult(unsigned long code)
{
    switch (code) {
    case 0: // SUCCESS_SUCCESS
        return TMailResult::Handed;
    case 1: // MAPI_USER_ABORT
        return TMailResult::Cancelled;
    case 2:  // MAPI_E_FAILURE: no mail program answers
    case 3:  // MAPI_E_LOGIN_FAILURE: none is set up
    case 26: // MAPI_E_NOT_SUPPORTED
        return TMailResult::NoMailProgram;
    default:
        return TMailResult::Failed;
    }
}

} // namespace PlatformMail
