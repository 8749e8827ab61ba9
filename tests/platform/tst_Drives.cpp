#include "platform/Platform.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;
using Platform::TDriveType;

class TDrivesTest : public QObject
{
    Q_OBJECT

    TTestHome m_home;

private slots:
    void cleanup() { Platform::SetDriveProvider(nullptr); }

    // "C" is the root; removable volumes follow from "D" on in the order of their mount points. The
    // root's disk bound again below /media gets no letter.
    void lettersFromTheMountsTable()
    {
        const QByteArray mounts = ReadAll(QStringLiteral(TQ5_FIXTURES "/mounts"));
        QVERIFY(!mounts.isEmpty());
        const QStringList removableDisks{u"/dev/sdd1"_s, u"/dev/sde1"_s};
        const auto drives = Platform::DrivesFromMounts(
            mounts, [&](const QString& device) { return removableDisks.contains(device); });
        QStringList seen;
        for (const auto& d : drives)
            seen.append(QString(d.letter) + u' ' + d.root + u' ' + d.fileSystem);
        QCOMPARE(seen, (QStringList{
                           u"C / EXT4"_s,
                           u"D /media/anna/A/ VFAT"_s,
                           u"E /media/anna/MY CARD/ VFAT"_s,
                           u"F /mnt/reader/ VFAT"_s,
                           u"G /run/media/anna/STICK/ VFAT"_s,
                       }));
        QCOMPARE(int(drives[0].type), int(TDriveType::Fixed));
        for (qsizetype i = 1; i < drives.size(); ++i)
            QCOMPARE(int(drives[i].type), int(TDriveType::Removable));
        // /mnt/stale now holds the fixed disk mounted over the removable one: no letter.
    }

    // A volume keeps its letter while it stays mounted: a stick mounted later at a path that sorts
    // first takes a free letter, not the card's. A letter comes free only when its volume goes.
    void volumesKeepTheirLettersWhileMounted()
    {
        const QByteArray root = "/dev/vda1 / ext4 rw 0 0\n";
        const QByteArray card = "/dev/sdb1 /media/anna/TQ5CARD vfat rw 0 0\n";
        const QByteArray stick = "/dev/sdc1 /media/anna/AAA-STICK vfat rw 0 0\n";
        const QByteArray other = "/dev/sdd1 /media/anna/BACKUP vfat rw 0 0\n";
        auto lettered = [](const QList<Platform::TDriveInfo>& drives) {
            QStringList out;
            for (const auto& d : drives)
                out.append(QString(d.letter) + u' ' + d.root);
            return out;
        };
        Platform::TLetterTable letters;
        QCOMPARE(lettered(Platform::DrivesFromMounts(root + card, {}, &letters)),
                 (QStringList{u"C /"_s, u"D /media/anna/TQ5CARD/"_s}));
        QCOMPARE(lettered(Platform::DrivesFromMounts(root + stick + card, {}, &letters)),
                 (QStringList{u"C /"_s, u"D /media/anna/TQ5CARD/"_s, u"E /media/anna/AAA-STICK/"_s}));
        // The card goes: its letter is free for the next new volume, the stick stays on E.
        QCOMPARE(lettered(Platform::DrivesFromMounts(root + stick, {}, &letters)),
                 (QStringList{u"C /"_s, u"E /media/anna/AAA-STICK/"_s}));
        QCOMPARE(lettered(Platform::DrivesFromMounts(root + stick + other, {}, &letters)),
                 (QStringList{u"C /"_s, u"D /media/anna/BACKUP/"_s, u"E /media/anna/AAA-STICK/"_s}));
        // Without a table the order of the mount points decides, as in a fresh run.
        QCOMPARE(lettered(Platform::DrivesFromMounts(root + stick + card, {})),
                 (QStringList{u"C /"_s, u"D /media/anna/AAA-STICK/"_s, u"E /media/anna/TQ5CARD/"_s}));
        // A letter asked for ahead (the card's of the last run) is given when its volume appears.
        Platform::TLetterTable preferred{{u"/media/anna/TQ5CARD/"_s, u'F'}};
        QCOMPARE(lettered(Platform::DrivesFromMounts(root + stick + card, {}, &preferred)),
                 (QStringList{u"C /"_s, u"D /media/anna/AAA-STICK/"_s, u"F /media/anna/TQ5CARD/"_s}));
    }

