#include "card/TCardImport.h"

#include "card/CardExchange.h"
#include "card/CardKeys.h"
#include "card/MeasurementFile.h"
#include "platform/OwnMessages.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TError.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uGlobal.h"
#include "tablestore/TBulkAppender.h"
#include "tablestore/TTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

void Put2(char* p, int v)
{
    p[0] = char('0' + v / 10 % 10);
    p[1] = char('0' + v % 10);
}

// "DD.MM.YYYY;HH:MM:SS", with the first fractionDigits digits of the milliseconds after a "."
// when the test's interval has fractions of a second.
QByteArray LoggerMoment(QDate date, QTime time, int fractionDigits)
{
    const int digits = std::clamp(fractionDigits, 0, 3);
    QByteArray out(19 + (digits ? 1 + digits : 0), Qt::Uninitialized);
    char* p = out.data();
    Put2(p, date.day());
    p[2] = '.';
    Put2(p + 3, date.month());
    p[5] = '.';
    const int y = date.year();
    Put2(p + 6, y / 100);
    Put2(p + 8, y % 100);
    p[10] = ';';
    Put2(p + 11, time.hour());
    p[13] = ':';
    Put2(p + 14, time.minute());
    p[16] = ':';
    Put2(p + 17, time.second());
    if (digits) {
        p[19] = '.';
        const int ms = time.msec();
        const char all[3] = {char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10)};
        std::copy(all, all + digits, p + 20);
    }
    return out;
}

// "YYYYMMDDHHMMSS.CSV": the logger export file of a test that starts at this moment.
QString LoggerFileName(QDate date, QTime time)
{
    return date.toString(u"yyyyMMdd"_s) + time.toString(u"HHmmss"_s) + u".CSV"_s;
}

} // namespace

// The rows of the block being read for a newly created test. They go straight into the open
// transaction (or the logger export file) as they come, so that a block of any length needs no
// memory; the transaction was opened by StoreMeasurement before the test was posted.
struct TCardImport::TReadings
{
    enum class TKind
    {
        Table,        // types 1 to 11, 13, 14: rows of the readings table
        LoggerMoment, // type 0: moment and row into the export file
        LoggerRaw,    // type 12: the row unchanged into the export file
        Drop          // any other type: rows are not kept
    };

    TDatabaseFile* db = nullptr;
    TKind kind = TKind::Drop;
    TMessdaten collector;
    // Set when the block's start or interval cannot be read; raised at "EM", as only then would
    // the rows have been stored.
    QString pendingError;
    qint64 rows = 0;
    // Of the times in the logger export file: none for whole seconds.
    int fractionDigits = 0;
    // Rows of the readings table, attached to the new test through the link.
    std::unique_ptr<TBulkAppender> table;
    std::unique_ptr<TSafeFile> logger;
};

TCardImport::TCardImport() = default;

TCardImport::~TCardImport() = default;

QString TCardImport::TestTypeName(const QString& mt)
{
    for (int n = 0; n <= 14; ++n)
        if (mt == QString::number(n))
            return Msg(u"Label"_s + QString::number(13 + n));
    return {};
}

QString TCardImport::ElapsedText(qint64 milliseconds)
{
    constexpr qint64 day = 86400000;
    qint64 ms = milliseconds % day;
    if (ms < 0)
        ms += day;
    return FormatTime(QTime::fromMSecsSinceStartOfDay(int(ms)));
}

void TCardImport::WriteProtocol(const QString& text)
{
    if (!NoProt && Protocol)
        Protocol(text);
}

void TCardImport::ProcessEvents()
{
    if (m_pump.isValid() && m_pump.elapsed() < 50)
        return;
    QCoreApplication::processEvents();
    m_pump.start();
}

namespace {

// Sets the fields of a row that is there already from the file. Another desk importing the same
// card may have stored them a moment before: its row, as it now stands, takes them again.
template <typename F> void Rewrite(TTable& table, F&& fill)
{
    for (int attempt = 1;; ++attempt) {
        table.Edit();
        try {
            fill();
            table.Post();
            return;
        } catch (const TRowChangedElsewhere&) {
            if (attempt == 3)
                throw;
        } catch (...) {
            if (table.State() != TDataSetState::Browse)
                table.Cancel();
            throw;
        }
    }
}

} // namespace

