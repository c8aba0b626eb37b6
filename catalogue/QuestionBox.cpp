/*
 * Provides the program's Yes/No question dialog and AskYesNo, which builds one on the stack, fills
 * in the texts given to it and runs it modally, always on top.
 */
#include "catalogue/QuestionBox.h"

#include "ui_QuestionBox.h"

#include <QPainter>
#include <QStyle>

#include "core/Messages.h"

#include "catalogue/MainVariables.h"

TFormExitApp::TFormExitApp(QWidget *parent) : QDialog(parent), ui(new Ui::TFormExitApp)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    // Yes ends the dialog with mrYes and the second button with mrCancel; only mrYes counts as Yes
    // in AskYesNo.
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(ui->cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    ui->cxButton1->setDefault(true);
    FormCreate();
}

TFormExitApp::~TFormExitApp() {}

bool AskYesNo(bool, const QString &caption, const QString &groupCaption)
{
    TFormExitApp form;
    // Texts left empty by a missing translation keep the window's own.
    const auto set = [](const QString &text, auto apply) {
        if (!text.isEmpty())
            apply(text);
    };
    set(caption, [&](const QString &t) { form.setWindowTitle(t); });
    set(groupCaption, [&](const QString &t) { form.ui->cxGroupBox1->setTitle(t); });
    set(CONST_SIM, [&](const QString &t) { form.ui->cxButton1->setText(t); });
    set(CONST_NAO, [&](const QString &t) { form.ui->cxButton2->setText(t); });
    // Lasts until AskYesNo returns, covering the whole modal run.
    TopMostScope topMost;
    // Any other ending, including the second button or the title-bar close, returns false.
    return form.exec() == mrYes;
}
