/*
 * Registers a one-argument SQL function on the connection's SQLite handle with the object as its
 * user data, and unregisters it on destruction. call finds the object again through that pointer,
 * runs the callback, and either returns its argument or fails the statement, recording a stop or
 * the caught exception for the owner.
 */
#include "platform/db/RowCallback.h"

#include <sqlite3.h>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"

namespace jet {

RowCallback::RowCallback(const QSqlDatabase &db, const char *name, std::function<bool()> callback)
    : m_handle(handleOf(db)),
      m_name(name),
      m_callback(std::move(callback))
{
    if (!m_handle)
        throw Exception(QStringLiteral("The catalogue connection is not open."));
    if (sqlite3_create_function(m_handle, m_name.constData(), 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                &RowCallback::call, nullptr, nullptr)
        != SQLITE_OK)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

RowCallback::~RowCallback()
{
    // Null function pointers under the same name and arity remove the function, so no later
    // statement reaches this freed object.
    sqlite3_create_function(m_handle, m_name.constData(), 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, nullptr,
                            nullptr);
}

void RowCallback::call(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *self = static_cast<RowCallback *>(sqlite3_user_data(context));
    // Nothing may unwind through SQLite's frames.
    try {
        if (!self->m_callback()) {
            self->m_stopped = true;
            sqlite3_result_error(context, "stopped", -1);
            return;
        }
    } catch (...) {
        self->m_error = std::current_exception();
        sqlite3_result_error(context, "failed", -1);
        return;
    }
    sqlite3_result_value(context, argv[0]);
}

} // namespace jet
