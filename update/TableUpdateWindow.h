#pragma once
// TForm5: the progress and the errors of a table and picture update. It stays open after the
// run; the user closes it. Cancel (or Esc) stops the run at the next file, and a statement that
// is running within about 30 ms.
#include <QDialog>
#include <QElapsedTimer>

#include <memory>

namespace Ui {
class TForm5;
}

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
    ~TForm5() override;

    qint64 ExpectedSize = 0;

    void showEntry(int number, int count);
    void IdFTP1WorkBegin(const QString &file, qint64 expectedSize);
    void IdFTP1Work(qint64 count);
    void IdFTP1WorkEnd();
    void addError(const QString &line);
    // The run is over: the window may be closed.
    void finish();
    bool running() const { return m_running; }

    // Asked by the run: keeps the window answering and says whether to stop.
    bool cancelled();
    // The same while a statement of the catalogue runs: only this window takes input meanwhile.
    bool cancelledWhileRunning();
    // The program ends: the run stops as on Cancel, without a closing message.
    void abandon();
    bool abandoned() const { return m_abandoned; }

private Q_SLOTS:
    void FormCreate();
    void Button1Click();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::TForm5> ui;
    // Repaints at most about 30 times a second: a run of many entries would spend its time
    // painting otherwise.
    bool paintDue();
    void paint();
    void showPending();

    int m_shift = 0;
    bool m_running = true;
    bool m_cancelled = false;
    bool m_abandoned = false;
    QElapsedTimer m_painted;
    int m_entry = 0, m_count = 0;
    bool m_entryPending = false;
    qint64 m_received = 0;
    bool m_workPending = false;
};

// Applies the entries of UpdateList that the local list does not hold, showing the run in a
// TForm5 owned by owner, then the closing message (none when the run was abandoned).
void UpdateTablesAndPictures(QWidget *owner);
// The window of a run that is still going, or null.
TForm5 *RunningTableUpdate(QWidget *owner);
