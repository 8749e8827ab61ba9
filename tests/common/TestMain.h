#pragma once

#include <QObject>

// Each test executable is every test class of one folder; a class registers itself with
// TQ5_TEST(ClassName) in its .cpp. The common main runs them all, or the one given with -class;
// CTest runs each class as its own test (see cmake/TQ5.cmake).
namespace TestRegistry {
using Factory = QObject* (*)();
int Add(const char* name, Factory factory);
} // namespace TestRegistry

#define TQ5_TEST(Class)                                                                                      \
    static const int tq5_registered_##Class =                                                                \
        TestRegistry::Add(#Class, []() -> QObject* { return new Class; });
