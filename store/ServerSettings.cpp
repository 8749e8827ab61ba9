/*
 * Reads and writes where the customer base lives, with the server address, in the settings file's
 * "Database" section. Reading repairs what it finds, and writing stores what it is given.
 */
#include "store/ServerSettings.h"

#include "platform/TIniFile.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSection = u"Database"_s;

} // namespace

QStringList ServerSslModes()
{
    return {u"disable"_s, u"allow"_s, u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s};
}

TDatabaseChoice ReadDatabaseChoice(const QString& settingsFile)
{
    const TIniFile ini(settingsFile);
    TDatabaseChoice choice;
    // Any value but "Server", in any letter case, or a missing key, means the local file.
    choice.server =
        ini.ReadString(kSection, u"Place"_s, u"Local"_s).compare(u"Server"_s, Qt::CaseInsensitive) == 0;
    TServerAddress& a = choice.address;
    a.host = ini.ReadString(kSection, u"Host"_s, {});
    const int port = ini.ReadInteger(kSection, u"Port"_s, 5432);
    // Example: a port of 0 or 70000 reads as 5432.
    a.port = port >= 1 && port <= 65535 ? port : 5432;
    a.database = ini.ReadString(kSection, u"Database"_s, {});
    a.user = ini.ReadString(kSection, u"User"_s, {});
    // Lowercased so "Require" matches "require"; an unknown mode reads as "prefer".
    const QString ssl = ini.ReadString(kSection, u"SslMode"_s, u"prefer"_s).toLower();
    a.sslMode = ServerSslModes().contains(ssl) ? ssl : u"prefer"_s;
    // A server without host and database name is none: the local file it is.
    choice.server = choice.server && a.IsSet();
    return choice;
}

void WriteDatabaseChoice(const QString& settingsFile, const TDatabaseChoice& choice)
{
    TIniFile ini(settingsFile);
    ini.BeginGroup();
    ini.WriteString(kSection, u"Place"_s, choice.server ? u"Server"_s : u"Local"_s);
    ini.WriteString(kSection, u"Host"_s, choice.address.host);
    ini.WriteInteger(kSection, u"Port"_s, choice.address.port);
    ini.WriteString(kSection, u"Database"_s, choice.address.database);
    ini.WriteString(kSection, u"User"_s, choice.address.user);
    ini.WriteString(kSection, u"SslMode"_s,
                    choice.address.sslMode.isEmpty() ? u"prefer"_s : choice.address.sslMode);
    ini.EndGroup();
}