void TCardImport::StoreCustomer(const TKunde& kunde)
{
    // The store keeps at most 20 characters of KN: look for what it would have kept.
    const int knSize = m_kunden->FieldByName(u"KN"_s).Size();
    const QString kn = knSize > 0 ? kunde.KN.left(knSize) : kunde.KN;
    // The customer's fields are named as its keys.
    auto fill = [&] {
        for (const TCardKey& key : CardKeys())
            if (key.customerField)
                m_kunden->FieldByName(key.Name().toString()).SetAsString(kunde.*key.customerField);
    };
    // Where several desks add customers at once, a unique key on the number decides as the customer
    // goes in; the local file, which this program holds alone, is looked through first.
    if (const QString unique = m_kunden->UniqueIndexOver({u"KN"_s}); !unique.isEmpty()) {
        m_kunden->Append();
        try {
            fill();
        } catch (...) {
            m_kunden->Cancel();
            throw;
        }
        if (m_kunden->PostUnlessPresent(unique)) {
            ++KundenNeu;
            WriteProtocol(Msg(u"Label12"_s) + u" : "_s + kunde.KN + u' ' + kunde.K1);
            return;
        }
        if (!m_kunden->Locate(u"KN"_s, kn, true))
            throw TError(u"Customer '%1' is neither stored nor new"_s.arg(kn));
    } else if (!m_kunden->Locate(u"KN"_s, kn, true)) {
        m_kunden->Append();
        ++KundenNeu;
        WriteProtocol(Msg(u"Label12"_s) + u" : "_s + kunde.KN + u' ' + kunde.K1);
        fill();
        m_kunden->Post();
        return;
    }
    WriteProtocol(Msg(u"Label11"_s) + u" : "_s + m_kunden->FieldByName(u"KN"_s).AsString() + u' ' +
                  m_kunden->FieldByName(u"K1"_s).AsString());
    Rewrite(*m_kunden, fill);
}

bool TCardImport::FindTest(QDate sd, QTime su)
{
    TField& fSD = m_messungen->FieldByName(u"SD"_s);
    TField& fSU = m_messungen->FieldByName(u"SU"_s);
    for (m_messungen->First(); !m_messungen->Eof(); m_messungen->Next())
        if (fSD.AsDate() == sd && fSU.AsTime() == su)
            return true;
    return false;
}

void TCardImport::SetTestFields(const TMessung& messung, QDate sd, QTime su)
{
    // The test's fields are named as its keys; MTNR holds the number of MT.
    for (const TCardKey& key : CardKeys()) {
        if (!key.testField)
            continue;
        TField& field = m_messungen->FieldByName(key.Name().toString());
        switch (key.conversion) {
        case TCardConversion::TestType:
            field.SetAsString(TestTypeName(messung.*key.testField));
            m_messungen->FieldByName(u"MTNR"_s).SetAsInteger(messung.MTNR);
            break;
        case TCardConversion::Date:
            if (sd.isValid())
                field.SetAsDate(sd);
            else
                field.Clear();
            break;
        case TCardConversion::Time:
            if (su.isValid())
                field.SetAsTime(su);
            else
                field.Clear();
            break;
        default:
            field.SetAsString(messung.*key.testField);
            break;
        }
    }
}

