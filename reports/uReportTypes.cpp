/*
 * Builds the report type table from the page headers in the resource folder and an optional extra
 * folder, and caches it in statics that ReportTypes fills on first use. TypesIn makes three passes
 * over the headers. Headers that list tests declare types; every header then becomes its type's
 * page for each language it names; finally each declared type must have all three pages. The types
 * are then sorted. A failure throws TError before the table is replaced. Form-name look-ups scan
 * the whole table.
 */
#include "reports/uReportTypes.h"

#include "platform/TError.h"
#include "reports/page/TPageDescription.h"

#include <algorithm>
#include <numeric>
#include <QDir>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

QList<TReportType>& Types()
{
    static QList<TReportType> types;
    return types;
}

bool& TypesRead()
{
    static bool read = false;
    return read;
}

[[noreturn]] void Fail(const TPageHeader& header, const QString& what)
{
    // The message reads "file:line: what", taking the location from the header.
    throw TError(u"%1:%2: %3"_s.arg(header.fileName, QString::number(header.line), what));
}

// The types the descriptions of the folders declare, in catalogue order.
QList<TReportType> TypesIn(const QStringList& folders)
{
    QList<TPageHeader> headers;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // The resource folder comes first and each folder's files are taken in name order, which
        // fixes which file a duplicate error calls the earlier one.
        for (const QString& name : dir.entryList({u"*.xml"_s}, QDir::Files, QDir::Name))
            headers << ReadPageHeader(dir.filePath(name));
    }
    QList<TReportType> types;
    QList<QList<int>> tests;
    QHash<QString, qsizetype> byCode;
    QHash<QString, QString> declaredIn;
    // The declaring files first, so that a file giving a layout of its own finds its type.
    for (const TPageHeader& header : std::as_const(headers)) {
        // A header without tests declares no type; the second pass uses it only as a page of a
        // type declared elsewhere.
        if (header.tests.isEmpty())
            continue;
        if (byCode.contains(header.code))
            Fail(header, u"the report type \"%1\" is declared in %2 already"_s.arg(
                             header.code, declaredIn.value(header.code)));
        TReportType type;
        type.code = header.code;
        for (const int test : header.tests)
            type.mtnrList += u";"_s + QString::number(test);
        type.mtnrList += u";"_s;
        for (int i = 0; i < 3; ++i)
            type.titles[i] = header.titles[i];
        // The index points into the unsorted list, where it matches the entry in tests.
        byCode.insert(header.code, types.size());
        declaredIn.insert(header.code, header.fileName);
        types << type;
        tests << header.tests;
    }
    for (const TPageHeader& header : std::as_const(headers)) {
        // Every header must name a declared type, the declaring headers included.
        if (!byCode.contains(header.code))
            Fail(header, u"no description declares the report type \"%1\" (its \"tests\" and titles)"_s.arg(
                             header.code));
        TReportType& type = types[byCode.value(header.code)];
        for (const QString& language : header.languages)
            for (int i = 0; i < 3; ++i)
                if (FormLanguage(i) == language) {
                    if (!type.descriptions[i].isEmpty())
                        Fail(header, u"the %1 page of \"%2\" is %3 already"_s.arg(language, header.code,
                                                                                  type.descriptions[i]));
                    type.descriptions[i] = header.fileName;
                }
    }
    // This check waits until every page is assigned, because a type's pages can come from files
    // read after the one that declares it.
    for (const TPageHeader& header : std::as_const(headers))
        if (!header.tests.isEmpty())
            for (int i = 0; i < 3; ++i)
                if (types[byCode.value(header.code)].descriptions[i].isEmpty())
                    Fail(header,
                         u"the report type \"%1\" has no %2 page"_s.arg(header.code, FormLanguage(i)));

    // Sorting indices keeps types and tests paired. Each tests entry is non-empty, because only
    // declaring headers append one.
    QList<qsizetype> order(types.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int lowestA = *std::min_element(tests[a].begin(), tests[a].end());
        const int lowestB = *std::min_element(tests[b].begin(), tests[b].end());
        // Example: type "B" with tests {5, 2} and type "A" with tests {2} both have lowest test 2,
        // so the tie puts "A" first.
        return lowestA != lowestB ? lowestA < lowestB : types[a].code < types[b].code;
    });
    QList<TReportType> sorted;
    for (const qsizetype i : std::as_const(order))
        sorted << types[i];
    return sorted;
}

} // namespace

const QList<TReportType>& ReportTypes()
{
    if (!TypesRead())
        ReadReportTypes();
    return Types();
}

void ReadReportTypes(const QString& folder)
{
    QStringList folders = {u":/reports"_s};
    if (!folder.isEmpty())
        folders << folder;
    // The table and the flag are set only after TypesIn returns, so a throw leaves both unchanged,
    // and ReportTypes tries to read again on its next call.
    Types() = TypesIn(folders);
    TypesRead() = true;
}

QString FormLanguage(int index)
{
    static const QString languages[3] = {u"DE"_s, u"EN"_s, u"FR"_s};
    // An index outside 0 to 2 gives an empty string.
    return index >= 0 && index < 3 ? languages[index] : QString();
}

QString FormNameOf(const TReportType& type, int languageIndex)
{
    // For example, code "ABC" with index 1 gives "FRM_EN_ABC".
    return u"FRM_"_s + FormLanguage(languageIndex) + u"_"_s + type.code;
}

QString PageDescriptionOf(const QString& formName)
{
    // Checks every type under all three languages; the first match wins, and no match gives an
    // empty string.
    for (const TReportType& type : ReportTypes())
        for (int i = 0; i < 3; ++i)
            if (FormNameOf(type, i) == formName)
                return type.descriptions[i];
    return {};
}

QString PageLanguageOf(const QString& formName)
{
    for (const TReportType& type : ReportTypes())
        for (int i = 0; i < 3; ++i)
            if (FormNameOf(type, i) == formName)
                return FormLanguage(i);
    return {};
}
