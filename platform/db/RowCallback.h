#pragma once
// A SQL function on one connection for as long as the object lives: name(x) gives x back and
// runs the callback. In a select list it is told of every row a statement makes, also where
// no row leaves SQLite (insert ... select). When the callback returns false or throws, the
// statement fails; stopped() then tells the first case, rethrow() raises the second.
#include <QByteArray>
#include <QSqlDatabase>

#include <exception>
#include <functional>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace jet {

class RowCallback {
public:
    // Throws Exception when the connection is not an open QSQLITE one.
    RowCallback(const QSqlDatabase &db, const char *name, std::function<bool()> callback);
    ~RowCallback();
    RowCallback(const RowCallback &) = delete;
    RowCallback &operator=(const RowCallback &) = delete;

    bool stopped() const { return m_stopped; }
    void rethrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    static void call(sqlite3_context *context, int argc, sqlite3_value **argv);

    sqlite3 *m_handle;
    QByteArray m_name;
    std::function<bool()> m_callback;
    bool m_stopped = false;
    std::exception_ptr m_error;
};

} // namespace jet
