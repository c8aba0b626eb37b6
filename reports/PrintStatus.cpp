#include "reports/PrintStatus.h"

#include "ui_PrintStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "platform/common/Exception.h"

TppPrintStatus::TppPrintStatus(report::Language language, const QString &documentName, QWidget *parent)
    : QDialog(parent),
      ui(new Ui::TppPrintStatus),
      m_language(language)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (!documentName.isEmpty())
        setWindowTitle(documentName);
    ui->btnCancel->setText(report::packText(language, report::Text::Cancel));
    connect(ui->btnCancel, &QPushButton::clicked, this, &TppPrintStatus::btnCancelClick);
    setPage(1);
}

TppPrintStatus::~TppPrintStatus() = default;

void TppPrintStatus::setPage(int page)
{
    ui->lblStatus->setText(report::packText(m_language, report::Text::Printing).arg(page));
}

void TppPrintStatus::btnCancelClick()
{
    m_cancelled = true;
    ui->btnCancel->setEnabled(false);
}

void TppPrintStatus::reject()
{
    // Esc and the close button stop the run too; the window goes when the run has ended.
    btnCancelClick();
}

namespace {

// Runs work with the status window up; with pages, it follows the pages the run makes too.
// False when the user cancelled; any other failure propagates.
bool runWithStatus(report::Report &report, const std::function<void()> &work, bool pages)
{
    TppPrintStatus status(report.language(), report.printerSetup().documentName, QApplication::activeWindow());
    // Modal: while the run hands the event loop a turn after each page, only Cancel takes input.
    status.setModal(true);
    status.show();
    QApplication::processEvents();

    std::function<bool(int)> saved = report.onPageDone;
    std::function<bool()> savedBusy = report.onBusy;
    if (pages)
        report.onPageDone = [&](int page) {
            if (saved && !saved(page))
                return false;
            status.setPage(page + 1);
            QApplication::processEvents();
            return !status.cancelled();
        };
    // Counting the pages before the first one takes seconds on a large report, a page a
    // fraction of a millisecond: events some 60 times a second keep the window painted and
    // hear Cancel without slowing the count.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    report.onBusy = [&] {
        if (savedBusy && !savedBusy())
            return false;
        if (sinceEvents.hasExpired(16)) {
            QApplication::processEvents();
            sinceEvents.start();
        }
        return !status.cancelled();
    };
    struct Restore {
        report::Report &report;
        std::function<bool(int)> &saved;
        std::function<bool()> &savedBusy;
        ~Restore()
        {
            report.onPageDone = std::move(saved);
            report.onBusy = std::move(savedBusy);
        }
    } restore {report, saved, savedBusy};
    try {
        work();
    } catch (const Exception &) {
        if (status.cancelled())
            return false;
        throw;
    }
    return true;
}

} // namespace

bool PrintWithStatus(report::Report &report, const std::function<void()> &print)
{
    // The preview makes its pages as they are shown; it counts them with CountWithStatus.
    if (report.deviceType.compare(QLatin1String("Screen"), Qt::CaseInsensitive) == 0) {
        print();
        return true;
    }
    return runWithStatus(report, print, true);
}

bool CountWithStatus(report::Report &report, const std::function<void()> &count)
{
    return runWithStatus(report, count, false);
}
