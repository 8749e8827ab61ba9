/*
 * Keeps at most one Qt translator installed for the program's language. Each InstallQtTranslation
 * call first removes the one it installed before, then loads Qt's German or French base
 * translation, searching Qt's translations folder and then the "translations" folder beside the
 * program.
 */
#include "shell/uQtTranslation.h"

#include <memory>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QTranslator>& Installed()
{
    // Owns the installed translator so that it lives until it is replaced; empty while none is
    // installed.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString QtTranslationName(const QString& code)
{
    // Blanks and case are ignored, so " deu" gives "qtbase_de".
    const QString upper = code.trimmed().toUpper();
    if (upper == u"DEU"_s)
        return u"qtbase_de"_s;
    if (upper == u"FRA"_s)
        return u"qtbase_fr"_s;
    return {};
}

bool InstallQtTranslation(const QString& code)
{
    std::unique_ptr<QTranslator>& current = Installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const QString name = QtTranslationName(code);
    if (name.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(name, QCoreApplication::applicationDirPath() + u"/translations"_s))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}
