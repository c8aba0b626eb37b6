#pragma once
// TFormFiltros: the filter editor. Adds, changes, deletes or shows one filter, its three
// language versions on three tabs (one tab in end-user mode and in the read-only view).
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTabBar>

#include <memory>

#include "core/DataModule.h"
#include "core/FormEnter.h"

namespace Ui {
class TFormFiltros;
}

class FormPlacement;
class QAction;
class QLineEdit;
class QMenu;
class TFormBase;

// A tab bar whose captions the translation file reaches as the list "Items"; Tab comes to it,
// and Ctrl+Tab turns its pages from anywhere in its window.
class TabControl : public QTabBar {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
public:
    explicit TabControl(QWidget *parent = nullptr);
    QStringList items() const;
    void setItems(const QStringList &captions);
};

namespace UnitFiltros {
// One language version of the filter's texts.
class tmyclass {
public:
    QString preco, caixa, original, funcao, elemento, altura, dia_ext, dia_int, rosca, obs1, obs2, estilo;
    bool IsNew = true;
    bool Shown = false;
};
} // namespace UnitFiltros

class TFormFiltros : public TEMFForm {
    Q_OBJECT
    Q_PROPERTY(QString CodigoFiltro MEMBER CodigoFiltro)
    Q_PROPERTY(bool ImagensAlteradas MEMBER ImagensAlteradas)
public:
    using tmyclass = UnitFiltros::tmyclass;

    explicit TFormFiltros(QWidget *parent = nullptr);
    ~TFormFiltros() override;

    FormPlacement *FormPlacement1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copiadadosdoportugues1 = nullptr;

    // Set by the opener before showing the window modally: the filter, what the window is
    // opened for, and the list that shows the filters, refreshed after a saved change (none
    // when another window opens the editor).
    QString CodigoFiltro;
    TOpcoes Opcao = opNew;
    QPointer<TFormBase> List;
    // Kept with the picture list editor.
    bool ImagensAlteradas = false;
    QStringList ImagensDoFiltro;

    // Language versions: index = id_lang = tab index in maintenance mode.
    QList<tmyclass *> Records;
    bool Loading = false;
    bool ChangeSaved = false;

    void ShowLanguageRecord(int index);
    void FreeLanguageRecords();

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClosed() override;

private Q_SLOTS:
    void FormDestroy();
    void TabControl1Changing();
    void cxTabControl1Change();
    void edtCodigoChange();
    void edtCodigoPropertiesChange();
    void edtEstiloExit();
    void ButtonOKClick();
    void ButtonFecharClick();
    void ButtonImagensClick();
    void ButtonDefineImagensClick();
    void Copiadadosdoportugues1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool singleTab() const;
    int recordIndex() const;
    QList<QLineEdit *> textEdits() const;
    void onTabChanged(int index);
    // The writes of Ok; false when they failed and the user was told.
    bool SaveFilter(const QString &code);
    bool DeleteFilter(const QString &code);

    int m_tabIndex = 0; // the tab whose record the controls show

private:
    std::unique_ptr<Ui::TFormFiltros> ui;
};

// The editor opened by the filter list, while it is open.
extern TFormFiltros *FilterEditorForm;
