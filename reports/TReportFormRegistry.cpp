#include "reports/TReportFormRegistry.h"

#include "reports/ReportForms.h"
#include "reports/uReportTypes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, TReportFormFactory>& Registry()
{
    static QHash<QString, TReportFormFactory> registry;
    return registry;
}

template <class T> std::pair<QString, TReportFormFactory> Form()
{
    return {QString::fromLatin1(T::staticMetaObject.className()),
            [](const TReportContext& context, QWidget* owner) { return new T(context, owner); }};
}

} // namespace

const QStringList& ReportFormClassNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (int language = 0; language < 3; ++language)
            for (const TReportType& type : ReportTypes())
                list << u"T"_s + FormNameOf(type, language);
        return list;
    }();
    return names;
}

void RegisterReportForms()
{
    Registry().clear();
    const std::pair<QString, TReportFormFactory> forms[] = {
        Form<TFRM_DE_BDTRGI2008>(), Form<TFRM_DE_GGTRGI2008>(), Form<TFRM_DE_DHDIN18380>(),
        Form<TFRM_DE_KPDIN1610>(),  Form<TFRM_DE_DTDIN8064N>(), Form<TFRM_DE_DTDIN8064T>(),
        Form<TFRM_DE_DDGAS_TRF>(),  Form<TFRM_EN_BDTRGI2008>(), Form<TFRM_EN_GGTRGI2008>(),
        Form<TFRM_EN_DHDIN18380>(), Form<TFRM_EN_KPDIN1610>(),  Form<TFRM_EN_DTDIN8064N>(),
        Form<TFRM_EN_DTDIN8064T>(), Form<TFRM_EN_DDGAS_TRF>(),  Form<TFRM_FR_BDTRGI2008>(),
        Form<TFRM_FR_GGTRGI2008>(), Form<TFRM_FR_DHDIN18380>(), Form<TFRM_FR_KPDIN1610>(),
        Form<TFRM_FR_DTDIN8064N>(), Form<TFRM_FR_DTDIN8064T>(), Form<TFRM_FR_DDGAS_TRF>(),
    };
    for (const auto& [name, factory] : forms)
        Registry().insert(name, factory);
}

void RegisterReportFormClass(const QString& className, TReportFormFactory factory)
{
    Registry().insert(className, std::move(factory));
}

bool ReportFormRegistered(const QString& className)
{
    const auto it = Registry().constFind(className);
    return it != Registry().constEnd() && bool(*it);
}

QWidget* CreateReportForm(const QString& className, const TReportContext& context, QWidget* owner)
{
    const auto it = Registry().constFind(className);
    if (it == Registry().constEnd() || !*it)
        return nullptr;
    return (*it)(context, owner);
}
