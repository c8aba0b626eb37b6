/*
 * Edits one application in the mode set by the opener: new, change or delete. FormShow fills the
 * make list and loads the stored rows into one record per language tab. The shared fields (make,
 * line, catalogue flags and filter codes) come from the row of the current language or from row 0.
 * MARCAPropertiesChange copies the model, engine and year typed into the controls into the record
 * of m_tabIndex and enables Button1; Loading stops that copy while code fills the controls. Filter
 * code boxes are checked on leaving and again on Button1, which stores every record through
 * ApplicationStore.
 */
#include "catalogue/ApplicationEditor.h"

#include "ui_ApplicationEditor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"

#include "core/ApplicationStore.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/Utils.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"
#include "catalogue/MaintenanceListBase.h"
#include "catalogue/PickList.h"

namespace {

// Maximum lengths of the filter code boxes and of the year box, applied in ResetEditor and by
// FieldToEdit.
constexpr int kCodeLength = 20;
constexpr int kYearLength = 20;

void FieldToEdit(QLineEdit *edit, const QString &text, int maxLength)
{
    SetWholeText(edit, text.trimmed(), maxLength);
}

// The position indexes FilterTypes directly, so it must lie within that table; the Tag of a box or
// button holds such a position.
QString positionColumn(int position)
{
    return QString::fromLatin1(FilterTypes[size_t(position)].Column);
}

} // namespace

TFormAplicacoes1::TFormAplicacoes1(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormAplicacoes1)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ui->TabControl1->setItems({QStringLiteral("Portugues"), QStringLiteral("Ingles"), QStringLiteral("Espanhol")});

    // Each filter type needs a box and a button named after its column. Both get the same Tag,
    // equal to the index the box takes in m_boxes, so filterBox can map a button's Tag back to its
    // box.
    for (const TFilterType &type : FilterTypes) {
        const QString column = QString::fromLatin1(type.Column);
        auto *box = findChild<QLineEdit *>(QStringLiteral("LblEdit") + column);
        auto *button = findChild<QToolButton *>(QStringLiteral("SpeedButton") + column);
        Q_ASSERT(box && button);
        box->setProperty("Tag", int(m_boxes.size()));
        button->setProperty("Tag", int(m_boxes.size()));
        box->setValidator(new UpperCaseValidator(box));
        // The filter gives the boxes F2 and double-click pick lists and the leave check.
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &TFormAplicacoes1::MARCAPropertiesChange);
        connect(button, &QToolButton::clicked, this, &TFormAplicacoes1::LblEditAGUAButtonClick);
        m_boxes << box;
        m_buttons << button;
    }

    PopupMenu1 = LanguageTabMenu(this, ui->TabControl1, QStringLiteral("Copiadadosemportugues1"),
                                 QStringLiteral("Copia dados em portugues"));
    // The copy action is taken as the menu's first action; it is enabled only on tabs past the
    // first.
    Copiadadosemportugues1 = PopupMenu1->actions().constFirst();
    connect(Copiadadosemportugues1, &QAction::triggered, this, &TFormAplicacoes1::Copiadadosemportugues1Click);
    connect(ui->TabControl1, &QTabBar::currentChanged, this, &TFormAplicacoes1::onTabChanged);
    connect(ui->MARCA, &QComboBox::currentIndexChanged, this, &TFormAplicacoes1::MARCAPropertiesChange);
    connect(ui->Categoria, &QComboBox::currentIndexChanged, this, &TFormAplicacoes1::MARCAPropertiesChange);
    for (QLineEdit *edit : {ui->Modelo, ui->Motor, ui->Ano})
        connect(edit, &QLineEdit::textChanged, this, &TFormAplicacoes1::MARCAPropertiesChange);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormAplicacoes1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormAplicacoes1::Button2Click);

    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("FormAplicacoes1a\\"));
    FormPlacement1->setOptions(FormPlacement::Location);

    // Text the audit file cannot hold is refused as it is entered.
    GuardCodePage(this);
    // FormCreate runs here, so the buttons, the line list and the labels are set up before the
    // stored placement and the window size are applied.
    FormCreate();

    FixWindowSize(this, FormPlacement1);
}

