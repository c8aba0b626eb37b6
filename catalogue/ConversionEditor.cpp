#include "catalogue/ConversionEditor.h"

#include "ui_ConversionEditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopeGuard>

#include "platform/common/Exception.h"
#include "platform/storage/FormPlacement.h"

#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/Utils.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/MainVariables.h"
#include "catalogue/MaintenanceListBase.h"
#include "catalogue/PickList.h"
#include "catalogue/QuestionBox.h"

using ConversionStore::Conversion;

namespace {

// The catalogue's own maker: its filters are the conversions' targets, never their makers.
const QString kOwner = QStringLiteral("Kestor");
// The keyboard limit of every field; a longer stored value is shown, and kept, whole.
constexpr int kFieldLength = 20;

} // namespace

TFormConversoes1::TFormConversoes1(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormConversoes1)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    ui->LblEdit2->setValidator(new UpperCaseValidator(ui->LblEdit2));
    ui->LblEdit3->setValidator(new UpperCaseValidator(ui->LblEdit3));

    // The base form's filter sees every event of the application: eventFilter below takes
    // the edits' double clicks, F2 and focus changes from there.
    for (QLineEdit *edit : {ui->LblEdit1, ui->LblEdit2, ui->LblEdit3})
        connect(edit, &QLineEdit::textChanged, this, &TFormConversoes1::LblEdit1Change);
    connect(ui->LblEdit1, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            m_oemChecked = false;
    });
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFormConversoes1::LblEdit1ButtonClick);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TFormConversoes1::LblEdit2ButtonClick);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TFormConversoes1::LblEdit3ButtonClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConversoes1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConversoes1::Button2Click);

    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("ConversaoForm\\"));
    FormPlacement1->setOptions(FormPlacement::Location);

    // Text the audit file cannot hold is refused as it is entered.
    GuardCodePage(this);
    FormCreate();

    FixWindowSize(this, FormPlacement1);
}

TFormConversoes1::~TFormConversoes1() = default;

void TFormConversoes1::FormCreate()
{
    TEMFForm::FormCreate();
    AppContext::Translate(this);
}

Conversion TFormConversoes1::editedRow() const
{
    // Trimmed once: the checks and the statements see the same values.
    return {ui->LblEdit1->text().trimmed(), ui->LblEdit2->text().trimmed(), ui->LblEdit3->text().trimmed(),
            ui->LblEdit4->text().trimmed()};
}

void TFormConversoes1::FormShow()
{
    TEMFForm::FormShow();
    ChangeSaved = false;
    m_loading = true;
    ClearFormFields(this);
    const TOpcoes mode = EditMode;
    if (mode == opNew) {
        setWindowTitle(CONST_4);
    } else {
        const Conversion &stored = StoredRow;
        SetWholeText(ui->LblEdit1, stored.oem, kFieldLength);
        SetWholeText(ui->LblEdit2, stored.numOem, kFieldLength);
        SetWholeText(ui->LblEdit3, stored.numKvo, kFieldLength);
        SetWholeText(ui->LblEdit4, stored.preco, kFieldLength);
        if (mode == opEdit) {
            if (DMM && DMM->PermiteAlteracao()) {
                setWindowTitle(CONST_2);
            } else {
                setWindowTitle(CONST_1);
                ui->Panel1->setEnabled(false);
                ui->Button1->setVisible(false);
            }
        } else {
            ui->LblEdit1->setEnabled(false);
            ui->LblEdit2->setEnabled(false);
            ui->SpeedButton1->setVisible(false);
            ui->SpeedButton2->setVisible(false);
            ui->Panel1->setEnabled(false);
            setWindowTitle(CONST_3);
            ui->Button1->setText(CONST_005);
        }
    }
    m_loading = false;
    // The stored row's maker is exempt from the maker rules until it is changed.
    m_oemChecked = true;
    LblEdit1Change();
    if (ui->Panel1->isEnabled())
        ui->LblEdit1->setFocus(Qt::OtherFocusReason);
    else if (ui->Button1->isVisible())
        ui->Button1->setFocus(Qt::OtherFocusReason);
}

void TFormConversoes1::LblEdit1Change()
{
    // A stored row with an empty field can still be deleted.
    const bool filled = !ui->LblEdit1->text().trimmed().isEmpty() && !ui->LblEdit2->text().trimmed().isEmpty()
                        && !ui->LblEdit3->text().trimmed().isEmpty();
    ui->Button1->setEnabled(EditMode == opDelete || filled);
}

void TFormConversoes1::pickInto(QLineEdit *edit, const QString &caption,
                                const std::function<void(ClientDataSet *)> &prepare)
{
    QString picked;
    try {
        if (RunPickList(caption, prepare, picked))
            edit->setText(picked);
    } catch (const Exception &e) {
        ShowError(UserErrorText(e));
    }
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
}

void TFormConversoes1::LblEdit1ButtonClick()
{
    pickInto(ui->LblEdit1, CONST_008, ConversionStore::PrepareOemPickList);
}

void TFormConversoes1::LblEdit2ButtonClick()
{
    const QString oem = ui->LblEdit1->text().trimmed();
    pickInto(ui->LblEdit2, CONST_7, [oem](ClientDataSet *ds) { ConversionStore::PrepareOemNumberPickList(ds, oem); });
}

void TFormConversoes1::LblEdit3ButtonClick()
{
    const int language = DMM ? DMM->LanguageCurr() : 0;
    pickInto(ui->LblEdit3, CONST_006,
             [language](ClientDataSet *ds) { ConversionStore::PrepareFilterCodePickList(ds, language); });
}

