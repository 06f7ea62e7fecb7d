#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pelorn {

// The program's exception classes of the values layer. Every one carries its
// Czech (or, for internal checks, diacritics-free) message as a QString; what()
// gives the same text in UTF-8 for code that only knows std::exception.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A text is not the number, date or time it should be.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An argument lies outside the range a routine is defined for.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// A file could not be read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A malformed wildcard mask.
class EInvalidMask : public Exception {
public:
    using Exception::Exception;
};

// An internal consistency check failed: a programming error that no user input
// can reach. The message is a short text without diacritics naming the broken
// condition.
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// The user's message of an exception: the Czech message of an engine error,
// of the program's own exceptions and of the dataset layer's errors, else
// the exception's text.
QString ErrorText(const std::exception& e);

}  // namespace pelorn
