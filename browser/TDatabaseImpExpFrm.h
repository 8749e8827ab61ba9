#pragma once

#include "card/TCardImport.h"

#include <QWidget>

// The program's card import under the name the browser finds it by ("DatabaseImpExpFrm"). It has
// no visible window; what it does is TCardImport's.
class TDatabaseImpExpFrm : public QWidget, public TCardImport
{
    Q_OBJECT
public:
    explicit TDatabaseImpExpFrm(QWidget* parent = nullptr);
    ~TDatabaseImpExpFrm() override;
};
