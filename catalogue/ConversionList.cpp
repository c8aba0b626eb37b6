/*
 * The maintenance list of conversions. It sets up the shared list base with its key fields and
 * column widths, and copies the four field values of the dataset's current row into the Current*
 * fields whenever the cursor moves. From there it opens the conversion editor modally for a new
 * row, a change or a delete, handing over the mode, that row and itself. ConversionListForm points
 * at the open list and is cleared when that list closes or is destroyed.
 */
#include "catalogue/ConversionList.h"

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/WindowHelpers.h"

#include "catalogue/ConversionEditor.h"

TFormConversoesManutencao *ConversionListForm = nullptr;

TFormConversoesManutencao::TFormConversoesManutencao(QWidget *parent) : TFormBase(parent)
{
    SetUpList(QStringLiteral("FormConversoesManutencao"), QStringLiteral("Manutenção de Conversões"),
              QStringLiteral("&Partes dos códigos:"), 580, true);
    RowKeyFields = {QStringLiteral("OEM"), QStringLiteral("Número|OEM"), QStringLiteral("Número|Ombrix")};
    DesignColumnWidths = {122, 133, 116, 106};
    FormCreate();
}

TFormConversoesManutencao::~TFormConversoesManutencao()
{
    if (ConversionListForm == this)
        ConversionListForm = nullptr;
}

void TFormConversoesManutencao::FormCreate()
{
    TFormBase::FormCreate();
    CatalogueQueries::PrepareMaintenanceList(ClientDataSet1, CatalogueQueries::MaintenanceList::Conversions);
    ClientDataSet1->setDisplayLabel(QStringLiteral("Número|OEM"), QStringLiteral("Número OEM"));
    ClientDataSet1->setDisplayLabel(QStringLiteral("Número|Ombrix"), QStringLiteral("Número Kestor"));
    connect(ClientDataSet1, &ClientDataSet::currentChanged, this, &TFormConversoesManutencao::DataSource1DataChange,
            Qt::UniqueConnection);
    SortText = QStringLiteral("oem");
}

void TFormConversoesManutencao::DataSource1DataChange()
{
    // With no row, or fewer than four fields, the values already held stay unchanged, so they can
    // belong to an earlier row or still be empty.
    if (!ClientDataSet1->active() || ClientDataSet1->isEmpty() || ClientDataSet1->fieldCount() < 4)
        return;
    CurrentOem = ClientDataSet1->fieldValue(0).toString();
    CurrentNumOem = ClientDataSet1->fieldValue(1).toString();
    CurrentNumKvo = ClientDataSet1->fieldValue(2).toString();
    CurrentPreco = ClientDataSet1->fieldValue(3).toString();
}

void TFormConversoesManutencao::openEditor()
{
    // Read again just before opening, so the editor gets the row under the cursor even if no
    // currentChanged came since the list was filled.
    DataSource1DataChange();
    std::unique_ptr<TFormConversoes1> editor(new TFormConversoes1(nullptr));
    editor->EditMode = EditMode;
    editor->StoredRow = {CurrentOem, CurrentNumOem, CurrentNumKvo, CurrentPreco};
    editor->List = this;
    // exec blocks until the editor closes, and the unique_ptr frees the editor as this method
    // returns.
    editor->exec();
}

void TFormConversoesManutencao::dbNavBtnNewClick(QObject *sender)
{
    TFormBase::dbNavBtnNewClick(sender);
    // The new and the edit buttons share this handler; the sender decides between opNew and
    // opEdit.
    EditMode = sender == editButton() ? opEdit : opNew;
    openEditor();
}

void TFormConversoesManutencao::dbNavBtnDeleteClick(QObject *)
{
    EditMode = opDelete;
    openEditor();
}

void TFormConversoesManutencao::FormClose(QCloseEvent *event)
{
    TFormBase::FormClose(event);
    if (ConversionListForm == this)
        ConversionListForm = nullptr;
}

void OpenConversionList()
{
    // While an editor exists it is brought to the front, and no list is opened.
    if (TFormConversoes1 *editor = FindFormByClass<TFormConversoes1>()) {
        editor->show();
        editor->raise();
        editor->activateWindow();
        return;
    }
    // ConversionListForm is kept so that the destructor and FormClose can clear it for this window
    // only.
    ConversionListForm = ShowForm<TFormConversoesManutencao>();
}
