/*
 * Edits one filter's texts in three language versions, plus its two positions, two valves and
 * picture list, then saves or deletes it through FilterStore. FormShow reads the stored rows into
 * Records, one record per id_lang, and keeps the picture names whose files exist. Every tab change
 * first copies the edit controls into the record of the tab being left, then cxTabControl1Change
 * fills the controls from the new tab's record. The Loading flag stops those copies while the code
 * itself fills the controls. Ok returns to the Portuguese tab and SaveFilter packs every record
 * into a FilterStore::FilterData.
 */
#include "catalogue/FilterEditor.h"

#include "ui_FilterEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/translator/Translator.h"

#include "core/CatalogueQueries.h"
#include "core/ConversionStore.h"
#include "core/FilterStore.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "core/Utils.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"
#include "catalogue/MaintenanceListBase.h"
#include "catalogue/PictureListEditor.h"
#include "catalogue/PictureViewer.h"
#include "catalogue/QuestionBox.h"

// Cleared by the destructor and by FormClosed, but only when it still points at the window being
// closed or destroyed.
TFormFiltros *FilterEditorForm = nullptr;

namespace {

using Record = UnitFiltros::tmyclass;

// The twelve texts kept per language: record field, edit control, column of filtro, and the
// longest text the control takes from the keyboard.
struct TextField {
    // A member pointer into a language record, read and written as r->*field.
    QString Record::*field;
    // A member pointer into the generated Ui class, applied as ui.get()->*control to reach the
    // edit control.
    QLineEdit *Ui::TFormFiltros::*control;
    const char *column;
    // Used both as the control's keyboard limit in FormShow and as the length given to
    // SetWholeText when a record is shown.
    int maxLength;
};

// SaveFilter copies the texts by their position in this table, so the row order decides which text
// column each text fills.
const TextField kTextFields[] = {
    {&Record::original, &Ui::TFormFiltros::edtOriginal, "original", 20},
    {&Record::preco, &Ui::TFormFiltros::edtPreco, "preco", 20},
    {&Record::caixa, &Ui::TFormFiltros::edtCaixa, "caixa", 20},
    {&Record::funcao, &Ui::TFormFiltros::edtFuncao, "funcao", 20},
    {&Record::elemento, &Ui::TFormFiltros::edtElemento, "elemento", 20},
    {&Record::altura, &Ui::TFormFiltros::edtAltura, "altura", 20},
    {&Record::dia_ext, &Ui::TFormFiltros::edtDIAEXT, "dia_ext", 15},
    {&Record::dia_int, &Ui::TFormFiltros::edtDIAINT, "dia_int", 20},
    {&Record::rosca, &Ui::TFormFiltros::edtRosca, "rosca", 20},
    {&Record::estilo, &Ui::TFormFiltros::edtEstilo, "estilo", 20},
    {&Record::obs1, &Ui::TFormFiltros::edtOBS1, "obs1", 30},
    {&Record::obs2, &Ui::TFormFiltros::edtOBS2, "obs2", 30},
};

// The keyboard limit of edtCodigo, and the length given to SetWholeText when the stored code is
// shown.
constexpr int kCodeLength = 20;
// The width given to ZeroPad when edtEstilo loses focus.
constexpr int kEstiloLength = 20;

// True only when all twelve texts of the record are non-empty; cxTabControl1Change then shows a
// stored record as it is.
bool allFilled(const Record &r)
{
    for (const TextField &f : kTextFields)
        if ((r.*f.field).isEmpty())
            return false;
    return true;
}

// True as soon as one of the twelve texts is non-empty, which tells a partly filled language
// version from a blank one.
bool anyFilled(const Record &r)
{
    for (const TextField &f : kTextFields)
        if (!(r.*f.field).isEmpty())
            return true;
    return false;
}

// Only index 0 checks the first button; any other value, such as 1, checks the second.
void setRadioIndex(QRadioButton *item0, QRadioButton *item1, int index)
{
    (index == 0 ? item0 : item1)->setChecked(true);
}

} // namespace

TabControl::TabControl(QWidget *parent) : QTabBar(parent)
{
    setDrawBase(true);
    setExpanding(false);
    // A stop of the Tab order, where the arrows choose the page; a click goes on to the page's
    // first field.
    setFocusPolicy(Qt::TabFocus);
    // Ctrl+Tab turns this bar's pages from anywhere in its window.
    TurnPagesWithCtrlTab(this);
}

