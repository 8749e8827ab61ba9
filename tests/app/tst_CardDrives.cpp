#include "app/TSettingsFrm.h"
#include "card/CardExchange.h"
#include "card/TCardImport.h"
#include "dialogs/TWaitFrm.h"
#include "platform/Platform.h"
#include "shell/uGlobal.h"
#include "store/TDatabase.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"
#include "views/TCardWindowReport.h"
#include "views/TDemoDataFrm.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The card operations: each reads, empties or writes the card's folder.
enum class TOperation
{
    Import,    // "Von Karte laden"
    Transfer,  // "Auf Karte speichern": empties the card, writes the customer files
    Clearing,  // demo data window: delete every file on the card
    DemoFiles, // demo data window: write demonstration files onto the card
    DemoData   // settings: replace the card's files by those of the Demodata folder
};

// What stands on the card's letter E.
enum class TDrive
{
    Card,            // a removable medium: the only one the operations may use
    FixedDisk,       // a fixed disk
    RootFolder,      // a stand-in for the system's root folder
    DataFolder,      // the program's data folder
    AboveDataFolder, // the folder that holds the data folder
    HomeFolder,      // the user's home folder
    DocumentsFolder, // the user's documents, a folder under home
    NoMedium,        // the chosen card's letter, with no medium in it
    OtherMedium      // another stick that took the chosen card's letter
};

// The top level of a folder: each file with its bytes and permissions, each folder by name.
QStringList Snapshot(const QString& folder)
{
    QStringList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir())
            out << e.fileName() + u'/';
        else
            out << e.fileName() + u' ' + QString::number(int(e.permissions()), 16) + u' ' +
                       QString::fromLatin1(ReadAll(e.filePath()).toHex());
    }
    return out;
}

// The names at the top level of a folder, folders with a "/", in byte order.
QStringList Names(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& e :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        out << e.fileName() + (e.isDir() ? u"/"_s : QString());
    out.sort();
    return out;
}

