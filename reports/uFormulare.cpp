/*
 * Keeps the report catalogue as a static list with one record per report type, matched by index.
 * It fills the titles and form names for a language code and looks rows up by test type number or
 * by title. The list is resized to ReportTypes() on every access, so it follows a table that has
 * been read again. BuildReportCatalogue fills the list, then shows it in the combo box handed over
 * through SetReportChoiceList.
 */
#include "reports/uFormulare.h"

#include "reports/uReportTypes.h"
#include "shell/uGlobal.h"

#include <QComboBox>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A row for each report type; a row keeps its texts when the catalogue is filled for a language
// it does not know.
QList<TFormularRecord>& Catalogue()
{
    static QList<TFormularRecord> catalogue;
    // Rows added by growing start with empty texts until the catalogue is filled; shrinking drops
    // rows from the end.
    catalogue.resize(ReportTypes().size());
    return catalogue;
}

int LanguageColumn(const QString& language)
{
    // The codes are compared exactly and case-sensitively; the column indexes TReportType's titles
    // and FormLanguage, so "DEU" gives 0 and "DE".
    if (language == u"DEU"_s)
        return 0;
    if (language == u"ENG"_s)
        return 1;
    if (language == u"FRA"_s)
        return 2;
    return -1;
}

} // namespace

int FormularCount()
{
    return int(ReportTypes().size());
}

const TFormularRecord& Formular(int row)
{
    Q_ASSERT(row >= 1 && row <= FormularCount());
    return Catalogue()[row - 1];
}

void FillReportCatalogue(const QString& language)
{
    const int column = LanguageColumn(language);
    QList<TFormularRecord>& catalogue = Catalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const TReportType& type = ReportTypes()[i];
        TFormularRecord& record = catalogue[i];
        if (column >= 0) {
            record.Title = type.titles[column];
            record.FormName = FormNameOf(type, column);
        }
        // The test list is copied whatever the language, so an unknown code still updates which
        // types each row serves.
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
    // A position past the new end becomes -1 (no selection): with position 4 and 3 titles nothing
    // is selected.
    list->setCurrentIndex(position < list->count() ? position : -1);
}

namespace {
QPointer<QComboBox>& ChoiceList()
{
    // A QPointer reads as null once the combo box is destroyed, so ListReportTitles then returns
    // at once.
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
    // The surrounding ";" stops partial matches: for mtnr 2, ";2;" is found in ";1;2;" but not in
    // ";12;".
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
