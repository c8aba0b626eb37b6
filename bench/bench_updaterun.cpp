// The table update of a server list of 100,000 entries as the user sees it: from the Yes of
// the question to the closing box, with the progress window on screen (the X display when
// there is one, else offscreen), against applying the same list without a window. Entries are
// of a kind the update reads and leaves alone, against a local list that holds most of them,
// so no server is needed; prints the medians of three rounds.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/DataModule.h"
#include "core/StatementBuilder.h"

#include "tools/CatalogueSample.h"

#include "update/TableUpdate.h"
#include "update/TableUpdateWindow.h"
#include "update/UpdateList.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kNew = 1000;
constexpr int kRounds = 3;

QString line(int i)
{
    return QStringLiteral("_dat|arquivo%1.dat|%2|05/03/2024 14:%3")
        .arg(i)
        .arg(1000 + i)
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Notes when the closing box shows and closes it, as the user's click would.
class ClosingBox : public QObject {
public:
    QElapsedTimer *clock = nullptr;
    double shownMs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && shownMs < 0)
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                shownMs = double(clock->nsecsElapsed()) / 1e6;
                QTimer::singleShot(0, box, &QMessageBox::reject);
            }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegionalSettings::current().shortDateFormat = QStringLiteral("dd/MM/yyyy");
    RegionalSettings::current().timeSeparator = QStringLiteral(":");
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Quilvesta.xml")),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<MainRoot>\n</MainRoot>\n");
    SampleOptions o;
    o.filters = 20;
    o.applications = 50;
    o.conversions = 200;
    buildSampleCatalogue(dir.filePath(QStringLiteral("Quilvesta.mdb")), o);

    QByteArray server, local;
    for (int i = 0; i < kEntries; ++i) {
        server += line(i).toLatin1() + "\r\n";
        if (i >= kNew)
            local += line(i).toLatin1() + "\r\n";
    }
    const QString serverPath = dir.filePath(QStringLiteral("server.txt"));
    writeFile(serverPath, server);
    QList<Tarquivo> list;
    const ListClock clock = ListClock::now();
    ReadUpdateFileLines(serverPath, [&](const QString &l) {
        list << ParseUpdateLine(l, RegionalSettings::current(), clock);
        return true;
    });

    auto dm = std::make_unique<TDMM>(dir.path());
    DMM = dm.get();
    const UpdateTarget target = UpdateTarget::fromDMM(*dm);
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    std::vector<double> windowed, bare;
    for (int round = 0; round < kRounds; ++round) {
        writeFile(target.localListPath, local);
        UpdateList = list;
        QElapsedTimer clock;
        ClosingBox closing;
        closing.clock = &clock;
        app.installEventFilter(&closing);
        clock.start();
        UpdateTablesAndPictures(&owner);
        app.removeEventFilter(&closing);
        if (closing.shownMs < 0) {
            std::fprintf(stderr, "failed: no closing box\n");
            return 1;
        }
        windowed.push_back(closing.shownMs);

        writeFile(target.localListPath, local);
        TableAndPictureUpdate update(UpdateServer(), target);
        clock.restart();
        const UpdateOutcome outcome = update.UpdateTablesAndPictures(list);
        bare.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!outcome.errors.isEmpty() || outcome.applied != kNew) {
            std::fprintf(stderr, "failed: %d applied; %s\n", outcome.applied,
                         qPrintable(outcome.errors.join(QLatin1Char('\n'))));
            return 1;
        }
    }
    std::printf("%d entries (%d new), median of %d rounds on %s: Yes to the closing box %.0f ms; the same run "
                "without a window %.0f ms\n",
                kEntries, kNew, kRounds, qPrintable(QGuiApplication::platformName()), median(windowed), median(bare));
    DMM = nullptr;
    return 0;
}
