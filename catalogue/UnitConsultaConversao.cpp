/*
 * The conversion lookup window, with the search behind it and a title row that bolds one column.
 * The Search button closes and reopens the dataset. The dataset's beforeOpen hook calls
 * ConversionSearch::prepare. prepare probes the catalogue, raises the page cache, picks a Plan
 * from the typed text, and sets that plan's statement and named parameters. BindGridToDataSet
 * keeps the grid's current row and the dataset's current record in step, and afterOpen enables the
 * grid and re-marks the stored column. Any edit of the text closes the dataset, which disables the
 * grid until the next search; double click or Enter opens a sheet for the current record.
 */
#include "UnitConsultaConversao.h"
#include "ui_UnitConsultaConversao.h"

#include "ClientDataSet.h"
#include "Connection.h"
#include "Exception.h"
#include "FormPlacement.h"
#include "MainVariables.h"
#include "Translator.h"
#include "UnitConsultaConversao2.h"
#include "UnitConsultaConversao4.h"
#include "UnitDM1.h"
#include "UnitMain.h"
#include "WindowHelpers.h"
#include "XmlFileStorage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

// The constructor neither sets nor reads this pointer; the destructor and FormClose reset it to
// null only while it still points at that window.
TFormConsultaConversao *FormConsultaConversao = nullptr;

namespace {

// Shared by every lookup window in the process: -1 until DBGrid1TitleClick marks a column, then
// the last column marked by any of them.
int g_lastMarkedColumn = -1;

// The SQL-wait cursor during a query, the default one afterwards, also after a failure.
struct SqlWaitCursor {
    // setOverrideCursor pushes onto Qt's override-cursor stack and the destructor pops it, so
    // nested waits restore the earlier cursor. An exception leaving the scope still runs the
    // destructor.
    SqlWaitCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~SqlWaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool isEnterKey(int key)
{
    // Return on the main keyboard and Enter on the keypad count alike.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---- the title row

TitleHeader::TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Clickable sections are what emit sectionClicked, which the window connects to
    // DBGrid1TitleClick. With section highlighting off, the bold title is the only mark on the
    // title row.
    setSectionsClickable(true);
    setHighlightSections(false);
    // Over the title row the grid shows the hand: a click there sorts.
    setCursor(Qt::PointingHandCursor);
}

void TitleHeader::setBoldSection(int section)
{
    // Skips the repaint when the same section is marked again.
    if (m_bold == section)
        return;
    m_bold = section;
    // Repaints the whole row, so the section that was bold before is drawn plain again.
    viewport()->update();
}

void TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != m_bold) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // save and restore keep the bold font from reaching the sections painted after this one with
    // the same painter.
    painter->save();
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
}

// recNo is 1-based and grid rows 0-based, so record 5 is row 4. Both directions check for equality
// before moving, so a move on one side does not echo back as a second move. The column is kept;
// qMax turns the -1 column of an invalid index into 0.
void BindGridToDataSet(QTableView *grid, ClientDataSet *dataSet)
{
    grid->setModel(dataSet);
    const auto followDataSet = [grid, dataSet] {
        const int row = dataSet->recNo() - 1;
        // A recNo below 1 gives a negative row, and the grid is then left where it is.
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        grid->setCurrentIndex(dataSet->index(row, qMax(0, grid->currentIndex().column())));
    };
    QObject::connect(dataSet, &ClientDataSet::currentChanged, grid, followDataSet);
    QObject::connect(dataSet, &QAbstractItemModel::modelReset, grid, followDataSet);
    QObject::connect(dataSet, &QAbstractItemModel::layoutChanged, grid, followDataSet);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, dataSet,
                     [dataSet](const QModelIndex &current) {
                         // Skips invalid indexes (as during a reset), a closed dataset and a
                         // record that is already current.
                         if (current.isValid() && dataSet->active() && dataSet->recNo() != current.row() + 1)
                             dataSet->setRecNo(current.row() + 1);
                     });
}

// ---- the search

