// The card import through Windows' own drives, under Wine (scripts/test-windows.sh): the prefix
// maps a scratch folder as the removable drive E: and an empty card reader as F:. The other card
// tests go through mapped drives; these go through the system's drive list, as on a user's desk.
#if defined(_WIN32) || defined(WIN32) // WIN32 for moc, which knows no compiler macros

#include "dialogs/ErrorGuard.h"
#include "shell/uGlobal.h"
#include "tests/card/CardRig.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QChar Letter(const char* variable)
{
    const QString letter = qEnvironmentVariable(variable);
    return letter.size() == 1 ? letter.at(0) : QChar();
}
} // namespace

class TWindowsCardTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY2(!Letter("TQ5_WINE_CARD_DRIVE").isNull() && !Letter("TQ5_WINE_EMPTY_DRIVE").isNull(),
                 "run through scripts/test-windows.sh, which maps the drives these tests use");
    }
    void cleanup() { Platform::SetDriveProvider(nullptr); }

    // A card in the removable drive: its tests are stored, as through a mapped drive.
    void importFromTheRemovableDrive()
    {
        TCardRig rig;
        Platform::SetDriveProvider(nullptr); // the system's drives
        const QChar card = Letter("TQ5_WINE_CARD_DRIVE");
        const QString root = Platform::DriveRoot(card);
        QVERIFY(!root.isEmpty());
        const QString source = QStringLiteral(TQ5_FIXTURES) + u"/blocks/card/KUNDE17.DAT"_s;
        QFile::remove(root + u"KUNDE17.DAT"_s);
        QVERIFY(QFile::copy(source, root + u"KUNDE17.DAT"_s));
        const auto removeCard = qScopeGuard([&] { QFile::remove(root + u"KUNDE17.DAT"_s); });
        DataDrive = card;
        TScriptedDialogs dialogs;
        QVERIFY(Guarded(nullptr, [&] { LoadMesFromCard(rig.host); }));
        QVERIFY2(rig.Count(u"MessdatenTable"_s) > 0, qPrintable(rig.protocol.join(u'\n')));
        QCOMPARE(rig.Dump().split(u'\n'),
                 FixtureLines(QStringLiteral(TQ5_FIXTURES) + u"/blocks/expected.txt"_s));
    }

    // A card reader without a card and a letter no drive has: the message the Linux build gives
    // through its mapped drives, nothing stored.
    void noMediumOrNoDrive_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("card reader without card") << u"empty"_s;
        QTest::newRow("letter without drive") << u"none"_s;
    }
    void noMediumOrNoDrive()
    {
        QFETCH(QString, which);
        TCardRig rig;
        Platform::SetDriveProvider(nullptr);
        const QChar letter = which == u"empty"_s ? Letter("TQ5_WINE_EMPTY_DRIVE") : QChar(u'Q');
        QVERIFY(which == u"empty"_s || !Platform::Drive(letter).has_value());
        DataDrive = letter;
        TScriptedDialogs dialogs;
        dialogs.ExpectMessage();
        QVERIFY(Guarded(nullptr, [&] { LoadMesFromCard(rig.host); }));
        QCOMPARE(dialogs.messages.size(), 1);
        // The empty reader is told what to do; a letter no drive has is told apart.
        QCOMPARE(dialogs.messages[0].text,
                 which == u"empty"_s
                     ? u"Keine Karte in Laufwerk %1: \u2013 bitte die Karte einlegen."_s.arg(letter)
                     : u"Laufwerk %1: nicht gefunden"_s.arg(letter));
        QCOMPARE(rig.Count(u"KundenTable"_s), 0);
    }
};

TQ5_TEST(TWindowsCardTest)
#include "tst_WindowsCard.moc"

#endif
