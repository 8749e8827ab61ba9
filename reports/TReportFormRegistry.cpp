/*
 * Keeps a process-wide map from report form class name to factory. RegisterReportForms fills it
 * with a TReportForm factory for each name ReportFormClassNames yields, and CreateReportForm looks
 * the name up. A name mapped to an empty factory counts as unregistered in both the query and
 * creation.
 */
#include "reports/TReportFormRegistry.h"

#include "reports/TReportForm.h"
#include "reports/uReportTypes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, TReportFormFactory>& Registry()
{
    static QHash<QString, TReportFormFactory> registry;
    return registry;
}

} // namespace

QStringList ReportFormClassNames()
{
    QStringList names;
    // Languages outer and types inner, so all names of one language come together before the next
    // language starts.
    for (int language = 0; language < 3; ++language)
        for (const TReportType& type : ReportTypes())
            names << u"T"_s + FormNameOf(type, language);
    return names;
}

void RegisterReportForms()
{
    // Clearing first drops any class added by RegisterReportFormClass before this call.
    Registry().clear();
    for (const QString& className : ReportFormClassNames())
        Registry().insert(className,
                          [formName = className.mid(1)](const TReportContext& context, QWidget* owner) {
                              return new TReportForm(formName, context, owner);
                          });
}

void RegisterReportFormClass(const QString& className, TReportFormFactory factory)
{
    Registry().insert(className, std::move(factory));
}

bool ReportFormRegistered(const QString& className)
{
    const auto it = Registry().constFind(className);
    // An empty std::function stored under the name counts as not registered.
    return it != Registry().constEnd() && bool(*it);
}

QWidget* CreateReportForm(const QString& className, const TReportContext& context, QWidget* owner)
{
    const auto it = Registry().constFind(className);
    if (it == Registry().constEnd() || !*it)
        return nullptr;
    return (*it)(context, owner);
}
