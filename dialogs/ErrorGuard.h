#pragma once

#include "dialogs/Dialogs.h"
#include "platform/OwnMessages.h"
#include "platform/TError.h"

#include <exception>
#include <QStringList>
#include <utility>

// Runs one handler. An error it does not handle ends the handler and is shown in the error box
// in its own words; nothing escapes into the event loop. Returns false when an error ended it.
template <typename F> bool Guarded(QWidget* parent, F&& handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& e) {
        Dialogs::Error(parent, ErrorText(e));
    } catch (...) {
        Dialogs::Error(parent, ErrorText(OwnMessages::Error(QStringLiteral("MsgUnknownError"), {})));
    }
    return false;
}

// The errors shown by the steps at the end of a run that write the same file one after the other.
inline QStringList& EndOfRunErrors()
{
    static QStringList shown;
    return shown;
}

// As Guarded, for those steps (the company data and the global settings go into the settings
// file): an error already shown at this end (a full disk refuses every write) is not shown again.
// The last step clears the record for the next run.
template <typename F> bool GuardedAtEnd(F&& handler, bool last)
{
    bool ok = true;
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ok = false;
        const QString text = ErrorText(e);
        if (!EndOfRunErrors().contains(text)) {
            EndOfRunErrors().append(text);
            Dialogs::Error(nullptr, text);
        }
    }
    if (last)
        EndOfRunErrors().clear();
    return ok;
}