// A folder as a card operation would see it: a measurement file, a hidden and a read-only file,
// a sub-folder.
void Bait(const QString& folder)
{
    QVERIFY(WriteAll(folder + u"/TQ5_1.DAT"_s, "KN=BAIT-1\r\nK1=K\xf6"
                                               "der\r\nMT=1\r\nSD=01.02.11\r\n"
                                               "SU=08:00:00\r\nIN=10\r\nSM=\r\n0;1.5\r\nEM=\r\n"));
    QVERIFY(WriteAll(folder + u"/.hidden"_s, "h"));
    QVERIFY(WriteAll(folder + u"/readonly.txt"_s, "r"));
    QVERIFY(
        QFile::setPermissions(folder + u"/readonly.txt"_s, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    QVERIFY(WriteAll(folder + u"/sub/inner.txt"_s, "i"));
}

QString Native(const QString& folder)
{
    return QDir::toNativeSeparators(QFileInfo(folder).canonicalFilePath());
}

} // namespace

// Only a removable medium is a card: every card operation on every other drive stops with a
// message naming the drive and why, and leaves the folder behind the letter as it was.
class TCardDriveRuleTest : public QObject
{
    Q_OBJECT
private slots:
    void onlyTheChosenRemovableMediumIsACard_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("drive");
        const QList<QPair<const char*, TOperation>> operations{{"import", TOperation::Import},
                                                               {"transfer", TOperation::Transfer},
                                                               {"clearing", TOperation::Clearing},
                                                               {"demo files", TOperation::DemoFiles},
                                                               {"demo data", TOperation::DemoData}};
        const QList<QPair<const char*, TDrive>> drives{{"removable card", TDrive::Card},
                                                       {"fixed disk", TDrive::FixedDisk},
                                                       {"root folder", TDrive::RootFolder},
                                                       {"data folder", TDrive::DataFolder},
                                                       {"above the data folder", TDrive::AboveDataFolder},
                                                       {"home folder", TDrive::HomeFolder},
                                                       {"documents under home", TDrive::DocumentsFolder},
                                                       {"letter without medium", TDrive::NoMedium},
                                                       {"other medium on the letter", TDrive::OtherMedium}};
        for (const auto& [opName, op] : operations)
            for (const auto& [driveName, drive] : drives)
                QTest::addRow("%s, %s", opName, driveName) << int(op) << int(drive);
    }
    void onlyTheChosenRemovableMediumIsACard()
    {
        QFETCH(int, operation);
        QFETCH(int, drive);
        const auto op = TOperation(operation);
        const auto kind = TDrive(drive);

        TTestHome home;
        Platform::TMappedDrives drives;
        Platform::SetDriveProvider(&drives);
        struct TRestore
        {
            ~TRestore()
            {
                Platform::SetDriveProvider(nullptr);
                DataDrive = u' ';
                DataDriveMedium = {};
                NoProt = false;
            }
        } restore;
        NoProt = true;

        // The card the user chose, remembered with its medium.
        const QString card = home.MakeFolder(u"media/CARD"_s);
        drives.Add(u'E', card, Platform::TDriveType::Removable, u"CARD"_s);
        ChooseDataDrive(u'E');
        const TCardMedium chosen = DataDriveMedium;

        // What stands on E now, and the folder behind it.
        QString bait = card;
        QString expected; // a part of the refusal
        switch (kind) {
        case TDrive::Card:
            break;
        case TDrive::FixedDisk:
            bait = home.MakeFolder(u"disk"_s);
            drives.Add(u'E', bait, Platform::TDriveType::Fixed, u"DATA"_s, u"EXT4"_s);
            expected = u"Laufwerk E: DATA"_s + MountShown(bait) + u" ist kein Wechseldatenträger."_s;
            break;
        case TDrive::RootFolder:
            bait = home.MakeFolder(u"root"_s);
            drives.systemFolders << bait;
            drives.Add(u'E', bait, Platform::TDriveType::Removable, u"ROOT"_s);
            expected = u"enthält den Ordner "_s + Native(bait) + u" des Systems"_s;
            break;
        case TDrive::DataFolder:
            bait = GetDataFolder();
            drives.Add(u'E', bait, Platform::TDriveType::Removable);
            expected = u"enthält den Ordner "_s + Native(bait) + u" des Systems"_s;
            break;
        case TDrive::AboveDataFolder:
            bait = QFileInfo(GetDataFolder()).path();
            drives.Add(u'E', bait, Platform::TDriveType::Removable);
            expected = u"enthält den Ordner "_s + Native(GetDataFolder()) + u" des Systems"_s;
            break;
        case TDrive::HomeFolder:
            bait = QDir::homePath();
            drives.Add(u'E', bait, Platform::TDriveType::Removable);
            expected = u"enthält den Ordner "_s + Native(bait) + u" des Systems"_s;
            break;
        case TDrive::DocumentsFolder:
            bait = GetSpecialFolder(CSIDL_PERSONAL);
            QVERIFY(QDir().mkpath(bait));
            drives.Add(u'E', bait, Platform::TDriveType::Removable, u"DOCS"_s);
            expected = u"enthält den Ordner "_s + Native(bait) + u" des Systems"_s;
            break;
        case TDrive::NoMedium:
            drives.AddWithoutMedium(u'E');
            expected = op == TOperation::Transfer
                           ? u"liegt nicht mehr der gewählte Datenträger"_s
                           : u"Keine Karte in Laufwerk E: \u2013 bitte die Karte einlegen."_s;
            break;
        case TDrive::OtherMedium:
            bait = home.MakeFolder(u"media/STICK"_s);
            drives.Add(u'E', bait, Platform::TDriveType::Removable, u"STICK"_s);
            expected = u"In Laufwerk E: liegt nicht mehr der gewählte Datenträger E: CARD"_s;
            break;
        }
        // A settings file naming these drives names their medium too: only the rule refuses them.
        if (kind != TDrive::NoMedium && kind != TDrive::OtherMedium)
            ChooseDataDrive(u'E');
        else
            QCOMPARE(DataDriveMedium, chosen);
        Bait(bait);
        if (bait != card)
            Bait(card);
        const QString demo = GetDataFolder() + u"/Demodata"_s;
        QVERIFY(WriteAll(demo + u"/TQ5_0009.DAT"_s, "KN=DEMO\r\n"));

        QTemporaryDir scratch;
        TDatabase db;
        db.OpenOrCreate(scratch.filePath(u"T.DB"_s));
        db.KundenTable->Append();
        db.KundenTable->FieldByName(u"KN"_s).SetAsString(u"K-1"_s);
        db.KundenTable->Post();
        const TBookmark customer = db.KundenTable->GetBookmark();
        TWaitFrm wait;
        TCardImport importer;
        TCardWindowReport report;
        report.waitFrm = &wait;
        const TCardHost host{&db, &report, &importer};

        // The windows are made first: they read and write settings of their own when they come
        // and go, which is no card operation.
        std::unique_ptr<TDemoDataFrm> demoFrm;
        std::unique_ptr<TSettingsFrm> settingsFrm;
        if (op == TOperation::Clearing || op == TOperation::DemoFiles) {
            demoFrm = std::make_unique<TDemoDataFrm>();
            demoFrm->Memo1->setPlainText(u"KN;Name\nDEMO-1;Muster\n"_s);
            demoFrm->show();
            demoFrm->Edit1->setText(u"1"_s);
        } else if (op == TOperation::DemoData) {
            settingsFrm = std::make_unique<TSettingsFrm>();
        }

        const QStringList before = Snapshot(bait);
        const QStringList cardBefore = Snapshot(card);
        const bool proceeds = kind == TDrive::Card;
        TScriptedDialogs dialogs;
        if (!proceeds) {
            dialogs.ExpectMessage();
        } else if (op == TOperation::Transfer || op == TOperation::DemoData) {
            dialogs.ExpectMessage(QMessageBox::Yes);
            dialogs.ExpectMessage();
        }
        switch (op) {
        case TOperation::Import:
            LoadMesFromCard(host);
            break;
        case TOperation::Transfer:
            TransferCustomersToCard(host, {customer});
            break;
        case TOperation::Clearing:
            demoFrm->Button1Click();
            break;
        case TOperation::DemoFiles:
            demoFrm->Button2Click();
            break;
        case TOperation::DemoData:
            settingsFrm->Button8Click();
            break;
        }
        QVERIFY(dialogs.Done());

        if (!proceeds) {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(int(dialogs.messages[0].icon), int(Dialogs::Icon::Information));
            QVERIFY2(dialogs.messages[0].text.contains(expected), qPrintable(dialogs.messages[0].text));
            QCOMPARE(Snapshot(bait), before);
            QCOMPARE(Snapshot(card), cardBefore);
            QCOMPARE(db.KundenTable->RecordCount(), 1);
            return;
        }
        // The card itself: each operation does its work there, and only in its root folder.
        switch (op) {
        case TOperation::Import:
            QCOMPARE(Snapshot(card), cardBefore);
            QVERIFY(db.KundenTable->Locate(u"KN"_s, u"BAIT-1"_s));
            break;
        case TOperation::Transfer:
            QCOMPARE(Names(card), (QStringList{u"TQ5_1.DAT"_s, u"sub/"_s}));
            QVERIFY(ReadAll(card + u"/TQ5_1.DAT"_s).startsWith("KN=K-1 "));
            break;
        case TOperation::Clearing:
            QCOMPARE(Names(card), QStringList{u"sub/"_s});
            break;
        case TOperation::DemoFiles:
            QCOMPARE(Names(card), (QStringList{u".hidden"_s, u"TQ5_0001.DAT"_s, u"TQ5_1.DAT"_s,
                                               u"readonly.txt"_s, u"sub/"_s}));
            break;
        case TOperation::DemoData:
            QCOMPARE(Names(card), (QStringList{u"TQ5_0009.DAT"_s, u"sub/"_s}));
            break;
        }
        QCOMPARE(ReadAll(card + u"/sub/inner.txt"_s), QByteArray("i"));
    }
};

TQ5_TEST(TCardDriveRuleTest)
#include "tst_CardDrives.moc"
