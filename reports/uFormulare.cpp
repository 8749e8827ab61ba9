#include "reports/uFormulare.h"

#include "reports/uReportTypes.h"
#include "shell/uGlobal.h"

#include <array>
#include <QComboBox>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

std::array<TFormularRecord, FormularCount>& Catalogue()
{
    static std::array<TFormularRecord, FormularCount> catalogue;
    return catalogue;
}

int LanguageColumn(const QString& language)
{
    if (language == u"DEU"_s)
        return 0;
    if (language == u"ENG"_s)
        return 1;
    if (language == u"FRA"_s)
        return 2;
    return -1;
}

} // namespace

const TFormularRecord& Formular(int row)
{
    Q_ASSERT(row >= 1 && row <= FormularCount);
    return Catalogue()[size_t(row - 1)];
}

void FillReportCatalogue(const QString& language)
{
    const int column = LanguageColumn(language);
    for (size_t i = 0; i < Catalogue().size(); ++i) {
        const TReportType& type = ReportTypes()[qsizetype(i)];
        TFormularRecord& record = Catalogue()[i];
        if (column >= 0) {
            record.Title = type.titles[column];
            record.FormName = FormNameOf(type, column);
        }
        record.MTNRList = type.mtnrList;
    }
}

void ListReportTitles(QComboBox* list)
{
    if (!list)
        return;
    const int position = list->currentIndex();
    list->clear();
    for (const TFormularRecord& record : Catalogue())
        list->addItem(record.Title);
    list->setCurrentIndex(position < list->count() ? position : -1);
}

namespace {
QPointer<QComboBox>& ChoiceList()
{
    static QPointer<QComboBox> list;
    return list;
}
} // namespace

void SetReportChoiceList(QComboBox* list)
{
    ChoiceList() = list;
}

void BuildReportCatalogue()
{
    FillReportCatalogue(Language);
    ListReportTitles(ChoiceList());
}

bool FormularFits(const TFormularRecord& row, int mtnr)
{
    return row.MTNRList.contains(u";"_s + QString::number(mtnr) + u";"_s);
}

QStringList FittingReportTitles(int mtnr)
{
    QStringList titles;
    for (const TFormularRecord& record : Catalogue())
        if (!record.Title.isEmpty() && FormularFits(record, mtnr))
            titles << record.Title;
    return titles;
}

QStringList FormNamesForTitle(const QString& title)
{
    QStringList names;
    if (title.isEmpty())
        return names;
    for (const TFormularRecord& record : Catalogue())
        if (record.Title == title)
            names << record.FormName;
    return names;
}
