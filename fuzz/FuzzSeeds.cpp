/*
 * Builds the inputs a fuzz target starts from, and the saved inputs its regression test replays.
 * Seeds chooses by target name between files read from folders of the source tree and byte strings
 * made here; the database target takes its bytes from DatabaseSeed. WriteSeeds stores what Seeds
 * returns, and RegressionInputs pairs each file of a target's regress folder with its reason from
 * known-faults.txt. A name Seeds does not know gives an empty list.
 */
#include "fuzz/FuzzSeeds.h"

#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>

using namespace Qt::StringLiterals;

namespace Fuzz {
namespace {

QString Source(const QString& relative)
{
    return QStringLiteral(TQ5_SOURCE_DIR) + u'/' + relative;
}

// Every file below the folder whose name matches one of the patterns.
void AddFiles(QList<TSeed>& out, const QString& folder, const QStringList& patterns,
              const QByteArray& prefix = {})
{
    QDirIterator it(Source(folder), patterns, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // Sorted so that the seed order does not depend on the order the file system lists entries in.
    paths.sort();
    for (const QString& path : paths) {
        QFile f(path);
        // Source(QString()) is the source folder plus "/", so the removal leaves the relative
        // path; "/" becomes "_" to give one flat name, e.g. "resources/demodata/A.DAT" gives
        // "resources_demodata_A.DAT". A file that will not open is skipped.
        if (f.open(QIODevice::ReadOnly))
            out.append({QString(path).remove(0, Source(QString()).size()).replace(u'/', u'_'),
                        prefix + f.readAll()});
    }
}

} // namespace

QList<TSeed> Seeds(const QString& target)
{
    QList<TSeed> out;
    if (target == u"card_import"_s) {
        AddFiles(out, u"resources/demodata"_s, {u"*.DAT"_s});
        AddFiles(out, u"tests/card/fixtures"_s, {u"*.DAT"_s});
    } else if (target == u"inifile"_s) {
        AddFiles(out, u"tests/platform/fixtures"_s, {u"*.ini"_s});
    } else if (target == u"language"_s) {
        // The first line is the language code.
        AddFiles(out, u"resources/lang"_s, {u"Language.*"_s}, "DEU\n");
    } else if (target == u"customer_file"_s) {
        out.append({u"three_customers"_s, QByteArray("1001;Meier GmbH;Hauptstr. 1;12345 Stadt;;\r\n"
                                                     "1002;M\xfcller;;;;\r\n"
                                                     "1003;Schulz;Weg 2;;Tel 1;Fax 2;mehr\r\n")});
        out.append({u"blank_line_ends"_s, QByteArray("A;B\r\n\r\nC;D\r\n")});
    } else if (target == u"worksheet"_s) {
        out.append({u"logger"_s, QByteArray("14.03.2010;09:15:00;1.234\r\n14.03.2010;09:15:01;-2.5e3\r\n"
                                            ";;\r\ntext;  7 ;x\r\n")});
    } else if (target == u"pdf_strings"_s) {
        static const char info[] =
            "Pr\xc3\xbc"
            "fbericht (1)\0Kestrom\0a\\b\0)(\0\xe2\x82\xac 5\0TQ5\0Seite 1\0Seite (2\0\xe4\xb8\xad";
        // sizeof - 1 keeps the embedded NUL bytes, which the target splits the input at, and drops
        // only the literal's closing NUL.
        out.append({u"info"_s, QByteArray(info, sizeof info - 1)});
        // Information strings that an archive document writes in UTF-16: a character beyond Latin-1,
        // a code Windows-1252 leaves undefined, a no-break space.
        static const char wide[] = "\xc5\x81ukasz\0a\xc2\x81"
                                   "b\0x\xc2\xa0y\0(\0\0TQ5\0Seite 1";
        out.append({u"info_utf16"_s, QByteArray(wide, sizeof wide - 1)});
    } else if (target == u"database"_s) {
        out.append({u"three_tables"_s, DatabaseSeed()});
    } else if (target == u"logo_png"_s) {
        AddFiles(out, u"resources/logos"_s, {u"*.png"_s});
        AddFiles(out, u"tests/reports/fixtures"_s, {u"*.png"_s});
    }
    return out;
}

int WriteSeeds(const QString& target, const QString& folder)
{
    // A folder that cannot be made is not reported here; every open below then fails and the count
    // is 0.
    QDir().mkpath(folder);
    int written = 0;
    for (const TSeed& seed : Seeds(target)) {
        QFile f(folder + u'/' + seed.name);
        // Counts only seeds written whole; a failed seed does not stop the ones after it.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(seed.bytes) == seed.bytes.size())
            ++written;
    }
    return written;
}

QList<TSeed> RegressionInputs(const QString& target)
{
    QList<TSeed> out;
    const QDir dir(Source(u"fuzz/regress/"_s + target));
    const QString knownList = u"known-faults.txt"_s;
    QHash<QString, QString> known;
    QFile list(dir.filePath(knownList));
    // A missing list leaves every known fault empty. Blank lines and lines starting with "#" are
    // skipped; the first word is the file name, the rest the reason, and a later line for the same
    // name replaces an earlier one.
    if (list.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray& line : list.readAll().split('\n'))
            if (const QString text = QString::fromUtf8(line).trimmed();
                !text.isEmpty() && !text.startsWith(u'#'))
                known.insert(text.section(u' ', 0, 0), text.section(u' ', 1));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // The list itself is no input; a file the list does not name gets an empty knownFault.
        if (name != knownList && f.open(QIODevice::ReadOnly))
            out.append({name, f.readAll(), known.value(name)});
    }
    return out;
}

} // namespace Fuzz
