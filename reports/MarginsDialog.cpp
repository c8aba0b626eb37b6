/*
 * Edits a report's four margins, column count and width, and the detail band's height and bottom
 * offset, writing each value straight into the report. Report must be set before the first show,
 * when FormShow saves the values that Cancel, Esc or the close button put back. A field is applied
 * on Enter or when the focus leaves it within the window. TppUpDown arrows step the fields, and
 * TppPageImage redraws the page after each change.
 */
#include "reports/MarginsDialog.h"

#include "ui_MarginsDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Messages.h"
#include "core/WindowTools.h"

#include "reports/DialogKeys.h"
#include "reports/PrintSettings.h"

using namespace report;

// Two auto-repeating arrows emit stepped(1) and stepped(-1). They take no focus, so the edit
// beside them keeps it.
TppUpDown::TppUpDown(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int direction : {1, -1}) {
        auto *b = new QToolButton(this);
        b->setObjectName(direction > 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
        b->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, direction] { Q_EMIT stepped(direction); });
        layout->addWidget(b);
    }
}

void TppPageImage::setPage(const PrinterSetup &setup, Units units, int columns, double spacing)
{
    QSizeF mm;
    if (!paperSize(setup.paperName, &mm))
        mm = QSizeF(210, 297);
    if (setup.orientation == Orientation::Landscape)
        mm.transpose();
    m_paper = mm;
    // Converts points to millimetres: 72 points make 25.4 mm, so 36 points become 12.7 mm.
    auto toMM = [units](double v) { return toPoints(v, units) * 25.4 / 72.0; };
    m_top = toMM(setup.marginTop);
    m_bottom = toMM(setup.marginBottom);
    m_left = toMM(setup.marginLeft);
    m_right = toMM(setup.marginRight);
    m_columns = columns;
    m_spacing = toMM(spacing);
    update();
}

void TppPageImage::paintEvent(QPaintEvent *)
{
    if (m_paper.isEmpty())
        return;
    QPainter p(this);
    // The page fits the widget with 4 pixels on each side. A 200 × 280 widget showing 210 × 297 mm
    // gives min(192 / 210, 272 / 297) ≈ 0.914 pixels per mm.
    const double scale = std::min((width() - 8) / m_paper.width(), (height() - 8) / m_paper.height());
    if (scale <= 0)
        return;
    const QSizeF size = m_paper * scale;
    const QRectF paper(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.fillRect(paper.translated(3, 3), Qt::darkGray);
    p.fillRect(paper, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(paper);
    // Values the engine would refuse (negative margins, no columns) are drawn as near as
    // the paper allows; the print reports them.
    auto clampMM = [](double v, double limit) { return std::clamp(v, 0.0, limit); };
    // Each margin is clamped to what the opposite one leaves, so the printable area never has a
    // negative size.
    const double left = clampMM(m_left, m_paper.width()), right = clampMM(m_right, m_paper.width() - left);
    const double top = clampMM(m_top, m_paper.height()), bottom = clampMM(m_bottom, m_paper.height() - top);
    const QRectF area(paper.left() + left * scale, paper.top() + top * scale, (m_paper.width() - left - right) * scale,
                      (m_paper.height() - top - bottom) * scale);
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.drawRect(area);
    // The columns share the printable width, the label spacing between each two.
    const int columns = std::max(1, m_columns);
    if (columns < 2)
        return;
    // Example: an area 100 wide with three columns and a gap of 5 gives columns 30 wide, with
    // dividers at 30 and 35, then at 65 and 70.
    const double gap = std::clamp(m_spacing * scale, 0.0, area.width() / (columns - 1));
    const double columnWidth = (area.width() - gap * (columns - 1)) / columns;
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    for (int c = 1; c < columns; ++c) {
        const double right = area.left() + c * columnWidth + (c - 1) * gap;
        p.drawLine(QPointF(right, area.top()), QPointF(right, area.bottom()));
        if (gap > 0)
            p.drawLine(QPointF(right + gap, area.top()), QPointF(right + gap, area.bottom()));
    }
}

TFormRBPrepareMargens::TFormRBPrepareMargens(QWidget *parent) : QDialog(parent), ui(new Ui::TFormRBPrepareMargens)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    EnterPressesFocusedButton::install(this);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFormRBPrepareMargens::btnCancelClick);
    FormCreate();
}

TFormRBPrepareMargens::~TFormRBPrepareMargens() = default;

// The array order is the field order: edit(TopField) is the top margin field, and so on up to
// FieldCount.
QLineEdit *TFormRBPrepareMargens::edit(int field) const
{
    QLineEdit *const edits[FieldCount] = {ui->edtMarginTop,   ui->edtMarginBottom, ui->edtMarginLeft,
                                          ui->edtMarginRight, ui->edtColumns,      ui->edtColumnWidth,
                                          ui->edtAltura,      ui->edtBottomOffset};
    return edits[field];
}

