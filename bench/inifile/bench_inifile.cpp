// The start puts the nine language-aware windows into the saved language: each window's captions
// come from its section of the language file, and keys the file lacks are written into it. This
// measures that step with the shipped German file and with the same file holding 100,000 further
// keys (a file grown by hand or by another program), and tells whether a file that already holds
// every caption was written at all. Elapsed and processor time, best of several runs.

#include "platform/TIniFile.h"
#include "shell/uLanguage.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench/common/BenchTimer.h"

using namespace Qt::StringLiterals;

namespace {

struct TWindowKeys
{
    QString section;
    QStringList keys;
    QStringList shown;
};

// Every window's keys and captions as the shipped file holds them, less the title key.
QList<TWindowKeys> ShippedKeys(const QString& file)
{
    const TIniFile ini(file);
    QList<TWindowKeys> out;
    for (const QString& section : LanguageAwareWindows()) {
        TWindowKeys w{section, {}, {}};
        for (const QString& key : ini.ReadSection(section)) {
            if (key.compare(section + u"Caption"_s, Qt::CaseInsensitive) == 0)
                continue;
            w.keys.append(key);
            w.shown.append(ini.ReadString(section, key, QString()));
        }
        out.append(w);
    }
    return out;
}

void ApplyAll(const QList<TWindowKeys>& windows)
{
    for (const TWindowKeys& w : windows)
        TranslateSection(u"DEU"_s, w.section, w.keys, w.shown);
}

TTimes Best(int runs, const QList<TWindowKeys>& windows)
{
    TTimes best;
    for (int run = 0; run < runs; ++run)
        best.Best(Time([&] { ApplyAll(windows); }));
    return best;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const QString shipped = QStringLiteral(TQ5_SHIPPED_LANGUAGE_FILE);
    const QList<TWindowKeys> windows = ShippedKeys(shipped);
    const QString file = LanguageFileName(u"DEU"_s);
    const QByteArray normal = Read(shipped);

    QFile::remove(file);
    const TTimes first = Time([&] { ApplyAll(windows); });
    int keys = 0;
    for (const TWindowKeys& w : windows)
        keys += int(w.keys.size());

    QFile::remove(file);
    QFile::copy(shipped, file);
    const TTimes small = Best(runs, windows);

    // The extra keys stand in the main window's section, which the start reads first.
    QByteArray big;
    for (const QByteArray& line : normal.split('\n')) {
        big += line + '\n';
        if (line.trimmed() == "[MainFrm]")
            for (int i = 0; i < 100000; ++i)
                big += "Extra" + QByteArray::number(i) +
                       "=Ein deutscher Text von ungef\xe4hr vierzig Zeichen\r\n";
    }
    big.chop(1);
    QFile::remove(file);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(big) != big.size())
            return 1;
    }
    const auto before = std::filesystem::last_write_time(std::filesystem::path(file.toStdU16String()));
    const TTimes large = Best(runs, windows);
    const bool written = Read(file) != big || std::filesystem::last_write_time(
                                                  std::filesystem::path(file.toStdU16String())) != before;

    std::printf("language_first_start_%d_keys: %.1f ms wall, %.1f ms cpu\n", keys, first.wall, first.cpu);
    std::printf("language_start_shipped_file: %.1f ms wall, %.1f ms cpu\n", small.wall, small.cpu);
    std::printf("language_start_100000_more_keys: %.1f ms wall, %.1f ms cpu\n", large.wall, large.cpu);
    std::printf("language_start_difference: %.1f ms wall (goal <= 1500)\n", large.wall - small.wall);
    std::printf("language_file_written_when_unchanged: %s\n", written ? "yes" : "no");
    return 0;
}
