#pragma once

#include <QString>

// A name every file system takes: the characters Windows refuses in a file name (control
// characters and <>:"/\|?*) become "_", and dots and blanks at the end go.
QString SafeFileName(const QString& name);
