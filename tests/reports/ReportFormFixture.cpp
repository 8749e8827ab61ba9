/*
 * Sets up an empty report database in the test home and lets a test add customers, tests and
 * readings, all timed from m_start. Report forms open over these tables with fixed company data,
 * and each form is handed to the caller. The fixture also writes a form's page as a PDF and reads
 * its texts back, and it finds and types into the page's entry fields.
 */
#include "ReportFormFixture.h"

#include "ReportPdfOutput.h"
#include "TReportFormRegistry.h"
#include "Win1252.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

TReportFormFixture::TReportFormFixture()
{
    const QString path = home.path() + u"/TQ5Report.DB"_s;
    db.CreateDatabase(path);
    db.OpenTables(path);
    RegisterReportForms();
}

TReportFormFixture::~TReportFormFixture()
{
    db.CloseTables();
}

void TReportFormFixture::AddCustomer(const QString& kn, const QString& name)
{
    TTable* t = db.KundenTable;
    t->Append();
    t->FieldByName(u"KN"_s).SetAsString(kn);
    t->FieldByName(u"K1"_s).SetAsString(name);
    // Every customer added gets the same street and town.
    t->FieldByName(u"K2"_s).SetAsString(u"Hauptstraße 1"_s);
    t->FieldByName(u"K3"_s).SetAsString(u"12345 Musterstadt"_s);
    t->Post();
}

void TReportFormFixture::AddTest(int mtnr, const QString& ds, const QString& de, const QString& eh,
                                 const QString& st, const QString& et, const QString& nr)
{
    TTable* t = db.MessungenTable;
    t->Append();
    t->FieldByName(u"SD"_s).SetAsDate(m_start.date());
    t->FieldByName(u"SU"_s).SetAsTime(m_start.time());
    t->FieldByName(u"MTNR"_s).SetAsInteger(mtnr);
    // MT follows from the number: mtnr 7 gives "Typ 7".
    t->FieldByName(u"MT"_s).SetAsString(u"Typ "_s + QString::number(mtnr));
    t->FieldByName(u"DS"_s).SetAsString(ds);
    t->FieldByName(u"DE"_s).SetAsString(de);
    t->FieldByName(u"EH"_s).SetAsString(eh);
    t->FieldByName(u"ST"_s).SetAsString(st);
    t->FieldByName(u"ET"_s).SetAsString(et);
    t->FieldByName(u"NR"_s).SetAsString(nr);
    t->Post();
}

void TReportFormFixture::AddReadings(const QList<double>& values)
{
    TTable* t = db.MessdatenTable;
    // Seconds continue from the readings already in the table. With three there, the next value is
    // stamped m_start plus 3 s, so repeated calls give distinct times.
    int second = int(t->RecordCount());
    for (const double value : values) {
        const QDateTime at = m_start.addSecs(second++);
        t->Append();
        t->FieldByName(u"DA"_s).SetAsDate(at.date());
        t->FieldByName(u"UZ"_s).SetAsTime(at.time());
        t->FieldByName(u"MW"_s).SetAsFloat(value);
        t->Post();
    }
}

void TReportFormFixture::AddReadingWithoutValue()
{
    TTable* t = db.MessdatenTable;
    t->Append();
    t->FieldByName(u"DA"_s).SetAsDate(m_start.date());
    // The reading lies one hour after the start, and MW is not set.
    t->FieldByName(u"UZ"_s).SetAsTime(m_start.time().addSecs(3600));
    t->Post();
}

std::unique_ptr<TReportMasterFrm> TReportFormFixture::Open(const QString& formName)
{
    TReportContext context;
    context.customers = db.KundenTable;
    context.tests = db.MessungenTable;
    context.readings = db.MessdatenTable;
    context.companyData = [] {
        TCompanyData company;
        company.name = u"Heizung und Sanitär Beispiel GmbH"_s;
        company.street = u"Werkstraße 7"_s;
        company.town = u"54321 Beispielstadt"_s;
        company.email = u"info@example.com"_s;
        company.phone = u"01234 5678"_s;
        company.fax = u"01234 5679"_s;
        return company;
    };
    // Only the entry Label77 gets a text, ChartText; any other entry gets an empty string.
    context.message = [](const QString& entry) { return entry == u"Label77"_s ? ChartText : QString(); };
    context.settingsFile = SettingsFile();
    context.dataFolder = dataFolder;
    auto* form = qobject_cast<TReportMasterFrm*>(CreateReportForm(u"T"_s + formName, context, nullptr));
    // The caller owns the form. A result that is not a TReportMasterFrm gives an empty pointer,
    // which is returned and nothing is shown.
    std::unique_ptr<TReportMasterFrm> owned(form);
    if (owned)
        owned->show();
    return owned;
}

QString TReportFormFixture::Pdf(TReportMasterFrm* form, const QString& name) const
{
    // A repeated name overwrites the earlier file.
    const QString path = home.path() + u"/"_s + name + u".pdf"_s;
    SaveReportPdf(form, path);
    return path;
}

QString TReportFormFixture::SettingsFile() const
{
    // The path is the same on every call, so forms opened by one fixture share their settings.
    return home.path() + u"/TQ5Report.INI"_s;
}

QList<QLineEdit*> TReportFormFixture::UserEdits(TReportMasterFrm* form)
{
    static const QRegularExpression numbered(u"^Edit([0-9]+)$"_s);
    QList<QLineEdit*> edits;
    for (QObject* child : form->FrmPanel->children()) {
        auto* edit = qobject_cast<QLineEdit*>(child);
        const auto match = numbered.match(child->objectName());
        // The number is compared as an integer, so Edit7 and Edit07 both qualify; the result keeps
        // the panel's child order.
        if (edit && match.hasMatch() && match.captured(1).toInt() > 6)
            edits << edit;
    }
    return edits;
}

void TypeInto(QWidget* control, const QString& text)
{
    for (const QChar c : text) {
        // Each QChar goes as one press and release carrying it as text with key code 0; a
        // surrogate pair goes as two such events.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
        QApplication::sendEvent(control, &release);
    }
}

QList<TPdfTextRun> PdfTextRuns(const QString& path)
{
    QList<TPdfTextRun> runs;
    const QByteArray pdf = ReadAll(path);
    // "x y Td" then "(text) Tj", as the page's writer places each text.
    static const QRegularExpression place(u"(-?[0-9.]+) (-?[0-9.]+) Td\r?\n\\(((?:[^\\\\)]|\\\\.)*)\\) Tj"_s);
    // One character per byte, so the escaped text can be turned back into bytes through unicode().
    const QString text = QString::fromLatin1(pdf);
    for (auto it = place.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QByteArray bytes;
        const QString escaped = m.captured(3);
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            // An escaped character is kept without its backslash.
            if (escaped[i] == u'\\' && i + 1 < escaped.size())
                ++i;
            bytes += char(escaped[i].unicode());
        }
        // The unescaped bytes are decoded with Win1252 into the run's text.
        runs.append({m.captured(1).toDouble(), m.captured(2).toDouble(), Win1252::Decode(bytes)});
    }
    return runs;
}