namespace ConversionSearch {

namespace {

// Five columns. FormCreate hides the last three in the grid, but DBGrid1DblClick still reads
// num_kvo and tipo from the record.
const char *const kColumns = "conv.num_oem, conv.oem, conv.num_kvo, conv.preco, conv.tipo";
// Keeps a conversion only when its filter code has a filtro row in the language bound to :lang.
const char *const kFilterExists =
    "exists (select 1 from filtro where filtro.codigo = conv.num_kvo and filtro.id_lang = :lang)";
// The same expression as the partial index conv_nonascii, so sqlite reads that index.
const char *const kNonAscii = "length(conv.num_oem) <> length(cast(conv.num_oem as blob))";

// Longer texts are answered by a plain scan that first drops every number too short to match:
// the trigram and glob forms of such a text would exceed sqlite's pattern limits.
constexpr int kLongText = 1000;

// toUcs4 gives whole code points, so a character outside the BMP is one element, not two
// surrogates. Each code point is folded alone, so "A" becomes "a".
QList<uint> foldedText(const QString &text)
{
    // The catalogue's text rules fold each character on its own (Unicode simple case folding).
    QList<uint> cps = text.toUcs4();
    for (uint &c : cps)
        c = QChar::toCaseFolded(char32_t(c));
    return cps;
}

// Characters of the pattern that take one character of the number each.
int minimumLength(const QList<uint> &cps)
{
    // "%" takes no character and "_" takes one. For example, "ab%_c" gives 4, and no shorter
    // number can match.
    int n = 0;
    for (uint c : cps)
        if (c != '%')
            ++n;
    return n;
}

// A glob pattern that matches exactly what the LIKE pattern matches on a number of ASCII
// characters, given the pattern's folded characters.
QString globFor(const QList<uint> &cps)
{
    // sqlite's glob is case-sensitive. Each ASCII letter, already folded to lower case, becomes a
    // class of both cases. The outer "*" mirror the "%" around the LIKE text. For example, "ab_1%"
    // gives "*[aA][bB]?1**". The glob metacharacters *, ? and [ are bracketed so they match only
    // themselves, and any other code point is copied as is.
    QString out = QStringLiteral("*");
    for (uint c : cps) {
        if (c == '%')
            out += QLatin1Char('*');
        else if (c == '_')
            out += QLatin1Char('?');
        else if (c == '*' || c == '?' || c == '[')
            out += QLatin1Char('[') + QChar(char16_t(c)) + QLatin1Char(']');
        else if (c >= 'a' && c <= 'z')
            out += QLatin1Char('[') + QChar(char16_t(c)) + QChar(char16_t(c - 32)) + QLatin1Char(']');
        else
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    return out + QLatin1Char('*');
}

// The literal runs between the wildcards.
QList<QList<uint>> segmentsOf(const QList<uint> &cps)
{
    // Splits at both wildcards and drops empty runs. For example, "ab_cde%f" gives [ab], [cde],
    // [f].
    QList<QList<uint>> out;
    QList<uint> current;
    for (uint c : cps) {
        if (c == '%' || c == '_') {
            if (!current.isEmpty())
                out << current;
            current.clear();
        } else {
            current << c;
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// Every run of 3 characters or more as a phrase of the trigram index, all of them required.
QString trigramQuery(const QList<uint> &cps)
{
    // A trigram index cannot look up runs shorter than 3, so those are left to the glob. Inside a
    // phrase a double quote is doubled, as FTS5 quoting requires. For example, "ab_cde%fghi" gives
    // "cde" AND "fghi".
    QStringList phrases;
    for (const QList<uint> &s : segmentsOf(cps)) {
        if (s.size() < 3)
            continue;
        QString phrase = QString::fromUcs4(reinterpret_cast<const char32_t *>(s.constData()), s.size());
        phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
        phrases << QLatin1Char('"') + phrase + QLatin1Char('"');
    }
    return phrases.join(QLatin1String(" AND "));
}

QString select(const QString &where)
{
    return QStringLiteral("select %1 from conv where %2").arg(QLatin1String(kColumns), where);
}

} // namespace

QString plainQuery()
{
    // Used for Plan::Plain and as the fallback of statementFor. The length test is bound to
    // minimumLength of the folded text.
    return select(QStringLiteral("(length(conv.num_oem) >= :minlen) and (conv.num_oem like :pesquisa) and "
                                 "((select count(*) from filtro where filtro.codigo = conv.num_kvo and "
                                 "filtro.id_lang = :lang) <> 0)"));
}

namespace {

// The defaults mean no index and a cache of 0 bytes, which raiseCache always treats as too small.
struct ConnectionState {
    bool index = false;
    qint64 cacheBytes = 0;
};

// One look at the catalogue before each search: the index objects there are, and the page cache.
ConnectionState probe(Connection *connection)
{
    // Without a connected connection, or when the query throws, the defaults are returned, so the
    // search falls back to the plain query.
    ConnectionState state;
    if (!connection || !connection->connected())
        return state;
    ClientDataSet probe;
    probe.setConnection(connection);
    probe.setCommandText(QStringLiteral(
        "select (select count(*) from sqlite_master where (type = 'table' and name = 'conv_fts') or "
        "(type = 'trigger' and tbl_name = 'conv' and name in ('conv_fts_ai', 'conv_fts_ad', 'conv_fts_au')) or "
        "(type = 'index' and tbl_name = 'conv' and name = 'conv_nonascii')), cache_size, page_size "
        "from pragma_cache_size, pragma_page_size"));
    try {
        probe.open();
        // Exactly five objects are expected: the conv_fts table, the three triggers and the
        // conv_nonascii index. Any other count disables the index plans.
        state.index = probe.fieldValue(0).toInt() == 5;
        // A negative cache size is in KiB, a positive one in pages.
        const qint64 size = probe.fieldValue(1).toLongLong();
        // For example, -2000 gives 2,048,000 bytes; 500 pages of 4096 bytes give the same.
        state.cacheBytes = size < 0 ? -size * 1024 : size * probe.fieldValue(2).toLongLong();
    } catch (const Exception &) {
    }
    return state;
}

// A search reads rows scattered over the whole table; with sqlite's default page cache (2 MB)
// every search of a large catalogue would read them from the file again.
void raiseCache(Connection *connection, const ConnectionState &state)
{
    constexpr qint64 kCacheBytes = 64 * 1024 * 1024;
    if (state.cacheBytes >= kCacheBytes || !connection || !connection->connected())
        return;
    try {
        connection->execute(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheBytes / 1024));
    } catch (const Exception &) {
        // Only speed depends on it.
    }
}

} // namespace

bool hasIndex(Connection *connection)
{
    return probe(connection).index;
}

Plan planFor(const QString &text, bool haveIndex)
{
    // The order of the tests decides the plan. No index, a NUL or more than 1000 characters gives
    // Plain. Any code point at or above 0x80 gives NonAscii. A literal run of 3 or more gives
    // Trigram, and anything else gives Scan. For example, "12_4" gives Scan, "ab1234" gives
    // Trigram, and "é12" gives NonAscii.
    if (!haveIndex)
        return Plan::Plain;
    const QList<uint> cps = foldedText(text);
    // A NUL would end the text early inside sqlite's glob and the index query.
    if (cps.contains(0u) || cps.size() > kLongText)
        return Plan::Plain;
    for (uint c : cps)
        if (c >= 0x80)
            return Plan::NonAscii;
    for (const QList<uint> &s : segmentsOf(cps))
        if (s.size() >= 3)
            return Plan::Trigram;
    return Plan::Scan;
}

// In the Trigram and Scan statements, the second branch keeps only non-ASCII numbers that the glob
// did not match. No row can come from both branches, so union all returns no duplicates.
QString statementFor(Plan plan)
{
    const QString exists = QLatin1String(kFilterExists);
    const QString nonAscii = QLatin1String(kNonAscii);
    // Numbers beyond ASCII: compared by the catalogue's own LIKE; glob has answered for the rest.
    const QString others = select(nonAscii + QStringLiteral(" and not (conv.num_oem glob :glob) and "
                                                            "length(conv.num_oem) >= :minlen and "
                                                            "conv.num_oem like :pesquisa and ")
                                  + exists);
    switch (plan) {
    case Plan::Plain:
        return plainQuery();
    case Plan::Trigram:
        // The trigram index only narrows the rows; the glob then applies the full pattern,
        // wildcards and order included.
        return select(QStringLiteral("conv.rowid in (select rowid from conv_fts where conv_fts match :fts) and "
                                     "conv.num_oem glob :glob and ")
                      + exists)
            + QStringLiteral(" union all ") + others;
    case Plan::Scan:
        return select(QStringLiteral("conv.num_oem glob :glob and ") + exists) + QStringLiteral(" union all ")
            + others;
    case Plan::NonAscii:
        return select(nonAscii + QStringLiteral(" and length(conv.num_oem) >= :minlen and "
                                                "conv.num_oem like :pesquisa and ")
                      + exists);
    }
    // Reached only by a value outside the four plans.
    return plainQuery();
}

QVariantMap parametersFor(Plan plan, const QString &text, int language)
{
    // :pesquisa keeps the text as typed, while :minlen, :glob and :fts come from the folded text.
    // glob is bound only for the two plans whose statements name it, and fts only for Trigram.
    const QList<uint> cps = foldedText(text);
    QVariantMap p;
    p.insert(QStringLiteral("lang"), language);
    p.insert(QStringLiteral("pesquisa"), QStringLiteral("%") + text + QStringLiteral("%"));
    p.insert(QStringLiteral("minlen"), minimumLength(cps));
    if (plan == Plan::Trigram || plan == Plan::Scan)
        p.insert(QStringLiteral("glob"), globFor(cps));
    if (plan == Plan::Trigram)
        p.insert(QStringLiteral("fts"), trigramQuery(cps));
    return p;
}

void prepare(ClientDataSet *dataSet, const QString &text, int language, bool useIndex)
{
    // The probe runs again before every search, so a catalogue that gains or loses its index
    // objects is noticed on the next open.
    const ConnectionState state = probe(dataSet->connection());
    raiseCache(dataSet->connection(), state);
    const Plan plan = planFor(text, useIndex && state.index);
    // fetchParams must come after the new command text and before setParam: the parameters are set
    // by name, and each plan names a different set.
    dataSet->setCommandText(statementFor(plan));
    dataSet->fetchParams();
    const QVariantMap params = parametersFor(plan, text, language);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        dataSet->setParam(it.key(), it.value());
}

} // namespace ConversionSearch

// ---- the window

TFormConsultaConversao::TFormConsultaConversao(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormConsultaConversao)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The new header must be installed before the header signals are connected below, since those
    // connections go to whatever horizontalHeader() returns.
    ui->DBGrid1->setHorizontalHeader(new TitleHeader(ui->DBGrid1));
    ui->DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(ui->DBGrid1->fontMetrics().height() + 6);

    FormPlacement1 = NewUserPlacement(this, QStringLiteral("ConsultaConversao01\\"));
    FormPlacement1->setMinTrackSize(QSize(488, 484));
    FormPlacement1->setMaxTrackSize(QSize(488, 0));
    connect(FormPlacement1, &FormPlacement::restoredPlacement, this, &TFormConsultaConversao::FormPlacement1RestorePlacement);
    connect(FormPlacement1, &FormPlacement::savedPlacement, this, &TFormConsultaConversao::FormPlacement1SavePlacement);
    // The top left corner of the client area, unless the stored placement puts it elsewhere.
    ChildWindows::PrepareSubWindow(this, Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                                             | Qt::WindowCloseButtonHint,
                                   QPoint(0, 0));
    ChildWindows::OnActivate(this, [this] { FormActivate(); });

    connect(ui->LblEdit1, &QLineEdit::textChanged, this, &TFormConsultaConversao::LblEdit1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TFormConsultaConversao::DBGrid1DblClick);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFormConsultaConversao::DBGrid1DblClick);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TFormConsultaConversao::DBGrid1DblClick);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFormConsultaConversao::DBGrid1TitleClick);
    // FormCreate runs last, after textChanged is connected. FormCreate creates ADOQuery1CONV
    // before it clears the edit, so LblEdit1Change never sees a null dataset.
    FormCreate();
}

