#include "platform/SafeFileName.h"

QString SafeFileName(const QString& name)
{
    QString safe;
    for (const QChar c : name)
        safe += c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c) ? u'_' : c;
    // Windows refuses names that end in a dot or a blank.
    while (safe.endsWith(u'.') || safe.endsWith(u' '))
        safe.chop(1);
    return safe.trimmed();
}