TFormAplicacoes1::~TFormAplicacoes1()
{
    FreeLanguageRecords();
}

bool TFormAplicacoes1::deploy() const
{
    return DMM && DMM->Deploy();
}

QLineEdit *TFormAplicacoes1::filterBox(int position) const
{
    return position >= 0 && position < m_boxes.size() ? m_boxes.at(position) : nullptr;
}

void TFormAplicacoes1::FormCreate()
{
    TEMFForm::FormCreate();
    Loading = true;
    AppContext::Translate(this);
    // Creating the form leaves no language records; ResetEditor makes them when the window is
    // shown.
    FreeLanguageRecords();
    // At the screen's top left corner until a stored placement says otherwise.
    move(0, 0);
    for (QToolButton *button : m_buttons) {
        // In deploy mode the pick buttons are hidden. Every button takes the first button's text
        // and icon so that they all look alike.
        button->setVisible(!deploy());
        button->setText(m_buttons.first()->text());
        button->setIcon(m_buttons.first()->icon());
    }
    ui->Categoria->clear();
    // Only the first two characters of the chosen item are stored, and FormShow matches the stored
    // value against those two characters.
    ui->Categoria->addItems({CONST_100, CONST_101, CONST_102, CONST_103, CONST_104, CONST_105});
    for (int i = 0; i < m_boxes.size(); ++i) {
        const QString caption = FilterTypes[size_t(i)].Caption;
        // A box's label is found by the name "el_" followed by the box's name, and shows the
        // column name when the type has no caption.
        if (auto *label = findChild<QLabel *>(QStringLiteral("el_") + m_boxes.at(i)->objectName()))
            label->setText(caption.isEmpty() ? positionColumn(i) : caption);
    }
}

void TFormAplicacoes1::FreeLanguageRecords()
{
    while (!Records.isEmpty())
        delete Records.takeLast();
}

void TFormAplicacoes1::ResetEditor()
{
    const bool loading = Loading;
    // Clearing the controls fires textChanged, and with Loading set MARCAPropertiesChange returns
    // before writing the emptied texts into a record. The caller's value is restored at the end,
    // so ResetEditor can run during a load.
    Loading = true;
    FreeLanguageRecords();
    // One record per tab; a record's index is its id_lang.
    for (int i = 0; i < 3; ++i)
        Records.append(new tmyclass);
    ClearFormFields(this);
    for (QLineEdit *box : m_boxes)
        box->setMaxLength(kCodeLength);
    ui->Ano->setMaxLength(kYearLength);
    ui->Categoria->setCurrentIndex(0);
    for (QCheckBox *check : {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3})
        check->setChecked(false);
    Loading = loading;
}

