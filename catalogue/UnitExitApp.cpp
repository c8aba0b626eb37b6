/*
 * Shows a modal question with an icon and two buttons; AskYesNo sets the captions and returns true
 * only when cxButton1, the one button that yields mrYes, closed it.
 */
#include "catalogue/UnitExitApp.h"

#include "ui_UnitExitApp.h"

#include <QPainter>
#include <QStyle>

#include "core/Messages.h"

#include "catalogue/MainVariables.h"

TFormExitApp::TFormExitApp(QWidget *parent) : QDialog(parent), ui(new Ui::TFormExitApp)
{
    ui->setupUi(this);
    // The title bar keeps only a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(ui->cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Enter presses cxButton1.
    ui->cxButton1->setDefault(true);
    FormCreate();
}

TFormExitApp::~TFormExitApp()
{
}

bool AskYesNo(bool, const QString &caption, const QString &groupCaption)
{
    TFormExitApp form;
    form.setWindowTitle(caption);
    form.ui->cxGroupBox1->setTitle(groupCaption);
    form.ui->cxButton1->setText(CONST_SIM);
    form.ui->cxButton2->setText(CONST_NAO);
    // cxButton2 or the title-bar close gives false.
    return form.exec() == mrYes;
}
