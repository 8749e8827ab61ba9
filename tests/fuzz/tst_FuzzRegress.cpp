#include "FuzzSeeds.h"
#include "FuzzTargets.h"
#include "TestMain.h"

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
        for (const Fuzz::TTarget& target : Fuzz::Targets()) {
            const QString name = QLatin1StringView(target.name);
            for (const Fuzz::TSeed& seed : Fuzz::RegressionInputs(name))
                QTest::addRow("%s/regress/%s", target.name, qPrintable(seed.name)) << name << seed.bytes;
            for (const Fuzz::TSeed& seed : Fuzz::Seeds(name))
                QTest::addRow("%s/seed/%s", target.name, qPrintable(seed.name)) << name << seed.bytes;
        }
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, input);
        const Fuzz::TBody body = Fuzz::Find(target);
        QVERIFY(body);
        try {
            body(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        } catch (const TFuzzFailure& failure) {
            QFAIL(failure.what());
        } catch (const std::exception& e) {
            QFAIL(qPrintable(u"an exception escaped: "_s + QString::fromUtf8(e.what())));
        }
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
