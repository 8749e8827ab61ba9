/*
 * Declares one concrete report form class per form name, each handing only its name to
 * TReportMasterFrm, which reads that name's page description and builds the window and page from
 * it. The base throws TError when the description for the name is empty, so each name here must
 * match a description. The name also becomes the object name, which the base uses as the settings
 * section for saved defaults and, from its eighth character on, as the report type code.
 */
#pragma once

#include "reports/TReportMasterFrm.h"

// The 21 report forms: each is its page description, read for its language.

class TFRM_DE_BDTRGI2008 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    // The name passed is the class name without its leading "T", the same pairing
    // ReportFormClassNames builds as "T" + form name, so the two must stay in step.
    TFRM_DE_BDTRGI2008(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_BDTRGI2008"), context, owner)
    {
    }
};

// For this name the base reads CheckBox40 and CheckBox41 to set the test's due date, 28 days and 0
// days after the test date, so those boxes must keep their names in the description.
class TFRM_DE_GGTRGI2008 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_DE_GGTRGI2008(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_GGTRGI2008"), context, owner)
    {
    }
};

// objectName().mid(7) turns "FRM_DE_DHDIN18380" into "DHDIN18380", the code matched against the
// report types and used as the PDF file name prefix, so the "FRM_xx_" prefix must stay seven
// characters long.
class TFRM_DE_DHDIN18380 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_DE_DHDIN18380(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_DHDIN18380"), context, owner)
    {
    }
};

class TFRM_DE_KPDIN1610 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_DE_KPDIN1610(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_KPDIN1610"), context, owner)
    {
    }
};

class TFRM_DE_DTDIN8064N final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_DE_DTDIN8064N(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_DTDIN8064N"), context, owner)
    {
    }
};

class TFRM_DE_DTDIN8064T final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_DE_DTDIN8064T(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_DTDIN8064T"), context, owner)
    {
    }
};

class TFRM_DE_DDGAS_TRF final : public TReportMasterFrm
{
    Q_OBJECT
public:
    // Only the first seven characters are dropped, so the underscore inside "DDGAS_TRF" survives:
    // the code is "DDGAS_TRF".
    TFRM_DE_DDGAS_TRF(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_DE_DDGAS_TRF"), context, owner)
    {
    }
};

// The English forms repeat the German codes in the same order; for this one, the due date hangs on
// CheckBox4 (28 days) and CheckBox5 (0 days) instead of the German box numbers.
class TFRM_EN_BDTRGI2008 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_BDTRGI2008(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_BDTRGI2008"), context, owner)
    {
    }
};

class TFRM_EN_GGTRGI2008 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_GGTRGI2008(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_GGTRGI2008"), context, owner)
    {
    }
};

class TFRM_EN_DHDIN18380 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_DHDIN18380(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_DHDIN18380"), context, owner)
    {
    }
};

class TFRM_EN_KPDIN1610 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_KPDIN1610(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_KPDIN1610"), context, owner)
    {
    }
};

class TFRM_EN_DTDIN8064N final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_DTDIN8064N(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_DTDIN8064N"), context, owner)
    {
    }
};

class TFRM_EN_DTDIN8064T final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_DTDIN8064T(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_DTDIN8064T"), context, owner)
    {
    }
};

class TFRM_EN_DDGAS_TRF final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_EN_DDGAS_TRF(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_EN_DDGAS_TRF"), context, owner)
    {
    }
};

// The French forms repeat the codes a third time, in the same order as the German and English
// ones.
class TFRM_FR_BDTRGI2008 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_BDTRGI2008(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_BDTRGI2008"), context, owner)
    {
    }
};

// Like the English form, the due date here is read from CheckBox4 and CheckBox5.
class TFRM_FR_GGTRGI2008 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_GGTRGI2008(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_GGTRGI2008"), context, owner)
    {
    }
};

class TFRM_FR_DHDIN18380 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_DHDIN18380(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_DHDIN18380"), context, owner)
    {
    }
};

class TFRM_FR_KPDIN1610 final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_KPDIN1610(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_KPDIN1610"), context, owner)
    {
    }
};

class TFRM_FR_DTDIN8064N final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_DTDIN8064N(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_DTDIN8064N"), context, owner)
    {
    }
};

class TFRM_FR_DTDIN8064T final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_DTDIN8064T(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_DTDIN8064T"), context, owner)
    {
    }
};

class TFRM_FR_DDGAS_TRF final : public TReportMasterFrm
{
    Q_OBJECT
public:
    TFRM_FR_DDGAS_TRF(const TReportContext& context, QWidget* owner)
        : TReportMasterFrm(QStringLiteral("FRM_FR_DDGAS_TRF"), context, owner)
    {
    }
};