QStringList TabControl::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << tabText(i);
    return out;
}

// Existing tabs are reused, not rebuilt. Going from the three language tabs to {CONST_FILTRO}
// removes tabs 2 and 1, then renames tab 0. The blocker keeps currentChanged from reaching
// onTabChanged while the captions change.
void TabControl::setItems(const QStringList &captions)
{
    const QSignalBlocker block(this);
    while (count() > captions.size())
        removeTab(count() - 1);
    for (int i = 0; i < captions.size(); ++i) {
        if (i < count())
            setTabText(i, captions.at(i));
        else
            addTab(captions.at(i));
    }
}

TFormFiltros::TFormFiltros(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormFiltros)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // The three language tabs; a tab's index is the id_lang of the record it shows.
    ui->TabControl1->setItems({QStringLiteral("Portugues"), QStringLiteral("Ingles"), QStringLiteral("Espanhol")});
    ui->edtCodigo->setValidator(new UpperCaseValidator(ui->edtCodigo));

    PopupMenu1 = LanguageTabMenu(this, ui->TabControl1, QStringLiteral("Copiadadosdoportugues1"),
                                 QStringLiteral("Copia dados do portugues"));
    // The copy action is the first action of the menu LanguageTabMenu returns.
    Copiadadosdoportugues1 = PopupMenu1->actions().constFirst();
    connect(Copiadadosdoportugues1, &QAction::triggered, this, &TFormFiltros::Copiadadosdoportugues1Click);
    connect(ui->TabControl1, &QTabBar::currentChanged, this, &TFormFiltros::onTabChanged);
    connect(ui->edtCodigo, &QLineEdit::textChanged, this, &TFormFiltros::edtCodigoChange);
    connect(ui->ButtonOK, &QPushButton::clicked, this, &TFormFiltros::ButtonOKClick);
    connect(ui->ButtonFechar, &QPushButton::clicked, this, &TFormFiltros::ButtonFecharClick);
    connect(ui->ButtonImagens, &QPushButton::clicked, this, &TFormFiltros::ButtonImagensClick);
    connect(ui->ButtonDefineImagens, &QPushButton::clicked, this, &TFormFiltros::ButtonDefineImagensClick);

    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("FiltrosForm2a\\"));
    FormPlacement1->setOptions(FormPlacement::Location);

    // Text the audit file cannot hold is refused as it is entered.
    GuardCodePage(this);
    // Runs after the connections, so the translated CONST_ texts exist before FormShow uses them.
    FormCreate();

    FixWindowSize(this, FormPlacement1, QSize(547, 512));
}

TFormFiltros::~TFormFiltros()
{
    // Frees the language records, then clears the global pointer if it still points at this
    // window.
    FormDestroy();
    if (FilterEditorForm == this)
        FilterEditorForm = nullptr;
}

void TFormFiltros::FormCreate()
{
    TEMFForm::FormCreate();
    AppContext::Translate(this);
    // Translate has already set CONST_CANCELAR, so the progress cancel caption uses the translated
    // text.
    ProgressCancelCaption = CONST_CANCELAR;
    CodigoFiltro.clear();
    ImagensDoFiltro.clear();
    FreeLanguageRecords();
}

void TFormFiltros::FormDestroy()
{
    FreeLanguageRecords();
    ImagensDoFiltro.clear();
}

// Records owns its pointers. The records are deleted from the end until the list is empty, so
// calling this again (FormCreate, FormShow, FormDestroy) does nothing more.
void TFormFiltros::FreeLanguageRecords()
{
    while (!Records.isEmpty())
        delete Records.takeLast();
}

// In end-user (Deploy) mode or in the read-only view only one tab exists, and everything goes
// through record 0. A null DMM skips the Deploy test.
bool TFormFiltros::singleTab() const
{
    return (DMM && DMM->Deploy()) || Opcao == opConsulta;
}

int TFormFiltros::recordIndex() const
{
    return singleTab() ? 0 : m_tabIndex;
}

// The twelve edit controls, in table order.
QList<QLineEdit *> TFormFiltros::textEdits() const
{
    QList<QLineEdit *> out;
    for (const TextField &f : kTextFields)
        out << ui.get()->*f.control;
    return out;
}

