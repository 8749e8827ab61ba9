#include "reports/TReportMasterFrm.h"

#include "chart/TChart.h"
#include "dialogs/Dialogs.h"
#include "dialogs/ErrorGuard.h"
#include "dialogs/ScreenRoom.h"
#include "dialogs/TFlowLayout.h"
#include "dialogs/uShellOpen.h"
#include "dialogs/WindowRegistry.h"
#include "pdf/TPdfFontFile.h"
#include "platform/DayNumber.h"
#include "platform/OwnMessages.h"
#include "platform/Platform.h"
#include "platform/PlatformMail.h"
#include "platform/SafeFile.h"
#include "platform/SafeFileName.h"
#include "platform/TError.h"
#include "platform/TIniFile.h"
#include "reports/page/ReportPdf.h"
#include "reports/page/TBevel.h"
#include "reports/page/TImage.h"
#include "reports/page/TPageBuilder.h"
#include "reports/page/TPrintedPage.h"
#include "reports/page/TSignature.h"
#include "reports/ReportPdfOutput.h"
#include "reports/TCheckMark.h"
#include "reports/TSignPad.h"
#include "reports/uFormulare.h"
#include "reports/uReportTypes.h"
#include "shell/uGlobal.h"
#include "shell/uTestTypes.h"
#include "tablestore/TTable.h"

#include <climits>
#include <cmath>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTopPanelHeight = 44;
constexpr int kTopButtonHeight = 28;
constexpr int kWheelStep = 50;
const QSize kDefaultClient(792, 573);

// Page items named prefix + number, such as "Edit7", but not "EditX" or "MaskEdit1".
bool IsNumbered(const QString& name, const QString& prefix)
{
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i)
        if (!name[i].isDigit())
            return false;
    return true;
}

QColor PageColour()
{
    return QApplication::palette().color(QPalette::ToolTipBase);
}

// The text of a reading's field that could not be read, for the conversion error.
QString Shown(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TReportMasterFrm::TReportMasterFrm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"ReportMasterFrm"_s);
    setWindowTitle(u"ReportMasterFrm"_s);
    BuildWindow(kDefaultClient);
    Windows::Register(this);
}

TReportMasterFrm::TReportMasterFrm(const QString& formName, const TReportContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(formName);
    setWindowTitle(ReportTitle());
    const QString description = PageDescriptionOf(formName);
    if (description.isEmpty())
        throw TError(u"No page description for report form \"%1\""_s.arg(formName));
    m_layout = ReadPageDescription(description, PageLanguageOf(formName));
    BuildWindow(m_layout.window);
    BuildPage(m_layout, FrmPanel);
    BuildMarks();
    BuildSignatures();
    BindPage();
    qApp->installEventFilter(this);
}

TReportMasterFrm::~TReportMasterFrm()
{
    // Destroyed while shown (the program ends with the form open): no hide step comes, so the
    // defaults are saved here.
    if (isVisible() && !m_layout.items.isEmpty())
        Guarded(this, [&] { FormHide(); });
}

