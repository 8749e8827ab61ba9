/*
 * Checks PDF output for tests. Some helpers run host tools through RunHostTool and read their
 * text: qpdf, the PDFBox preflight validator through java, pdffonts, pdftotext and pdfinfo. Other
 * helpers pick objects, streams and object order out of the raw bytes. The byte helpers expect
 * CRLF line ends and objects of generation 0 that start with "N 0 obj" and close with endobj.
 */
#include "tests/common/PdfReaders.h"
#include "tests/common/HostTool.h"

#include <QRegularExpression>

namespace PdfReaders {

// Every line, the last included, gets CR LF after it; an empty list gives empty bytes.
QByteArray Crlf(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

namespace {
// Output and error are joined so callers can search both. If the tool did not finish, the text
// says why and exitCode is -1.
QByteArray Run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    const THostResult result = RunHostTool(program, args);
    if (exitCode)
        *exitCode = result.finished ? result.exitCode : -1;
    if (!result.finished)
        return "did not finish: " + result.error.toUtf8();
    return result.out + result.err;
}
} // namespace

QString QpdfProblems(const QString& path)
{
    int code = 0;
    const QByteArray out = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
    // Fails on a nonzero exit, any warning, or a missing clean-file line. The tool's text is the
    // problem, or a fixed message when it printed nothing; an empty result means no problem.
    if (code != 0 || out.contains("WARNING") || !out.contains("No syntax or stream encoding errors"))
        return QString::fromUtf8(out).isEmpty() ? QStringLiteral("qpdf failed") : QString::fromUtf8(out);
    return {};
}

QString PreflightProblems(const QStringList& paths)
{
    // The validator and what it needs, as Debian's packages install them.
    QStringList jars;
    for (const char* jar :
         {"preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging", "javax.activation", "jaxb-api"})
        jars << QStringLiteral("/usr/share/java/%1.jar").arg(QLatin1StringView(jar));
    QStringList problems;
    // Each file gets its own JVM run; only failing files add their path and the validator's
    // output.
    for (const QString& path : paths) {
        int code = 0;
        const QByteArray out = Run(QStringLiteral("java"),
                                   {QStringLiteral("-Xshare:auto"), QStringLiteral("-cp"), jars.join(u':'),
                                    QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"), path},
                                   &code);
        if (code != 0 || !out.contains("is a valid PDF/A-1b file"))
            problems << path + QStringLiteral(":\n") + QString::fromUtf8(out);
    }
    return problems.join(u'\n');
}

QList<TPdfFont> PdfFonts(const QString& path)
{
    // name  type  encoding  emb sub uni object ID, below a header line and a line of dashes.
    const QList<QByteArray> lines = Run(QStringLiteral("pdffonts"), {path}).split('\n');
    QList<TPdfFont> fonts;
    // Starting at 2 skips the header and the dashes; a line with fewer than eight fields, such as
    // the trailing empty one, is skipped.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const qsizetype n = fields.size();
        TPdfFont font;
        font.name = QString::fromUtf8(fields[0]);
        // The type may hold spaces, so fields are counted from the end: with n = 9, the type is
        // fields 1 and 2, encoding is 3, emb is 4 and sub is 5.
        font.type = QString::fromUtf8(fields.mid(1, n - 7).join(' '));
        font.encoding = QString::fromUtf8(fields[n - 6]);
        font.embedded = fields[n - 5] == "yes";
        font.subset = fields[n - 4] == "yes";
        fonts << font;
    }
    return fonts;
}

QString PdfToText(const QString& path)
{
    // The "-" output argument sends the text to standard output; standard error is not included,
    // and a failed run gives empty text.
    return QString::fromUtf8(
        RunHostTool(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")})
            .out);
}

QString PdfInfo(const QString& path, const QString& field)
{
    const QString out = QString::fromUtf8(
        RunHostTool(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path}).out);
    for (const QString& line : out.split(u'\n')) {
        // The first line that starts with the field and a colon wins; with the field Pages,
        // "Pages:   3" gives 3. Empty when no line matches.
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

QByteArray Object(const QByteArray& pdf, int number)
{
    // The leading CRLF keeps object 1 from matching inside "11 0 obj".
    const QByteArray head = "\r\n" + QByteArray::number(number) + " 0 obj\r\n";
    const qsizetype start = pdf.indexOf(head);
    if (start < 0)
        return {};
    qsizetype end = pdf.indexOf("\r\nendobj\r\n", start + head.size());
    if (end < 0)
        return {};
    // Skips the CRLF before the number and ends after endobj; the 8 is the CRLF before endobj plus
    // its six letters.
    return pdf.mid(start + 2, end + 8 - (start + 2));
}

QByteArray ContentStream(const QByteArray& pdf, int number)
{
    const QByteArray object = Object(pdf, number);
    const qsizetype start = object.indexOf("\r\nstream\r\n");
    // The last endstream in the object ends the data, so the CRLF just before endstream stays in
    // the result.
    const qsizetype end = object.lastIndexOf("endstream\r\n");
    if (start < 0 || end < start)
        return {};
    // 10 is the length of CRLF, stream and CRLF.
    return object.mid(start + 10, end - (start + 10));
}

QList<int> ObjectOrder(const QByteArray& pdf)
{
    QList<int> order;
    // Image data is dropped first so that binary bytes cannot look like an object header line.
    const QByteArray stripped = WithoutImageData(pdf);
    static const QRegularExpression head(QStringLiteral("^(\\d+) 0 obj$"));
    for (const QByteArray& line : Lines(stripped)) {
        const auto m = head.match(QString::fromLatin1(line));
        if (m.hasMatch())
            order.append(m.captured(1).toInt());
    }
    return order;
}

QList<QByteArray> Lines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // A final newline leaves an empty last piece, which is dropped, so "a\r\nb\r\n" gives a and b.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QByteArray WithoutImageData(const QByteArray& pdf)
{
    QByteArray out;
    qsizetype pos = 0;
    while (true) {
        // Only objects whose dictionary starts with exactly this text count as images.
        const qsizetype image = pdf.indexOf("<< /Type /XObject\r\n", pos);
        if (image < 0)
            break;
        const qsizetype data = pdf.indexOf("\r\nstream\r\n", image);
        const qsizetype end = pdf.indexOf("\r\nendstream\r\nendobj\r\n", data + 10);
        // An image stream without its closing text stops the scan, and the rest of the file is
        // kept unchanged.
        if (data < 0 || end < 0)
            break;
        out += pdf.mid(pos, data + 10 - pos);
        // Everything through the stream line is kept and the data is dropped; copying resumes at
        // endstream, so only CRLF separates the stream and endstream lines.
        pos = end + 2;
    }
    out += pdf.mid(pos);
    return out;
}

} // namespace PdfReaders
