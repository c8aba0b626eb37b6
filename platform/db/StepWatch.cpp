#include "platform/db/StepWatch.h"

#include <sqlite3.h>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"

namespace jet {

StepWatch::StepWatch(const QSqlDatabase &db, std::function<bool()> callback, int steps)
    : m_handle(handleOf(db)),
      m_callback(std::move(callback))
{
    if (!m_handle)
        throw Exception(QStringLiteral("The catalogue connection is not open."));
    sqlite3_progress_handler(m_handle, steps, &StepWatch::call, this);
}

StepWatch::~StepWatch()
{
    sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}

int StepWatch::call(void *data)
{
    auto *self = static_cast<StepWatch *>(data);
    // Once stopped, the statement is stopping: the callback is not asked again.
    if (self->m_stopped || self->m_error)
        return 1;
    // Nothing may unwind through SQLite's frames.
    try {
        if (!self->m_callback()) {
            self->m_stopped = true;
            return 1;
        }
    } catch (...) {
        self->m_error = std::current_exception();
        return 1;
    }
    return 0;
}

} // namespace jet