void TReportMasterFrm::BuildWindow(QSize client)
{
    setFixedSize(client.boundedTo(MaxClientSize()));

    FrmSheet = new QWidget(this);
    FrmSheet->setObjectName(u"FrmSheet"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FrmSheet);
    auto* sheet = new QVBoxLayout(FrmSheet);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);

    // The top bar's buttons stand at their captions' widths, in a second row where the window is
    // too narrow for one (the French captions on a page with checks).
    TopPanel = new QWidget(FrmSheet);
    TopPanel->setObjectName(u"TopPanel"_s);
    QSizePolicy bar(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bar.setHeightForWidth(true);
    TopPanel->setSizePolicy(bar);
    sheet->addWidget(TopPanel);
    auto* flow = new TFlowLayout(TopPanel, (kTopPanelHeight - kTopButtonHeight) / 2);
    PDFFrmBitBtn = new QPushButton(u"PDF erzeugen"_s, TopPanel);
    PDFFrmBitBtn->setObjectName(u"PDFFrmBitBtn"_s);
    PDFFrmBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    PDFSaveAsBitBtn = new QPushButton(u"PDF speichern unter\u2026"_s, TopPanel);
    PDFSaveAsBitBtn->setObjectName(u"PDFSaveAsBitBtn"_s);
    PDFSaveAsBitBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    MailBitBtn = new QPushButton(u"Per E-Mail senden"_s, TopPanel);
    MailBitBtn->setObjectName(u"MailBitBtn"_s);
    MailBitBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    VorgabeSpeichernCheckBox = new QCheckBox(u"Vorgabe speichern"_s, TopPanel);
    VorgabeSpeichernCheckBox->setObjectName(u"VorgabeSpeichernCheckBox"_s);
    PDFWriteErrorLabel = new QLabel(u"Die PDF-Datei kann nicht geschrieben werden:"_s, TopPanel);
    PDFWriteErrorLabel->setObjectName(u"PDFWriteErrorLabel"_s);
    PDFWriteErrorLabel->setVisible(false);
    OtherCustomerLabel = new QLabel(
        u"Diese Messung gehört zu einem anderen Kunden. Soll sie in den Bericht dieses Kunden übernommen werden?"_s,
        TopPanel);
    OtherCustomerLabel->setObjectName(u"OtherCustomerLabel"_s);
    OtherCustomerLabel->setVisible(false);
    OtherTypeLabel =
        new QLabel(u"Diese Messung ist eine \"%s\", das Diagramm ist für \"%s\" gedacht. Soll sie "
                   u"trotzdem übernommen werden?"_s,
                   TopPanel);
    OtherTypeLabel->setObjectName(u"OtherTypeLabel"_s);
    OtherTypeLabel->setVisible(false);
    CompanyDataLabel =
        new QLabel(u"Im Bericht stehen noch die Beispieldaten der Firma: bitte tragen Sie in den "
                   u"Einstellungen die Daten Ihrer Firma ein."_s,
                   TopPanel);
    CompanyDataLabel->setObjectName(u"CompanyDataLabel"_s);
    CompanyDataLabel->setVisible(false);
    TickFromTestBtn = new QPushButton(u"Aus Messung ankreuzen"_s, TopPanel);
    TickFromTestBtn->setObjectName(u"TickFromTestBtn"_s);
    TickFromTestBtn->setVisible(false);
    for (QPushButton* button : {PDFFrmBitBtn, PDFSaveAsBitBtn, MailBitBtn, TickFromTestBtn}) {
        button->setFixedHeight(kTopButtonHeight);
        flow->AddWidget(button, button == TickFromTestBtn ? Qt::AlignRight : Qt::Alignment());
        if (button == MailBitBtn)
            flow->AddWidget(VorgabeSpeichernCheckBox);
    }
    const std::pair<QLabel**, QString> hidden[] = {
        {&CheckMetLabel, u"erfüllt"_s},
        {&CheckNotMetLabel, u"nicht erfüllt"_s},
        {&CheckUnknownLabel, u"nicht feststellbar"_s},
        {&ContradictionLabel,
         u"Die Messung widerspricht angekreuzten Feldern. Soll die PDF-Datei trotzdem geschrieben werden?"_s},
        {&SignClearLabel, u"Löschen"_s},
        {&SignTakeLabel, u"Übernehmen"_s},
        {&SignHintLabel, u"Hier klicken, um zu unterschreiben"_s},
        {&NoMailProgramLabel,
         u"Auf diesem Computer ist kein E-Mail-Programm eingerichtet. Die PDF-Datei "
         u"liegt in Ihrem Dokumentenordner. Soll sie mit \u201EPDF speichern unter\u2026\u201C "
         u"an einem Ort Ihrer Wahl gespeichert werden?"_s},
        {&MailFailedLabel, u"Das E-Mail-Programm hat die Nachricht nicht angenommen. Die PDF-Datei liegt "
                           u"in Ihrem Dokumentenordner:"_s},
    };
    for (const auto& [label, text] : hidden) {
        *label = new QLabel(text, TopPanel);
        (*label)->setVisible(false);
    }
    CheckMetLabel->setObjectName(u"CheckMetLabel"_s);
    CheckNotMetLabel->setObjectName(u"CheckNotMetLabel"_s);
    CheckUnknownLabel->setObjectName(u"CheckUnknownLabel"_s);
    ContradictionLabel->setObjectName(u"ContradictionLabel"_s);
    SignClearLabel->setObjectName(u"SignClearLabel"_s);
    SignTakeLabel->setObjectName(u"SignTakeLabel"_s);
    SignHintLabel->setObjectName(u"SignHintLabel"_s);
    NoMailProgramLabel->setObjectName(u"NoMailProgramLabel"_s);
    MailFailedLabel->setObjectName(u"MailFailedLabel"_s);
    EmptyImage = new TImage(TopPanel);
    EmptyImage->setObjectName(u"EmptyImage"_s);
    QImage blank(129, 50, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EmptyImage->SetPicture(blank);
    EmptyImage->setGeometry(600, 0, 129, 50);
    EmptyImage->setVisible(false);

    FrmScrollBox = new QScrollArea(FrmSheet);
    FrmScrollBox->setObjectName(u"FrmScrollBox"_s);
    FrmScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FrmScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FrmScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sheet->addWidget(FrmScrollBox);
    FrmPanel = new QWidget;
    FrmPanel->setObjectName(u"FrmPanel"_s);
    FrmPanel->setFixedSize(m_layout.panel.isValid() ? m_layout.panel : QSize(763, 1500));
    FrmPanel->setAutoFillBackground(true);
    QPalette palette = FrmPanel->palette();
    palette.setColor(QPalette::Window, PageColour());
    FrmPanel->setPalette(palette);
    FrmScrollBox->setWidget(FrmPanel);

    connect(PDFFrmBitBtn, &QPushButton::clicked, this, [this] { PDFFrmBitBtnClick(); });
    connect(PDFSaveAsBitBtn, &QPushButton::clicked, this, [this] { PDFSaveAsBitBtnClick(); });
    connect(TickFromTestBtn, &QPushButton::clicked, this, [this] { TickFromTestBtnClick(); });
    connect(MailBitBtn, &QPushButton::clicked, this, [this] { MailBitBtnClick(); });
}

// What the description binds: chart clicks to their take-over, and exclusive groups to the
// ticking of each member, whoever ticks it.
void TReportMasterFrm::BindPage()
{
    for (const TChartLabels& binding : std::as_const(m_layout.charts))
        if (TChart* chart = PageChart(binding.chart))
            connect(chart, &TChart::Clicked, this, [this, name = binding.chart] { ChartClick(name); });
    // A value longer than its field's maximum length was written by the program; as the user
    // shortens it, the field takes no more than it then holds, down to its own maximum.
    for (const TPageItem& item : std::as_const(m_layout.items))
        if (QLineEdit* edit = item.kind == TPageItemKind::Edit ? PageEdit(item.name) : nullptr;
            edit && item.maxLength > 0)
            connect(edit, &QLineEdit::textEdited, this, [edit, limit = item.maxLength](const QString& text) {
                if (edit->maxLength() > limit && text.size() < edit->maxLength()) {
                    const int cursor = edit->cursorPosition();
                    edit->setMaxLength(std::max(limit, int(text.size())));
                    edit->setCursorPosition(cursor);
                }
            });
    // A check may hang on the boxes ticked (a table row) and on what an entry holds.
    if (!m_layout.checks.isEmpty()) {
        for (QCheckBox* box : Numbered<QCheckBox>(u"CheckBox"_s))
            connect(box, &QCheckBox::toggled, this, [this] { ShowMarks(); });
        for (const TPageCheck& check : std::as_const(m_layout.checks))
            if (QLineEdit* edit = PageEdit(check.entry))
                connect(edit, &QLineEdit::textChanged, this, [this] { ShowMarks(); });
    }
    for (const QStringList& group : std::as_const(m_layout.groups))
        for (const QString& name : group)
            if (QCheckBox* box = PageCheckBox(name))
                connect(box, &QCheckBox::toggled, this, [this, box](bool ticked) {
                    if (ticked)
                        ApplyGroups(box);
                });
}

void TReportMasterFrm::ApplyGroups(QCheckBox* ticked)
{
    for (const QStringList& group : std::as_const(m_layout.groups)) {
        if (!group.contains(ticked->objectName()))
            continue;
        for (const QString& name : group)
            if (QCheckBox* other = PageCheckBox(name); other && other != ticked)
                other->setChecked(false);
    }
}

template <class T> QList<T*> TReportMasterFrm::Numbered(const QString& prefix) const
{
    QList<T*> controls;
    if (!FrmPanel)
        return controls;
    for (QObject* child : FrmPanel->children())
        if (auto* control = qobject_cast<T*>(child); control && IsNumbered(child->objectName(), prefix))
            controls << control;
    return controls;
}

// An empty name names no item (a chart without pressure labels, say): findChild would take it
// for "any name" and hand back the page's first item of that kind.
template <class T> T* TReportMasterFrm::Find(const QString& name) const
{
    if (!FrmPanel || name.isEmpty())
        return nullptr;
    return FrmPanel->findChild<T*>(name, Qt::FindDirectChildrenOnly);
}

QLabel* TReportMasterFrm::PageLabel(const QString& name) const
{
    return Find<QLabel>(name);
}

QLineEdit* TReportMasterFrm::PageEdit(const QString& name) const
{
    return Find<QLineEdit>(name);
}

QCheckBox* TReportMasterFrm::PageCheckBox(const QString& name) const
{
    return Find<QCheckBox>(name);
}

TChart* TReportMasterFrm::PageChart(const QString& name) const
{
    return Find<TChart>(name);
}

TImage* TReportMasterFrm::PageImage(const QString& name) const
{
    return Find<TImage>(name);
}

TCheckMark* TReportMasterFrm::PageMark(const QString& box) const
{
    return m_marks.value(box);
}

TSignature* TReportMasterFrm::PageSignature(const QString& caption) const
{
    return m_signatures.value(caption);
}

// ---------------------------------------------------------------------------------------------
// Signatures

void TReportMasterFrm::BuildSignatures()
{
    for (const TPageSignature& place : std::as_const(m_layout.signatures)) {
        auto* signature = new TSignature(FrmPanel);
        signature->setObjectName(u"Signature"_s + place.caption);
        signature->setGeometry(place.area);
        new TSignHint(signature);
        m_signatures.insert(place.caption, signature);
        connect(signature, &TSignature::Clicked, this,
                [this, caption = place.caption] { SignatureClick(caption); });
    }
}

void TReportMasterFrm::SignatureClick(const QString& caption)
{
    TSignature* signature = PageSignature(caption);
    const QLabel* label = PageLabel(caption);
    if (!signature || !label)
        return;
    // The pad in the proportions the signature prints in: 0.3 mm across and 0.22 mm down a pixel.
    const QSize paper(int(signature->width() * kPageMmPerPixelX * 10),
                      int(signature->height() * kPageMmPerPixelY * 10));
    TSignPad pad(this, label->text(), paper, SignClearLabel->text(), SignTakeLabel->text());
    if (pad.exec() == QDialog::Accepted)
        signature->SetSignature(pad.Area->Strokes(), Platform::Now());
}

// ---------------------------------------------------------------------------------------------
// Checks

// One mark per checked box, right of the box's text; hidden until there is something to check.
void TReportMasterFrm::BuildMarks()
{
    for (const TPageCheck& check : std::as_const(m_layout.checks)) {
        if (m_marks.contains(check.box))
            continue;
        const TPageItem* box = m_layout.Item(check.box);
        int right = 0;
        CheckBoxText(m_layout, check.box, &right);
        auto* mark = new TCheckMark(FrmPanel);
        mark->setObjectName(u"Mark"_s + check.box);
        mark->move(right + 6, box->geometry.top());
        mark->setVisible(false);
        m_marks.insert(check.box, mark);
    }
    TickFromTestBtn->setVisible(!m_layout.checks.isEmpty());
}

TCheckResult TReportMasterFrm::CheckResult(const TPageCheck& check) const
{
    TCheckSources sources;
    sources.readings = [this](const QString& chart) -> const TCheckReadings* {
        const auto found = m_readings.constFind(chart);
        return found == m_readings.cend() ? nullptr : &*found;
    };
    sources.ticked = [this](const QString& name) {
        const QCheckBox* box = PageCheckBox(name);
        return box && box->isChecked();
    };
    sources.entryText = [this](const QString& name) {
        const QLineEdit* edit = PageEdit(name);
        return edit ? edit->text() : QString();
    };
    return EvaluateCheck(check, sources);
}

QString TReportMasterFrm::FigureText(const TCheckResult& result, const TPageCheck* check) const
{
    if (!result.hasFigure)
        return {};
    QLocale locale(m_layout.language == u"DE"_s   ? QLocale::German
                   : m_layout.language == u"FR"_s ? QLocale::French
                                                  : QLocale::English);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The instrument writes its readings with KS decimal places and stores them in single
    // precision: a figure in their unit has no more places than they have ("-0,2", never
    // "-0,199997").
    int decimals = -1;
    if (check && !check->chart.isEmpty())
        if (const auto taken = m_readings.constFind(check->chart); taken != m_readings.cend()) {
            bool ok = false;
            const int places = taken->decimals.trimmed().toInt(&ok);
            if (ok && places >= 0 && places <= 6 &&
                result.unit.trimmed().compare(taken->unit.trimmed(), Qt::CaseInsensitive) == 0)
                decimals = places;
        }
    // Places the figure does not need are left out ("980 hPa").
    QString figure = locale.toString(result.figure, 'f', decimals >= 0 ? decimals : 2);
    const QString point = locale.decimalPoint();
    if (figure.contains(point)) {
        while (figure.endsWith(u'0'))
            figure.chop(1);
        if (figure.endsWith(point))
            figure.chop(point.size());
    }
    // Rounding may leave a sign on nothing ("-0,0").
    if (figure.startsWith(u'-') && locale.toDouble(figure) == 0)
        figure.remove(0, 1);
    return figure + u" "_s + result.unit;
}

// A box may state more than one limit ("15 minutes without a drop"): it is met when all are,
// contradicted when one is not met.
TReportMasterFrm::TBoxResult TReportMasterFrm::BoxResult(const QString& box) const
{
    TBoxResult combined;
    combined.state = TCheckState::Met;
    bool any = false;
    for (const TPageCheck& check : std::as_const(m_layout.checks)) {
        if (check.box != box)
            continue;
        any = true;
        const TCheckResult result = CheckResult(check);
        if (const QString figure = FigureText(result, &check); !figure.isEmpty())
            combined.figures << figure;
        if (result.state == TCheckState::NotMet)
            combined.state = TCheckState::NotMet;
        else if (result.state == TCheckState::CannotTell && combined.state == TCheckState::Met)
            combined.state = TCheckState::CannotTell;
    }
    if (!any)
        combined.state = TCheckState::CannotTell;
    return combined;
}

QStringList TReportMasterFrm::CheckedBoxes() const
{
    QStringList boxes;
    for (const TPageCheck& check : std::as_const(m_layout.checks))
        if (!boxes.contains(check.box))
            boxes << check.box;
    return boxes;
}

// Beside the box: right of its text where that is free, else left of the box, above or below its
// line, else right of the text shortened to the room there (the whole text in the tooltip). Never
// over another item of the page or another mark.
void TReportMasterFrm::PlaceMark(TCheckMark* mark, const QString& box, const QList<QRect>& taken)
{
    const QCheckBox* square = PageCheckBox(box);
    if (!square)
        return;
    const QRect boxRect = square->geometry();
    int right = 0;
    CheckBoxText(m_layout, box, &right);
    QList<QRect> obstacles = taken;
    QList<QRect> frames;
    for (QObject* child : FrmPanel->children()) {
        auto* item = qobject_cast<QWidget*>(child);
        if (!item || item == mark || qobject_cast<TCheckMark*>(item) || !item->isVisibleTo(FrmPanel))
            continue;
        // A label without text (the second line of a caption one language does not need) hides
        // nothing.
        if (auto* label = qobject_cast<QLabel*>(item); label && label->text().trimmed().isEmpty() &&
                                                       !m_layout.ValueLabels().contains(label->objectName()))
            continue;
        // A frame around a part of the page holds marks; only its edges are in the way.
        if (const auto* bevel = qobject_cast<TBevel*>(item);
            bevel && bevel->width() > 8 && bevel->height() > 8)
            frames << item->geometry();
        else
            obstacles << item->geometry();
        // The box's own text, as wide as it is drawn.
        if (auto* label = qobject_cast<QLabel*>(item); label &&
                                                       label->geometry().top() >= boxRect.top() - 4 &&
                                                       label->geometry().top() <= boxRect.bottom() - 3 &&
                                                       label->x() >= boxRect.right() && label->x() < right)
            right = std::max(right, label->geometry().right() + 1);
    }
    const QRect page = FrmPanel->rect();
    auto free = [&](const QRect& r) {
        if (!page.contains(r))
            return false;
        for (const QRect& o : std::as_const(obstacles))
            if (o.intersects(r))
                return false;
        for (const QRect& f : std::as_const(frames))
            if (f.intersects(r) && !f.adjusted(2, 2, -2, -2).contains(r))
                return false;
        return true;
    };
    const QSize size = mark->sizeHint();
    const int top = boxRect.top() + (boxRect.height() - size.height()) / 2;
    const QRect candidates[] = {
        QRect(QPoint(right + 6, top), size),
        QRect(QPoint(boxRect.left() - 4 - size.width(), top), size),
        QRect(QPoint(boxRect.left(), boxRect.top() - 1 - size.height()), size),
        QRect(QPoint(boxRect.left(), boxRect.bottom() + 2), size),
    };
    for (const QRect& candidate : candidates)
        if (free(candidate)) {
            mark->setGeometry(candidate);
            return;
        }
    // In a tight table cell: the free place nearest the box on its line or just above or below
    // it, the text shortened as far as needed (the whole text in the tooltip).
    for (int width = size.width(); width >= 24; width -= 8) {
        QRect best;
        int bestDistance = INT_MAX;
        for (const int y : {top, boxRect.top() - 1 - size.height(), boxRect.bottom() + 2})
            for (int x = boxRect.left() - width - 4; x <= right + 6 + 160; x += 2) {
                const QRect place(QPoint(x, y), QSize(width, size.height()));
                const int distance = (place.center() - boxRect.center()).manhattanLength();
                if (distance < bestDistance && free(place)) {
                    best = place;
                    bestDistance = distance;
                }
            }
        if (best.isValid()) {
            mark->setGeometry(best);
            return;
        }
    }
    // No room anywhere near: the mark stays out of the way.
    mark->setVisible(false);
}

void TReportMasterFrm::ShowMarks()
{
    QList<QRect> taken;
    for (const QString& box : CheckedBoxes()) {
        TCheckMark* mark = PageMark(box);
        // Marks come with a take-over of a chart the box is checked on, or with a value in the
        // entry checked.
        bool due = false;
        for (const TPageCheck& check : std::as_const(m_layout.checks))
            if (check.box == box)
                due = due || (check.chart.isEmpty() ? !PageEdit(check.entry)->text().trimmed().isEmpty()
                                                    : m_readings.contains(check.chart));
        if (!due) {
            mark->setVisible(false);
            continue;
        }
        const TBoxResult result = BoxResult(box);
        const QString word = result.state == TCheckState::Met      ? CheckMetLabel->text()
                             : result.state == TCheckState::NotMet ? CheckNotMetLabel->text()
                                                                   : CheckUnknownLabel->text();
        const QString figures = result.figures.join(u", "_s);
        mark->SetMark(result.state, figures.isEmpty() ? word : figures + u": "_s + word);
        mark->setVisible(true);
        PlaceMark(mark, box, taken);
        if (mark->isVisibleTo(FrmPanel))
            taken << mark->geometry();
        mark->raise();
    }
}

void TReportMasterFrm::TickFromTestBtnClick()
{
    for (const QString& name : CheckedBoxes())
        if (BoxResult(name).state == TCheckState::Met)
            if (QCheckBox* box = PageCheckBox(name))
                box->setChecked(true);
}

bool TReportMasterFrm::ConfirmContradictions()
{
    QStringList contradicted;
    for (const QString& name : CheckedBoxes()) {
        const QCheckBox* box = PageCheckBox(name);
        if (!box || !box->isChecked())
            continue;
        const TBoxResult result = BoxResult(name);
        if (result.state == TCheckState::NotMet)
            contradicted << u"\"%1\": %2"_s.arg(CheckBoxText(m_layout, name), result.figures.join(u", "_s));
    }
    if (contradicted.isEmpty())
        return true;
    return Dialogs::Ask(this, windowTitle(),
                        ContradictionLabel->text() + u"\n\n"_s + contradicted.join(u"\n"_s));
}

QString TReportMasterFrm::Message(const QString& entry) const
{
    return m_context.message ? m_context.message(entry) : QString();
}

QString TReportMasterFrm::Field(const QString& table, const QString& field) const
{
    TTable* source = table == u"customer"_s ? m_context.customers : m_context.tests;
    if (!source || !source->Active() || source->IsEmpty())
        return {};
    return source->FieldByName(field).AsString();
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

void TReportMasterFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred on its screen when it first shows, as a page window should.
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        if (QScreen* where = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    if (event->spontaneous() || m_layout.items.isEmpty())
        return;
    Guarded(this, [&] {
        FormShow();
        ShowPage();
    });
}

void TReportMasterFrm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || m_layout.items.isEmpty())
        return;
    Guarded(this, [&] { FormHide(); });
}

