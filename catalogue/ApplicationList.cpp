/*
 * Lists the applications for maintenance and opens the application editor modally for new, change
 * or delete. The ID field of the current row becomes CurrentId, which is passed to the editor
 * together with EditMode. The editor refreshes this list through its List pointer after a saved
 * change. ApplicationListForm points at the open list and is cleared when that list closes or is
 * destroyed.
 */
#include "catalogue/ApplicationList.h"

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/WindowHelpers.h"

#include "catalogue/ApplicationEditor.h"

TFormAplicacoesManutencao *ApplicationListForm = nullptr;

TFormAplicacoesManutencao::TFormAplicacoesManutencao(QWidget *parent) : TFormBase(parent)
{
    SetUpList(QStringLiteral("FormAplicacoesManutencao"), QStringLiteral("Manutenção de Aplicações"),
              QStringLiteral("Partes da marca o&u modelo"), 580, false);
    RowKeyFields = {QStringLiteral("ID")};
    FormCreate();
}

TFormAplicacoesManutencao::~TFormAplicacoesManutencao()
{
    if (ApplicationListForm == this)
        ApplicationListForm = nullptr;
}

void TFormAplicacoesManutencao::FormCreate()
{
    TFormBase::FormCreate();
    CatalogueQueries::PrepareMaintenanceList(ClientDataSet1, CatalogueQueries::MaintenanceList::Applications);
    ClientDataSet1->setFieldVisible(QStringLiteral("ID"), false);
    connect(ClientDataSet1, &ClientDataSet::currentChanged, this, &TFormAplicacoesManutencao::DataSource1DataChange,
            Qt::UniqueConnection);
    SortText = QStringLiteral("marca");
    AutoFitColumns = false;
}

void TFormAplicacoesManutencao::DataSource1DataChange()
{
    // The ID is read from field 4 only when the data set is open, not empty and has more than four
    // fields; otherwise CurrentId keeps its last value.
    if (ClientDataSet1->active() && !ClientDataSet1->isEmpty() && ClientDataSet1->fieldCount() > 4)
        CurrentId = ClientDataSet1->fieldValue(4).toInt();
}

void TFormAplicacoesManutencao::openEditor()
{
    // Reads the current row again so the editor gets the row selected now.
    DataSource1DataChange();
    // The editor is deleted when exec returns.
    std::unique_ptr<TFormAplicacoes1> editor(new TFormAplicacoes1(nullptr));
    editor->EditMode = EditMode;
    editor->CurrentId = CurrentId;
    editor->List = this;
    editor->exec();
}

void TFormAplicacoesManutencao::dbNavBtnNewClick(QObject *sender)
{
    TFormBase::dbNavBtnNewClick(sender);
    // One handler serves both the new and the edit buttons; the sender tells them apart.
    EditMode = sender == editButton() ? opEdit : opNew;
    openEditor();
}

void TFormAplicacoesManutencao::dbNavBtnDeleteClick(QObject *)
{
    EditMode = opDelete;
    // The editor asks the deletion question.
    openEditor();
}

void TFormAplicacoesManutencao::FormClose(QCloseEvent *event)
{
    TFormBase::FormClose(event);
    if (ApplicationListForm == this)
        ApplicationListForm = nullptr;
}

void OpenApplicationList()
{
    ApplicationListForm = ShowForm<TFormAplicacoesManutencao>();
}
