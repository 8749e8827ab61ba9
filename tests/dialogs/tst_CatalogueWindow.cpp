#include "dialogs/TLangResFrm.h"
#include "dialogs/uWindowLanguage.h"
#include "shell/TMessageCatalogue.h"
#include "shell/uLanguage.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <memory>
#include <QTest>

using namespace Qt::StringLiterals;

// The catalogue window shows the message catalogue; look-ups never need it.
class TCatalogueWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TTestHome>(); }
    void cleanup() { m_home.reset(); }

    // The entries are the window's labels, in order, under their names; language files find them there.
    void entriesAreNamedLabelsInOrder()
    {
        TLangResFrm catalogue;
        QCOMPARE(catalogue.objectName(), u"LangResFrm"_s);
        const QList<QLabel*> labels = catalogue.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), TMessageCatalogue::EntryCount);
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->objectName(), u"Label"_s + QString::number(i + 1));
            QCOMPARE(labels[i]->text(), TMessageCatalogue::DefaultText(labels[i]->objectName()));
            QVERIFY(!labels[i]->text().isEmpty());
        }
        QCOMPARE(catalogue.Label1, labels[0]);
        QCOMPARE(catalogue.Label53, labels[52]);
        QCOMPARE(catalogue.Label103, labels[102]);
        QCOMPARE(catalogue.Label110, labels[109]);
    }

    // Translating the window loads the catalogue: the window, its labels and every look-up agree,
    // and the own messages' labels under the panel follow too.
    void translatingTheWindowLoadsTheCatalogue()
    {
        QVERIFY(WriteAll(LanguageFileName(u"ENG"_s),
                         "[LangResFrm]\r\nLangResFrmCaption=Message texts\r\nLabel4=Drive %s: cannot be "
                         "accessed.\r\nMsgNoDate='%s' is not a valid date\r\n"));
        TLangResFrm catalogue;
        TranslateForm(&catalogue, u"ENG"_s);
        QCOMPARE(catalogue.windowTitle(), u"Message texts"_s);
        QCOMPARE(catalogue.Label4->text(), u"Drive %s: cannot be accessed."_s);
        QCOMPARE(Msg(u"Label4"_s), u"Drive %s: cannot be accessed."_s);
        auto* own = catalogue.OwnMessagesPanel->findChild<QLabel*>(u"MsgNoDate"_s);
        QVERIFY(own);
        QCOMPARE(own->text(), u"'%s' is not a valid date"_s);
        QCOMPARE(Msg(u"MsgNoDate"_s), own->text());
        // Every label is a key of the file, with the text it shows.
        const QList<TCaption> controls = TranslatableControls(&catalogue);
        QCOMPARE(controls.size(), TMessageCatalogue::Names().size());
        for (int i = 0; i < controls.size(); ++i) {
            QCOMPARE(controls[i].key, TMessageCatalogue::Names()[i]);
            QCOMPARE(CaptionOf(controls[i].control), Msg(controls[i].key));
        }
    }

    // The window shows what the catalogue holds however it changes, edits through the window go
    // into the catalogue, and the texts stay when the window goes.
    void windowFollowsTheCatalogue()
    {
        QVERIFY(WriteAll(LanguageFileName(u"FRA"_s), "[LangResFrm]\r\nLabel84=Continuer ?\r\n"));
        TMessageCatalogue& texts = TMessageCatalogue::Instance();
        {
            TLangResFrm catalogue;
            texts.Load(u"FRA"_s);
            QCOMPARE(catalogue.Label84->text(), u"Continuer ?"_s);
            QCOMPARE(catalogue.windowTitle(), u"LangResFrm"_s);
            catalogue.SetText(u"Label82"_s, u"PDF is being generated..."_s);
            QCOMPARE(catalogue.Label82->text(), u"PDF is being generated..."_s);
            QCOMPARE(Msg(u"Label82"_s), u"PDF is being generated..."_s);
            catalogue.SetText(u"Label111"_s, u"no entry"_s);
            QCOMPARE(Msg(u"Label111"_s), QString());
            texts.Reset();
            QCOMPARE(catalogue.Label84->text(), u"Fortfahren ?"_s);
            QCOMPARE(catalogue.Label82->text(), u"PDF wird generiert..."_s);
            texts.Load(u"FRA"_s);
        }
        QCOMPARE(Msg(u"Label84"_s), u"Continuer ?"_s);
        // A window made later shows the catalogue as it stands.
        TLangResFrm later;
        QCOMPARE(later.Label84->text(), u"Continuer ?"_s);
    }

private:
    std::unique_ptr<TTestHome> m_home;
};

TQ5_TEST(TCatalogueWindowTest)
#include "tst_CatalogueWindow.moc"