void TReportMasterFrm::FormShow()
{
    if (m_context.applyLanguage)
        m_context.applyLanguage();
    setWindowTitle(ReportTitle());
    ClearEntryFields();
    FrmScrollBox->verticalScrollBar()->setValue(0);
    SetPageFonts();
    RestoreDefaults();
}

// The page's own show steps, all taken from its description.
void TReportMasterFrm::ShowPage()
{
    RememberCustomer();
    RememberTest();
    FillCompanyLines();
    FillCustomerBlock();
    SetLogos();
    for (const TPageFill& fill : std::as_const(m_layout.fills)) {
        const QString value = Field(u"test"_s, fill.field);
        if (QLabel* label = PageLabel(fill.item))
            label->setText(value);
        else if (QLineEdit* edit = PageEdit(fill.item))
            SetEditText(edit, value);
    }
    for (const QString& name : std::as_const(m_layout.ticks))
        if (QCheckBox* box = PageCheckBox(name))
            box->setChecked(true);
    for (const TChartLabels& binding : std::as_const(m_layout.charts))
        if (TChart* chart = PageChart(binding.chart))
            PrepareChart(chart);
    for (const QString& name : m_layout.ValueLabels())
        if (QLabel* label = PageLabel(name))
            label->clear();
    m_readings.clear();
    ShowMarks();
    for (TSignature* signature : std::as_const(m_signatures)) {
        signature->SetHint(SignHintLabel->text());
        if (auto* hint = signature->findChild<TSignHint*>())
            hint->SetText(SignHintLabel->text());
    }
}

