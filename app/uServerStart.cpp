/*
 * Opens the server database that the saved settings choose, or falls back to the local file, and
 * runs the command-line schema creation. OpenChosenDatabase clears the server on db, reads the
 * saved choice and then loops: each attempt sets the address and opens the tables, and the kind of
 * TServerError decides whether to retry, ask for a password or give up with a message. A password
 * that opened the tables is kept in g_typed for the rest of the run and reused when a later call
 * names the same host, port, database and user. RunServerSchemaCommand starts from the saved
 * address, lets each option override one field, and answers in the saved language without the
 * window's catalogue.
 */
#include "app/uServerStart.h"

#include "dialogs/Dialogs.h"
#include "platform/OwnMessages.h"
#include "platform/TIniFile.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "shell/uLanguage.h"
#include "store/ServerSettings.h"
#include "store/TDatabase.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The password typed in this run, for the server it was typed for.
struct TTypedPassword
{
    TServerAddress server;
    QString password;
};
// Empty until a login succeeds with a non-empty password; cleared again when the server refuses a
// typed password.
TTypedPassword g_typed;

// Password and sslMode are not compared, so a kept password still applies when only those differ.
bool SameLogin(const TServerAddress& a, const TServerAddress& b)
{
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user;
}

// Tells why the server is not used; the local database opens instead.
void TellLocalOpens(QWidget* parent, const QString& why)
{
    Dialogs::Message(parent, u"TQ5 Report"_s, why + u'\r' + Msg(u"MsgServerLocalOpened"_s),
                     Dialogs::Icon::Warning);
}

} // namespace

bool OpenChosenDatabase(QWidget* parent, TDatabase* db)
{
    // Cleared first so that the early return below also leaves db on the local file, as a false
    // result promises.
    db->SetServer({});
    const TDatabaseChoice choice = ReadDatabaseChoice(GetSettingsFileName());
    if (!choice.server)
        return false;
    TServerAddress address = choice.address;
    // The kept password replaces whatever the saved address holds; the settings themselves are not
    // written.
    if (SameLogin(g_typed.server, address))
        address.password = g_typed.password;
    for (;;) {
        db->SetServer(address);
        try {
            db->OpenTables();
            // Only a non-empty password is kept, so a login that needed none leaves g_typed as it
            // was.
            if (!address.password.isEmpty())
                g_typed = {address, address.password};
            return true;
        } catch (const TServerError& e) {
            // Each failure closes the tables and clears the server before any dialog, so db is on
            // the local file whichever way the loop ends.
            db->CloseTables();
            db->SetServer({});
            switch (e.kind) {
            case TServerError::Unreachable:
                // Retry loops back with the same address; any other answer falls to the local
                // database without a further message.
                if (Dialogs::Message(parent, u"TQ5 Report"_s, ErrorText(e) + u'\r' + Msg(u"MsgServerRetry"_s),
                                     Dialogs::Icon::Warning,
                                     QMessageBox::Retry | QMessageBox::Open) == QMessageBox::Retry)
                    continue;
                return false;
            case TServerError::NeedsPassword: {
                QString password;
                // A cancelled prompt or an empty password counts as giving up.
                if (Dialogs::Password(parent, u"TQ5 Report"_s, ErrorText(e), &password) &&
                    !password.isEmpty()) {
                    address.password = password;
                    continue;
                }
                TellLocalOpens(parent, ErrorText(e));
                return false;
            }
            case TServerError::LoginRefused:
                // A password typed here was wrong: said, and asked for again.
                if (!address.password.isEmpty()) {
                    Dialogs::Message(parent, u"TQ5 Report"_s, ErrorText(e), Dialogs::Icon::Warning);
                    address.password.clear();
                    // Forgetting the kept password stops a later call from reusing it.
                    g_typed = {};
                    continue;
                }
                break;
            // Every other kind, and a refusal with no typed password, ends in the warning below.
            default:
                break;
            }
            TellLocalOpens(parent, ErrorText(e));
            return false;
        } catch (const TError& e) {
            // The server failed in another way while its tables were checked.
            db->CloseTables();
            db->SetServer({});
            TellLocalOpens(parent, ErrorText(e));
            return false;
        }
    }
}

namespace {

// An own message in the saved language; the command runs without windows and their catalogue.
QString CommandText(const QString& entry, const QStringList& args)
{
    // The language file is read on each call; a missing entry falls back to OwnMessages' built-in
    // text.
    const TIniFile file(LanguageFileName(Language));
    return FormatPattern(file.ReadString(u"LangResFrm"_s, entry, OwnMessages::DefaultText(entry)), args);
}

QString CommandText(const TError& e)
{
    // An error without an entry already carries its text; one with an entry is formatted from the
    // language file with its arguments.
    return e.entry().isEmpty() ? e.message() : CommandText(e.entry(), e.args());
}

} // namespace

int RunServerSchemaCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // Loaded first, because the saved address is the starting point and each option only overrides
    // its own field.
    LoadSettings();
    TServerAddress address = ReadDatabaseChoice(GetSettingsFileName()).address;
    QString deskRole;
    const QString usage = u"usage: TQ5Report --create-server-schema [--host NAME] [--port NUMBER] "
                          u"[--dbname NAME] [--user NAME] [--sslmode MODE] [--desk-role NAME]"_s;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        // The command's own switch may appear anywhere and is skipped.
        if (option == u"--create-server-schema"_s)
            continue;
        const QStringList valued{u"--host"_s, u"--port"_s,    u"--dbname"_s,
                                 u"--user"_s, u"--sslmode"_s, u"--desk-role"_s};
        // An unknown option, or a valued option given as the last argument, is a usage error with
        // exit status 2.
        if (!valued.contains(option) || i + 1 >= arguments.size()) {
            err << usage << Qt::endl;
            return 2;
        }
        const QString value = arguments[++i];
        // Stays true for every option but --port, where toInt sets it false on text that is not a
        // number.
        bool number = true;
        if (option == u"--host"_s)
            address.host = value;
        else if (option == u"--port"_s)
            address.port = value.toInt(&number);
        else if (option == u"--dbname"_s)
            address.database = value;
        else if (option == u"--user"_s)
            address.user = value;
        else if (option == u"--sslmode"_s)
            address.sslMode = value;
        else
            deskRole = value;
        // Checked after the assignment: "--port 0" parses as a number but fails the 1 to 65535
        // range, and "--port x" fails the parse.
        if (!number || (option == u"--sslmode"_s && !ServerSslModes().contains(value)) ||
            (option == u"--port"_s && (address.port < 1 || address.port > 65535))) {
            err << usage << Qt::endl;
            return 2;
        }
    }
    // An address that IsSet rejects after all overrides is also a usage error.
    if (!address.IsSet()) {
        err << usage << Qt::endl;
        return 2;
    }
    try {
        // True when the tables were made, false when they were there already; both lead to exit
        // status 0.
        const bool made = TDatabase::CreateServerSchema(address, deskRole);
        out << CommandText(made ? u"MsgServerSchemaMade"_s : u"MsgServerSchemaThere"_s,
                           {address.Display(), QString::number(TDatabase::ServerSchemaVersion)})
            << Qt::endl;
        if (!deskRole.isEmpty())
            out << CommandText(u"MsgServerDeskRole"_s, {deskRole}) << Qt::endl;
        return 0;
    } catch (const TError& e) {
        // Any TError, a server refusal included, goes to err with exit status 1.
        err << CommandText(e) << Qt::endl;
        return 1;
    }
}
