// A test executable's precompiled headers. QtTest stays out: its headers read a definition that
// differs for each test folder, so a shared precompiled header holding them would fit none but
// the first.
#pragma once

#include "Library.h"

#include <QtCore/QTemporaryDir>