QVariant TReportMasterFrm::CurrentCustomerKey() const
{
    if (TTable* tests = m_context.tests; tests && tests->Active() && !tests->IsEmpty())
        return tests->FieldByName(u"MKUNDENID"_s).AsInteger();
    if (TTable* customers = m_context.customers; customers && customers->Active() && !customers->IsEmpty())
        return customers->FieldByName(u"KUNDENID"_s).AsInteger();
    return {};
}

void TReportMasterFrm::RememberCustomer()
{
    m_customerKey = CurrentCustomerKey();
    m_customerName = Field(u"customer"_s, u"K1"_s).trimmed();
    // The customer's data have no field of their own for it: the first address standing in the
    // other information, the memo or the address lines is taken.
    m_customerMail = PlatformMail::FindMailAddress(
        {Field(u"customer"_s, u"K5"_s), Field(u"customer"_s, u"KMEMO"_s), Field(u"customer"_s, u"K4"_s),
         Field(u"customer"_s, u"K1"_s), Field(u"customer"_s, u"K2"_s), Field(u"customer"_s, u"K3"_s)});
}

void TReportMasterFrm::RememberTest()
{
    m_testDate = {};
    m_testId = 0;
    if (m_context.tests && m_context.tests->Active() && !m_context.tests->IsEmpty()) {
        m_testDate = m_context.tests->FieldByName(u"SD"_s).AsDate();
        m_testId = m_context.tests->FieldByName(u"MESSUNGENID"_s).AsInteger();
    }
}