TFormConsultaConversao::~TFormConsultaConversao()
{
    if (FormConsultaConversao == this)
        FormConsultaConversao = nullptr;
    delete ui;
}

QStringList TFormConsultaConversao::GridColumns()
{
    // Upper-case names, while the statement's columns are lower case; DBGrid1TitleClick compares
    // ColumnSort with these names case-sensitively.
    return {QStringLiteral("NUM_OEM"), QStringLiteral("OEM")};
}

int TFormConsultaConversao::LastMarkedColumn()
{
    return g_lastMarkedColumn;
}

void TFormConsultaConversao::FormCreate()
{
    // The base form's setup runs before the dataset and the grid binding are made.
    TEMFForm::FormCreate();
    ADOQuery1CONV = DMM->NewDataSet(this);
    ADOQuery1CONV->setObjectName(QStringLiteral("ADOQuery1CONV"));
    ADOQuery1CONV->beforeOpen = [this] { ADOQuery1CONVBeforeOpen(); };
    ADOQuery1CONV->afterOpen = [this] { ADOQuery1CONVAfterOpen(); };
    // Every close, including the one from each text edit, disables the grid and the open-sheet
    // button until the next result.
    ADOQuery1CONV->afterClose = [this] {
        ui->DBGrid1->setEnabled(false);
        ui->Button3->setEnabled(false);
    };
    for (const char *hidden : {"num_kvo", "preco", "tipo"})
        ADOQuery1CONV->setFieldVisible(QLatin1String(hidden), false);
    BindGridToDataSet(ui->DBGrid1, ADOQuery1CONV);

    if (FormMainCatalogo && FormMainCatalogo->JvTranslator1 && FormMainCatalogo->JvTranslator1->loaded())
        FormMainCatalogo->JvTranslator1->Translate(this);
    ui->LblEdit1->clear();
    SetDOSEmulation(false);
    ADOQuery1CONV->setDisplayLabel(QStringLiteral("num_oem"), CONST_NUMOEM);
    ADOQuery1CONV->setDisplayLabel(QStringLiteral("oem"), CONST_OEM);
    ui->LblEdit1->setFocus();
}

