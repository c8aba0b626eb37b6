#pragma once
// The two workers of the update checks: each runs one download on a thread of its own, with
// copies of what it needs, and keeps its result for the main thread, which reads it once the
// thread has finished. requestInterruption() ends a download within a poll of the client.
#include <QStringList>
#include <QThread>

#include "update/News.h"
#include "update/UpdateList.h"

// Fetches the update list, at the start and for "Verifica atualização".
class ThreadAutoUpdate : public QThread {
    Q_OBJECT
public:
    ThreadAutoUpdate(UpdateServer server, QString tempFolder, QObject *parent = nullptr);
    const UpdateListFetch &result() const { return m_result; }
    // Why the temporary copy could not be written; empty otherwise.
    const QString &error() const { return m_error; }

protected:
    void run() override;

private:
    UpdateServer m_server;
    QString m_tempFolder;
    UpdateListFetch m_result;
    QString m_error;
};

// Fetches the news of the interface language and reads their items.
class ThreadRSS : public QThread {
    Q_OBJECT
public:
    ThreadRSS(UpdateServer server, int languageId, QObject *parent = nullptr);
    const QStringList &result() const { return m_result; }
    const NewsFile &news() const { return m_news; }

protected:
    void run() override;

private:
    UpdateServer m_server;
    int m_languageId;
    QStringList m_result;
    NewsFile m_news;
};