bool TCardImport::StoreMeasurement(const TMessung& messung)
{
    const QDate sd = messung.SD.isEmpty() ? QDate() : StrToCardDate(messung.SD);
    const QTime su = messung.SU.isEmpty() ? QTime() : StrToTime(messung.SU);

    // A test is the same when its customer has one with this start date and time. Where several
    // desks add tests at once a unique key on these decides as the test goes in; the local file,
    // which this program holds alone, is looked through first.
    const QString unique = m_messungen->UniqueIndexOver({m_messungen->DetailFields(), u"SD"_s, u"SU"_s});
    bool present = unique.isEmpty() && FindTest(sd, su);

    TDatabaseFile* db = m_messungen->Database();
    if (!present) {
        // The test and its readings go in together or not at all.
        db->StartTransaction();
        bool counted = false;
        try {
            m_messungen->Append();
            if (unique.isEmpty()) {
                ++MessungenNeu;
                counted = true;
                WriteProtocol(Msg(u"Label29"_s) + u' ' + messung.SD + u' ' + messung.SU);
                SetTestFields(messung, sd, su);
                m_messungen->Post();
            } else {
                SetTestFields(messung, sd, su);
                // Present after all: stored before, or by another desk a moment ago (whose
                // transaction the insertion waited for).
                present = !m_messungen->PostUnlessPresent(unique);
                if (!present) {
                    ++MessungenNeu;
                    counted = true;
                    WriteProtocol(Msg(u"Label29"_s) + u' ' + messung.SD + u' ' + messung.SU);
                }
            }
        } catch (...) {
            if (m_messungen->State() != TDataSetState::Browse)
                m_messungen->Cancel();
            if (counted)
                --MessungenNeu;
            m_dropped = messung.SD + u' ' + messung.SU;
            if (db->InTransaction())
                db->Rollback();
            throw;
        }
        if (!present)
            return true;
        db->Rollback();
        if (!FindTest(sd, su))
            throw TError(u"Test %1 %2 is neither stored nor new"_s.arg(messung.SD, messung.SU));
    }
    WriteProtocol(Msg(u"Label28"_s) + u' ' + messung.SD + u' ' + messung.SU);
    Rewrite(*m_messungen, [&] { SetTestFields(messung, sd, su); });
    return false;
}

bool TCardImport::ReadingsOpen() const
{
    return m_readings != nullptr;
}

void TCardImport::OpenReadings(const TMessdaten& messdaten)
{
    // From here on the open transaction belongs to the block: AbortReadings ends it on any error.
    m_readings = std::make_unique<TReadings>();
    TReadings& rd = *m_readings;
    rd.db = m_messungen->Database();
    rd.collector = messdaten;
    const int t = messdaten.MTNR;
    if (t == 0)
        rd.kind = TReadings::TKind::LoggerMoment;
    else if (t == 12)
        rd.kind = TReadings::TKind::LoggerRaw;
    else if (t >= 1 && t <= 14)
        rd.kind = TReadings::TKind::Table;
    else
        rd.kind = TReadings::TKind::Drop;

    SetDateFormat();
    try {
        rd.collector.Prepare();
    } catch (const TError& e) {
        rd.pendingError = e.message();
        rd.kind = TReadings::TKind::Drop;
        return;
    }
    if (rd.kind == TReadings::TKind::Table) {
        rd.table = std::make_unique<TBulkAppender>(*m_messdaten, QStringList{u"DA"_s, u"UZ"_s, u"MW"_s});
    } else if (rd.kind != TReadings::TKind::Drop) {
        const QString path =
            GetDataFolder() + u'/' + LoggerFileName(rd.collector.StartDate(), rd.collector.StartTime());
        rd.fractionDigits =
            TimeFractionDigits(rd.collector.StartTime().msecsSinceStartOfDay(), rd.collector.StepMs());
        rd.logger = std::make_unique<TSafeFile>(path);
        if (!rd.logger->open(QIODevice::WriteOnly))
            throw OwnMessages::FileWriteError(path, rd.logger->errorString());
    }
}

void TCardImport::AddReading(const QString& row)
{
    TReadings& rd = *m_readings;
    switch (rd.kind) {
    case TReadings::TKind::Drop:
        return;
    case TReadings::TKind::LoggerRaw:
        WriteTextLine(*rd.logger, row);
        break;
    case TReadings::TKind::LoggerMoment: {
        QDate date;
        QTime time;
        rd.collector.MomentOf(rd.rows, &date, &time);
        QByteArray line = LoggerMoment(date, time, rd.fractionDigits);
        line.append(';');
        line.append(TextLine(row));
        if (rd.logger->write(line) != line.size())
            throw OwnMessages::FileWriteError(rd.logger->fileName(), rd.logger->errorString());
        break;
    }
    case TReadings::TKind::Table: {
        QDate date;
        QTime time;
        rd.collector.MomentOf(rd.rows, &date, &time);
        TBulkAppender& table = *rd.table;
        table.SetDate(0, date);
        table.SetTime(1, time);
        double value = 0;
        // The instrument measures in single precision; a value beyond it is no reading. Up to half
        // a unit in the last place above FLT_MAX a value still rounds to FLT_MAX.
        constexpr double kFloatOverflow = 0x1.ffffffp127;
        if (IsNumber(ReadingValueText(row), &value) && std::abs(value) < kFloatOverflow)
            table.SetFloat(2, double(float(value)));
        table.Append();
        break;
    }
    }
    ++rd.rows;
}

