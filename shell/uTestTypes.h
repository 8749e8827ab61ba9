#pragma once

#include <QString>

// The name of a test type in the current language: the message catalogue's entry "Label13" for
// type 0 up to "Label27" for type 14. A test keeps the name it was imported with (in the language
// of that import); windows show this one instead. For a number outside 0 to 14, or an entry the
// catalogue lacks, the stored name is shown as it is.
QString TestTypeName(int mtnr, const QString& stored = {});
// The same for the type number as a test's field holds it ("6"); an empty or unreadable number
// shows the stored name.
QString TestTypeName(const QString& mtnr, const QString& stored);