void TReportMasterFrm::FormHide()
{
    if (VorgabeSpeichernCheckBox->isChecked())
        SaveDefaults();
}

void TReportMasterFrm::ClearEntryFields()
{
    for (QLineEdit* edit : Numbered<QLineEdit>(u"Edit"_s))
        SetEditText(edit, QString());
}

// The maximum length of an entry field limits typing only: a value the program writes is shown
// whole, and the field takes no more characters than it then holds.
void TReportMasterFrm::SetEditText(QLineEdit* edit, const QString& text) const
{
    const TPageItem* item = m_layout.Item(edit->objectName());
    if (item && item->maxLength > 0)
        edit->setMaxLength(std::max(item->maxLength, int(text.size())));
    edit->setText(text);
}

void TReportMasterFrm::SetPageFonts()
{
    for (const QString& prefix : {u"Label"_s, u"Edit"_s, u"MaskEdit"_s})
        for (QWidget* control : Numbered<QWidget>(prefix)) {
            QFont font = control->font();
            font.setFamily(PageFont::Family());
            control->setFont(font);
        }
    FitLabelsToText(FrmPanel);
}

void TReportMasterFrm::FillCustomerBlock()
{
    static const QString fields[6] = {u"KN"_s, u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"K5"_s};
    for (int i = 0; i < 6; ++i)
        if (QLineEdit* edit = PageEdit(u"Edit"_s + QString::number(i + 1)))
            SetEditText(edit, Field(u"customer"_s, fields[i]));
}