void TFormConsultaConversao::FormPlacement1RestorePlacement()
{
    // Setting the stored search text fires textChanged, which closes the dataset. ColumnSort
    // defaults to "num_oem" and ColumnIndex to 0 when nothing is stored.
    if (XmlFileStorage *storage = FormPlacement1->appStorage()) {
        ui->LblEdit1->setText(storage->readString(FormPlacement1->keyPath(QStringLiteral("pesquisa"))));
        ColumnSort = storage->readString(FormPlacement1->keyPath(QStringLiteral("ColumnSort")), QStringLiteral("num_oem"));
        ColumnIndex = storage->readInteger(FormPlacement1->keyPath(QStringLiteral("ColumnIndex")), 0);
    }
    DMM->FitGridColumns(ui->DBGrid1);
    SetDOSEmulation(false);
}

void TFormConsultaConversao::FormPlacement1SavePlacement()
{
    XmlFileStorage *storage = FormPlacement1->appStorage();
    if (!storage)
        return;
    storage->writeString(FormPlacement1->keyPath(QStringLiteral("pesquisa")), ui->LblEdit1->text());
    storage->writeString(FormPlacement1->keyPath(QStringLiteral("ColumnSort")), ColumnSort);
    storage->writeInteger(FormPlacement1->keyPath(QStringLiteral("ColumnIndex")), ColumnIndex);
}

