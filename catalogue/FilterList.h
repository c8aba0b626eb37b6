#pragma once
// TFormFiltrosManutencao: the filter list of maintenance mode; its buttons open the filter editor.
#include "catalogue/MaintenanceListBase.h"

class TFormFiltrosManutencao : public TFormBase {
    Q_OBJECT
public:
    explicit TFormFiltrosManutencao(QWidget *parent = nullptr);
    ~TFormFiltrosManutencao() override;

public Q_SLOTS:
    void FormCreate() override;
    void FormClose(QCloseEvent *event) override;
    void dbNavBtnNewClick(QObject *sender) override;
    void dbNavBtnDeleteClick(QObject *sender) override;
};

// The open filter list.
extern TFormFiltrosManutencao *FilterListForm;
// The maintenance menu's entry: the one filter list, shown or made.
void OpenFilterList();
