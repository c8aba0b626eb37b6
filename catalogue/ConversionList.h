#pragma once
// TFormConversoesManutencao: the conversion list of maintenance mode.
#include <QString>

#include "core/DataModule.h"

#include "catalogue/MaintenanceListBase.h"

class TFormConversoesManutencao : public TFormBase {
    Q_OBJECT
public:
    explicit TFormConversoesManutencao(QWidget *parent = nullptr);
    ~TFormConversoesManutencao() override;

    // The current row and what the editor is opened for, handed to the editor as it opens.
    QString CurrentOem, CurrentNumOem, CurrentNumKvo, CurrentPreco;
    TOpcoes EditMode = opNew;

public Q_SLOTS:
    void FormCreate() override;
    void FormClose(QCloseEvent *event) override;
    void dbNavBtnNewClick(QObject *sender) override;
    void dbNavBtnDeleteClick(QObject *sender) override;
    void DataSource1DataChange();

private:
    // The editor, modal, for EditMode and the current row.
    void openEditor();
};

extern TFormConversoesManutencao *ConversionListForm;
void OpenConversionList();
