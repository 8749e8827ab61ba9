#pragma once

#include <QList>
#include <QString>

namespace Fuzz {
// The files a target's corpus starts from: the shipped demonstration cards, language files and the
// test fixtures of the source tree, and for the database target a small database made here.
struct TSeed
{
    QString name;
    QByteArray bytes;
    // For a regression input that shows a fault not mended yet: what is wrong (from the folder's
    // known-faults.txt, "<file> <reason>" a line). The regression test expects it to fail.
    QString knownFault = {};
};
QList<TSeed> Seeds(const QString& target);
// Writes the seeds into the folder (created when missing); the number written.
int WriteSeeds(const QString& target, const QString& folder);
// The inputs kept in fuzz/regress/<target>/, each a fault a target once found.
QList<TSeed> RegressionInputs(const QString& target);
} // namespace Fuzz