void TFormFiltros::FormShow()
{
    TEMFForm::FormShow();
    // Stays true until the controls are filled. Until then edtCodigoPropertiesChange, reached
    // through edtCodigo's textChanged, returns at once instead of copying half-filled controls
    // into a record.
    Loading = true;
    FreeLanguageRecords();
    // Three records are built even with a single tab; only record 0 is used then.
    for (int i = 0; i < 3; ++i)
        Records.append(new tmyclass);

    const bool single = singleTab();
    if (single)
        ui->TabControl1->setItems({CONST_FILTRO});

    ImagensAlteradas = false;
    ImagensDoFiltro.clear();
    ChangeSaved = false;
    ClearFormFields(this);
    for (const TextField &f : kTextFields)
        (ui.get()->*f.control)->setMaxLength(f.maxLength);
    ui->edtCodigo->setMaxLength(kCodeLength);

    // Both valve groups offer the same two answers: an Alt key could not tell which group it
    // meant, so the items carry no accelerator; Tab and the arrows reach them.
    ui->edtValvAntiRetorno0->setText(RemoveAmpersands(CONST_SIM));
    ui->edtValvAntiRetorno1->setText(RemoveAmpersands(CONST_NAO));
    ui->edtValvAlivio0->setText(RemoveAmpersands(CONST_SIM));
    ui->edtValvAlivio1->setText(RemoveAmpersands(CONST_NAO));
    ui->edtEstilo->setText(QStringLiteral("01"));
    // The empty first item means no position. SaveFilter maps combo index i to FilterTypes[i - 1],
    // so index 3 stores FilterTypes[2].Column.
    QStringList positions {QString()};
    for (const TFilterType &t : FilterTypes)
        positions << t.Caption;
    for (QComboBox *combo : {ui->edtAplic1, ui->edtAplic2}) {
        combo->clear();
        combo->addItems(positions);
        combo->setMaxVisibleItems(18);
        combo->setCurrentIndex(0);
    }
    // Both valves start on the second answer (CONST_NAO) until a stored row says "S".
    setRadioIndex(ui->edtValvAntiRetorno0, ui->edtValvAntiRetorno1, 1);
    setRadioIndex(ui->edtValvAlivio0, ui->edtValvAlivio1, 1);

    if (Opcao != opNew) {
        ui->edtCodigo->setEnabled(false);
        SetWholeText(ui->edtCodigo, CodigoFiltro, kCodeLength);

        const int language = DMM->LanguageCurr();
        ClientDataSet *cds = DMM->cds();
        cds->close();
        // The custom deleter closes the shared data set on every way out of this block, an
        // exception included.
        const std::unique_ptr<ClientDataSet, void (*)(ClientDataSet *)> closer(cds,
                                                                               [](ClientDataSet *d) { d->close(); });
        CatalogueQueries::PrepareFilterRecords(cds, CodigoFiltro, single, language);
        cds->open();
        for (cds->first(); !cds->eof(); cds->next()) {
            const int id = cds->fieldValue(QStringLiteral("id_lang")).toInt();
            // With one tab, every row lands in record 0. Otherwise id_lang picks the record, and
            // ids outside 0..2 are skipped.
            const int target = single ? 0 : id;
            if (target < 0 || target >= Records.size())
                continue;
            tmyclass *r = Records.at(target);
            r->IsNew = false;
            for (const TextField &f : kTextFields)
                r->*f.field = cds->fieldText(QString::fromLatin1(f.column));
            // Positions and valves come from the row of the current language or of id 0. When
            // several rows match, the last one read wins.
            if (id == language || id == 0) {
                ui->edtAplic1->setCurrentIndex(FilterTypeIndex(cds->fieldText(QStringLiteral("Aplic1"))));
                ui->edtAplic2->setCurrentIndex(FilterTypeIndex(cds->fieldText(QStringLiteral("Aplic2"))));
                setRadioIndex(ui->edtValvAntiRetorno0, ui->edtValvAntiRetorno1,
                              cds->fieldText(QStringLiteral("VAL_RET")) == QLatin1String("S") ? 0 : 1);
                setRadioIndex(ui->edtValvAlivio0, ui->edtValvAlivio1,
                              cds->fieldText(QStringLiteral("VAL_ALI")) == QLatin1String("S") ? 0 : 1);
            }
            // In end-user mode only the first row is read.
            if (DMM->Deploy())
                break;
        }
        cds->close();

        // No pictures are loaded for a deletion, which hides both picture buttons.
        if (Opcao != opDelete) {
            CatalogueQueries::PrepareFilterMedia(cds, CodigoFiltro, false);
            cds->open();
            for (cds->first(); !cds->eof(); cds->next()) {
                const QString name = cds->fieldText(QStringLiteral("ImagemFoto"));
                const QString path = AppContext::PicturePath(name);
                // Only names whose file exists on disk are kept, so ButtonImagens is enabled only
                // when at least one such file exists.
                if (!path.isEmpty() && QFileInfo::exists(path))
                    ImagensDoFiltro.append(name);
            }
            cds->close();
        }

        switch (Opcao) {
        case opEdit:
            ui->edtPreco->setFocus();
            setWindowTitle(CONST_20);
            // Without change permission, the edit view turns into the read-only view.
            if (!DMM->PermiteAlteracao()) {
                setWindowTitle(CONST_22);
                ui->Panel2->setEnabled(false);
                ui->ButtonOK->setVisible(false);
                ui->ButtonDefineImagens->setVisible(false);
            }
            break;
        case opDelete:
            setWindowTitle(CONST_21);
            ui->Panel2->setEnabled(false);
            ui->ButtonDefineImagens->setVisible(false);
            ui->ButtonImagens->setVisible(false);
            ui->ButtonOK->setText(CONST_005);
            break;
        case opConsulta:
            setWindowTitle(CONST_22);
            ui->Panel2->setEnabled(false);
            ui->ButtonOK->setVisible(false);
            ui->ButtonDefineImagens->setVisible(false);
            break;
        default:
            break;
        }
    } else {
        // A new filter has no stored pictures to view.
        ui->ButtonImagens->setVisible(false);
        setWindowTitle(CONST_23);
        ui->edtCodigo->setFocus();
    }

    // The tab change below writes the record into the controls; a filter without a row keeps
    // the default style that way.
    if (Records.at(0)->IsNew)
        Records.at(0)->estilo = ui->edtEstilo->text();

    Loading = false;
    ui->ButtonImagens->setEnabled(!ImagensDoFiltro.isEmpty());
    {
        // Blocked because Loading is now false: an unblocked tab change would copy the cleared
        // controls into the loaded record before showing it. The explicit call below shows record
        // 0 instead.
        const QSignalBlocker block(ui->TabControl1);
        ui->TabControl1->setCurrentIndex(0);
    }
    m_tabIndex = 0;
    cxTabControl1Change();
}

