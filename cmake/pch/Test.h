// A test executable's precompiled headers: a library's and QtTest's.
#pragma once

#include "Library.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
