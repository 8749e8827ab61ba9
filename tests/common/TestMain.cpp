#include "tests/common/TestMain.h"
#include "tests/common/TestEnv.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <QApplication>
#include <QByteArray>
#include <QTest>
#include <vector>

namespace TestRegistry {
namespace {
struct TEntry
{
    const char* name;
    Factory factory;
};
std::vector<TEntry>& Entries()
{
    static std::vector<TEntry> entries;
    return entries;
}
} // namespace

int Add(const char* name, Factory factory)
{
    Entries().push_back({name, factory});
    return int(Entries().size());
}
} // namespace TestRegistry

// Usage: <exe> -classes                                  (the registered classes, one a line)
//        <exe> [-class Name] [QtTest options and test functions]
int main(int argc, char** argv)
{
    // The build asks every test executable for its classes and gives each its own CTest entry;
    // the answer needs no home and no application object.
    if (argc == 2 && QByteArray(argv[1]) == "-classes") {
        for (const auto& entry : TestRegistry::Entries())
            std::printf("%s\n", entry.name);
        return 0;
    }

    // A fresh home for the whole run, set before Qt reads anything; tests that need their
    // own folders make a TTestHome of their own.
    TTestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("TQ5 Report"));

    std::vector<char*> args(argv, argv + argc);
    QByteArray only;
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (QByteArray(args[i]) == "-class") {
            only = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    }

    // A class that is not there (renamed, or mistyped) must not pass by running nothing.
    if (!only.isEmpty() && std::none_of(TestRegistry::Entries().begin(), TestRegistry::Entries().end(),
                                        [&](const auto& entry) { return only == entry.name; })) {
        std::fprintf(stderr, "No test class %s\n", only.constData());
        return 1;
    }

    int failures = 0;
    for (const auto& entry : TestRegistry::Entries()) {
        if (!only.isEmpty() && only != entry.name)
            continue;
        std::unique_ptr<QObject> test(entry.factory());
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}
