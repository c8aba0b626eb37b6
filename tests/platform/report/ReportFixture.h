#pragma once
// Rows in a temporary SQLite file read through a ClientDataSet, a device that records what the
// engine draws, and the readers of the exported files.
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/report/Device.h"
#include "platform/report/Report.h"

namespace fixture {

// Table t(grp, sub, code, price, obs) with the given rows, opened as "select * from t order by id".
struct Rows {
    QTemporaryDir dir;
    Connection connection;
    ClientDataSet dataSet;
    QString error;

    explicit Rows(const QList<QStringList> &rows)
    {
        const QString path = dir.filePath(QStringLiteral("rows.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows_build"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral(
                "create table t (id integer primary key, grp text, sub text, code text, price text, obs text)"));
            db.transaction();
            q.prepare(QStringLiteral("insert into t (grp, sub, code, price, obs) values (?, ?, ?, ?, ?)"));
            for (const QStringList &r : rows) {
                for (int i = 0; i < 5; ++i)
                    q.addBindValue(r.value(i));
                if (!q.exec())
                    error = q.lastError().text();
            }
            db.commit();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rows_build"));
        connection.setDatabaseName(path);
        connection.open();
        dataSet.setConnection(&connection);
        dataSet.setCommandText(QStringLiteral("select * from t order by id"));
    }
};

// n rows: groups of `perGroup` rows named G1, G2, ...; codes C0001, ...
inline QList<QStringList> numberedRows(int n, int perGroup = 1000000)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList {QStringLiteral("G%1").arg((i - 1) / perGroup + 1), QStringLiteral("S"),
                             QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i * 1.5),
                             QString()};
    return rows;
}

// Records the texts per page, with their place in points.
class RecordingDevice : public report::Device {
public:
    struct Text {
        QRectF rect;
        QString text;
    };
    QString deviceName() const override { return QStringLiteral("Recorder"); }
    void beginJob(const report::JobInfo &j) override
    {
        job = j;
        pages.clear();
    }
    void beginPage(int page) override
    {
        pages.append(QList<Text>());
        pageNumbers << page;
    }
    void drawText(const QRectF &rect, int, const QString &text, const QFont &, const QColor &) override
    {
        pages.last() << Text {rect, text};
    }
    void drawLine(const QPointF &, const QPointF &, const QPen &) override { ++lines; }
    void drawShape(report::ShapeKind, const QRectF &, const QPen &, const QColor &) override { ++shapes; }
    void endPage() override {}
    void endJob() override { ended = true; }
    void abortJob() override { aborted = true; }

    QStringList texts(int page) const
    {
        QStringList out;
        for (const Text &t : pages.value(page))
            out << t.text;
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (int p = 0; p < pages.size(); ++p)
            out += texts(p);
        return out;
    }
    const Text *find(int page, const QString &text) const
    {
        for (const Text &t : pages.at(page))
            if (t.text == text)
                return &t;
        return nullptr;
    }

    report::JobInfo job;
    QList<QList<Text>> pages;
    QList<int> pageNumbers;
    int lines = 0, shapes = 0;
    bool ended = false, aborted = false;
};

inline QString run(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of a PDF as pdftotext reads it, pages separated by form feeds.
inline QString pdfText(const QString &file)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

inline int pdfPages(const QString &file)
{
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Words of a line, blanks squeezed, so column spacing does not matter.
inline QString squeeze(const QString &text)
{
    return text.simplified();
}

} // namespace fixture
