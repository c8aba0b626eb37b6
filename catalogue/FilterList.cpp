/*
 * Lists the filters for maintenance. The list window loads the maintenance query for filters,
 * sorted by code. Its new, edit and delete buttons each open the filter editor modally, in the
 * matching mode. FilterListForm points at the open list from OpenFilterList on. FormClose and the
 * destructor clear it only while it still points at this window, so another list it points at is
 * left alone.
 */
#include "catalogue/FilterList.h"

#include <QTableView>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/WindowHelpers.h"

#include "catalogue/FilterEditor.h"
#include "catalogue/PictureViewer.h"

TFormFiltrosManutencao *FilterListForm = nullptr;

TFormFiltrosManutencao::TFormFiltrosManutencao(QWidget *parent) : TFormBase(parent)
{
    SetUpList(QStringLiteral("FormFiltrosManutencao"), QStringLiteral("Manutenção de Filtros"),
              QStringLiteral("Partes do código o&u original"), 557, true);
    FormCreate();
}

TFormFiltrosManutencao::~TFormFiltrosManutencao()
{
    if (FilterListForm == this)
        FilterListForm = nullptr;
}

void TFormFiltrosManutencao::FormCreate()
{
    TFormBase::FormCreate();
    CatalogueQueries::PrepareMaintenanceList(ClientDataSet1, CatalogueQueries::MaintenanceList::Filters);
    SortText = QStringLiteral("codigo");
}

void TFormFiltrosManutencao::dbNavBtnNewClick(QObject *sender)
{
    TFormBase::dbNavBtnNewClick(sender);
    // The sender chooses the mode: the edit button gives opEdit, any other non-null sender gives
    // opNew, and null gives opDelete, as passed by dbNavBtnDeleteClick.
    const TOpcoes mode = sender == editButton() ? opEdit : sender ? opNew : opDelete;
    // Owned by the list: closing the list frees an editor still open.
    std::unique_ptr<TFormFiltros> editor(new TFormFiltros(this));
    FilterEditorForm = editor.get();
    // Edit and delete name the filter of the current row by the row's first field.
    if (mode != opNew)
        editor->CodigoFiltro = ClientDataSet1->fieldValue(0).toString();
    editor->Opcao = mode;
    editor->List = this;
    // Declared after the editor, so it is destroyed first: FilterEditorForm is cleared before the
    // editor is freed, also when exec throws.
    struct Forget {
        ~Forget() { FilterEditorForm = nullptr; }
    } forget;
    editor->exec();
}

void TFormFiltrosManutencao::dbNavBtnDeleteClick(QObject *)
{
    // The editor asks the deletion question itself.
    dbNavBtnNewClick(nullptr);
}

void TFormFiltrosManutencao::FormClose(QCloseEvent *event)
{
    TFormBase::FormClose(event);
    if (FilterListForm == this)
        FilterListForm = nullptr;
    // Closing the list also schedules an open picture viewer for deletion.
    if (TFormImagens *viewer = FindFormByClass<TFormImagens>())
        viewer->deleteLater();
}

void OpenFilterList()
{
    FilterListForm = ShowForm<TFormFiltrosManutencao>();
}
