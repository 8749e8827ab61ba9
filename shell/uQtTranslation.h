#pragma once

#include <QString>

// Qt's own texts (the standard buttons of message boxes, file dialogs) in the program's language:
// Qt's translation for German or French is loaded for "DEU" or "FRA", and none for any other code,
// which leaves Qt's English. Returns false when the translation of a German or French code could
// not be found (the translations package is missing); Qt then speaks English.
bool InstallQtTranslation(const QString& code);
// The Qt translation file base name for a language code ("qtbase_fr"); empty for English.
QString QtTranslationName(const QString& code);