void TFormAplicacoes1::FormShow()
{
    TEMFForm::FormShow();
    ChangeSaved = false;
    // Loading stays true through the whole load, so signals raised while the controls are filled
    // neither copy texts into a record nor enable Button1.
    Loading = true;
    ResetEditor();

    ClientDataSet *cds = DMM->cds();
    ui->MARCA->clear();
    ui->MARCA->addItems(ApplicationStore::Makes(cds));
    ui->MARCA->setCurrentIndex(0);

    switch (EditMode) {
    case opNew:
        setWindowTitle(CONST_001);
        break;
    case opEdit:
        setWindowTitle(DMM->PermiteAlteracao() ? CONST_003 : CONST_002);
        // A change without permission turns the window into a read-only view, with no Button1.
        if (!DMM->PermiteAlteracao()) {
            ui->Panel1->setEnabled(false);
            ui->Panel2->setEnabled(false);
            ui->Button1->setVisible(false);
        }
        break;
    case opDelete:
        ui->Panel1->setEnabled(false);
        ui->Panel2->setEnabled(false);
        ui->Button1->setText(CONST_005);
        setWindowTitle(CONST_004);
        break;
    default:
        break;
    }

    const int language = DMM->LanguageCurr();
    if (EditMode != opNew) {
        struct Closer {
            ClientDataSet *ds;
            // Closes the shared data set when the block ends, also when an exception leaves it, so
            // the next user of DMM->cds() does not find it open.
            ~Closer() { ds->close(); }
        } closer {cds};
        ApplicationStore::PrepareApplicationRows(cds, CurrentId, deploy(), language);
        cds->open();
        for (cds->first(); !cds->eof(); cds->next()) {
            const int lang = cds->fieldValue(QStringLiteral("id_lang")).toInt();
            // A row whose id_lang has no tab is skipped.
            if (lang < 0 || lang >= Records.size())
                continue;
            tmyclass *r = Records.at(lang);
            r->IsNew = false;
            r->modelo = cds->fieldText(QStringLiteral("modelo"));
            r->motor = cds->fieldText(QStringLiteral("motor"));
            r->ano = cds->fieldText(QStringLiteral("ano"));
            // When both the current language's row and row 0 are present, whichever comes later in
            // row order sets the shared fields. For example, with language 2 and rows 0 then 2,
            // row 2's make and codes remain.
            if (lang == language || lang == 0) {
                ui->MARCA->setCurrentIndex(
                    ui->MARCA->findText(cds->fieldText(QStringLiteral("marca")), Qt::MatchExactly));
                FieldToEdit(ui->Ano, cds->fieldText(QStringLiteral("ano")), kYearLength);
                ui->CheckBox1->setChecked(cds->fieldText(QStringLiteral("catalogo")) == QLatin1String("S"));
                ui->CheckBox2->setChecked(cds->fieldText(QStringLiteral("catalogo2")) == QLatin1String("S"));
                ui->CheckBox3->setChecked(cds->fieldText(QStringLiteral("catalogo3")) == QLatin1String("S"));
                for (int i = 0; i < m_boxes.size(); ++i)
                    FieldToEdit(m_boxes.at(i), cds->fieldText(positionColumn(i)), kCodeLength);
                const QString line = cds->fieldText(QStringLiteral("categoria"));
                int item = -1;
                // Takes the first item whose two leading characters equal the stored line; if none
                // matches, item stays -1 and the combo shows no selection.
                for (int i = 0; i < ui->Categoria->count() && item < 0; ++i)
                    if (ui->Categoria->itemText(i).left(2) == line)
                        item = i;
                ui->Categoria->setCurrentIndex(item);
            }
            // In deploy mode only the first row returned is read.
            if (deploy())
                break;
        }
    }

    // Cleared before the tab is set, so the tab change below can fill empty texts from record 0
    // and refresh Button1.
    Loading = false;
    {
        // Blocked so that onTabChanged does not store the controls' current texts into the record
        // of the old m_tabIndex. cxTabControl1Change is then called directly for the new tab.
        const QSignalBlocker block(ui->TabControl1);
        ui->TabControl1->setCurrentIndex(language);
    }
    // A current index of -1 (no tab) becomes 0.
    m_tabIndex = std::max(0, ui->TabControl1->currentIndex());
    cxTabControl1Change();
}

void TFormAplicacoes1::onTabChanged(int index)
{
    // The controls still hold the texts of the tab left; its record keeps them.
    MARCAPropertiesChange();
    m_tabIndex = std::max(0, index);
    cxTabControl1Change();
}

void TFormAplicacoes1::showRecord(int index)
{
    // An index outside the records leaves the controls as they are.
    if (index < 0 || index >= Records.size())
        return;
    const tmyclass *r = Records.at(index);
    const bool loading = Loading;
    // Setting the texts fires textChanged; Loading keeps those texts from being written into the
    // record of m_tabIndex, which may differ from index, as in Copiadadosemportugues1Click.
    Loading = true;
    ui->Modelo->setText(r->modelo);
    ui->Motor->setText(r->motor);
    FieldToEdit(ui->Ano, r->ano, kYearLength);
    Loading = loading;
}

