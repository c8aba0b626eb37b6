#pragma once
// TFormAplicacoes1: the application editor. Adds, changes or deletes one application: make,
// line, catalogues and the sixteen filter codes shared by its language rows, and model, engine
// and year per language on three tabs.
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "core/DataModule.h"
#include "core/FormEnter.h"

namespace Ui {
class TFormAplicacoes1;
}

class FormPlacement;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class TFormBase;

namespace UnitAplicacoes1 {
// One language version of the application's texts.
class tmyclass {
public:
    QString ano, modelo, motor;
    bool IsNew = true;
    bool Shown = false;
};
} // namespace UnitAplicacoes1

class TFormAplicacoes1 : public TEMFForm {
    Q_OBJECT
public:
    using tmyclass = UnitAplicacoes1::tmyclass;

    explicit TFormAplicacoes1(QWidget *parent = nullptr);
    ~TFormAplicacoes1() override;

    FormPlacement *FormPlacement1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copiadadosemportugues1 = nullptr;

    // Set by the opener before the window is shown: what it is opened for (new, change or
    // delete), the application, and the list that shows it, refreshed after a saved change.
    TOpcoes EditMode = opNew;
    qint32 CurrentId = 0;
    QPointer<TFormBase> List;

    // Language versions: index = id_lang = tab index.
    QList<tmyclass *> Records;
    bool Loading = false;
    bool ChangeSaved = false;

    void FreeLanguageRecords();
    void ResetEditor();

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClosed() override;

private Q_SLOTS:
    void cxTabControl1Change();
    void MARCAPropertiesChange();
    void LblEditAGUAButtonClick();
    void Button1Click();
    void Button2Click();
    void Copiadadosemportugues1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool deploy() const;
    QLineEdit *filterBox(int position) const;
    void onTabChanged(int index);
    void showRecord(int index);
    void openPickList(QLineEdit *box);
    // The leave check of a box; false when its code fits no filter of its position.
    bool LblEditAGUAExit(QLineEdit *box);
    // The leave check of every box changed since its last check, as leaving the box being
    // edited for the make would run it.
    bool leaveChangedBoxes();
    bool SaveApplication();
    bool DeleteApplication();

    int m_tabIndex = 0; // the tab whose record the controls show
    QList<QLineEdit *> m_boxes;
    QList<QToolButton *> m_buttons;

private:
    std::unique_ptr<Ui::TFormAplicacoes1> ui;
};
