/*
 * Reads the first worksheet of a file through an embedded Python script using xlrd, run with
 * RunHostTool. The script prints one JSON object per number or text cell, and ReadXlsWithXlrd
 * turns each into a TXlsCell.
 */
#include "tests/views/XlsReader.h"
#include "tests/common/HostTool.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The system's python carries the distribution's xlrd; a python of its own on the PATH may not.
QString Python()
{
#ifdef Q_OS_WIN
    return u"/usr/bin/python3"_s; // the host's, run through its shell
#endif
    // Outside Windows the fixed path wins when it exists; only otherwise is python3 searched on
    // the PATH.
    if (QFile::exists(u"/usr/bin/python3"_s))
        return u"/usr/bin/python3"_s;
    return QStandardPaths::findExecutable(u"python3"_s);
}

// Rows and columns are zero-based; cells of every other type, empty ones included, are left out.
const char* const Script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
cells = []
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            cells.append({"r": r, "c": c, "n": True, "v": cell.value})
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            cells.append({"r": r, "c": c, "n": False, "v": cell.value})
print(json.dumps(cells))
)";

} // namespace

std::optional<QList<TXlsCell>> ReadXlsWithXlrd(const QString& path, QString* error)
{
    const THostResult python = RunHostTool(Python(), {u"-c"_s, QString::fromUtf8(Script), path});
    if (!python.finished || python.exitCode != 0) {
        *error = u"xlrd could not read %1: %2 %3"_s.arg(path, python.error, QString::fromUtf8(python.err));
        return std::nullopt;
    }
    // Output that is not a JSON array yields an empty list, not a failure.
    const QJsonArray array = QJsonDocument::fromJson(python.out).array();
    QList<TXlsCell> cells;
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        TXlsCell cell;
        cell.row = o[u"r"_s].toInt();
        cell.column = o[u"c"_s].toInt();
        cell.number = o[u"n"_s].toBool();
        cell.value = cell.number ? QVariant(o[u"v"_s].toDouble()) : QVariant(o[u"v"_s].toString());
        cells.append(cell);
    }
    return cells;
}