void TFormAplicacoes1::cxTabControl1Change()
{
    const int tab = m_tabIndex;
    Copiadadosemportugues1->setEnabled(tab > 0);
    showRecord(tab);
    if (!deploy() && tab > 0 && tab < Records.size()) {
        tmyclass *r = Records.at(tab);
        const tmyclass *pt = Records.at(0);
        // On the first visit to a tab past the first whose record is new or has an empty text,
        // each empty text is filled from record 0. Shown ensures this happens only once. For
        // example, a new English record with Portuguese model "X" shows "X", and
        // MARCAPropertiesChange stores it into record 1.
        if ((r->IsNew || r->modelo.isEmpty() || r->motor.isEmpty() || r->ano.isEmpty()) && !r->Shown) {
            if (r->modelo.isEmpty())
                ui->Modelo->setText(pt->modelo);
            if (r->motor.isEmpty())
                ui->Motor->setText(pt->motor);
            if (r->ano.isEmpty())
                ui->Ano->setText(pt->ano);
            MARCAPropertiesChange();
            r->Shown = true;
        }
    }
    FocusIfPossible(tab > 0 ? static_cast<QWidget *>(ui->Modelo) : ui->MARCA);
    // Refreshes Button1's enabled state for the texts now shown.
    MARCAPropertiesChange();
}

void TFormAplicacoes1::MARCAPropertiesChange()
{
    // Returning here also keeps Button1's state unchanged until the load has finished.
    if (Loading)
        return;
    // Deleting needs no texts: an application stored without them can still go.
    ui->Button1->setEnabled(EditMode == opDelete
                            || (!ui->MARCA->currentText().trimmed().isEmpty() && !ui->Modelo->text().trimmed().isEmpty()
                                && !ui->Motor->text().trimmed().isEmpty()));
    // After the state of Button1, the current texts become the record of the tab on show.
    if (m_tabIndex < 0 || m_tabIndex >= Records.size())
        return;
    tmyclass *r = Records.at(m_tabIndex);
    r->modelo = ui->Modelo->text();
    r->motor = ui->Motor->text();
    r->ano = ui->Ano->text();
}

void TFormAplicacoes1::Copiadadosemportugues1Click()
{
    if (deploy() || m_tabIndex <= 0 || m_tabIndex >= Records.size())
        return;
    // Shows record 0's texts without storing them, then MARCAPropertiesChange copies them into the
    // current tab's record. Shown stops a later visit to the tab from filling it again.
    showRecord(0);
    MARCAPropertiesChange();
    Records.at(m_tabIndex)->Shown = true;
}

void TFormAplicacoes1::LblEditAGUAButtonClick()
{
    QObject *from = sender();
    QLineEdit *box = qobject_cast<QLineEdit *>(from);
    // The sender is normally a pick button, whose Tag leads to its box; a box as sender is used
    // directly.
    if (!box && from)
        box = filterBox(from->property("Tag").toInt());
    if (box)
        openPickList(box);
}

void TFormAplicacoes1::openPickList(QLineEdit *box)
{
    const int position = box->property("Tag").toInt();
    const QString typed = box->text();
    QString picked;
    try {
        // The pick list is prepared for the current language, the text already typed and the box's
        // column. The box's text is replaced only when the list returns true.
        if (RunPickList(
                CONST_006,
                [&](ClientDataSet *ds) {
                    ApplicationStore::PreparePickList(ds, DMM->LanguageCurr(), typed, positionColumn(position));
                },
                picked))
            box->setText(picked);
    } catch (const Exception &e) {
        // A failed pick list is shown as an error; the focus still returns to the box below.
        ShowError(UserErrorText(e));
    }
    box->selectAll();
    box->setFocus(Qt::OtherFocusReason);
}

bool TFormAplicacoes1::LblEditAGUAExit(QLineEdit *box)
{
    const QString code = box->text().trimmed();
    // An unchanged or empty box passes without a database check.
    if (!box->isModified() || code.isEmpty())
        return true;
    const int position = box->property("Tag").toInt();
    if (!ApplicationStore::CodeFitsPosition(DMM, code, positionColumn(position), DMM->LanguageCurr())) {
        ShowError(CONST_007);
        // After the focus change under way, which would otherwise take the focus on.
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
        return false;
    }
    // Clearing the flag keeps the next leave, or Button1, from checking the same code again.
    box->setModified(false);
    return true;
}