bool TFormConversoes1::CheckOem()
{
    // The leave check and Ok's own check can meet in one turn of the event loop: the second
    // would ask again behind the first one's message.
    if (m_checkingOem)
        return false;
    m_checkingOem = true;
    const auto done = qScopeGuard([this] { m_checkingOem = false; });
    return runOemCheck();
}

bool TFormConversoes1::runOemCheck()
{
    const QString text = ui->LblEdit1->text().trimmed();
    if (text.isEmpty() || (EditMode == opEdit && ui->LblEdit1->text() == StoredRow.oem)) {
        m_oemChecked = true;
        return true;
    }
    const QString stored = ConversionStore::StoredOem(DMM, text);
    if (!stored.isEmpty() && stored != ui->LblEdit1->text())
        ui->LblEdit1->setText(stored);
    const auto refuse = [this] {
        ui->LblEdit1->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // Refused in any letter case, and before the question: no answer would make it valid.
    if (text.compare(kOwner, Qt::CaseInsensitive) == 0) {
        ShowError(CONST_9);
        return refuse();
    }
    if (stored.isEmpty() && !AskYesNo(false, DialogTexts::CONST_CONFIRM, CONST_009))
        return refuse();
    m_oemChecked = true;
    return true;
}

void TFormConversoes1::LblEdit1Exit()
{
    if (m_oemChecked || m_checkingOem || !isVisible() || !ui->LblEdit1->isEnabled())
        return;
    // Fechar leaves without the check, and Ok runs it itself; a failed check at Ok has put
    // the focus back already.
    const QWidget *to = QApplication::focusWidget();
    if (to == ui->Button2 || to == ui->Button1 || ui->LblEdit1->hasFocus())
        return;
    CheckOem();
}

void TFormConversoes1::LblEdit3Exit() {}

bool TFormConversoes1::CheckInput(const Conversion &c)
{
    const InputProblem problem =
        ConversionStore::CheckConversion(DMM, c, EditMode == opEdit ? &StoredRow : nullptr, {CONST_12, CONST_11});
    if (!problem.failed())
        return true;
    ShowError(problem.message);
    QLineEdit *field = problem.column == QLatin1String("num_kvo")   ? ui->LblEdit3
                       : problem.column == QLatin1String("num_oem") ? ui->LblEdit2
                                                                    : ui->LblEdit1;
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

void TFormConversoes1::Button1Click()
{
    // Pressed while the maker question is open (the accelerator's delayed click): that
    // question decides; Ok is pressed again after it.
    if (m_checkingOem)
        return;
    const TOpcoes mode = EditMode;
    if (mode == opDelete) {
        deleteRow();
        return;
    }
    // Ok reached without leaving the maker's field (its accelerator) meets the same rules.
    if (!m_oemChecked && !CheckOem())
        return;
    const Conversion c = editedRow();
    if (c.oem.isEmpty() || c.numOem.isEmpty() || c.numKvo.isEmpty())
        return;
    if (mode == opNew)
        saveNew(c);
    else
        saveChange(c);
}

bool TFormConversoes1::write(const std::function<void()> &statements)
{
    // A failure leaves the window open for a correction.
    if (!WriteChange(statements))
        return false;
    ChangeSaved = true;
    return true;
}

void TFormConversoes1::saveNew(const Conversion &c)
{
    ui->LblEdit1->setFocus(Qt::OtherFocusReason);
    if (!CheckInput(c))
        return;
    if (!write([&] { ConversionStore::InsertConversion(DMM, c); }))
        return;
    // Further numbers of the same maker can follow at once.
    ui->LblEdit2->clear();
    ui->LblEdit3->clear();
    ui->LblEdit4->clear();
    ui->LblEdit1->selectAll();
    ui->LblEdit1->setFocus(Qt::OtherFocusReason);
}

void TFormConversoes1::saveChange(const Conversion &c)
{
    const Conversion stored = StoredRow;
    // A change is about the filter code first: a failed write leaves it ready to be retyped.
    ui->LblEdit3->setFocus(Qt::OtherFocusReason);
    ui->LblEdit3->selectAll();
    if (c.oem == stored.oem.trimmed() && c.numOem == stored.numOem.trimmed() && c.numKvo == stored.numKvo.trimmed()
        && c.preco == stored.preco.trimmed()) {
        close();
        return;
    }
    if (!CheckInput(c))
        return;
    if (write([&] { ConversionStore::ChangeConversion(DMM, stored, c); }))
        close();
}

void TFormConversoes1::deleteRow()
{
    const Conversion &stored = StoredRow;
    if (ConversionStore::UsedByApplications(DMM, stored.oem)) {
        ShowError(ConversionStore::MakerOfApplicationsRefusal());
        return;
    }
    if (ConfirmDelete() && !write([&] { ConversionStore::DeleteConversion(DMM, stored); }))
        return;
    close();
}

void TFormConversoes1::Button2Click()
{
    close();
}

void TFormConversoes1::FormClosed()
{
    RefreshAfterChange(List, ChangeSaved);
}

bool TFormConversoes1::eventFilter(QObject *watched, QEvent *event)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(watched);
    const auto pick = [this, edit] {
        if (edit == ui->LblEdit1)
            LblEdit1ButtonClick();
        else if (edit == ui->LblEdit2)
            LblEdit2ButtonClick();
        else
            LblEdit3ButtonClick();
    };
    if (edit && (edit == ui->LblEdit1 || edit == ui->LblEdit2 || edit == ui->LblEdit3)) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            pick();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
                pick();
                return true;
            }
            break;
        case QEvent::FocusOut: {
            // Not while a pick list or a question has the focus: the user has not left it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (edit == ui->LblEdit1 && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(this, &TFormConversoes1::LblEdit1Exit, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
    }
    return TEMFForm::eventFilter(watched, event);
}