// The order matters: the controls are saved into the record of the old m_tabIndex before the index
// moves. currentChanged sends -1 when the bar empties, hence the clamp to 0.
void TFormFiltros::onTabChanged(int index)
{
    TabControl1Changing();
    m_tabIndex = std::max(0, index);
    cxTabControl1Change();
}

void TFormFiltros::TabControl1Changing()
{
    edtCodigoPropertiesChange();
}

// An out-of-range index is ignored. Callers set Loading around the call.
void TFormFiltros::ShowLanguageRecord(int index)
{
    if (index < 0 || index >= Records.size())
        return;
    const tmyclass *r = Records.at(index);
    for (const TextField &f : kTextFields)
        SetWholeText(ui.get()->*f.control, r->*f.field, f.maxLength);
}

// Copies the twelve edit controls into the record of the current tab. It is called before a tab
// change, on every code change and by Ok, and does nothing while Loading.
void TFormFiltros::edtCodigoPropertiesChange()
{
    if (Loading)
        return;
    const int index = recordIndex();
    if (index < 0 || index >= Records.size())
        return;
    tmyclass *r = Records.at(index);
    for (const TextField &f : kTextFields)
        r->*f.field = (ui.get()->*f.control)->text();
}

// Chooses what the controls show. The first tab, end-user mode, a stored fully filled record, or a
// record already shown appear as they are. A partly filled record is shown and then marked Shown.
// A blank record gets the Portuguese texts. For example, typing on tab 0 of a new filter and
// switching to tab 1 shows record 0's texts, and edtCodigoPropertiesChange copies them into record
// 1.
void TFormFiltros::cxTabControl1Change()
{
    const int tab = ui->TabControl1->currentIndex();
    const bool firstTab = tab <= 0;
    const bool deploy = DMM && DMM->Deploy();
    const int index = recordIndex();
    if (index < 0 || index >= Records.size())
        return;
    tmyclass *r = Records.at(index);

    const auto show = [this](int i) {
        Loading = true;
        ShowLanguageRecord(i);
        Loading = false;
    };
    if (deploy || firstTab) {
        show(index);
    } else if ((!r->IsNew && allFilled(*r)) || r->Shown) {
        show(index);
    } else if (anyFilled(*r)) {
        show(index);
        r->Shown = true;
    } else {
        // A language version never filled starts as a copy of the Portuguese texts.
        show(0);
        edtCodigoPropertiesChange();
        r->Shown = true;
    }

    // While a filter is added, the code can be typed only on the Portuguese tab.
    ui->edtCodigo->setReadOnly(Opcao == opNew && !deploy && !firstTab);
    if (!FocusIfPossible(ui->edtCodigo))
        FocusIfPossible(ui->edtPreco);
    // Updates Ok and copies the shown texts into the record once more.
    edtCodigoChange();
}