void TFormConsultaConversao::FormResize()
{
    DMM->FitGridColumns(ui->DBGrid1);
}

void TFormConsultaConversao::resizeEvent(QResizeEvent *event)
{
    TEMFForm::resizeEvent(event);
    // A resize can arrive while DMM is still null; fitting is skipped then.
    if (DMM)
        FormResize();
}

void TFormConsultaConversao::FormShow()
{
    TEMFForm::FormShow();
    ui->LblEdit1->selectAll();
    ui->LblEdit1->setFocus();
    SetDOSEmulation(false);
}

void TFormConsultaConversao::FormActivate()
{
    ui->Panel1->repaint();
}

void TFormConsultaConversao::LblEdit1Change()
{
    // Closing on every change keeps the grid from showing rows for text the edit no longer holds.
    ADOQuery1CONV->close();
}

void TFormConsultaConversao::LblEdit1KeyDown(int key)
{
    if (isEnterKey(key))
        ui->Button1->click();
}

void TFormConsultaConversao::Button1Click()
{
    ui->LblEdit1->setFocus();
    // With SortOnTitleClick false, the DBGrid1TitleClick call in afterOpen only re-marks the
    // stored column and leaves ColumnSort as it is.
    SortOnTitleClick = false;
    {
        const SqlWaitCursor wait;
        // Closing first makes open run the beforeOpen hook again, even when the dataset was
        // already open.
        ADOQuery1CONV->close();
        ADOQuery1CONV->open();
    }
    if (ui->DBGrid1->isEnabled())
        ui->DBGrid1->setFocus();
}

void TFormConsultaConversao::ADOQuery1CONVBeforeOpen()
{
    // useIndex keeps its default, so the index plans are used whenever the probe finds them.
    ConversionSearch::prepare(ADOQuery1CONV, ui->LblEdit1->text(), DMM->GetLanguageCurr());
}