void TReportMasterFrm::FillCompanyLines()
{
    QLabel* first = PageLabel(u"Label66"_s);
    QLabel* second = PageLabel(u"Label67"_s);
    if (!first || !second)
        return;
    first->clear();
    second->clear();
    const TCompanyData company = m_context.companyData ? m_context.companyData() : TCompanyData{};
    // The separators stand also where a part is empty, as on the paper form.
    const QString separator = u" \u00B7 "_s;
    first->setText(QStringList{company.name.trimmed(), company.street.trimmed(), company.town.trimmed()}.join(
        separator));
    second->setText(
        QStringList{company.email.trimmed(), company.phone.trimmed(), company.fax.trimmed()}.join(separator));
}

void TReportMasterFrm::SetLogos()
{
    if (TImage* company = PageImage(u"Image2"_s))
        company->SetPicture(m_context.companyData ? m_context.companyData().logo : QImage());
    if (TImage* maker = PageImage(u"Image1"_s)) {
        const bool show = m_context.settingsFile.isEmpty() ||
                          TIniFile(m_context.settingsFile).ReadBool(u"FirmenFrm"_s, u"CheckBox3"_s, true);
        maker->SetPicture(show ? MakerLogo() : EmptyImage->Picture());
    }
}

// ---------------------------------------------------------------------------------------------
// Defaults

void TReportMasterFrm::RestoreDefaults()
{
    if (m_context.settingsFile.isEmpty())
        return;
    const TIniFile ini(m_context.settingsFile);
    const QString section = objectName();
    for (QLineEdit* edit : Numbered<QLineEdit>(u"Edit"_s))
        SetEditText(edit, ini.ReadString(section, edit->objectName(), QString()));
    // Ticking here is ticking by hand: the exclusive groups apply.
    for (QCheckBox* box : Numbered<QCheckBox>(u"CheckBox"_s))
        box->setChecked(ini.ReadBool(section, box->objectName(), false));
}

void TReportMasterFrm::SaveDefaults()
{
    if (m_context.settingsFile.isEmpty())
        return;
    // One write of the file for the whole form: at the end of a Windows session this runs
    // against the clock.
    TIniFile ini(m_context.settingsFile);
    ini.BeginGroup();
    const QString section = objectName();
    for (QLineEdit* edit : Numbered<QLineEdit>(u"Edit"_s))
        ini.WriteString(section, edit->objectName(), edit->text());
    for (QCheckBox* box : Numbered<QCheckBox>(u"CheckBox"_s))
        ini.WriteBool(section, box->objectName(), box->isChecked());
    ini.EndGroup();
}

// ---------------------------------------------------------------------------------------------
// Charts

QImage TReportMasterFrm::PlaceholderPicture(const QString& text, int chartWidth)
{
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(PageColour());
    const qsizetype hash = text.indexOf(u'#');
    const QString first = hash < 0 ? QString() : text.left(hash);
    const QString second = hash < 0 ? text : text.mid(hash + 1);
    const int x = chartWidth < 250 ? 30 : 0;
    QPainter painter(&picture);
    QFont font(u"Arial"_s);
    font.setPointSize(7);
    painter.setFont(font);
    painter.setPen(Qt::blue);
    const int ascent = QFontMetrics(font).ascent();
    painter.drawText(x, 1 + ascent, first);
    painter.drawText(x, 15 + ascent, second);
    return picture;
}

void TReportMasterFrm::PrepareChart(TChart* chart)
{
    chart->SetTitleVisible(false);
    chart->SetBackgroundColor(PageColour());
    chart->SetGradient(false);
    chart->SetBottomAxisFormat(u"dd.mm.yy\rhh:mm:ss"_s);
    chart->SetMargins(8, 1, 8, 8);
    const QString text = Message(u"Label77"_s);
    chart->SetHint(QString(text).remove(u'#'));
    chart->SetHintsEnabled(true);
    chart->RemoveAllSeries();
    chart->SetBackImage(PlaceholderPicture(text, chart->width()));
}

void TReportMasterFrm::FillChart(TChart* chart)
{
    chart->SetBackImage(QImage());
    chart->RemoveAllSeries();
    TLineSeries* series = chart->AddSeries(Qt::black);
    TTable* readings = m_context.readings;
    if (readings && readings->Active()) {
        // The count, the readings and the last one as one picture, whatever other desks add meanwhile.
        const TDatabaseFile::TSnapshot snapshot(readings->Database());
        series->Reserve(readings->RecordCount());
        // One pass over the three fields; a reading that cannot be read ends it, with the points
        // before it kept on the chart.
        try {
            readings->ForEachRow({u"DA"_s, u"UZ"_s, u"MW"_s}, [&](const TRowValues& row) {
                QDate date;
                QTime time;
                double value = 0;
                if (!row.Date(0, &date))
                    throw OwnMessages::Error(u"MsgNoDate"_s, {Shown(row.Value(0))});
                if (!row.Time(1, &time))
                    throw OwnMessages::Error(u"MsgNoTime"_s, {Shown(row.Value(1))});
                if (!row.Number(2, &value))
                    throw OwnMessages::Error(u"MsgNoFloat"_s, {Shown(row.Value(2))});
                // From the date and the time as they are, without building a date-time (or a
                // QVariant) for each of a million readings.
                series->AddXY(DateTimeToDays(date, time), value);
                return true;
            });
        } catch (...) {
            chart->SeriesChanged();
            throw;
        }
        readings->Last();
    }
    double low = 0, high = 0;
    series->MinMaxY(&low, &high);
    if (low == 0 && high == 0) {
        low = -1;
        high = 1;
    }
    chart->SetLeftAxisRange(low - low / 5, high + high / 5);
    chart->SeriesChanged();
}

