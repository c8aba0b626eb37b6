/*
 * Builds the frameless light-blue notice of a newer version: an information icon fixed to its
 * pixmap's size, a label translated when the data module reports language 1 or 2, and two buttons,
 * BitBtn1 accepting and btnVerificar rejecting the dialog. Each showing centres it on the screen.
 */
#include "update/NewVersionDialog.h"

#include "ui_NewVersionDialog.h"

#include <QStyle>

#include "core/DataModule.h"
#include "core/WindowTools.h"

TForm4::TForm4(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TForm4)
{
    ui->setupUi(this);
    setStyleSheet(
        QStringLiteral("#Form4 { background-color: rgb(166, 202, 240); border: 5px solid rgb(166, 202, 240); }"));
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    ui->Image2->setFixedSize(ui->Image2->pixmap().size());
    connect(ui->btnVerificar, &QPushButton::clicked, this, &TForm4::btnVerificarClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

TForm4::~TForm4() = default;

void TForm4::FormCreate()
{
    // Without a data module the language counts as 0, so the label keeps the form's own text.
    const int lang = DMM ? DMM->LanguageID() : 0;
    if (lang == 1)
        ui->Label1->setText(QStringLiteral("There is a new version of the application available"));
    else if (lang == 2)
        ui->Label1->setText(QString::fromUtf8("Hay una nueva versión de la aplicación disponible"));
}

void TForm4::btnVerificarClick()
{
    reject();
}

void TForm4::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
}