void TFormFiltros::edtCodigoChange()
{
    // Ok stays disabled until the code holds some text.
    ui->ButtonOK->setEnabled(!ui->edtCodigo->text().isEmpty());
    edtCodigoPropertiesChange();
}

void TFormFiltros::edtEstiloExit()
{
    ui->edtEstilo->setText(ZeroPad(ui->edtEstilo->text(), kEstiloLength));
}

// Does nothing on the Portuguese tab or in end-user mode. Otherwise it overwrites all twelve texts
// of the current record with record 0's and redisplays them under Loading; the Shown flag is left
// unchanged.
void TFormFiltros::Copiadadosdoportugues1Click()
{
    if ((DMM && DMM->Deploy()) || ui->TabControl1->currentIndex() <= 0)
        return;
    const int index = recordIndex();
    if (index <= 0 || index >= Records.size())
        return;
    tmyclass *r = Records.at(index);
    const tmyclass *pt = Records.at(0);
    for (const TextField &f : kTextFields)
        r->*f.field = pt->*f.field;
    Loading = true;
    ShowLanguageRecord(index);
    Loading = false;
}

void TFormFiltros::ButtonOKClick()
{
    // Saves the shown tab's controls first. The tab change below is not blocked, so onTabChanged
    // saves them again and shows record 0.
    edtCodigoPropertiesChange();
    // Through the tab change: the controls then show the Portuguese record they are stored
    // into, whichever tab was shown.
    if (ui->TabControl1->currentIndex() != 0)
        ui->TabControl1->setCurrentIndex(0);
    if (!FocusIfPossible(ui->edtCodigo))
        FocusIfPossible(ui->edtPreco);
    // The code is trimmed before the duplicate test and the write.
    const QString code = ui->edtCodigo->text().trimmed();

    switch (Opcao) {
    case opNew:
        // A code that already exists is refused, and the window stays open on the code field.
        if (FilterStore::CodeExists(DMM, code)) {
            ShowError(CONST_27);
            FocusIfPossible(ui->edtCodigo);
            return;
        }
        if (!SaveFilter(code))
            return;
        // After a successful save, the window stays open for the next filter: the records are
        // rebuilt empty with the default style "01". ChangeSaved makes the list refresh on close.
        ChangeSaved = true;
        ClearFormFields(this);
        FreeLanguageRecords();
        for (int i = 0; i < 3; ++i)
            Records.append(new tmyclass);
        ui->edtEstilo->setText(QStringLiteral("01"));
        Records.at(0)->estilo = ui->edtEstilo->text();
        FocusIfPossible(ui->edtCodigo);
        cxTabControl1Change();
        ImagensAlteradas = false;
        ImagensDoFiltro.clear();
        break;
    case opEdit:
        // The window closes only when the write succeeded; after a failure it stays open for
        // another try.
        if (SaveFilter(code)) {
            ChangeSaved = true;
            close();
        }
        break;
    case opDelete:
        // DeleteFilter also returns true when the user declines the confirmation, so the window
        // then closes without a change.
        if (DeleteFilter(code))
            close();
        break;
    default:
        break;
    }
}

