#pragma once
// TFormRBPrepareMargens: the margins and columns of the report about to be printed, changed
// live on the report. OK keeps the changes; Cancel, Esc or the close button put back the values
// the report had when the window was shown. Not translated: its texts are Portuguese always.
#include <QDialog>
#include <QWidget>

#include <memory>

#include "platform/report/Report.h"

class QLineEdit;
namespace Ui {
class TFormRBPrepareMargens;
}

// Up and down arrows beside a field.
class TppUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TppUpDown(QWidget *parent = nullptr);
Q_SIGNALS:
    void stepped(int direction); // +1 up, -1 down
};

// The page in miniature: paper, the margins and the columns with the label spacing between.
class TppPageImage : public QWidget {
public:
    explicit TppPageImage(QWidget *parent = nullptr) : QWidget(parent) {}
    void setPage(const report::PrinterSetup &setup, report::Units units, int columns, double spacing);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF m_paper;                                          // mm, orientation applied
    double m_top = 0, m_bottom = 0, m_left = 0, m_right = 0; // mm
    int m_columns = 1;
    double m_spacing = 0; // mm between two columns
};

class TFormRBPrepareMargens : public QDialog {
    Q_OBJECT
public:
    explicit TFormRBPrepareMargens(QWidget *parent = nullptr);
    ~TFormRBPrepareMargens() override;

    // Set by the opener before showing.
    report::Report *Report = nullptr;

public Q_SLOTS:
    void FormCreate();
    void FormShow();
    void btnCancelClick();
    void edtMarginTopExit() { applyField(TopField); }
    void edtMarginBottomExit() { applyField(BottomField); }
    void edtMarginLeftExit() { applyField(LeftField); }
    void edtMarginRightExit() { applyField(RightField); }
    void edtColumnsExit() { applyField(ColumnsField); }
    void edtColumnWidthExit() { applyField(ColumnWidthField); }
    void edtAlturaExit() { applyField(HeightField); }
    void edtBottomOffsetExit() { applyField(OffsetField); }

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Field {
        TopField,
        BottomField,
        LeftField,
        RightField,
        ColumnsField,
        ColumnWidthField,
        HeightField,
        OffsetField,
        FieldCount
    };
    // False when the value is refused (the field shows the report's value again).
    bool applyField(int field);
    void stepField(int field, int direction);
    void ShowValues();
    QLineEdit *edit(int field) const;
    double *marginOf(int field);

    std::unique_ptr<Ui::TFormRBPrepareMargens> ui;
    report::PrinterSetup *PrinterSetup = nullptr;
    report::Band *Band = nullptr;
    TppPageImage *PageImage = nullptr;
    double Step = 0.5;
    double SavedBottom = 0, SavedLeft = 0, SavedRight = 0, SavedTop = 0, SavedHeight = 0;
    int SavedColumns = 1;
    double SavedColumnWidth = 0, SavedBottomOffset = 0;
    TppUpDown *UpDowns[FieldCount] = {};
    bool m_shownOnce = false;
};
