#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// An error an operation does not handle itself: input and output, conversion, table store.
// It carries the error's own text; the guard at the handler boundary shows it in an error box.
// An error in the program's own words also names its message catalogue entry, its arguments and
// perhaps the entry of its reason, so that the box shows it in the current language.
class TError : public std::runtime_error
{
public:
    explicit TError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    // text: the built-in text of the entry with its "%s" filled; reasonEntry, when given, stands for
    // the last argument (its built-in text is already in text).
    TError(const QString& entry, const QString& text, const QStringList& args,
           const QString& reasonEntry = {})
        : std::runtime_error(text.toStdString()), m_message(text), m_entry(entry), m_args(args),
          m_reasonEntry(reasonEntry)
    {
    }
    const QString& message() const { return m_message; }
    const QString& entry() const { return m_entry; }
    const QStringList& args() const { return m_args; }
    const QString& reasonEntry() const { return m_reasonEntry; }

private:
    QString m_message;
    QString m_entry;
    QStringList m_args;
    QString m_reasonEntry;
};

// Puts an error in the program's own words into the current language; the application installs it.
using TErrorTranslator = QString (*)(const TError& error);
inline TErrorTranslator& ErrorTranslator()
{
    static TErrorTranslator translator = nullptr;
    return translator;
}

// The text of any exception, for the error box.
inline QString ErrorText(const std::exception& e)
{
    if (auto* err = dynamic_cast<const TError*>(&e)) {
        if (!err->entry().isEmpty() && ErrorTranslator())
            return ErrorTranslator()(*err);
        return err->message();
    }
    return QString::fromUtf8(e.what());
}
