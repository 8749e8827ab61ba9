/*
 * Tests the main window through a rig that builds it over a prepared test home, covering the
 * version title, the reserved search word, selecting all customers, guarding the transfer to a
 * removable medium, the report choice and form display, the grey button pictures, the menu dialogs
 * and a damaged database. Each test builds its own rig, may prepare the home in a callback before
 * the window exists, and scripts the message boxes it expects before the action that raises them.
 * Report form factories registered by a test are reset in cleanup, and a drive provider set for a
 * test is cleared after the transfer click.
 */
#include "app/TMainFrm.h"
#include "dialogs/uWindowLanguage.h"
#include "dialogs/WindowRegistry.h"
#include "platform/Platform.h"
#include "platform/Win1252.h"
#include "reports/TReportFormRegistry.h"
#include "reports/TReportMasterFrm.h"
#include "reports/uFormulare.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/app/MainFrmRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"

#include <QCheckBox>
#include <QFile>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A report form with the two controls whose captions the main window copies from the base window.
class TSampleReportForm : public QWidget
{
public:
    // Starts with German captions, so the English texts found after opening can only have been
    // copied from the base window; the object names are the ones those checks look up.
    TSampleReportForm(const QString& formName, QWidget* owner) : QWidget(owner, Qt::Window)
    {
        setObjectName(formName);
        auto* pdf = new QPushButton(u"PDF erzeugen"_s, this);
        pdf->setObjectName(u"PDFFrmBitBtn"_s);
        auto* keep = new QCheckBox(u"Vorgabe speichern"_s, this);
        keep->setObjectName(u"VorgabeSpeichernCheckBox"_s);
    }
};

void RegisterSample(const QString& formName)
{
    // The class name is the form name with a leading T, the key the main window uses to create the
    // form.
    RegisterReportFormClass(u"T"_s + formName, [formName](const TReportContext&, QWidget* owner) {
        return new TSampleReportForm(formName, owner);
    });
}

void WriteSettings(const QByteArray& bytes)
{
    QVERIFY(WriteAll(GetSettingsFileName(), bytes));
}

// Returns the entries in list order, so comparisons also check the order.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace

class TMainFrmTest : public QObject
{
    Q_OBJECT
private slots:
    // Puts the form registry back after each test, so samples and empty factories registered by
    // one test do not reach the next.
    void cleanup() { RegisterReportForms(); }

    void shownMainWindow()
    {
        TMainFrmRig rig;
        // The version is added to the title only by the show step.
        QCOMPARE(rig.main->windowTitle(), u"TQ5 Report"_s);
        QVERIFY(rig.Show());
        QCOMPARE(rig.main->windowTitle(), u"TQ5 Report 1.075"_s);
        QCOMPARE(rig.main->size(), QSize(1000, 551));
        QCOMPARE(rig.main->minimumSize(), QSize(1000, 500));
        QVERIFY(!rig.main->Tools1->menuAction()->isVisible());
        QVERIFY(rig.main->StatusBar->isHidden());
        QVERIFY(!rig.main->ToolsUnlocked());
        for (QLabel* logo : {rig.main->LogoImage1, rig.main->LogoImage2}) {
            QCOMPARE(logo->size(), QSize(281, 40));
            QCOMPARE(logo->pixmap().size(), QSize(281, 40));
        }
        // The menu bar is drawn on its colour.
        const QImage bar = rig.main->menuBar()->grab().toImage();
        // Samples near the right end at half height, away from the menu entries at the left, where
        // only the bar's own colour is drawn.
        QCOMPARE(bar.pixelColor(bar.width() - 3, bar.height() / 2), TMainFrm::MenuColor());
        QCOMPARE(TMainFrm::MenuColor(), QColor(114, 255, 220));
    }