void TFormConsultaConversao::ADOQuery1CONVAfterOpen()
{
    const bool any = ADOQuery1CONV->recordCount() >= 1;
    ui->DBGrid1->setEnabled(any);
    ui->Button3->setEnabled(ui->DBGrid1->isEnabled());
    // The grid's columns are made again with each result; they keep the window's width.
    DMM->FitGridColumns(ui->DBGrid1);
    // Re-marks the stored column on the freshly built columns, then sets SortOnTitleClick back to
    // true.
    DBGrid1TitleClick(ColumnIndex);
}

// For example, with ColumnSort "NUM_OEM", a click on column 0 gives "NUM_OEM DESC", and the next
// click gives "NUM_OEM" again. The restored default "num_oem" does not start with "NUM_OEM", so
// the first click sorts ascending.
void TFormConsultaConversao::DBGrid1TitleClick(int column)
{
    auto *header = static_cast<TitleHeader *>(ui->DBGrid1->horizontalHeader());
    const QStringList columns = GridColumns();
    // A stored index of no column marks nothing.
    if (column < 0 || column >= columns.size()) {
        // Even an index of no column re-arms sorting for the next click.
        SortOnTitleClick = true;
        return;
    }
    header->setBoldSection(column);
    g_lastMarkedColumn = column;
    ColumnIndex = column;
    if (SortOnTitleClick) {
        const QString field = columns.at(column);
        if (ColumnSort.startsWith(field) && !ColumnSort.contains(QLatin1String(" DESC")))
            ColumnSort = field + QStringLiteral(" DESC");
        else
            ColumnSort = field;
        DMM->SortClientDataSet(ADOQuery1CONV, ColumnSort);
        // After sorting, a result that is open starts again at its first record.
        if (ADOQuery1CONV->active())
            ADOQuery1CONV->first();
    }
    SortOnTitleClick = true;
}

void TFormConsultaConversao::DBGrid1DblClick()
{
    // Does nothing with no result or an empty one. Otherwise the sheet gets the current record's
    // four fields.
    if (!ADOQuery1CONV->active() || ADOQuery1CONV->isEmpty())
        return;
    ui->DBGrid1->setFocus();
    // The sheet has no Qt parent. ShowOwnedChild runs on both paths, and an exception from
    // FormActivate is re-thrown after the sheet is shown.
    auto *sheet = new TFormConsultaConversao2(nullptr);
    sheet->ConvTipo = ADOQuery1CONV->fieldText(QStringLiteral("tipo"));
    sheet->ConvOem = ADOQuery1CONV->fieldText(QStringLiteral("oem"));
    sheet->ConvNumOem = ADOQuery1CONV->fieldText(QStringLiteral("num_oem"));
    sheet->ConvNumKvo = ADOQuery1CONV->fieldText(QStringLiteral("num_kvo"));
    // A sheet that fails half way is still shown, partly filled, and belongs to this window.
    try {
        sheet->FormActivate();
    } catch (...) {
        ChildWindows::ShowOwnedChild(this, sheet);
        throw;
    }
    ChildWindows::ShowOwnedChild(this, sheet);
}

void TFormConsultaConversao::DBGrid1KeyDown(int key)
{
    if (isEnterKey(key))
        DBGrid1DblClick();
}

void TFormConsultaConversao::DBGrid1Enter()
{
    SetDOSEmulation(false);
}

// The base form watches the whole application; the edit's and the grid's events arrive here too.
bool TFormConsultaConversao::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the edit clicks the Search button, and Enter in the grid opens the sheet. Returning
    // true consumes the key so neither widget acts on it. FocusIn is handled here but still passed
    // to the base form.
    if (watched == ui->LblEdit1 || watched == ui->DBGrid1) {
        if (event->type() == QEvent::FocusIn) {
            DBGrid1Enter();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (isEnterKey(key)) {
                if (watched == ui->LblEdit1)
                    LblEdit1KeyDown(key);
                else
                    DBGrid1KeyDown(key);
                return true;
            }
        }
    }
    return TEMFForm::eventFilter(watched, event);
}

void TFormConsultaConversao::keyPressEvent(QKeyEvent *event)
{
    // Button2 is the Cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Button2Click();
        return;
    }
    TEMFForm::keyPressEvent(event);
}

void TFormConsultaConversao::Button2Click()
{
    close();
}

void TFormConsultaConversao::FormClose(QCloseEvent *event)
{
    // The base form's close runs first. The global pointer is then cleared only while it points at
    // this window, and the result is closed.
    TEMFForm::FormClose(event);
    if (FormConsultaConversao == this)
        FormConsultaConversao = nullptr;
    ADOQuery1CONV->close();
}