void TCardImport::StoreReadings()
{
    std::unique_ptr<TReadings> r = std::move(m_readings);
    TReadings& rd = *r;
    try {
        if (!rd.pendingError.isEmpty())
            throw TError(rd.pendingError);
        if (rd.table)
            rd.table->Finish();
        if (rd.logger && (!rd.logger->flush() || !rd.logger->commit()))
            throw OwnMessages::FileWriteError(rd.logger->fileName(), rd.logger->errorString());
        rd.db->Commit(false);
    } catch (...) {
        m_readings = std::move(r);
        AbortReadings();
        throw;
    }
}

void TCardImport::DropReadings()
{
    std::unique_ptr<TReadings> r = std::move(m_readings);
    TReadings& rd = *r;
    try {
        if (rd.logger)
            rd.logger->cancelWriting();
        if (rd.table)
            rd.table->Discard();
        rd.db->Commit(false);
    } catch (...) {
        m_readings = std::move(r);
        AbortReadings();
        throw;
    }
}

void TCardImport::AbortReadings()
{
    std::unique_ptr<TReadings> r = std::move(m_readings);
    if (!r)
        return;
    r->table.reset();
    if (r->logger)
        r->logger->cancelWriting();
    --MessungenNeu;
    m_dropped = r->collector.SD + u' ' + r->collector.SU;
    try {
        if (r->db->InTransaction())
            r->db->Rollback();
    } catch (...) {
        // The first error is the one the user sees.
    }
    try {
        // The rolled-back test is gone: let the cursors forget it.
        m_messungen->Refresh();
        m_messdaten->Refresh();
    } catch (...) {
    }
}

void TCardImport::HandleLine(const QString& line)
{
    const TCardKey* key = FindCardKey(line);
    if (!key) {
        if (m_readings && IsReadingRow(line))
            AddReading(line);
        return;
    }
    ReadCardValue(*key, KeyValue(line), m_kunde, m_messung);
    switch (key->conversion) {
    case TCardConversion::Customer:
        if (key->customerField == &TKunde::KN)
            m_kunde.KNLine = m_lineNumber;
        return;
    case TCardConversion::TestType:
        // The rows of an open block run on to its "EM"; this MT is the next block's.
        if (!m_kunde.KN.isEmpty()) {
            if (m_readings)
                m_waitingKunden.append(m_kunde);
            else
                TakeCustomer(m_kunde);
        }
        m_kunde.Clear();
        return;
    case TCardConversion::Text:
    case TCardConversion::Date:
    case TCardConversion::Time:
        return;
    case TCardConversion::BlockStart:
        if (m_readings)
            DropReadings();
        StoreWaitingCustomers();
        // Customer lines that no "MT" has stored yet stand before this block: it is their test, not
        // that of the customer current before, and it joins them on every import alike.
        if (!m_kunde.KN.isEmpty()) {
            TakeCustomer(m_kunde);
            m_kunde.Clear();
        }
        m_collector.SD = m_messung.SD;
        m_collector.SU = m_messung.SU;
        m_collector.IN = m_messung.IN;
        m_collector.MTNR = m_messung.MTNR;
        if (m_customerRefused) {
            // Never attached to the customer current before: it is not theirs.
            WriteProtocol(Msg(u"MsgTestNotStored"_s) + u' ' + m_messung.SD + u' ' + m_messung.SU);
            m_newTest = false;
            m_messung.Clear();
            return;
        }
        if (!HasCurrentCustomer()) {
            // A test no customer owns would be seen nowhere and come again with every import.
            WriteProtocol(Msg(u"Label104"_s) + u' ' + m_messung.SD + u' ' + m_messung.SU);
            ++MessungenOhneKunde;
            m_newTest = false;
            m_messung.Clear();
            return;
        }
        m_newTest = StoreMeasurement(m_messung);
        m_messung.Clear();
        if (m_newTest)
            OpenReadings(m_collector);
        return;
    case TCardConversion::BlockEnd:
        // Rows of a block are stored once; an "EM" without a new "SM" stores nothing.
        if (m_newTest && m_readings)
            StoreReadings();
        StoreWaitingCustomers();
        return;
    }
}