    void emptyOrBrokenMountsTable()
    {
        QVERIFY(Platform::DrivesFromMounts(QByteArray(), {}).isEmpty());
        QVERIFY(
            Platform::DrivesFromMounts(QByteArray::fromRawData("garbage\n\x00\xff x\n", 12), {}).isEmpty());
    }

    // The system's own drives: there is a "C" for the root (Windows: the system drive), and it is
    // readable.
    void systemDrivesHaveTheRoot()
    {
        const auto c = Platform::Drive(u'c');
        QVERIFY(c.has_value());
#ifdef Q_OS_WIN
        QCOMPARE(c->root, u"C:/"_s);
#else
        QCOMPARE(c->root, u"/"_s);
#endif
        qint64 total = 0;
        QVERIFY(Platform::DriveTotalSize(u'C', &total));
        QVERIFY(total > 0);
    }

    void mappedDrives_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("root"); // "<card>" for the mapped folder
        QTest::newRow("upper case") << QChar(u'E') << true << u"<card>"_s;
        QTest::newRow("lower case") << QChar(u'e') << true << u"<card>"_s;
        QTest::newRow("without medium") << QChar(u'F') << false << u"?"_s;
        QTest::newRow("folder gone") << QChar(u'G') << false << u"?"_s;
        QTest::newRow("missing") << QChar(u'H') << false << QString();
        QTest::newRow("blank") << QChar(u' ') << false << QString();
        QTest::newRow("digit") << QChar(u'1') << false << QString();
        QTest::newRow("umlaut") << QChar(u'Ä') << false << QString();
    }
    void mappedDrives()
    {
        QFETCH(QChar, letter);
        QFETCH(bool, readable);
        QFETCH(QString, root);
        const QString card = m_home.MakeFolder(u"card"_s);
        const QString gone = m_home.MakeFolder(u"gone"_s);
        Platform::TMappedDrives drives;
        drives.Add(u'E', card, TDriveType::Removable, u"TQ5"_s, u"FAT32"_s, 64 << 20, 20 << 20);
        drives.AddWithoutMedium(u'F');
        drives.Add(u'G', gone);
        QVERIFY(QDir(gone).removeRecursively());
        Platform::SetDriveProvider(&drives);

        qint64 total = -1;
        QCOMPARE(Platform::DriveTotalSize(letter, &total), readable);
        if (readable)
            QCOMPARE(total, qint64(64 << 20));
        const QString got = Platform::DriveRoot(letter);
        if (root == u"<card>"_s)
            QCOMPARE(got, card + u'/');
        else if (root == u"?"_s)
            QVERIFY(!got.isEmpty() && !QFileInfo::exists(got)); // a root, but nothing to be read there
        else
            QCOMPARE(got, root);
    }

    void mappedDriveListAndSizes()
    {
        const QString card = m_home.MakeFolder(u"card2"_s);
        Platform::TMappedDrives drives;
        drives.Add(u'k', card, TDriveType::Removable, u"KARTE"_s, u"FAT"_s);
        drives.AddWithoutMedium(u'D', TDriveType::CDRom);
        Platform::SetDriveProvider(&drives);
        const auto list = Platform::Drives();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].letter, QChar(u'D'));
        QVERIFY(!list[0].mediumPresent);
        QCOMPARE(int(list[0].type), int(TDriveType::CDRom));
        QCOMPARE(list[1].letter, QChar(u'K'));
        QCOMPARE(list[1].label, u"KARTE"_s);
        QCOMPARE(list[1].fileSystem, u"FAT"_s);
        // Sizes left open are those of the file system the folder lies on.
        QVERIFY(list[1].total > 0);
        QVERIFY(list[1].free >= 0 && list[1].free <= list[1].total);
    }

    // Only a removable drive is a card, and never one whose folder is a system or program folder
    // or lies above one. Stand-ins in the test home take the place of the system's folders.
    void cardFault_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("root"); // below the test home; "" for a drive without a folder
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("inTheWay");
        const int none = int(Platform::TCardFault::None);
        const int notRemovable = int(Platform::TCardFault::NotRemovable);
        const int system = int(Platform::TCardFault::SystemFolder);
        const int removable = int(TDriveType::Removable);
        QTest::newRow("removable") << removable << u"media/CARD"_s << none << QString();
        for (TDriveType t : {TDriveType::Fixed, TDriveType::Remote, TDriveType::CDRom, TDriveType::RamDisk,
                             TDriveType::Unknown, TDriveType::NoRootDir})
            QTest::addRow("type %d", int(t)) << int(t) << u"media/CARD"_s << notRemovable << QString();
        QTest::newRow("the root stand-in") << removable << u"root"_s << system << u"root"_s;
        QTest::newRow("above the root stand-in") << removable << QString(u"."_s) << system << u"root"_s;
        QTest::newRow("below the root stand-in") << removable << u"root/media"_s << none << QString();
        QTest::newRow("the data folder") << removable << u"data/prog"_s << system << u"data/prog"_s;
        QTest::newRow("above the data folder") << removable << u"data"_s << system << u"data/prog"_s;
