#pragma once
// TfrmAtualizando: the progress window of the program download, with a cancel button.
#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class TfrmAtualizando;
}

class TAutoUpdate;

class TfrmAtualizando : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAtualizando(QWidget *parent = nullptr);
    ~TfrmAtualizando() override;

    QString StatusText;

    void SetProgressMax(qint64 value);
    void SetStatusText(const QString &text);
    // False once the user cancelled: the transfer then stops.
    bool SetProgressPosition(qint64 value);
    bool cancelled() const { return m_cancelled; }

    // Shows the download of updater here: the window appears with its first status text.
    void follow(TAutoUpdate &updater);

private Q_SLOTS:
    void FormCreate();
    void FormShow();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    std::unique_ptr<Ui::TfrmAtualizando> ui;
    // The bar counts in units of 1 << m_shift bytes, so sizes above 2 GB still fit.
    int m_shift = 0;
    bool m_cancelled = false;
};

// The window of the download that runs now; null otherwise.
extern QPointer<TfrmAtualizando> frmAtualizando;
