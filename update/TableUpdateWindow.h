#pragma once
// TForm5: the progress and the errors of a table and picture update. It stays open after the
// run; the user closes it.
#include <QDialog>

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

private Q_SLOTS:
    void FormCreate();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::TForm5> ui;
    int m_shift = 0;
    bool m_running = true;
};

// Applies the entries of UpdateList that the local list does not hold, showing the run in a
// TForm5 owned by owner, then the closing message.
void UpdateTablesAndPictures(QWidget *owner);
