#include "reports/uReportTypes.h"

#include <QFile>

using namespace Qt::StringLiterals;

const QList<TReportType>& ReportTypes()
{
    static const QList<TReportType> types = {
        {u"BDTRGI2008"_s,
         u";1;2;"_s,
         {u"Belastungs-Dichtheitsprüfung-TRGI2018"_s, u"Load-And-Tightness TestTRGI2018"_s,
          u"Essai résistance mécanique étanchéité TRGI2018"_s}},
        {u"GGTRGI2008"_s,
         u";3;"_s,
         {u"Gebrauchsfähigkeitsprüfung TRGI2018"_s, u"Usability-test-TRGI2018"_s,
          u"Essai taux de fuite TRGI2018"_s}},
        {u"DHDIN18380"_s,
         u";4;"_s,
         {u"Heizungsanlagenprüfung-nach-DIN18380"_s, u"Heating-plant-check-acc-DIN18380"_s,
          u"Essai installation chauffage DIN18380"_s}},
        {u"KPDIN1610"_s,
         u";5;"_s,
         {u"Kanalprüfung-nach-DIN-EN1610"_s, u"Sewer-check-acc-DIN-EN1610"_s,
          u"Essai conduite DIN EN1610"_s}},
        {u"DTDIN8064N"_s,
         u";6;7;8;"_s,
         {u"Trinkwasseranlage-DIN-EN-806-4-nass"_s, u"Drinking-water-plant-DIN-EN-806-4-wet"_s,
          u"Installation eau potable DIN EN 806-4 humide"_s}},
        {u"DTDIN8064T"_s,
         u";9;10;"_s,
         {u"Trinkwasseranlage-DIN-EN-806-4-trocken"_s, u"Drinking-water-plant-DIN-EN-806-4-dry"_s,
          u"Installation eau potable DIN-EN-806-4 sec"_s}},
        {u"DDGAS_TRF"_s,
         u";13;14;"_s,
         {u"Druck-Dichtheitsprüfung-Flüssiggas-TRF"_s, u"Load-and-Tightness-Test-Liquid-Gas-TRF"_s,
          u"Essai pression étanchéité gaz liquéfié TRF"_s}},
    };
    return types;
}

QString FormLanguage(int index)
{
    static const QString languages[3] = {u"DE"_s, u"EN"_s, u"FR"_s};
    return index >= 0 && index < 3 ? languages[index] : QString();
}

QString FormNameOf(const TReportType& type, int languageIndex)
{
    return u"FRM_"_s + FormLanguage(languageIndex) + u"_"_s + type.code;
}

QString PageDescriptionOf(const QString& formName)
{
    for (const TReportType& type : ReportTypes())
        for (int i = 0; i < 3; ++i) {
            if (FormNameOf(type, i) != formName)
                continue;
            // A language whose page has a layout of its own has its own file.
            const QString own = u":/reports/"_s + type.code + u"_"_s + FormLanguage(i) + u".xml"_s;
            return QFile::exists(own) ? own : u":/reports/"_s + type.code + u".xml"_s;
        }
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
