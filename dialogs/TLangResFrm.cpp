/*
 * Builds the catalogue window's labels and keeps their texts in step with the message catalogue.
 * The constructor creates one label per catalogue entry, then one label per own message on a panel
 * of their own, and collects them all in m_labels, entries first. ShowCatalogue fills every label
 * by its object name and runs again on each Changed signal of the catalogue, so the labels only
 * ever mirror the catalogue.
 */
#include "dialogs/TLangResFrm.h"

#include "dialogs/WindowRegistry.h"
#include "platform/OwnMessages.h"

using namespace Qt::StringLiterals;

TLangResFrm::TLangResFrm(QWidget* parent) : QWidget(parent)
{
    // Set before Windows::Register, which asserts a non-empty object name; the registry finds this
    // window by it.
    setObjectName(u"LangResFrm"_s);
    // Entry i is stored through kMembers[i] and named "Label" + (i + 1), so index 0 is Label1 and
    // index 109 is Label110; the table's order and the names must stay aligned.
    static constexpr QLabel* TLangResFrm::*kMembers[TMessageCatalogue::EntryCount] = {
        &TLangResFrm::Label1,   &TLangResFrm::Label2,   &TLangResFrm::Label3,   &TLangResFrm::Label4,
        &TLangResFrm::Label5,   &TLangResFrm::Label6,   &TLangResFrm::Label7,   &TLangResFrm::Label8,
        &TLangResFrm::Label9,   &TLangResFrm::Label10,  &TLangResFrm::Label11,  &TLangResFrm::Label12,
        &TLangResFrm::Label13,  &TLangResFrm::Label14,  &TLangResFrm::Label15,  &TLangResFrm::Label16,
        &TLangResFrm::Label17,  &TLangResFrm::Label18,  &TLangResFrm::Label19,  &TLangResFrm::Label20,
        &TLangResFrm::Label21,  &TLangResFrm::Label22,  &TLangResFrm::Label23,  &TLangResFrm::Label24,
        &TLangResFrm::Label25,  &TLangResFrm::Label26,  &TLangResFrm::Label27,  &TLangResFrm::Label28,
        &TLangResFrm::Label29,  &TLangResFrm::Label30,  &TLangResFrm::Label31,  &TLangResFrm::Label32,
        &TLangResFrm::Label33,  &TLangResFrm::Label34,  &TLangResFrm::Label35,  &TLangResFrm::Label36,
        &TLangResFrm::Label37,  &TLangResFrm::Label38,  &TLangResFrm::Label39,  &TLangResFrm::Label40,
        &TLangResFrm::Label41,  &TLangResFrm::Label42,  &TLangResFrm::Label43,  &TLangResFrm::Label44,
        &TLangResFrm::Label45,  &TLangResFrm::Label46,  &TLangResFrm::Label47,  &TLangResFrm::Label48,
        &TLangResFrm::Label49,  &TLangResFrm::Label50,  &TLangResFrm::Label51,  &TLangResFrm::Label52,
        &TLangResFrm::Label53,  &TLangResFrm::Label54,  &TLangResFrm::Label55,  &TLangResFrm::Label56,
        &TLangResFrm::Label57,  &TLangResFrm::Label58,  &TLangResFrm::Label59,  &TLangResFrm::Label60,
        &TLangResFrm::Label61,  &TLangResFrm::Label62,  &TLangResFrm::Label63,  &TLangResFrm::Label64,
        &TLangResFrm::Label65,  &TLangResFrm::Label66,  &TLangResFrm::Label67,  &TLangResFrm::Label68,
        &TLangResFrm::Label69,  &TLangResFrm::Label70,  &TLangResFrm::Label71,  &TLangResFrm::Label72,
        &TLangResFrm::Label73,  &TLangResFrm::Label74,  &TLangResFrm::Label75,  &TLangResFrm::Label76,
        &TLangResFrm::Label77,  &TLangResFrm::Label78,  &TLangResFrm::Label79,  &TLangResFrm::Label80,
        &TLangResFrm::Label81,  &TLangResFrm::Label82,  &TLangResFrm::Label83,  &TLangResFrm::Label84,
        &TLangResFrm::Label85,  &TLangResFrm::Label86,  &TLangResFrm::Label87,  &TLangResFrm::Label88,
        &TLangResFrm::Label89,  &TLangResFrm::Label90,  &TLangResFrm::Label91,  &TLangResFrm::Label92,
        &TLangResFrm::Label93,  &TLangResFrm::Label94,  &TLangResFrm::Label95,  &TLangResFrm::Label96,
        &TLangResFrm::Label97,  &TLangResFrm::Label98,  &TLangResFrm::Label99,  &TLangResFrm::Label100,
        &TLangResFrm::Label101, &TLangResFrm::Label102, &TLangResFrm::Label103, &TLangResFrm::Label104,
        &TLangResFrm::Label105, &TLangResFrm::Label106, &TLangResFrm::Label107, &TLangResFrm::Label108,
        &TLangResFrm::Label109, &TLangResFrm::Label110,
    };
    for (int i = 0; i < TMessageCatalogue::EntryCount; ++i) {
        auto* label = new QLabel(this);
        // This name is the key ShowCatalogue passes to the catalogue to find the label's text.
        label->setObjectName(u"Label"_s + QString::number(i + 1));
        // Assigns through the member pointer, so the public LabelN field points at the label just
        // created.
        this->*kMembers[i] = label;
        // m_labels keeps the catalogue's order here; the own messages are appended after all
        // entries.
        m_labels.append(label);
    }
    // The program's own messages, after the catalogue's entries and translated with them.
    OwnMessagesPanel = new QWidget(this);
    OwnMessagesPanel->setObjectName(u"OwnMessagesPanel"_s);
    for (const OwnMessages::TEntry& entry : OwnMessages::Entries()) {
        auto* label = new QLabel(OwnMessagesPanel);
        // Own-message labels are keyed by the entry's name, converted from UTF-16.
        label->setObjectName(QString::fromUtf16(entry.name));
        m_labels.append(label);
    }
    TMessageCatalogue& catalogue = TMessageCatalogue::Instance();
    // Filled once before connecting, so the labels hold the current texts at once; every later
    // Changed refreshes all of them.
    ShowCatalogue();
    connect(&catalogue, &TMessageCatalogue::Changed, this, &TLangResFrm::ShowCatalogue);
    // Errors in the program's own words are shown in the language of the catalogue it shows.
    catalogue.TranslateErrors();
    Windows::Register(this);
}

void TLangResFrm::SetText(const QString& entry, const QString& text)
{
    // Writes only to the catalogue; no label is touched here, since labels are set only by
    // ShowCatalogue.
    TMessageCatalogue::Instance().SetText(entry, text);
}

void TLangResFrm::ShowCatalogue()
{
    const TMessageCatalogue& catalogue = TMessageCatalogue::Instance();
    setWindowTitle(catalogue.Title());
    // Every label, entry or own message, is looked up by its object name, so renaming a label
    // changes which text it shows.
    for (QLabel* label : m_labels)
        label->setText(catalogue.Text(label->objectName()));
}
