/*
 * Edits and stores the user's update-check and newsletter preferences in the user settings under
 * the Configuracao keys. FormShow loads the current values, Button1Click writes them and accepts,
 * and FormClosed writes first-time defaults when no day count is stored. The day count is typed in
 * Edit1 or stepped with UpDown1, with each kept in step with the other.
 */
#include "catalogue/Preferences.h"

#include "ui_Preferences.h"

#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/Translator.h"

#include "core/DataModule.h"

#include "catalogue/AppContext.h"

namespace {

const QString kAutoUpdate = QStringLiteral("Configuracao\\AutoUpdate");
const QString kLerRSS = QStringLiteral("Configuracao\\LerRSS");
const QString kDias = QStringLiteral("Configuracao\\AutoUpdateDias");

XmlFileStorage *settings()
{
    AppContext *context = AppContext::current();
    // Null when no application context exists; every reader and writer below then skips the
    // settings.
    return context ? context->userSettings() : nullptr;
}

} // namespace

TEMFForm1::TEMFForm1(QWidget *parent) : TEMFForm(parent), ui(new Ui::TEMFForm1)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    ui->UpDown1->setValue(1);
    // The spin box always rewrites the text, so stepping replaces whatever was typed.
    connect(ui->UpDown1, &QSpinBox::valueChanged, this, [this](int v) { ui->Edit1->setText(QString::number(v)); });
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const int v = t.toInt(&ok);
        // Typed text reaches the spin box only when it is a whole number from 1 to 365; "400" or
        // "abc" stays as text and the spin box keeps its value.
        if (ok && v >= 1 && v <= 365) {
            // Blocked so that setting the value does not send it back and overwrite the text being
            // typed.
            const QSignalBlocker block(ui->UpDown1);
            ui->UpDown1->setValue(v);
        }
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TEMFForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TEMFForm1::~TEMFForm1() {}

void TEMFForm1::FormCreate()
{
    TEMFForm::FormCreate();
    AppContext::Translate(this);
    struct Texts {
        const char *caption, *label1, *label2, *check1, *check2;
    };
    static const Texts texts[] = {
        {"Preferências", "Verifica a cada", "dias", "Verificar atualizações ao iniciar",
         "Deseja receber boletins informativos?"},
        {"Preferences", "Checks each", "days", "Check for updates at startup", "Do you want to receive newsletters?"},
        {"Preferencias", "Comprueba cada", "días", "Buscar actualizaciones en el arranque",
         "¿Quieres recibir los boletines?"},
    };
    // Without a data module the Portuguese row (index 0) is used; an ID outside 0 to 2 keeps the
    // texts from AppContext::Translate.
    const int id = DMM ? DMM->LanguageID() : 0;
    if (id < 0 || id > 2)
        return;
    const Texts &t = texts[id];
    setWindowTitle(QString::fromUtf8(t.caption));
    ui->Label1->setText(QString::fromUtf8(t.label1));
    ui->Label2->setText(QString::fromUtf8(t.label2));
    ui->CheckBox1->setText(QString::fromUtf8(t.check1));
    ui->CheckBox2->setText(QString::fromUtf8(t.check2));
}

void TEMFForm1::FormShow()
{
    TEMFForm::FormShow();
    if (XmlFileStorage *s = settings()) {
        ui->CheckBox1->setChecked(s->readBoolean(kAutoUpdate, false));
        ui->CheckBox2->setChecked(s->readBoolean(kLerRSS, false));
        // The stored day count is put back as text, so it is not range-checked here; 10 is used
        // only when the key is missing.
        ui->Edit1->setText(s->readString(kDias, QStringLiteral("10")));
    }
    // On a CD-ROM install the update-check controls are disabled, leaving only the newsletter
    // choice editable.
    if (DMM && DMM->CDROM()) {
        ui->Edit1->setEnabled(false);
        ui->UpDown1->setEnabled(false);
        ui->CheckBox1->setEnabled(false);
    }
}

void TEMFForm1::Button1Click()
{
    if (XmlFileStorage *s = settings()) {
        s->writeBoolean(kAutoUpdate, ui->CheckBox1->isChecked());
        s->writeBoolean(kLerRSS, ui->CheckBox2->isChecked());
        bool ok = false;
        const int days = ui->Edit1->text().trimmed().toInt(&ok);
        // Text that is not a whole number is saved as 10 days.
        s->writeInteger(kDias, ok ? days : 10);
    }
    accept();
}

// However the dialog ends: Ok and Fechar end it without a close event.
void TEMFForm1::FormClosed()
{
    // The first-time defaults, so the preferences do not come up by themselves again.
    // Absence is what counts: a stored -1 is a choice the user just made.
    XmlFileStorage *s = settings();
    if (s && !s->valueExists(kDias)) {
        s->writeBoolean(kAutoUpdate, false);
        s->writeBoolean(kLerRSS, false);
        s->writeInteger(kDias, 1);
    }
}
