#pragma once
// TFormAplicacoesManutencao: the application list of maintenance mode; its column widths are
// the user's.
#include "core/DataModule.h"

#include "catalogue/MaintenanceListBase.h"

class TFormAplicacoesManutencao : public TFormBase {
    Q_OBJECT
public:
    explicit TFormAplicacoesManutencao(QWidget *parent = nullptr);
    ~TFormAplicacoesManutencao() override;

    // The current application and what the editor is opened for, handed to the editor as it
    // opens.
    qint32 CurrentId = 0;
    TOpcoes EditMode = opNew;

public Q_SLOTS:
    void FormCreate() override;
    void FormClose(QCloseEvent *event) override;
    void dbNavBtnNewClick(QObject *sender) override;
    void dbNavBtnDeleteClick(QObject *sender) override;
    void DataSource1DataChange();

private:
    // The editor, modal, for EditMode and the current application.
    void openEditor();
};

extern TFormAplicacoesManutencao *ApplicationListForm;
void OpenApplicationList();
