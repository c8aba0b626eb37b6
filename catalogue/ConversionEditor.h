#pragma once
// TFormConversoes1: the conversion editor. Adds, changes or deletes one row of conv (another
// maker's number for a filter of the catalogue), opened modally by the conversion list, which
// hands it the mode, the current row and itself.
#include <QPointer>

#include <functional>
#include <memory>

#include "core/ConversionStore.h"
#include "core/DataModule.h"
#include "core/FormEnter.h"

namespace Ui {
class TFormConversoes1;
}

class ClientDataSet;
class FormPlacement;
class QLineEdit;
class TFormBase;

class TFormConversoes1 : public TEMFForm {
    Q_OBJECT
public:
    explicit TFormConversoes1(QWidget *parent = nullptr);
    ~TFormConversoes1() override;

    FormPlacement *FormPlacement1 = nullptr;
    // A statement was committed while the window was open.
    bool ChangeSaved = false;

    // Set by the opener before the window is shown: what it is opened for, the row as stored
    // (change and delete), and the list that shows the rows, refreshed after a saved change.
    TOpcoes EditMode = opNew;
    ConversionStore::Conversion StoredRow;
    QPointer<TFormBase> List;

public Q_SLOTS:
    void FormCreate() override;
    void FormShow() override;
    void FormClosed() override;

private Q_SLOTS:
    void LblEdit1Change();
    void LblEdit1ButtonClick();
    void LblEdit2ButtonClick();
    void LblEdit3ButtonClick();
    void LblEdit1Exit();
    void LblEdit3Exit();
    void Button1Click();
    void Button2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ConversionStore::Conversion editedRow() const;
    // The maker rules: the stored spelling adopted, the catalogue's own maker refused, a
    // maker without conversions confirmed. False leaves the focus in the maker's field. One
    // check at a time: false at once while another is asking.
    bool CheckOem();
    bool runOemCheck();
    // A pick list for the edit; what is picked goes into it.
    void pickInto(QLineEdit *edit, const QString &caption, const std::function<void(ClientDataSet *)> &prepare);
    // Checks of Ok for a new or changed row; false when one failed and the user was told.
    bool CheckInput(const ConversionStore::Conversion &c);
    // Runs the writes of one transaction; false when they failed and the user was told.
    bool write(const std::function<void()> &statements);
    void saveNew(const ConversionStore::Conversion &c);
    void saveChange(const ConversionStore::Conversion &c);
    void deleteRow();

    bool m_oemChecked = true; // the maker's field passed the maker rules since it last changed
    bool m_loading = false;
    bool m_checkingOem = false; // a maker check is under way (its message may be open)

private:
    std::unique_ptr<Ui::TFormConversoes1> ui;
};
