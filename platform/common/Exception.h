#pragma once
// The one exception class of the system: a message shown to the user as it is.
#include <QString>

#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A statement or a transaction the database did not carry out. The message is for the log and for
// lists of failed lines; people read UserErrorText, in the interface language. The driver's text
// and the statement are for the log; code is the database's own error code, busy says another
// connection holds a lock.
class DatabaseError : public Exception {
public:
    DatabaseError(QString message, int code, bool busy, QString driverText, QString statement)
        : Exception(std::move(message)),
          m_code(code),
          m_busy(busy),
          m_driverText(std::move(driverText)),
          m_statement(std::move(statement))
    {}
    int code() const noexcept { return m_code; }
    bool busy() const noexcept { return m_busy; }
    const QString &driverText() const noexcept { return m_driverText; }
    const QString &statement() const noexcept { return m_statement; }

private:
    int m_code;
    bool m_busy;
    QString m_driverText;
    QString m_statement;
};

// The catalogue file itself failed (full, an I/O error, locked, read-only, out of memory): not
// the statement's fault, so the work it belonged to is undone whole and tried again later.
class StoreFailure : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};