// Only the four margins have a place in PrinterSetup, and other fields give null. PrinterSetup is
// set in FormShow.
double *TFormRBPrepareMargens::marginOf(int field)
{
    switch (field) {
    case TopField:
        return &PrinterSetup->marginTop;
    case BottomField:
        return &PrinterSetup->marginBottom;
    case LeftField:
        return &PrinterSetup->marginLeft;
    case RightField:
        return &PrinterSetup->marginRight;
    }
    return nullptr;
}

// Each field's arrows go in the grid cell to its right, and the dialog filters each field's events
// so it can apply the field on Enter and focus-out.
void TFormRBPrepareMargens::FormCreate()
{
    PageImage = new TppPageImage(ui->gbxPreview);
    PageImage->setObjectName(QStringLiteral("PageImage"));
    PageImage->setGeometry(5, 20, ui->gbxPreview->width() - 10, ui->gbxPreview->height() - 30);
    for (int f = 0; f < FieldCount; ++f) {
        QLineEdit *e = edit(f);
        int row, column, rowSpan, columnSpan;
        ui->fieldsLayout->getItemPosition(ui->fieldsLayout->indexOf(e), &row, &column, &rowSpan, &columnSpan);
        UpDowns[f] = new TppUpDown(this);
        UpDowns[f]->setObjectName(e->objectName() + QStringLiteral("UpDown"));
        ui->fieldsLayout->addWidget(UpDowns[f], row, column + 1);
        connect(UpDowns[f], &TppUpDown::stepped, this, [this, f](int direction) { stepField(f, direction); });
        e->installEventFilter(this);
    }
}

void TFormRBPrepareMargens::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so showing the dialog again does not overwrite the
    // saved values.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Centred on the screen, not over the window that opened it.
        CenterOnScreen(this);
        FormShow();
    }
}

// Without a Report nothing is read or saved. Height is editable only with a detail band, two or
// more columns and a static print height; the column fields are editable only with more than one
// column.
void TFormRBPrepareMargens::FormShow()
{
    if (!Report)
        return;
    PrinterSetup = &Report->printerSetup();
    Band = Report->band(BandKind::Detail);
    const bool altura = Band && Report->columns() >= 2 && Band->printHeight == PrintHeight::Static;
    ui->edtAltura->setEnabled(altura);
    UpDowns[HeightField]->setEnabled(altura);
    const bool columns = Report->columns() > 1;
    for (int f : {ColumnsField, ColumnWidthField, OffsetField}) {
        edit(f)->setEnabled(columns);
        UpDowns[f]->setEnabled(columns);
    }
    switch (Report->units()) {
    case Units::ScreenPixels:
        Step = 50;
        ui->Label1->setText(QStringLiteral("Pixels de Vídeo"));
        break;
    case Units::Inches:
        Step = 0.5;
        ui->Label1->setText(QStringLiteral("Polegadas"));
        break;
    case Units::Millimeters:
        Step = 5;
        ui->Label1->setText(QStringLiteral("Milimetros"));
        break;
    case Units::PrinterPixels:
        Step = 300;
        ui->Label1->setText(QStringLiteral("Pixels de Impressora"));
        break;
    case Units::MMThousandths:
        Step = 5000;
        ui->Label1->setText(QStringLiteral("Milhares de milímetros"));
        break;
    }
    // The values as they stand now are what Cancel restores; the band's values are saved only when
    // there is a detail band.
    SavedTop = PrinterSetup->marginTop;
    SavedBottom = PrinterSetup->marginBottom;
    SavedLeft = PrinterSetup->marginLeft;
    SavedRight = PrinterSetup->marginRight;
    SavedColumns = Report->columns();
    SavedColumnWidth = Report->columnWidth();
    if (Band) {
        SavedHeight = Band->height;
        SavedBottomOffset = Band->bottomOffset;
    }
    ShowValues();
}

void TFormRBPrepareMargens::ShowValues()
{
    if (!Report)
        return;
    for (int f : {TopField, BottomField, LeftField, RightField})
        edit(f)->setText(PrintSettings::floatToText(*marginOf(f)));
    ui->edtColumnWidth->setText(PrintSettings::floatToText(Report->columnWidth()));
    if (Band) {
        ui->edtAltura->setText(PrintSettings::floatToText(Band->height));
        ui->edtBottomOffset->setText(PrintSettings::floatToText(Band->bottomOffset));
    }
    ui->edtColumns->setText(QString::number(Report->columns()));
    PageImage->setPage(*PrinterSetup, Report->units(), Report->columns(), Band ? Band->bottomOffset : 0);
}

