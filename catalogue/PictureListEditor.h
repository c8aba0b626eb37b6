#pragma once
// TFormFiltrosImagens: the picture list editor of the filter editor. Adds media files from
// anywhere on disk, removes and orders the entries and previews them; the list goes back into
// the open filter editor's ImagensDoFiltro when applied.
#include <QStringList>

#include <memory>

#include "core/FormEnter.h"

namespace Ui {
class TFormFiltrosImagens;
}

class FormStorage;
class QCloseEvent;
class TFormFiltros;

class TFormFiltrosImagens : public TEMFForm {
    Q_OBJECT
    Q_PROPERTY(QString CodigoFiltro MEMBER CodigoFiltro)
public:
    explicit TFormFiltrosImagens(QWidget *parent = nullptr);
    ~TFormFiltrosImagens() override;

    FormStorage *FormPlacement1 = nullptr;
    QString CodigoFiltro;

    // The entries in their shown order.
    QStringList Entries() const;
    // Adds files as the picture dialog returned them (full paths), skipping those the list holds.
    void AddFiles(const QStringList &files);

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(QCloseEvent *event) override;
    void reject() override;
    void btnAdicionarClick();
    void btnExcluirClick();
    void btnAplicarClick();
    void btnFecharClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void ImagensClick();
    void chkPreviaClick();
    void imgPreviaClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void FormPlacement1RestorePlacement();
    void FormPlacement1SavePlacement();

private:
    // Unapplied changes: the user's answer; true when the window may close.
    bool FormCloseQuery();
    TFormFiltros *editor() const;
    void markEditor();
    void insertSorted(const QString &entry);
    void moveEntry(int from, int to);
    void updateButtons();
    QString previewPath() const;

    QString m_sourceFolder;
    QStringList m_loaded; // the editor's list and mark when the window was shown
    bool m_loadedMark = false;
    bool m_closeAnswered = false;

    std::unique_ptr<Ui::TFormFiltrosImagens> ui;
};
