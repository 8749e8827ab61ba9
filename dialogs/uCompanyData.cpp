/*
 * Reads the company data from the settings window each time it is called: line edits by object
 * name and the "CompanyLogo" property. A missing window gives default values, a missing edit an
 * empty string, and a missing or non-image property a null QImage.
 */
#include "dialogs/uCompanyData.h"

#include "dialogs/WindowRegistry.h"

#include <QLineEdit>
#include <QVariant>

using namespace Qt::StringLiterals;

TCompanyData CompanyData()
{
    TCompanyData data;
    QWidget* settings = Windows::Find(u"SettingsFrm"_s);
    if (!settings)
        return data;
    auto text = [settings](const QString& name) {
        auto* edit = settings->findChild<QLineEdit*>(name);
        return edit ? edit->text() : QString();
    };
    data.name = text(u"Edit1"_s);
    data.street = text(u"Edit3"_s);
    data.town = text(u"Edit4"_s);
    data.email = text(u"Edit5"_s);
    data.phone = text(u"Edit6"_s);
    data.fax = text(u"Edit7"_s);
    data.logo = settings->property("CompanyLogo").value<QImage>();
    return data;
}