bool TFormAplicacoes1::leaveChangedBoxes()
{
    // Stops at the first box that fails, leaving the focus on it.
    for (QLineEdit *box : m_boxes)
        if (!LblEditAGUAExit(box))
            return false;
    return true;
}

bool TFormAplicacoes1::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && m_boxes.contains(box)) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Only a bare F2 opens the pick list; the event is consumed so the box does not also
            // handle the key.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2
                && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
                openPickList(box);
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            openPickList(box);
            return true;
        case QEvent::FocusOut: {
            // Only a move to another control of this window leaves the box; a message box, a
            // menu or closing the window does not, nor does Fechar. Ok checks the box itself.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            QWidget *next = QApplication::focusWidget();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next && next != box
                && next != ui->Button2 && next != ui->Button1 && next->window() == this && isVisible())
                LblEditAGUAExit(box);
            break;
        }
        default:
            break;
        }
    }
    // Every event, handled or not, also reaches the base form's filter.
    return TEMFForm::eventFilter(watched, event);
}

void TFormAplicacoes1::Button1Click()
{
    // Stores the shown texts into the current tab's record before it is deleted or saved.
    MARCAPropertiesChange();
    if (EditMode == opDelete) {
        // Deleting skips the code checks, and the window stays open when the user declines or the
        // deletion fails.
        if (!ConfirmDelete())
            return;
        if (DeleteApplication())
            close();
        return;
    }
    if (!leaveChangedBoxes())
        return;
    // Through the tab change, so the controls show the record they are stored into.
    const int tab = deploy() ? DMM->LanguageID() : 0;
    if (ui->TabControl1->currentIndex() != tab)
        ui->TabControl1->setCurrentIndex(tab);
    FocusIfPossible(ui->MARCA);
    // A failed save leaves the window open with everything entered.
    if (!SaveApplication())
        return;
    if (EditMode == opNew) {
        // A new application leaves the window open and cleared for the next entry.
        ResetEditor();
        cxTabControl1Change();
        FocusIfPossible(ui->MARCA);
    } else {
        close();
    }
}

bool TFormAplicacoes1::SaveApplication()
{
    ApplicationStore::ApplicationData data;
    data.marca = ui->MARCA->currentText();
    // The line is stored as the first two characters of the chosen item.
    data.categoria = ui->Categoria->currentText().left(2);
    data.catalogues = {ui->CheckBox1->isChecked(), ui->CheckBox2->isChecked(), ui->CheckBox3->isChecked()};
    // Copies only as many codes as both the boxes and data.codes can hold.
    for (int i = 0; i < m_boxes.size() && i < int(data.codes.size()); ++i)
        data.codes[size_t(i)] = m_boxes.at(i)->text();
    for (int i = 0; i < Records.size() && i < int(data.languages.size()); ++i) {
        data.languages[size_t(i)] = {Records.at(i)->modelo, Records.at(i)->motor, Records.at(i)->ano};
        // A record counts as loaded only when it was read from a stored row in change or delete
        // mode.
        data.loaded[size_t(i)] = EditMode != opNew && !Records.at(i)->IsNew;
    }
    if (!WriteChange([&] {
            // Id 0 marks a new application, and -1 stands for no single language outside deploy
            // mode.
            ApplicationStore::SaveApplication(DMM, data, EditMode == opNew ? 0 : CurrentId,
                                              deploy() ? DMM->LanguageID() : -1);
        }))
        return false;
    // Set only after WriteChange succeeds; FormClosed uses it to refresh the list.
    ChangeSaved = true;
    return true;
}

bool TFormAplicacoes1::DeleteApplication()
{
    if (!WriteChange([this] { ApplicationStore::DeleteApplication(DMM, CurrentId); }))
        return false;
    ChangeSaved = true;
    return true;
}

void TFormAplicacoes1::Button2Click()
{
    close();
}

void TFormAplicacoes1::FormClosed()
{
    // The list refreshes according to ChangeSaved; List is a guarded pointer and may already be
    // gone.
    RefreshAfterChange(List, ChangeSaved);
    FreeLanguageRecords();
}
