#pragma once
// Lets one copy of the program run per user and key: a later start hands its
// arguments to the running copy instead of running itself.
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace os {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other copy holds the key; this one then listens for later starts.
    // A lock or socket left behind by a crashed copy does not count.
    bool tryRunAsFirst();
    bool isFirst() const { return m_first; }
    // From a later start: true when the running copy confirmed it got the arguments.
    bool sendToRunning(const QStringList &args, int timeoutMs = 3000);

    QString lockFilePath() const;
    QString serverPath() const;

Q_SIGNALS:
    void messageReceived(const QStringList &args);

private:
    void onNewConnection();
    void readFrom(QLocalSocket *socket);
    QString basePath() const;

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
};

} // namespace os