// The arrows need a detail band, even for the margins. Columns step by one down to 1, the bottom
// offset by 0.01 whatever the units, and the rest by Step; in inches, a 0.25 margin stepped down
// gives max(0, −0.25) = 0.
void TFormRBPrepareMargens::stepField(int field, int direction)
{
    if (!Report || !Band)
        return;
    // The arrows stop at the lowest value the engine prints with, rather than stepping into
    // one it refuses.
    auto stepped = [direction](double value, double by) { return std::max(0.0, value + direction * by); };
    switch (field) {
    case ColumnsField:
        Report->setColumns(std::max(1, Report->columns() + direction));
        break;
    case ColumnWidthField:
        Report->setColumnWidth(stepped(Report->columnWidth(), Step));
        break;
    case HeightField:
        Band->height = stepped(Band->height, Step);
        break;
    case OffsetField:
        Band->bottomOffset = stepped(Band->bottomOffset, 0.01);
        break;
    default:
        *marginOf(field) = stepped(*marginOf(field), Step);
        break;
    }
    ShowValues();
}

// Text that does not parse is not refused: a column count becomes 1, a margin 0.25, and a column
// width, height or offset 0. Negative values, and column counts below one such as 0 or −2, are
// refused with a message, and the fields are rewritten from the report.
bool TFormRBPrepareMargens::applyField(int field)
{
    if (!Report)
        return true;
    const QString text = edit(field)->text();
    const Language language = Report->language();
    // A negative value (or no columns) would only be refused when printing; say so now and
    // show the value the report keeps.
    auto refuse = [this](const QString &message) {
        ShowError(message);
        ShowValues();
        return false;
    };
    if (field == ColumnsField) {
        bool ok = false;
        int columns = text.trimmed().toInt(&ok);
        if (!ok)
            columns = 1;
        if (columns < 1)
            return refuse(packText(language, Text::BadColumns).arg(columns));
        Report->setColumns(columns);
        return true;
    }
    const std::optional<double> value = PrintSettings::textToFloat(text);
    if (field <= RightField) {
        const double margin = value.value_or(0.25);
        if (margin < 0) {
            // names follows the field order Top, Bottom, Left, Right, as in edit().
            const Text names[] = {Text::MarginTop, Text::MarginBottom, Text::MarginLeft, Text::MarginRight};
            return refuse(packText(language, Text::NegativeMargin).arg(packText(language, names[field])));
        }
        *marginOf(field) = margin;
        ShowValues();
        return true;
    }
    const double v = value.value_or(0);
    if (field == ColumnWidthField) {
        if (v < 0)
            return refuse(packText(language, Text::BadColumnWidth).arg(text));
        Report->setColumnWidth(v);
        return true;
    }
    // Without a detail band, the height and offset are accepted with no change.
    if (!Band)
        return true;
    if (v < 0)
        return refuse(packText(language, Text::NegativeBandHeight).arg(Band->name()));
    if (field == HeightField)
        Band->height = v;
    else
        Band->bottomOffset = v;
    return true;
}

bool TFormRBPrepareMargens::eventFilter(QObject *watched, QEvent *event)
{
    // field becomes the index of the edit that got the event; events of other widgets pass on
    // unchanged.
    int field = 0;
    while (field < FieldCount && edit(field) != watched)
        ++field;
    if (field == FieldCount)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field inside the window applies it, except on the way to Cancel; the
        // window losing the focus (a message box, closing) is no leaving.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *to = QApplication::focusWidget();
        // The result is not used here: a refused value still lets the focus go where it was going.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && to != ui->btnCancel
            && (!to || isAncestorOf(to)))
            applyField(field);
    } else if (event->type() == QEvent::KeyPress) {
        // Enter applies the field, then moves on like Tab (Shift+Enter back). Applied first,
        // the value holds whichever way the focus goes, Cancel included; a refused value
        // keeps the focus in its field.
        auto *key = static_cast<QKeyEvent *>(event);
        if (IsEnterKey(key->key()) && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            if (applyField(field))
                focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            // Enter is consumed either way, so it goes no further than this filter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Puts back the values FormShow saved, the band's only when there is a band.
void TFormRBPrepareMargens::btnCancelClick()
{
    if (!Report)
        return;
    PrinterSetup->marginBottom = SavedBottom;
    PrinterSetup->marginLeft = SavedLeft;
    PrinterSetup->marginRight = SavedRight;
    PrinterSetup->marginTop = SavedTop;
    Report->setColumns(SavedColumns);
    Report->setColumnWidth(SavedColumnWidth);
    if (Band) {
        Band->height = SavedHeight;
        Band->bottomOffset = SavedBottomOffset;
    }
}

void TFormRBPrepareMargens::done(int result)
{
    // Esc and the close button undo as Cancel does.
    if (result != Accepted)
        btnCancelClick();
    QDialog::done(result);
}
