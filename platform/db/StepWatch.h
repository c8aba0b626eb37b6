#pragma once
// A callback SQLite runs every so many steps of whatever statement the connection is working
// on, for as long as the object lives: a long statement, and the sorts and tables it makes
// before its first row, can let window events through and hear a Cancel. When the callback
// returns false or throws, the statement stops with an interruption; stopped() then tells the
// first case, rethrow() raises the second, and every statement after it stops at once while
// the object lives. SQLite ends the whole transaction of a writing statement it interrupts,
// not only the statement. The callback must not use the connection.
#include <QSqlDatabase>

#include <exception>
#include <functional>

struct sqlite3;

namespace jet {

class StepWatch {
public:
    // Throws Exception when the connection is not an open QSQLITE one.
    StepWatch(const QSqlDatabase &db, std::function<bool()> callback, int steps = 10000);
    ~StepWatch();
    StepWatch(const StepWatch &) = delete;
    StepWatch &operator=(const StepWatch &) = delete;

    bool stopped() const { return m_stopped; }
    // Stopped or failed: a statement was interrupted.
    bool interrupted() const { return m_stopped || m_error; }
    void rethrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    static int call(void *self);

    sqlite3 *m_handle;
    std::function<bool()> m_callback;
    bool m_stopped = false;
    std::exception_ptr m_error;
};

} // namespace jet