    // The reserved word unlocks the Tools menu and the status bar; anything else is a search.
    void keyword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("unlocks");
        // Blanks, tab, line end and letter case do not matter; any other difference, even one
        // letter or an umlaut, makes it an ordinary search.
        QTest::newRow("lower case, blanks around") << u"  kalvorndest  "_s << false << true;
        QTest::newRow("tab and line end, Enter") << u"\tKalVornDest\r"_s << true << true;
        QTest::newRow("one letter missing") << u"kalvorndes"_s << false << false;
        QTest::newRow("one letter more, Enter") << u"kalvorndestx"_s << true << false;
        QTest::newRow("blank inside") << u"kalvorn dest"_s << false << false;
        QTest::newRow("umlaut for a") << u"kälvorndest"_s << false << false;
    }
    void keyword()
    {
        QFETCH(QString, text);
        QFETCH(bool, enter);
        QFETCH(bool, unlocks);
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        // A customer is added so the search has a table to run on; a failed search then gives the
        // not-found message.
        rig.AddCustomer(u"1"_s, u"Muster"_s);
        TScriptedDialogs dialogs;
        // Only a failed search raises a message, so only then is one scripted.
        if (!unlocks)
            dialogs.ExpectMessage();
        rig.main->SearchEdit->setText(text);
        if (enter)
            QTest::keyClick(rig.main->SearchEdit, Qt::Key_Return);
        else
            QTest::mouseClick(rig.main->SearchBitBtn, Qt::LeftButton);
        QCOMPARE(rig.main->ToolsUnlocked(), unlocks);
        QCOMPARE(rig.main->Tools1->menuAction()->isVisible(), unlocks);
        QCOMPARE(!rig.main->StatusBar->isHidden(), unlocks);
        if (unlocks) {
            // An unlocking entry is cleared from the field; a failed search leaves the text
            // untouched.
            QVERIFY(rig.main->SearchEdit->text().isEmpty());
            QVERIFY(dialogs.messages.isEmpty());
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages[0].text, u"Kein Eintrag gefunden."_s);
            QCOMPARE(rig.main->SearchEdit->text(), text);
        }
    }

    void selectAllCustomers_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Ctrl+A, Tools hidden") << 0;
        QTest::newRow("context menu") << 1;
        QTest::newRow("Tools menu item") << 2;
    }
    void selectAllCustomers()
    {
        QFETCH(int, way);
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        for (int i = 1; i <= 4; ++i)
            rig.AddCustomer(QString::number(i));
        // Starts from the first record with nothing selected, so both the count and the final
        // record position come from the action.
        rig.main->KundenTable->First();
        rig.main->KundenDBGrid->ClearSelection();
        if (way == 0) {
            // The shortcut reaches the grid only in the active window, and with Tools hidden this
            // also shows it works without that menu.
            rig.main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(rig.main));
            QVERIFY(!rig.main->Tools1->menuAction()->isVisible());
            QTest::keyClick(rig.main->KundenDBGrid, Qt::Key_A, Qt::ControlModifier);
        } else if (way == 1) {
            rig.main->AlleauswhlenStrgA1->trigger();
        } else {
            rig.main->AlleKundenmarkieren1->trigger();
        }
        QCOMPARE(rig.main->KundenDBGrid->SelectedCount(), 4);
        // Selecting all leaves the cursor on the last of the four records.
        QCOMPARE(rig.main->KundenTable->RecNo(), 4);
    }

    void transferGuard_data()
    {
        QTest::addColumn<QString>("drive"); // "" none, "E-" E without medium, "E" E with a card
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no drive chosen")
            << u""_s << u"Kein Zugriff möglich"_s
            << u"Es ist noch kein Laufwerk für den Wechseldatenträger ausgewählt.\r"
               u"Bitte wählen Sie zuerst in den Einstellungen das Laufwerk aus."_s;
        QTest::newRow("E without medium")
            << u"E-"_s << u"Kein Zugriff möglich"_s
            << u"Auf Laufwerk E: kann nicht zugegriffen werden.\r"
               u"Prüfen Sie, ob sich ein Datenträger in dem Laufwerk befindet."_s;
        // The question names the medium as the user sees it: letter, label and mount path.
        QTest::newRow("E with a card") << u"E"_s << u"Sicherheitsabfrage"_s
                                       << u"Vor Übertragung der Kunden werden alle Daten auf\r"
                                          u"der Karte in Laufwerk E: gelöscht. Fortfahren ?\r"
                                          u"E: TQ5CARD<mount>"_s;
    }
    void transferGuard()
    {
        QFETCH(QString, drive);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Platform::TMappedDrives drives;
        QString card;
        // Runs before the window exists, so the settings and the drive provider are in place when
        // it reads them at start.
        TMainFrmRig rig([&](TTestHome& home) {
            card = home.MakeFolder(u"card"_s);
            if (drive == u"E"_s)
                drives.Add(u'E', card, Platform::TDriveType::Removable, u"TQ5CARD"_s);
            else if (drive == u"E-"_s)
                drives.AddWithoutMedium(u'E');
            // The provider points to a local object, so it is cleared again right after the click.
            Platform::SetDriveProvider(&drives);
            // An empty settings value stands for no drive chosen.
            WriteSettings(drive.isEmpty() ? QByteArray("[System]\r\nDataDrive= \r\n")
                                          : QByteArray("[System]\r\nDataDrive=E\r\n"));
        });
        QVERIFY(rig.Show());
        rig.AddCustomer(u"1"_s);
        // Data on the card that a confirmed transfer would delete; it must still be there after
        // every row.
        QVERIFY(WriteAll(card + u"/KEEP.DAT"_s, "x"));
        TScriptedDialogs dialogs;
        // No declines the question in the card row, so the card is never emptied.
        dialogs.ExpectMessage(QMessageBox::No);
        QTest::mouseClick(rig.main->TransferKdBitBtn, Qt::LeftButton);
        Platform::SetDriveProvider(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].title, title);
        // The expected text holds a placeholder for the mount path, replaced by the same form the
        // window shows.
        QCOMPARE(dialogs.messages[0].text, QString(text).replace(u"<mount>"_s, MountShown(card)));
        QVERIFY(QFile::exists(card + u"/KEEP.DAT"_s));
    }

    // A stick that took the card's letter since the card was chosen is not emptied: the transfer
    // stops with a message naming both media. A remembered medium that is garbled counts as none.
    void transferToAChangedMedium_data()
    {
        QTest::addColumn<QString>("onE");       // what is on E now: "card" or "stick"
        QTest::addColumn<QByteArray>("medium"); // the remembered medium's lines, "<card>" for its path
        // Whether the window still asks the usual question; otherwise it refuses with an
        // information box.
        QTest::addColumn<bool>("asked");
        QTest::newRow("the chosen card")
            << u"card"_s << QByteArray("DataDriveRoot=<card>/\r\nDataDriveLabel=TQ5CARD\r\n") << true;
        QTest::newRow("a stick took the letter")
            << u"stick"_s << QByteArray("DataDriveRoot=<card>/\r\nDataDriveLabel=TQ5CARD\r\n") << false;
        QTest::newRow("the card's folder, another label")
            << u"card-relabelled"_s << QByteArray("DataDriveRoot=<card>/\r\nDataDriveLabel=TQ5CARD\r\n")
            << false;
        QTest::newRow("nothing remembered") << u"stick"_s << QByteArray() << true;
        QTest::newRow("garbled medium")
            << u"stick"_s << QByteArray("DataDriveRoot=<card>\x01\r\nDataDriveLabel=TQ5CARD\r\n") << true;
    }
    void transferToAChangedMedium()
    {
        QFETCH(QString, onE);
        QFETCH(QByteArray, medium);
        QFETCH(bool, asked);
        Platform::TMappedDrives drives;
        QString card, stick;
        // Both folders always exist, so each row can check that neither lost its file.
        TMainFrmRig rig([&](TTestHome& home) {
            card = home.MakeFolder(u"card"_s);
            stick = home.MakeFolder(u"stick"_s);
            if (onE == u"card"_s)
                drives.Add(u'E', card, Platform::TDriveType::Removable, u"TQ5CARD"_s);
            else if (onE == u"card-relabelled"_s)
                drives.Add(u'E', card, Platform::TDriveType::Removable, u"PHOTOS"_s);
            else
                drives.Add(u'E', stick, Platform::TDriveType::Removable, u"STICK"_s);
            Platform::SetDriveProvider(&drives);
            // The settings file is Windows-1252, as the folder names in it (a user "Jürgen").
            WriteSettings("[System]\r\nDataDrive=E\r\n" + medium.replace("<card>", Win1252::Encode(card)));
        });
        QVERIFY(rig.Show());
        rig.AddCustomer(u"1"_s);
        QVERIFY(WriteAll(card + u"/KEEP.DAT"_s, "x"));
        QVERIFY(WriteAll(stick + u"/PHOTO.JPG"_s, "y"));
        TScriptedDialogs dialogs;
        // No declines the question; Ok closes the refusal box.
        dialogs.ExpectMessage(asked ? QMessageBox::No : QMessageBox::Ok);
        QTest::mouseClick(rig.main->TransferKdBitBtn, Qt::LeftButton);
        Platform::SetDriveProvider(nullptr);
        QCOMPARE(dialogs.messages.size(), 1);
        const Dialogs::TMessage& box = dialogs.messages[0];
        if (asked) {
            QCOMPARE(box.title, u"Sicherheitsabfrage"_s);
        } else {
            QCOMPARE(box.title, u"Kein Zugriff möglich"_s);
            QCOMPARE(int(box.icon), int(Dialogs::Icon::Information));
            // The message names the medium now on E by its current label and mount, and the
            // remembered one by its stored label and path.
            const QString now =
                onE == u"stick"_s ? u"E: STICK"_s + MountShown(stick) : u"E: PHOTOS"_s + MountShown(card);
            QCOMPARE(box.text, u"In Laufwerk E: liegt nicht mehr der gewählte Datenträger E: TQ5CARD"_s +
                                   MountShown(card) + u", sondern "_s + now +
                                   u".\rEs wurde nichts gelöscht. Bitte wählen Sie das "
                                   u"Laufwerk in den Einstellungen erneut aus."_s);
        }
        // Whether asked or refused, neither medium loses a file.
        QVERIFY(QFile::exists(card + u"/KEEP.DAT"_s));
        QVERIFY(QFile::exists(stick + u"/PHOTO.JPG"_s));
    }

    // What the report choice offers for the current test.
    void reportChoice_data()
    {
        QTest::addColumn<int>("mtnr");
        QTest::addColumn<QStringList>("titles");
        // Each test number maps to one list; numbers outside these groups, such as 0, 11 and 12,
        // offer nothing.
        const QStringList gas{u"Load-And-Tightness TestTRGI2018"_s};
        const QStringList wet{u"Drinking-water-plant-DIN-EN-806-4-wet"_s};
        const QStringList liquidGas{u"Load-and-Tightness-Test-Liquid-Gas-TRF"_s};
        QTest::newRow("1") << 1 << gas;
        QTest::newRow("2") << 2 << gas;
        QTest::newRow("6") << 6 << wet;
        QTest::newRow("7") << 7 << wet;
        QTest::newRow("8") << 8 << wet;
        QTest::newRow("13") << 13 << liquidGas;
        QTest::newRow("14") << 14 << liquidGas;
        QTest::newRow("0") << 0 << QStringList{};
        QTest::newRow("11") << 11 << QStringList{};
        QTest::newRow("12") << 12 << QStringList{};
    }
    void reportChoice()
    {
        QFETCH(int, mtnr);
        QFETCH(QStringList, titles);
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        rig.AddCustomer(u"1"_s);
        // Row data never holds 4, but the guard keeps the first test different from the second in
        // any case.
        rig.AddTest(mtnr == 4 ? 5 : 4); // another test first, so that the choice must follow the move
        rig.AddTest(mtnr);
        QCOMPARE(Items(rig.main->AvailFrmsComboBox), titles);
        // A non-empty choice selects its first entry; an empty one selects nothing.
        QCOMPARE(rig.main->AvailFrmsComboBox->currentIndex(), titles.isEmpty() ? -1 : 0);
        rig.main->MessungenTable->First();
        // Back on the first test, the list follows the record move and shows that test's form.
        QCOMPARE(Items(rig.main->AvailFrmsComboBox), QStringList{u"Heating-plant-check-acc-DIN18380"_s});
    }

    void frenchLiquidGasOpensTheFrenchForm()
    {
        // French is set in the settings before start, so the list is built with French titles and
        // the French form name.
        TMainFrmRig rig([](TTestHome&) { WriteSettings("[Main]\r\nLanguage=FRA\r\n"); });
        QVERIFY(rig.Show());
        RegisterSample(u"FRM_FR_DDGAS_TRF"_s);
        rig.AddCustomer(u"1"_s);
        rig.AddTest(13);
        QCOMPARE(Items(rig.main->AvailFrmsComboBox),
                 QStringList{u"Essai pression étanchéité gaz liquéfié TRF"_s});
        // Called directly, as the button would; the created form is the registered sample.
        rig.main->FormShowBitBtnClick();
        QVERIFY(rig.main->CurrentReportForm());
        QCOMPARE(rig.main->CurrentReportForm()->objectName(), u"FRM_FR_DDGAS_TRF"_s);
        // Hidden so the top-level form does not stay on screen after the test.
        rig.main->CurrentReportForm()->hide();
    }

    // Rebuilding the catalogue (a change of language) keeps the list's position.
    void languageChangeKeepsThePosition()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        // Builds the catalogue in the current language; seven entries are expected.
        BuildReportCatalogue();
        QCOMPARE(rig.main->AvailFrmsComboBox->count(), 7);
        rig.main->AvailFrmsComboBox->setCurrentIndex(3);
        // Both the global and the applied language change, so the list is rebuilt in German.
        Language = u"DEU"_s;
        ApplyLanguage(Language);
        QCOMPARE(Items(rig.main->AvailFrmsComboBox).first(), u"Belastungs-Dichtheitsprüfung-TRGI2018"_s);
        QCOMPARE(rig.main->AvailFrmsComboBox->currentIndex(), 3);
        QCOMPARE(rig.main->AvailFrmsComboBox->currentText(), u"Kanalprüfung-nach-DIN-EN1610"_s);
        // The global is set back for later tests; the list itself stays German until this rig is
        // gone.
        Language = u"ENG"_s;
    }

    // "Formular anzeigen": the new form replaces the current one, takes the base window's two
    // captions, stays on top without blocking; the list is rebuilt.
    void formShowReplacesTheCurrentForm()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        RegisterSample(u"FRM_EN_BDTRGI2008"_s);
        // The base window is found by its registered name; its captions are set here so the copy
        // can be checked.
        auto* master = qobject_cast<TReportMasterFrm*>(Windows::Find(u"ReportMasterFrm"_s));
        QVERIFY(master);
        master->PDFFrmBitBtn->setText(u"Create PDF"_s);
        master->VorgabeSpeichernCheckBox->setText(u"Save as default"_s);

        rig.AddCustomer(u"1"_s);
        rig.AddTest(1);
        QTest::mouseClick(rig.main->FormShowBitBtn, Qt::LeftButton);
        // A guarded pointer, so replacing the form can be seen as it becoming null.
        QPointer<QWidget> first = rig.main->CurrentReportForm();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        // The stays-on-top check is on the window flag, which this form does not carry.
        QVERIFY(!(first->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(first->findChild<QPushButton*>(u"PDFFrmBitBtn"_s)->text(), u"Create PDF"_s);
        QCOMPARE(first->findChild<QCheckBox*>(u"VorgabeSpeichernCheckBox"_s)->text(), u"Save as default"_s);

        // With no entry chosen, showing does nothing and keeps the open form.
        rig.main->AvailFrmsComboBox->setCurrentIndex(-1);
        rig.main->FormShowBitBtnClick(); // nothing chosen: nothing opens
        QCOMPARE(rig.main->CurrentReportForm(), first.data());
        rig.main->AvailFrmsComboBox->setCurrentIndex(0);
        rig.main->FormShowBitBtnClick();
        // Choosing again deletes the first form and creates a new one, and the list comes back to
        // the same index.
        QVERIFY(!first);
        QVERIFY(rig.main->CurrentReportForm());
        QCOMPARE(rig.main->AvailFrmsComboBox->currentIndex(), 0);

        // A form this build does not carry: the message, and the open one stays.
        QPointer<QWidget> second = rig.main->CurrentReportForm();
        // A registered name with an empty factory cannot create the form; the message follows and
        // the open form is kept.
        RegisterReportFormClass(u"TFRM_EN_BDTRGI2008"_s, {});
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        rig.main->FormShowBitBtnClick();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.startsWith(u"Das Formular kann nicht angezeigt werden."_s));
        QVERIFY(second);
        QCOMPARE(rig.main->CurrentReportForm(), second.data());
        second->hide();
    }

    void greyFormula_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("grey");
        QTest::newRow("black") << QColor(0, 0, 0) << 96;
        QTest::newRow("white") << QColor(255, 255, 255) << 223;
        QTest::newRow("red") << QColor(255, 0, 0) << 138;
        // The rows cover black, white and sums that leave a remainder, so a change in rounding
        // shows here.
        QTest::newRow("sum not divisible") << QColor(10, 20, 31) << 106;
        QTest::newRow("odd third") << QColor(3, 0, 0) << 96;
    }
    void greyFormula()
    {
        QFETCH(QColor, colour);
        QFETCH(int, grey);
        // Every pixel gets the same colour, so any one pixel tells the result.
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(colour);
        const QImage out = TMainFrm::DisabledGlyph(picture);
        QCOMPARE(out.pixelColor(1, 1), QColor(grey, grey, grey));
    }

    // The show step gives the eight buttons their grey pictures; a picture that is not square
    // ends the run there.
    void disabledPictures()
    {
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        for (QPushButton* b : {rig.main->KdEditBitBtn, rig.main->KdPostBitBtn, rig.main->KdCancelBitBtn,
                               rig.main->KdAppendBitBtn, rig.main->KdDeleteBitBtn, rig.main->MeEditBitBtn,
                               rig.main->MeCancelBitBtn, rig.main->MePostBitBtn}) {
            const QIcon icon = b->icon();
            QVERIFY2(!icon.availableSizes(QIcon::Disabled).isEmpty(), qPrintable(b->objectName()));
            // Both sizes are converted to one format, so the pixel values compare directly.
            const QImage normal =
                icon.pixmap(16, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage disabled =
                icon.pixmap(16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage expected = TMainFrm::DisabledGlyph(normal);
            // The opaque pixels of the picture, where the grey is exact.
            int opaque = 0;
            for (int y = 0; y < normal.height(); ++y)
                for (int x = 0; x < normal.width(); ++x)
                    if (qAlpha(normal.pixel(x, y)) == 255) {
                        ++opaque;
                        QCOMPARE(disabled.pixel(x, y), expected.pixel(x, y));
                    }
            // Guards against a picture with no opaque pixels, where the loop would check nothing.
            QVERIFY(opaque > 0);
        }

        // The square one is converted, the wide one stops the run, and the one after it is never
        // reached.
        QPushButton square, wide, after;
        QPixmap block(8, 8);
        block.fill(Qt::red);
        QPixmap bar(16, 8);
        bar.fill(Qt::red);
        square.setIcon(QIcon(block));
        wide.setIcon(QIcon(bar));
        after.setIcon(QIcon(block));
        TMainFrm::AddDisabledGlyphs({&square, &wide, &after});
        // An all-red picture gives the same grey as the red row of the formula test.
        QCOMPARE(square.icon().pixmap(8, QIcon::Disabled).toImage().pixelColor(4, 4), QColor(138, 138, 138));
        QVERIFY(wide.icon().availableSizes(QIcon::Disabled).isEmpty());
        QVERIFY(after.icon().availableSizes(QIcon::Disabled).isEmpty());
    }

    void menuEntriesOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Programm") << u"ProgramSettings1"_s << u"SettingsFrm"_s;
        QTest::newRow("Sprache") << u"Language1"_s << u"LangSettingsFrm"_s;
        QTest::newRow("Demodaten") << u"Demodata1"_s << u"DemoDataFrm"_s;
    }
    void menuEntriesOpenTheirDialogs()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        TMainFrmRig rig;
        QVERIFY(rig.Show());
        QString shown;
        bool modal = false;
        // The zero timer fires inside the modal loop that the action starts; it records the dialog
        // and rejects it so the trigger returns. Without a modal dialog the name stays empty and
        // the check fails.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = box->objectName();
                modal = box->isModal();
                box->reject();
            }
        });
        rig.main->findChild<QAction*>(action)->trigger();
        QCOMPARE(shown, dialog);
        QVERIFY(modal);
    }

    // A damaged database file: the message, and the program goes on with what the store allows.
    void damagedDatabase()
    {
        // Builds a real database before start, large enough to span many pages, then overwrites
        // one page in the middle.
        TMainFrmRig rig([](TTestHome&) {
            TDatabase db;
            const QString path = TDatabase::DatabasePath();
            db.CreateDatabase(path);
            db.OpenTables(path);
            db.Database->StartTransaction();
            // One transaction for all rows keeps the setup short.
            for (int i = 0; i < 3000; ++i) {
                db.KundenTable->Append();
                db.KundenTable->FieldByName(u"KN"_s).SetAsString(QString::number(i));
                db.KundenTable->FieldByName(u"K1"_s).SetAsString(u"Kunde mit langem Namen %1"_s.arg(i));
                db.KundenTable->Post();
            }
            db.Database->Commit();
            // The tables are closed so the file can be changed on disk.
            db.CloseTables();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Middle page on a page boundary: a file of 409600 bytes has 100 pages of 4096, so
            // page 50 at offset 204800 is overwritten.
            QVERIFY(file.seek((file.size() / 4096 / 2) * 4096));
            file.write(QByteArray(4096, '\xA5'));
        });
        // Shown directly and left a moment to start.
        rig.main->show();
        QTest::qWait(50);
        // The damaged rows lie inside the file: they come to light when a search reads them, with
        // the store's error for the search and then, once, the message.
        TScriptedDialogs dialogs;
        // Two boxes are scripted: the store's error for the search, then the window's own message.
        dialogs.ExpectMessage();
        dialogs.ExpectMessage();
        rig.main->SearchEdit->setText(u"xyz"_s);
        rig.main->SearchBitBtnClick();
        // Waits for both boxes, since they can come in after the search call returns.
        QTRY_COMPARE(dialogs.messages.size(), 2);
        QVERIFY2(dialogs.messages[0].text.contains(u"ist beschädigt und muss repariert werden"_s),
                 qPrintable(dialogs.messages[0].text));
        QCOMPARE(dialogs.messages[1].title, u"Datenbankfehler"_s);
        QCOMPARE(dialogs.messages[1].text,
                 u"Die Datenbank wurde beschädigt.\rBitte führen Sie die Reparaturfunktion aus."_s);
        QCOMPARE(int(dialogs.messages[1].icon), int(Dialogs::Icon::Information));
        // A second search brings only the store's error; the window's message is shown once.
        dialogs.ExpectMessage();
        rig.main->SearchBitBtnClick();
        QTest::qWait(50);
        QCOMPARE(dialogs.messages.size(), 3); // the store's error again, the message not
        // The program is still there with the tables open.
        QVERIFY(rig.main->isVisible());
        // The tables stay open, and the reserved word still unlocks the tools.
        QVERIFY(rig.main->KundenTable->Active());
        rig.main->SearchEdit->setText(u"kalvorndest"_s);
        rig.main->SearchBitBtnClick();
        QVERIFY(rig.main->ToolsUnlocked());
    }
};

// Creates the application and runs every slot of the class in declaration order.
TQ5_TEST(TMainFrmTest)
#include "tst_MainFrm.moc"
