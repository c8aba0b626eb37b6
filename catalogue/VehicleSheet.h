#pragma once
// TFormConsultaConversao4: the vehicle sheet. One application row with, per filter position that
// holds a filter, the position, the filter code and the make's own number; a line opens its filter.
#include <QAbstractTableModel>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/ClientDataSet.h"

namespace Ui {
class TFormConsultaConversao4;
}

class FormPlacement;
class QCloseEvent;
class QAbstractButton;
class QKeyEvent;
class QMdiSubWindow;
class QTableView;
class TranslatorStrings;

// ClientDataSet1 of the vehicle sheet: an in-memory table of the text fields fld1, fld2, fld3,
// each holding at most FieldSize characters (longer texts are cut).
class VehicleSheetLines : public QAbstractTableModel {
public:
    static constexpr int FieldSize = 15;

    explicit VehicleSheetLines(QObject *parent = nullptr);

    void Append(const QString &fld1, const QString &fld2, const QString &fld3);
    void Clear();
    int RecordCount() const { return int(m_rows.size()); }
    // field: 0 fld1, 1 fld2, 2 fld3; empty out of range.
    QString Text(int row, int field) const;
    void SetTitles(const QStringList &titles);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<std::array<QString, 3>> m_rows;
    QStringList m_titles;
};

class TFormConsultaConversao4 : public QWidget {
    Q_OBJECT
public:
    // Opens a new sheet of the grid's current row, owned by owner and captioned like it;
    // nothing when the dataset is closed or empty.
    static void OpenFromGrid(QWidget *owner, QTableView *grid, ClientDataSet *rows);

public:
    explicit TFormConsultaConversao4(QWidget *parent = nullptr);
    ~TFormConsultaConversao4() override;

    FormPlacement *FormPlacement1 = nullptr;
    VehicleSheetLines *ClientDataSet1 = nullptr;
    TranslatorStrings *Variables1 = nullptr;

    // The grid titles, from this window's element of the translation file.
    QString CONST_1, CONST_2, CONST_3;

    // The opener's dataset, positioned on the application to show; read once by FormActivate.
    void SetVehicleDataSet(ClientDataSet *dataSet);
    ClientDataSet *VehicleDataSet() const { return m_vehicle; }

public Q_SLOTS:
    void FormCreate();
    // Fills the sheet; called once by the opener after SetVehicleDataSet.
    void FormActivate();
    void FormClose();

private Q_SLOTS:
    void cxGrid1TableView1DblClick();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<ClientDataSet> m_vehicle;

private:
    std::unique_ptr<Ui::TFormConsultaConversao4> ui;
};
