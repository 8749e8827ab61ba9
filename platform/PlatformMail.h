#pragma once

#include <functional>
#include <QString>
#include <QStringList>

// A new message in the user's own mail program, with a file attached: on Windows through the
// system's mail interface (Simple MAPI, MAPISendMailW of MAPI32.DLL, loaded when first needed), on
// Linux through xdg-email. The user reads, completes and sends it there.
namespace PlatformMail {

struct TMailMessage
{
    QString recipient; // empty: the user types it
    QString subject;
    QString attachment; // full path
};

enum class TMailResult
{
    Handed,        // the mail program has the message
    Cancelled,     // the user closed the mail program's window without sending
    NoMailProgram, // none is set up (or the mail interface is missing)
    Failed         // the mail program refused the message
};

// Hands the message over. A recipient that is no mail address is left out. Tests replace the
// hand-over with SetMailer; an empty function puts the system's back.
TMailResult SendMail(const TMailMessage& message);
using TMailer = std::function<TMailResult(const TMailMessage&)>;
void SetMailer(TMailer mailer);

// A plain address "name@example.com": letters, digits and . _ + - before the "@" (not beginning
// with "-" or "."), a domain of at least two parts of letters, digits and "-". Anything else,
// including what a mail program would read as more than an address, is none.
bool IsMailAddress(const QString& text);
// The first mail address standing in the texts, as a word of its own (a "mailto:" before it and
// brackets or punctuation around it do not count); empty when there is none.
QString FindMailAddress(const QStringList& texts);

// What the Linux hand-over starts: xdg-email and its arguments, each one whole.
QStringList XdgEmailArguments(const TMailMessage& message);
// What xdg-email's exit code says.
TMailResult XdgEmailResult(int exitCode);

// What the Windows hand-over passes to MAPISendMailW.
struct TMapiCall
{
    QString recipientAddress; // "SMTP:name@example.com", or empty for no recipient
    QString recipientName;
    QString subject;
    QString pathName; // with "\" between the folders
    QString fileName;
};
TMapiCall MapiCallFor(const TMailMessage& message);
// What MAPISendMailW's answer says.
TMailResult MapiResult(unsigned long code);

} // namespace PlatformMail
