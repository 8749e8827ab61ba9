#pragma once

#include "reports/TReportMasterFrm.h"

// A report form: its page description read for its language, and nothing of its own. Its class
// is "T" + its form name ("TFRM_DE_BDTRGI2008"), as metaObject(), inherits() and qobject_cast see
// it, so that a type added by a description alone has its classes like the others.
class TReportForm final : public TReportMasterFrm
{
public:
    TReportForm(const QString& formName, const TReportContext& context, QWidget* owner);

    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* className) override;

private:
    const QMetaObject* m_class;
};
