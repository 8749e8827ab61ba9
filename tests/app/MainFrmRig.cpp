/*
 * Runs the whole program inside a test. The constructor prepares a home, starts the program and
 * seeds company data, and the helpers then append customers, tests and readings through the main
 * window's tables, posting each record at once. AddEveryFormRows builds data-driven test rows over
 * three languages and every report form.
 */
#include "tests/app/MainFrmRig.h"

#include "app/TMainFrm.h"
#include "app/TSettingsFrm.h"
#include "dialogs/WindowRegistry.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "tablestore/TTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

TMainFrmRig::TMainFrmRig(const std::function<void(TTestHome&)>& before)
{
    // Runs the caller's setup before Start, so the program reads any files written there.
    if (before)
        before(home);
    program.Start();
    main = program.MainFrm();
    // Set up like a desk whose company data were entered: the sample data would make the first
    // PDF ask for them. Data a test wrote into the settings file stay.
    if (auto* settings = Windows::Get<TSettingsFrm>(u"SettingsFrm"_s)) {
        const std::pair<QLineEdit*, QString> entered[] = {
            {settings->Edit1, u"Haustechnik Probe"_s}, {settings->Edit3, u"Prüfweg 2"_s},
            {settings->Edit4, u"54321 Prüfstadt"_s},   {settings->Edit5, u"probe@test.invalid"_s},
            {settings->Edit6, u"Telefon 0999 100"_s},  {settings->Edit7, u"Telefax 0999 101"_s}};
        for (const auto& [edit, text] : entered)
            if (edit->text() == TSettingsFrm::DefaultCompanyText(edit->objectName()))
                edit->setText(text);
    }
}

TMainFrmRig::~TMainFrmRig()
{
    // Shuts the program down while the home member still exists, because members are destroyed
    // only after this body.
    program.Shutdown();
}

bool TMainFrmRig::Show()
{
    main->show();
    // Ready once the customer table is open and the Tools1 menu entry is hidden; qWaitFor returns
    // false after its default timeout.
    return QTest::qWaitFor(
        [&] { return main->KundenTable->Active() && !main->Tools1->menuAction()->isVisible(); });
}

int TMainFrmRig::AddCustomer(const QString& kn, const QString& k1)
{
    TTable* t = main->KundenTable;
    t->Append();
    t->FieldByName(u"KN"_s).SetAsString(kn);
    t->FieldByName(u"K1"_s).SetAsString(k1);
    t->Post();
    return t->FieldByName(u"KUNDENID"_s).AsInteger();
}

int TMainFrmRig::AddTest(int mtnr, QDate sd, QTime su)
{
    TTable* t = main->MessungenTable;
    t->Append();
    t->FieldByName(u"SD"_s).SetAsDate(sd);
    t->FieldByName(u"SU"_s).SetAsTime(su);
    t->FieldByName(u"MTNR"_s).SetAsInteger(mtnr);
    // MT is built from the type number, so type 3 gives "Typ 3".
    t->FieldByName(u"MT"_s).SetAsString(u"Typ "_s + QString::number(mtnr));
    t->FieldByName(u"IN"_s).SetAsString(u"1"_s);
    t->FieldByName(u"KS"_s).SetAsString(u"1"_s);
    t->Post();
    return t->FieldByName(u"MESSUNGENID"_s).AsInteger();
}

void TMainFrmRig::AddReadings(int count)
{
    // Readings take the date and start time of whichever record the measurements table stands on.
    const QDate date = main->MessungenTable->FieldByName(u"SD"_s).AsDate();
    const QTime start = main->MessungenTable->FieldByName(u"SU"_s).AsTime();
    TTable* t = main->MessdatenTable;
    for (int i = 0; i < count; ++i) {
        t->Append();
        t->FieldByName(u"DA"_s).SetAsDate(date);
        // Readings are one second apart with rising values: count 3 from 08:00:00 gives 08:00:00
        // with 10, 08:00:01 with 11 and 08:00:02 with 12.
        t->FieldByName(u"UZ"_s).SetAsTime(start.addSecs(i));
        t->FieldByName(u"MW"_s).SetAsFloat(10 + i);
        t->Post();
    }
}

QString TMainFrmRig::SettingsPath() const
{
    return GetSettingsFileName();
}

void AddEveryFormRows()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("row");
    for (const QString& language : {u"DEU"_s, u"ENG"_s, u"FRA"_s})
        for (int row = 1; row <= FormularCount(); ++row) {
            // Fills the catalogue in the row's language before Formular(row), so each row is named
            // from that language's entry; rows run from 1 to FormularCount().
            FillReportCatalogue(language);
            QTest::newRow(qPrintable(Formular(row).FormName)) << language << row;
        }
}
