/*
 * Gives the card import its object name, DatabaseImpExpFrm, and passes it to Windows::Register.
 */
#include "browser/TDatabaseImpExpFrm.h"

#include "dialogs/WindowRegistry.h"

using namespace Qt::StringLiterals;

TDatabaseImpExpFrm::TDatabaseImpExpFrm(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"DatabaseImpExpFrm"_s);
    Windows::Register(this);
}

TDatabaseImpExpFrm::~TDatabaseImpExpFrm() = default;
