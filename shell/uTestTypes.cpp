/*
 * Maps a test type number to its name in the current message catalogue and falls back on the
 * stored name.
 */
#include "shell/uTestTypes.h"

#include "shell/TMessageCatalogue.h"

using namespace Qt::StringLiterals;

QString TestTypeName(int mtnr, const QString& stored)
{
    if (mtnr < 0 || mtnr > 14)
        return stored;
    // Type 6 reads "Label19"; a blank entry counts as missing.
    const QString name = Msg(u"Label"_s + QString::number(13 + mtnr)).trimmed();
    return name.isEmpty() ? stored : name;
}

QString TestTypeName(const QString& mtnr, const QString& stored)
{
    bool ok = false;
    const int number = mtnr.trimmed().toInt(&ok);
    return ok ? TestTypeName(number, stored) : stored;
}
