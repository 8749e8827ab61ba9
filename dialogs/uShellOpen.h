#pragma once

#include <QString>

class QWidget;

// Opens a file or folder with the program the system has for it. When there is none, the user is
// told which file or folder could not be opened and where it lies; returns whether it opened.
bool OpenOrTell(QWidget* parent, const QString& path);
// The message of a file or folder the system could not open: its name, then where it is.
void TellCannotOpen(QWidget* parent, const QString& path);