#ifndef _WIN32 // Windows makes a shortcut, which the file system does not follow
        QTest::newRow("a link to the data folder") << removable << u"link"_s << system << u"data/prog"_s;
#endif
        // A folder whose name begins like the data folder's is no folder above it.
        QTest::newRow("name alike") << removable << u"data/prog2"_s << none << QString();
        QTest::newRow("no folder") << removable << QString() << system << QString();
    }
    void cardFault()
    {
        QFETCH(int, type);
        QFETCH(QString, root);
        QFETCH(int, fault);
        QFETCH(QString, inTheWay);
        TTestHome home;
        const QString base = home.MakeFolder(u"scratch"_s);
        for (const QString& f : {u"media/CARD"_s, u"root/media"_s, u"data/prog"_s, u"data/prog2"_s})
            QVERIFY(QDir(base).mkpath(f));
        QVERIFY(QFile::link(base + u"/data/prog"_s, base + u"/link"_s));
        Platform::TMappedDrives drives;
        drives.systemFolders << base + u"/root"_s;
        Platform::SetDriveProvider(&drives);
        Platform::TDriveInfo drive;
        drive.letter = u'E';
        drive.type = TDriveType(type);
        drive.root = root.isNull() ? QString() : base + u'/' + root + u'/';
        QString folder;
        QCOMPARE(int(Platform::CardFault(drive, {base + u"/data/prog"_s}, &folder)), fault);
        if (!inTheWay.isEmpty())
            QCOMPARE(folder, QDir::toNativeSeparators(QFileInfo(base + u'/' + inTheWay).canonicalFilePath()));
    }

    // The real system's folders always count, also when tests add stand-ins.
    void systemFoldersAreRootAndHome()
    {
        Platform::TMappedDrives drives;
        drives.systemFolders << m_home.MakeFolder(u"stand-in"_s);
        for (Platform::TDriveProvider* provider : {static_cast<Platform::TDriveProvider*>(nullptr),
                                                   static_cast<Platform::TDriveProvider*>(&drives)}) {
            Platform::SetDriveProvider(provider);
            const QStringList folders = Platform::SystemFolders();
            QVERIFY(folders.contains(QDir::rootPath()));
            QVERIFY(folders.contains(QDir::homePath()));
        }
        QVERIFY(Platform::SystemFolders().contains(m_home.path() + u"/stand-in"_s));
    }
};

TQ5_TEST(TDrivesTest)
#include "tst_Drives.moc"
