#include "shell/uLanguage.h"

#include "platform/Platform.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "shell/uGlobal.h"

using namespace Qt::StringLiterals;

QStringList OfferedLanguages()
{
    return {u"ENG"_s, u"DEU"_s, u"FRA"_s};
}

QStringList LanguageAwareWindows()
{
    return {u"MainFrm"_s,     u"LangResFrm"_s,      u"LangSettingsFrm"_s, u"MeasurementDataFrm"_s,
            u"ProtocolFrm"_s, u"ReportMasterFrm"_s, u"SearchDlgFrm"_s,    u"SettingsFrm"_s,
            u"WaitFrm"_s,     u"DueTestsFrm"_s};
}

bool IsLanguageName(const QString& code)
{
    if (code.isEmpty() || code.size() > 16)
        return false;
    for (const QChar c : code)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

QString CheckedLanguage(const QString& code, const QString& source)
{
    if (IsLanguageName(code))
        return code;
    qWarning("%s: language \"%s\" is no language name; \"ENG\" is used instead", qUtf8Printable(source),
             qUtf8Printable(code));
    return u"ENG"_s;
}

QString LanguageFileName(const QString& code)
{
    return GetDataFolder() + "/Language."_L1 + (IsLanguageName(code) ? code : u"ENG"_s);
}

TSectionTexts TranslateSection(const QString& code, const QString& section, const QStringList& keys,
                               const QStringList& shown)
{
    // One reading of the file for the window, and one write at its end when a key was missing
    // or the title key was not as read; a file that already holds everything is not written.
    TIniFile file(LanguageFileName(code));
    file.BeginGroup();

    TSectionTexts out;
    const QString titleKey = section + "Caption"_L1;
    out.title = file.ReadString(section, titleKey, section);
    file.WriteString(section, titleKey, out.title);

    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        const QString text = file.ReadString(section, key, shown.value(i));
        if (!file.ValueExists(section, key))
            file.WriteString(section, key, text);
        out.texts.append(text);
    }
    try {
        file.EndGroup();
    } catch (const TError& e) {
        // The texts still come from what the file holds; the note says why it did not grow.
        qWarning("%s", qUtf8Printable(e.message()));
    }
    return out;
}

QString MainWindowTitle()
{
    return u"TQ5 Report 1.075"_s;
}

QString GetUserLanguageAbbreviation()
{
    return Platform::UserLanguageAbbreviation();
}
