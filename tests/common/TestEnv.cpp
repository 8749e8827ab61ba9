#include "tests/common/TestEnv.h"

#include "platform/Platform.h"
#include "shell/TMessageCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Linux finds its folders through these; Windows its temporary folder through TMP and TEMP, and
// the data and documents folders through the shell, which the platform's folder root replaces.
const char* const kVars[] = {
    "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"};
} // namespace

TTestHome::TTestHome() : m_dir(QDir::tempPath() + QStringLiteral("/tq5test-XXXXXX"))
{
    const QString root = m_dir.path();
    for (const char* var : kVars)
        m_saved.append({QByteArray(var), qgetenv(var)});
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("cache"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    QDir(root).mkpath(QStringLiteral("tmp"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
#ifdef Q_OS_WIN
    const QString tmp = QDir::toNativeSeparators(root + QStringLiteral("/tmp"));
    qputenv("TMP", tmp.toLocal8Bit());
    qputenv("TEMP", tmp.toLocal8Bit());
    m_savedFolderRoot = Platform::SetSpecialFolderRoot(root);
#endif
    // The catalogue's texts came from the language files of the home before: the new one starts
    // from the built-in texts, as a program that has not read a language file yet.
    TMessageCatalogue::Instance().Reset();
}

TTestHome::~TTestHome()
{
#ifdef Q_OS_WIN
    Platform::SetSpecialFolderRoot(m_savedFolderRoot);
#endif
    for (const auto& [name, value] : m_saved) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    TMessageCatalogue::Instance().Reset();
}

QString TTestHome::MakeFolder(const QString& name) const
{
    const QString p = m_dir.path() + u'/' + name;
    QDir().mkpath(p);
    return p;
}

QString MountShown(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return {};
#else
    return QStringLiteral(" (") + folder + u')';
#endif
}

bool MakeSymLink(const QString& target, const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(target);
    Q_UNUSED(path);
    return false;
#else
    return QFile::link(target, path);
#endif
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}