bool TCardImport::HasCurrentCustomer() const
{
    if (m_kunden->IsEmpty())
        return false;
    const QString& link = m_messungen->MasterFields();
    return link.isEmpty() || !m_kunden->FieldByName(link).IsNull();
}

void TCardImport::StoreWaitingCustomers()
{
    while (!m_waitingKunden.isEmpty())
        TakeCustomer(m_waitingKunden.takeFirst());
}

void TCardImport::TakeCustomer(const TKunde& kunde)
{
    const int knSize = m_kunden->FieldByName(u"KN"_s).Size();
    if (knSize > 0 && kunde.KN.size() > knSize) {
        m_customerRefused = true;
        WriteProtocol(MsgF(u"MsgNumberTooLong"_s,
                           {kunde.KN, QString::number(knSize), m_fileName, QString::number(kunde.KNLine)}));
        return;
    }
    StoreCustomer(kunde);
    m_customerRefused = false;
}

void TCardImport::FinishFile()
{
    WriteProtocol(u"---"_s);
    WriteProtocol(MsgF(u"Label30"_s, {QString::number(KundenNeu)}));
    WriteProtocol(MsgF(u"Label31"_s, {QString::number(MessungenNeu)}));
}

void TCardImport::ImportFile(TTable* kunden, TTable* messungen, TTable* messdaten, const QString& path)
{
    m_kunden = kunden;
    m_messungen = messungen;
    m_messdaten = messdaten;
    KundenNeu = 0;
    MessungenNeu = 0;
    MessungenOhneKunde = 0;
    m_waitingKunden.clear();
    m_dropped.clear();
    m_kunde.Clear();
    m_messung.Clear();
    m_collector = TMessdaten();
    m_newTest = false;
    m_customerRefused = false;

    const QString name = QFileInfo(path).fileName();
    m_fileName = name;
    m_lineNumber = 0;
    QFile file(path);
    try {
        // Checked again here: the entry may have changed since the card was listed.
        if (const QString refusal = CardFileRefusal(QFileInfo(path)); !refusal.isEmpty())
            throw TError(refusal);
        RegularFile::OpenForReading(file);
        TLineReader reader(file, QDir::toNativeSeparators(path));
        QString line;
        while (reader.ReadLine(&line)) {
            m_lineNumber = reader.LineNumber();
            HandleLine(line);
            ProcessEvents();
        }
        m_lineNumber = 0;
        if (m_readings)
            DropReadings();
        StoreWaitingCustomers();
        if (!m_kunde.KN.isEmpty())
            TakeCustomer(m_kunde);
    } catch (const std::exception& e) {
        AbortReadings();
        // Customers read inside the failed block stand outside its transaction: what was read
        // before the error stays stored.
        try {
            StoreWaitingCustomers();
        } catch (...) {
            // The first error is the one the user sees.
        }
        m_waitingKunden.clear();
        file.close();
        // The error's text may hold text of the file: it is filled in, never filled into.
        const QString text = ErrorText(e);
        QString message;
        if (const auto* tooLong = dynamic_cast<const TLineTooLong*>(&e))
            message = MsgF(u"Label108"_s, {name, QString::number(tooLong->LineNumber()),
                                           QString::number(TLineReader::MaxLineBytes)});
        else if (m_lineNumber > 0)
            message = FormatPattern(Msg(u"ImportLine"_s), {text, name, QString::number(m_lineNumber)});
        else if (!text.contains(name))
            message = FormatPattern(Msg(u"ImportFile"_s), {text, name});
        // A new test goes in with its readings or not at all: say which one stayed out, and why.
        if (!m_dropped.isEmpty())
            WriteProtocol(Msg(u"Label107"_s) + u' ' + m_dropped + u" : "_s +
                          (message.isEmpty() ? ErrorText(e) : message));
        FinishFile();
        if (!message.isEmpty())
            throw TError(message);
        throw;
    }
    file.close();
    FinishFile();
}
