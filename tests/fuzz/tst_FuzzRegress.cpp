#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzTargets.h"
#include "tests/common/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Every input a fuzz target once broke (fuzz/regress/<target>/) and every seed of its corpus, fed
// through the target's body as the fuzzer does: each must keep the target's rules.
class TFuzzRegressTest : public QObject
{
    Q_OBJECT
private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("knownFault");
        for (const Fuzz::TTarget& target : Fuzz::Targets()) {
            const QString name = QLatin1StringView(target.name);
            for (const Fuzz::TSeed& seed : Fuzz::RegressionInputs(name))
                QTest::addRow("%s/regress/%s", target.name, qPrintable(seed.name))
                    << name << seed.bytes << seed.knownFault;
            for (const Fuzz::TSeed& seed : Fuzz::Seeds(name))
                QTest::addRow("%s/seed/%s", target.name, qPrintable(seed.name))
                    << name << seed.bytes << QString();
        }
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, input);
        QFETCH(QString, knownFault);
        const Fuzz::TBody body = Fuzz::Find(target);
        QVERIFY(body);
        QString broken;
        try {
            body(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        } catch (const TFuzzFailure& failure) {
            broken = QString::fromUtf8(failure.what());
        } catch (const std::exception& e) {
            broken = u"an exception escaped: "_s + QString::fromUtf8(e.what());
        }
        // A known fault shows as an expected failure until it is mended; then this row fails
        // (XPASS) and its line in known-faults.txt goes.
        if (!knownFault.isEmpty())
            QEXPECT_FAIL("", qPrintable(knownFault), Continue);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // Every target has its corpus; one without seeds would fuzz from nothing.
    void everyTargetHasSeeds()
    {
        for (const Fuzz::TTarget& target : Fuzz::Targets())
            QVERIFY2(!Fuzz::Seeds(QLatin1StringView(target.name)).isEmpty(), target.name);
    }
};

TQ5_TEST(TFuzzRegressTest)
#include "tst_FuzzRegress.moc"