void TReportMasterFrm::ChartClick(const QString& name)
{
    TChart* chart = PageChart(name);
    if (!chart)
        return;
    const TChartLabels* binding = nullptr;
    for (const TChartLabels& b : std::as_const(m_layout.charts))
        if (b.chart == name)
            binding = &b;
    auto setLabel = [this](const QString& label, const QString& text) {
        if (QLabel* l = PageLabel(label))
            l->setText(text);
    };
    // A test of another customer goes into this customer's report only when the user wants it.
    if (const QVariant key = CurrentCustomerKey();
        m_customerKey.isValid() && key.isValid() && key != m_customerKey &&
        !Dialogs::Ask(this, windowTitle(), OtherCustomerLabel->text()))
        return;
    // A test of a type the report is not made for (a dry test into the wet test's chart) only when
    // the user wants it, told both types.
    if (const QString number = Field(u"test"_s, u"MTNR"_s).trimmed(); !number.isEmpty()) {
        bool known = false;
        bool fits = false;
        for (const TReportType& type : ReportTypes())
            if (type.code == objectName().mid(7)) {
                known = true;
                fits = fits || type.mtnrList.contains(u";"_s + QString::number(number.toInt()) + u";"_s);
            }
        if (known && !fits) {
            QString question = OtherTypeLabel->text();
            for (const QString& argument :
                 {TestTypeName(number, Field(u"test"_s, u"MT"_s).trimmed()), ReportTestTypes()})
                if (const qsizetype at = question.indexOf(u"%s"_s); at >= 0)
                    question.replace(at, 2, argument);
            if (!Dialogs::Ask(this, windowTitle(), question))
                return;
        }
    }
    if (binding && binding->emptyFirst)
        for (const QString& label : binding->Labels())
            setLabel(label, QString());
    // A signature belongs to the tests it was given for.
    for (TSignature* signature : std::as_const(m_signatures))
        signature->Clear();
    // A failed take-over leaves the chart's checks nothing to tell from.
    TCheckReadings& taken = m_readings[name];
    taken = TCheckReadings{};
    taken.unit = Field(u"test"_s, u"EH"_s).trimmed();
    taken.decimals = Field(u"test"_s, u"KS"_s);
    Guarded(this, [&] {
        RememberTest();
        FillChart(chart);
        if (const QList<TLineSeries*> series = chart->Series(); !series.isEmpty()) {
            const TLineSeries* line = series.first();
            taken.points.reserve(line->Count());
            for (qsizetype i = 0; i < line->Count(); ++i)
                taken.points.append(QPointF((line->X(i) - line->X(0)) * 1440.0, line->Y(i)));
            taken.readable = true;
        }
        if (binding) {
            const QString unit = Field(u"test"_s, u"EH"_s);
            setLabel(binding->startPressure, Field(u"test"_s, u"DS"_s) + u" "_s + unit);
            setLabel(binding->endPressure, Field(u"test"_s, u"DE"_s) + u" "_s + unit);
            setLabel(binding->startTemperature, Field(u"test"_s, u"ST"_s) + u" °C"_s);
            setLabel(binding->endTemperature, Field(u"test"_s, u"ET"_s) + u" °C"_s);
        }
    });
    ShowMarks();
}

// ---------------------------------------------------------------------------------------------
// PDF

QString TReportMasterFrm::LongTimeText(const QTime& time)
{
    // The locale's long time format names the time zone ("t"), which a time of day leaves out.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString cleaned;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        cleaned += c;
    }
    return QLocale().toString(time, cleaned.trimmed());
}

QString TReportMasterFrm::PdfFileName(const QTime& time) const
{
    return m_context.dataFolder + u"/"_s + objectName().mid(7) + u"_"_s + LongTimeText(time).remove(u':') +
           u".pdf"_s;
}

void TReportMasterFrm::AskCompanyData()
{
    if (!m_context.companyDataUnset || !m_context.companyDataUnset())
        return;
    Dialogs::Information(this, windowTitle(), CompanyDataLabel->text());
    if (m_context.editCompanyData)
        m_context.editCompanyData();
    FillCompanyLines();
    SetLogos();
}

void TReportMasterFrm::PDFFrmBitBtnClick()
{
    if (!ConfirmContradictions())
        return;
    AskCompanyData();
    Guarded(this, [&] {
        const QString path = PdfFileName(Platform::Now().time());
        SaveReportPdf(PrintedPage(), path);
        // Listed, so that the program deletes it at the end unless the user changed it.
        RecordReportPdf(path);
        RecordDueDate();
        // Without a PDF viewer the user is told where the file lies.
        OpenOrTell(this, path);
    });
}

TPrintedPage TReportMasterFrm::PrintedPage() const
{
    return GatherPrintedPage(FrmPanel);
}

QString TReportMasterFrm::SafeFileName(const QString& name)
{
    return ::SafeFileName(name);
}

QString TReportMasterFrm::ReportTitle() const
{
    for (int row = 1; row <= FormularCount(); ++row)
        if (const TFormularRecord& record = Formular(row);
            !record.Title.isEmpty() && record.FormName.mid(7) == objectName().mid(7))
            return record.Title;
    return objectName();
}

QString TReportMasterFrm::ReportTestTypes() const
{
    QStringList names;
    for (const TReportType& type : ReportTypes())
        if (type.code == objectName().mid(7))
            for (const QString& number : type.mtnrList.split(u';', Qt::SkipEmptyParts))
                if (const QString name = TestTypeName(number, QString());
                    !name.isEmpty() && !names.contains(name))
                    names << name;
    return names.join(u" / "_s);
}

QSize TReportMasterFrm::MaxClientSize()
{
    return LargestClientSize();
}

