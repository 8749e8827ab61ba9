#include "shell/uLanguage.h"

#include "platform/Platform.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "shell/uGlobal.h"

#include <QSet>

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
    TIniFile file(LanguageFileName(code));
    // Once a write has failed (read-only file or folder) the rest of the section is only read.
    bool writable = true;
    auto write = [&](const QString& key, const QString& value) {
        if (!writable)
            return;
        try {
            file.WriteString(section, key, value);
        } catch (const TError& e) {
            // The texts still come from what the file holds; the note says why it did not grow.
            qWarning("%s", qUtf8Printable(e.message()));
            writable = false;
        }
    };

    TSectionTexts out;
    const QString titleKey = section + "Caption"_L1;
    out.title = file.ReadString(section, titleKey, section);
    write(titleKey, out.title);

    QSet<QString> present;
    for (const QString& key : file.ReadSection(section))
        present.insert(key.trimmed().toUpper());

    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& key = keys[i];
        const QString text = file.ReadString(section, key, shown.value(i));
        if (!present.contains(key.toUpper())) {
            write(key, text);
            present.insert(key.toUpper());
        }
        out.texts.append(text);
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
