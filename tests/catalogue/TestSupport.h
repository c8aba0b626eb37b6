#pragma once
// Helpers the catalogue window tests share: fixture SQL, isolated user settings, and a
// catcher that answers modal windows as they come up.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QVariant>

#include <functional>

// Runs one statement of fixture data with bound values; a failure ends the test program.
inline void runSql(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// The rows of a query, each as its values joined by "|"; a failing query warns and gives none.
inline QStringList rows(QSqlDatabase db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join('|');
    }
    return out;
}

// Keeps test runs away from the user's own settings and language choice.
inline void isolateUserSettings(const QString &home)
{
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral("data")).toUtf8());
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// Answers every modal window that comes up while it lives: keeps its class and, for a
// message box, its text; lets inspect() look at it (or press a button), then closes it.
class ModalCatcher : public QObject {
public:
    QStringList texts;
    QStringList classes;
    std::function<void(QWidget *)> inspect;

    ModalCatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            classes << QString::fromLatin1(w->metaObject()->className());
            if (auto *box = qobject_cast<QMessageBox *>(w))
                texts << box->text();
            if (inspect)
                inspect(w);
            w->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};