bool TFormFiltros::SaveFilter(const QString &code)
{
    FilterStore::FilterData data;
    data.code = code;
    // Combo index 0 (the blank item) or any index past FilterTypes gives an empty column name.
    const auto position = [](const QComboBox *combo) {
        const int i = combo->currentIndex();
        return i > 0 && i <= int(FilterTypes.size()) ? QString::fromLatin1(FilterTypes[size_t(i - 1)].Column)
                                                     : QString();
    };
    data.aplic1 = position(ui->edtAplic1);
    data.aplic2 = position(ui->edtAplic2);
    // True when the first answer (CONST_SIM) is checked.
    data.valRet = ui->edtValvAntiRetorno0->isChecked();
    data.valAli = ui->edtValvAlivio0->isChecked();
    // kTextFields lists the texts in the order the store writes them.
    for (int index = 0; index < 3 && index < Records.size(); ++index)
        for (size_t c = 0; c < std::size(kTextFields); ++c)
            data.languages[size_t(index)][c] = Records.at(index)->*kTextFields[c].field;
    data.editing = Opcao == opEdit;
    data.picturesChanged = ImagensAlteradas;
    data.pictures = ImagensDoFiltro;

    // Handed to FilterStore::SaveFilter, which supplies the copies. The first copy that fails
    // throws, and the exception leaves the store call for WriteChange. The unique_ptr frees the
    // progress window either way, but it is hidden only after all copies succeed.
    const auto copyFiles = [](const QList<FilterStore::PictureCopy> &copies) {
        std::unique_ptr<TLoadProgress> progress(CreateProgress(400, CONST_24, false));
        progress->PB->setMaximum(copies.size());
        progress->show();
        for (int i = 0; i < copies.size(); ++i) {
            progress->PB->setValue(i);
            progress->XLabel->setText(CONST_25 + QLatin1Char(' ') + copies.at(i).source);
            progress->YLabel->setText(CONST_26 + QLatin1Char(' ') + copies.at(i).destination);
            progress->repaint();
            if (!QFile::copy(copies.at(i).source, copies.at(i).destination))
                throw Exception(QStringLiteral("Não foi possível copiar o arquivo \"%1\" para \"%2\".")
                                    .arg(copies.at(i).source, copies.at(i).destination));
        }
        progress->hide();
    };
    // Empty when no application context exists.
    const QString folder = AppContext::current() ? AppContext::current()->pictureFolder() : QString();
    return WriteChange([&] { FilterStore::SaveFilter(DMM, data, folder, copyFiles); });
}

bool TFormFiltros::DeleteFilter(const QString &code)
{
    // As the conversion editor refuses the deletion of a maker's only conversion: refused
    // before any question, and the window stays open.
    if (!FilterStore::MakersLeftWithoutConversion(DMM, code).isEmpty()) {
        ShowError(ConversionStore::MakerOfApplicationsRefusal());
        return false;
    }
    // Declining counts as done, not as a failure.
    if (!ConfirmDelete())
        return true;
    // The answer decides whether the stored picture files are deleted too; the dialog's default
    // answer is no.
    const bool files = AskYesNo(false, DialogTexts::CONST_CONFIRM, QStringLiteral("Exclui as imagens do disco?"));
    const QString folder = AppContext::current() ? AppContext::current()->pictureFolder() : QString();
    if (!WriteChange([&] { FilterStore::DeleteFilter(DMM, code, files, folder); }))
        return false;
    ChangeSaved = true;
    return true;
}

void TFormFiltros::ButtonFecharClick()
{
    close();
}

void TFormFiltros::ButtonImagensClick()
{
    FocusIfPossible(ui->edtPreco);
    // The stored code, not the control's text: the lookup must use the whole code.
    const QString code = Opcao == opNew ? ui->edtCodigo->text() : CodigoFiltro;
    std::unique_ptr<TFormImagens> viewer(new TFormImagens(this));
    // The viewer opens only when LoadPictures succeeds.
    if (viewer->LoadPictures(code))
        viewer->exec();
}

void TFormFiltros::ButtonDefineImagensClick()
{
    std::unique_ptr<TFormFiltrosImagens> pictures(new TFormFiltrosImagens(this));
    // The picture list editor works on the stored code, whatever the code control shows.
    pictures->CodigoFiltro = CodigoFiltro;
    pictures->exec();
}

void TFormFiltros::FormClosed()
{
    if (FilterEditorForm == this)
        FilterEditorForm = nullptr;
    // Any picture viewer or picture list editor still open is deleted later, after this close has
    // finished.
    if (TFormImagens *viewer = FindFormByClass<TFormImagens>())
        viewer->deleteLater();
    if (TFormFiltrosImagens *pictures = FindFormByClass<TFormFiltrosImagens>())
        pictures->deleteLater();
    // The list is refreshed according to ChangeSaved.
    RefreshAfterChange(List, ChangeSaved);
}

bool TFormFiltros::eventFilter(QObject *watched, QEvent *event)
{
    // Pads the style as edtEstilo loses focus. The event is always passed on to TEMFForm.
    if (watched == ui->edtEstilo && event->type() == QEvent::FocusOut)
        edtEstiloExit();
    return TEMFForm::eventFilter(watched, event);
}