QString TReportMasterFrm::ProposedPdfName() const
{
    const QString title = ReportTitle() == objectName() ? QString() : ReportTitle();
    QStringList parts;
    for (const QString& part : {title.isEmpty() ? objectName().mid(7) : title, m_customerName})
        if (!part.isEmpty())
            parts << part;
    if (m_testDate.isValid())
        parts << m_testDate.toString(u"yyyy-MM-dd"_s);
    return SafeFileName(parts.join(u" - "_s)) + u".pdf"_s;
}

// The page is written as "PDF erzeugen" writes it, under the same name (which the document
// information carries), then put in place under the user's name in one step; a failure leaves
// nothing there.
void TReportMasterFrm::PlacePdf(const QString& target) const
{
    QTemporaryDir staging;
    const QString staged =
        staging.path() + u"/"_s + QFileInfo(PdfFileName(Platform::Now().time())).fileName();
    SaveReportPdf(PrintedPage(), staged);
    QFile source(staged);
    TSafeFile file(target);
    const bool written = source.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly) &&
                         file.write(source.readAll()) == source.size() && file.commit();
    if (!written)
        throw TError(PDFWriteErrorLabel->text() + u" "_s + QDir::toNativeSeparators(target));
}

void TReportMasterFrm::PDFSaveAsBitBtnClick()
{
    if (!ConfirmContradictions())
        return;
    AskCompanyData();
    Guarded(this, [&] {
        QString folder =
            m_context.settingsFile.isEmpty()
                ? QString()
                : TIniFile(m_context.settingsFile).ReadString(objectName(), u"PdfFolder"_s, QString());
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = m_context.documentsFolder;
        Dialogs::TFileRequest request;
        request.save = true;
        request.title = PDFSaveAsBitBtn->text();
        request.folder = folder;
        request.fileName = ProposedPdfName();
        request.filter = u"PDF (*.pdf)"_s;
        request.defaultSuffix = u"pdf"_s;
        const QString target = Dialogs::SaveFile(this, request);
        if (target.isEmpty())
            return;
        PlacePdf(target);
        RecordDueDate();
        if (!m_context.settingsFile.isEmpty())
            TIniFile(m_context.settingsFile)
                .WriteString(objectName(), u"PdfFolder"_s, QFileInfo(target).absolutePath());
    });
}

// ---------------------------------------------------------------------------------------------
// Due date and mail

namespace {

// The results of a page that make its test fall due, and when: the usability test's reduced
// usability asks for a repair within four weeks, none for one at once.
struct TDueResult
{
    const char16_t* form; // the form name from its eighth character on, and the language
    const char16_t* language;
    const char16_t* box;
    int days;
};
constexpr TDueResult kDueResults[] = {
    {u"GGTRGI2008", u"DE", u"CheckBox40", 28}, {u"GGTRGI2008", u"DE", u"CheckBox41", 0},
    {u"GGTRGI2008", u"EN", u"CheckBox4", 28},  {u"GGTRGI2008", u"EN", u"CheckBox5", 0},
    {u"GGTRGI2008", u"FR", u"CheckBox4", 28},  {u"GGTRGI2008", u"FR", u"CheckBox5", 0},
};

} // namespace

QDate TReportMasterFrm::DueDateFromResult() const
{
    QDate due;
    if (!m_testDate.isValid())
        return due;
    for (const TDueResult& result : kDueResults) {
        const QCheckBox* box = PageCheckBox(QString::fromUtf16(result.box));
        if (objectName().mid(7) != QStringView(result.form) ||
            m_layout.language != QStringView(result.language) || !box || !box->isChecked())
            continue;
        // Boxes that may be ticked together: the earliest date counts.
        const QDate date = m_testDate.addDays(result.days);
        if (!due.isValid() || date < due)
            due = date;
    }
    return due;
}

void TReportMasterFrm::RecordDueDate()
{
    // A result that asks for nothing leaves a due date set otherwise as it is.
    if (const QDate due = DueDateFromResult(); due.isValid() && m_testId > 0 && m_context.setDueDate)
        m_context.setDueDate(m_testId, due);
}

QString TReportMasterFrm::MailSubject() const
{
    QStringList parts{ReportTitle()};
    if (!m_customerName.isEmpty())
        parts << m_customerName;
    if (m_testDate.isValid())
        parts << FormatDate(m_testDate);
    return parts.join(u" - "_s);
}

void TReportMasterFrm::MailBitBtnClick()
{
    if (!ConfirmContradictions())
        return;
    AskCompanyData();
    Guarded(this, [&] {
        // The file sent stays: it is written where the user keeps documents, and not listed among
        // the report files the program deletes at the end.
        const QString target = m_context.documentsFolder + u"/"_s + ProposedPdfName();
        PlacePdf(target);
        RecordDueDate();
        const PlatformMail::TMailResult result =
            PlatformMail::SendMail({m_customerMail, MailSubject(), target});
        if (result == PlatformMail::TMailResult::NoMailProgram) {
            if (Dialogs::Ask(this, MailBitBtn->text(), NoMailProgramLabel->text()))
                PDFSaveAsBitBtnClick();
        } else if (result == PlatformMail::TMailResult::Failed) {
            Dialogs::Information(this, MailBitBtn->text(),
                                 MailFailedLabel->text() + u"\n"_s + QDir::toNativeSeparators(target));
        }
    });
}

QImage TReportMasterFrm::MakerLogo()
{
    QImage logo(129, 50, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 74, 140));
    painter.drawRoundedRect(QRectF(2, 6, 125, 38), 6, 6);
    QFont font(u"Arial"_s);
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(2, 6, 125, 26), Qt::AlignCenter, u"TQ5"_s);
    font.setPixelSize(9);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRectF(2, 30, 125, 12), Qt::AlignCenter, u"Kestrom GmbH"_s);
    return logo;
}

// ---------------------------------------------------------------------------------------------
// Mouse wheel: every step scrolls the page by 50 pixels, whatever control is under the pointer.

bool TReportMasterFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    QScrollBar* bar = FrmScrollBox->verticalScrollBar();
    bar->setValue(bar->value() + (delta <= 0 ? kWheelStep : -kWheelStep));
    return true;
}
