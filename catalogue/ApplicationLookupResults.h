#pragma once
// TFormConsultaAplicacao1: the result window of the application lookup, a grid of the rows its
// last search left in the lookup's dataset; a row opens its vehicle sheet.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>

#include "platform/db/ClientDataSet.h"

namespace Ui {
class TFormConsultaAplicacao1;
}

class FormPlacement;
class QCloseEvent;
class QKeyEvent;

// DataSource1 of the result window: the columns Marca, Modelo, Motor and Ano of a dataset, in
// that order, whatever columns the dataset has; a closed or freed dataset shows no rows.
class ApplicationResultColumns : public QAbstractTableModel {
public:
    static const QStringList &Fields();

    explicit ApplicationResultColumns(QObject *parent = nullptr);

    void SetDataSet(ClientDataSet *dataSet);
    ClientDataSet *DataSet() const { return m_source; }
    void SetTitles(const QStringList &titles);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

private:
    // The dataset was opened, closed or freed: its rows are replaced as rows, never by a reset,
    // so the grid keeps its column widths.
    void sync();

    QPointer<ClientDataSet> m_source;
    QVector<int> m_fields; // field index in the dataset per column, -1 when absent
    int m_rows = 0;
    QStringList m_titles;
};

class TFormConsultaAplicacao1 : public QWidget {
    Q_OBJECT
public:
    explicit TFormConsultaAplicacao1(QWidget *parent = nullptr);
    ~TFormConsultaAplicacao1() override;

    FormPlacement *FormPlacement1 = nullptr;
    ApplicationResultColumns *DataSource1 = nullptr;

    static constexpr int DefaultWidths[4] = {110, 189, 189, 78};

public Q_SLOTS:
    void FormCreate();
    void FormActivate();
    void FormClose();

private Q_SLOTS:
    void FormPlacement1RestorePlacement();
    void FormPlacement1SavePlacement();
    void FormResize();
    // Opens the vehicle sheet of the current row (the button and Enter in the grid).
    void Button1Click();
    void DBGrid1DblClick(const QModelIndex &index);
    void Button2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openVehicleSheet();
    void followDataSet();

private:
    std::unique_ptr<Ui::TFormConsultaAplicacao1> ui;
};

// The open result window, or null.
extern TFormConsultaAplicacao1 *FormConsultaAplicacao1;
