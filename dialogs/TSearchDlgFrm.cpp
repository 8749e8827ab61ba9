/*
 * A fixed-size modal box that asks whether the customer search should go on. AskContinue fills
 * InfoLabel and then either runs the modal loop, where OKBtn accepts and CancelBtn rejects, or
 * hands the filled box to the responder when one is set. On each show by the program, showEvent
 * calls FormShow, which widens the box for its captions, centres it on the primary screen and
 * focuses CancelBtn.
 */
#include "dialogs/TSearchDlgFrm.h"

#include "dialogs/ScreenRoom.h"
#include "dialogs/WindowRegistry.h"

#include <algorithm>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// One responder for all boxes; empty until SetResponder is called, so AskContinue uses exec() by
// default.
TSearchDlgFrm::TResponder g_responder;
// The base size; its width is also the narrowest FormShow allows.
const QSize kSize(264, 102);
} // namespace

TSearchDlgFrm::TSearchDlgFrm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"SearchDlgFrm"_s);
    setWindowTitle(u"Suchen"_s);
    setModal(true);
    setFixedSize(kSize);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(u"InfoLabel"_s);
    InfoLabel->setAlignment(Qt::AlignCenter);
    OKBtn = new QPushButton(u"Weiter suchen"_s, this);
    OKBtn->setObjectName(u"OKBtn"_s);
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(u"Suche abbrechen"_s, this);
    CancelBtn->setObjectName(u"CancelBtn"_s);
    CancelBtn->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel, 1);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TSearchDlgFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSearchDlgFrm::CancelBtnClick);

    Windows::Register(this);
}

bool TSearchDlgFrm::AskContinue(const QString& found)
{
    InfoLabel->setText(found);
    // The responder answers without the box being shown; exec() does not run.
    if (g_responder)
        return g_responder(*this);
    // Closing the box from its frame rejects it, which counts as stopping.
    return exec() == QDialog::Accepted;
}

void TSearchDlgFrm::SetResponder(TResponder responder)
{
    g_responder = std::move(responder);
}

void TSearchDlgFrm::FormShow()
{
    // As wide as its buttons' captions need in the language of the day ("Arrêter la recherche").
    setFixedWidth(std::clamp(layout()->sizeHint().width(), kSize.width(), LargestClientSize().width()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Enter stops the search.
    CancelBtn->setFocus(Qt::OtherFocusReason);
}

void TSearchDlgFrm::OKBtnClick()
{
    accept();
}

void TSearchDlgFrm::CancelBtnClick()
{
    reject();
}

void TSearchDlgFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring after minimising, so size,
    // position and focus are set only when the program shows the box.
    if (!event->spontaneous())
        FormShow();
}
