#include "update/UpdateWorkers.h"

#include "platform/common/Exception.h"

#include "update/News.h"

ThreadAutoUpdate::ThreadAutoUpdate(UpdateServer server, QString tempFolder, QObject *parent)
    : QThread(parent),
      m_server(std::move(server)),
      m_tempFolder(std::move(tempFolder))
{
    setObjectName(QStringLiteral("ThreadAutoUpdate"));
    // requestInterruption() abandons the transfer of the moment.
    m_server.ftp.cancelled = [this] { return isInterruptionRequested(); };
}

void ThreadAutoUpdate::run()
{
    try {
        m_result = FetchUpdateList(m_server, m_tempFolder);
    } catch (const std::exception &e) {
        m_error = QString::fromUtf8(e.what());
    }
}

ThreadRSS::ThreadRSS(UpdateServer server, int languageId, QObject *parent)
    : QThread(parent),
      m_server(std::move(server)),
      m_languageId(languageId)
{
    setObjectName(QStringLiteral("ThreadRSS"));
    m_server.ftp.cancelled = [this] { return isInterruptionRequested(); };
}

void ThreadRSS::run()
{
    m_result = FetchRSS(m_server, m_languageId);
    // Read here, off the window's thread; only the user's deleted items are left to it.
    m_news = ReadNews(m_result);
}
