/*
 * The catalogue's main window: a navigation bar beside an MDI area with a wallpaper, menus whose
 * entries mirror actions, a skin list, and a per-user settings store. The constructor builds the
 * widgets; FormCreate opens the settings and turns the form storage on. Its restore handler then
 * runs the first translation pass, the reconnect, the interface set-up, the schema upgrade and the
 * skins. The first activation queues FormActivate, which may show the preferences and chains the
 * update check and the news fetch on worker threads. Closing asks, closes the children, waits for
 * a table update; the destructor saves the settings and stops the workers.
 */
#include "catalogue/MainWindow.h"

#include "ui_MainWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/os/Os.h"
#include "platform/skins/SkinManager.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/QtTranslation.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"
#include "platform/widgets/AlertWindow.h"
#include "platform/widgets/NavBar.h"

#include "core/DataModule.h"
#include "core/LanguageSetting.h"
#include "core/MediaFiles.h"
#include "core/MenuKeys.h"
#include "core/Messages.h"
#include "core/Utils.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/ApplicationList.h"
#include "catalogue/ApplicationLookup.h"
#include "catalogue/ConversionList.h"
#include "catalogue/ConversionLookup.h"
#include "catalogue/FilterList.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/MainVariables.h"
#include "catalogue/PictureViewer.h"
#include "catalogue/Preferences.h"
#include "catalogue/QuestionBox.h"

#include "reports/ApplicationReport.h"
#include "reports/ConversionReport.h"
#include "reports/CrossReferenceReport.h"
#include "reports/FilterReport.h"
#include "reports/PrintDialog.h"
#include "reports/PrintGlobals.h"
#include "reports/PrintPreview.h"
#include "reports/ReportShared.h"
#include "update/AutoUpdate.h"
#include "update/DownloadProgress.h"
#include "update/NewVersionDialog.h"
#include "update/News.h"
#include "update/TableUpdateWindow.h"
#include "update/UpdateList.h"
#include "update/UpdateWorkers.h"

// Set in the constructor and cleared in the destructor or on a failed construction; the placement
// exception handler reaches the window through it.
TFormMainCatalogo *FormMainCatalogo = nullptr;

namespace {

// The built-in navigation images: a rounded tile with a glyph.
QIcon makeIcon(int size, const QColor &color, const QString &glyph)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(135));
    g.setColorAt(1, color.darker(115));
    p.setBrush(g);
    // Tiles above 20 px get a 1.5 px outline, smaller ones 1 px.
    p.setPen(QPen(color.darker(150), size > 20 ? 1.5 : 1));
    // The corner radius is a fifth of the size, e.g. 6.4 px on a 32 px tile.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    // Two-letter glyphs get 42% of the tile height and single ones 60%, e.g. 13 px and 19 px on a
    // 32 px tile.
    f.setPixelSize(int(size * (glyph.size() > 1 ? 0.42 : 0.6)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QList<QIcon> builtInImages(int size)
{
    struct G {
        const char *color;
        const char *glyph;
    };
    static const G large[] = {{"#1f77b4", "Ap"},     {"#2ca02c", "Cv"}, {"#8c564b", "F"},
                              {"#9467bd", "C"},      {"#d62728", "A"},  {"#7f7f7f", "P"},
                              {"#17becf", "\u21bb"}, {"#ff7f0e", "N"},  {"#3366cc", "W"}};
    static const G small[] = {{"#7f7f7f", "P"}, {"#17becf", "\u21bb"}, {"#3366cc", "W"}, {"#ff7f0e", "N"}};
    QList<QIcon> out;
    // Size 32 gives the nine large navigation tiles and 16 the four small ones; any other size
    // gives two 24 px tiles, blue then red, used for the alerts.
    if (size == 32)
        for (const G &g : large)
            out << makeIcon(32, QColor(QLatin1String(g.color)), QString::fromUtf8(g.glyph));
    else if (size == 16)
        for (const G &g : small)
            out << makeIcon(16, QColor(QLatin1String(g.color)), QString::fromUtf8(g.glyph));
    else
        for (const char *c : {"#1f77b4", "#d62728"})
            out << makeIcon(24, QColor(QLatin1String(c)), QStringLiteral("i"));
    return out;
}

// Makes a menu entry mirror an action. Triggering the entry triggers the action, and the entry
// copies the action's visibility and enabled state now and on each change. The state copy runs in
// the entry's context, so it stops when the entry is destroyed.
void syncEntry(QAction *entry, QAction *action)
{
    QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
    const auto sync = [entry, action] {
        entry->setVisible(action->isVisible());
        entry->setEnabled(action->isEnabled());
    };
    QObject::connect(action, &QAction::changed, entry, sync);
    // Copies the state once at once, since changed fires only on later changes.
    sync();
}

} // namespace

WallpaperArea::WallpaperArea(QWidget *parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("Image1"));
}

void WallpaperArea::setWallpaper(const QImage &image)
{
    m_image = image;
    refresh();
}

void WallpaperArea::resizeEvent(QResizeEvent *e)
{
    QMdiArea::resizeEvent(e);
    refresh();
}

// The wallpaper is stretched to the viewport, ignoring its aspect ratio, and scaled again on each
// resize. With no image, or an empty viewport, the area shows the palette's dark brush.
void WallpaperArea::refresh()
{
    if (m_image.isNull() || viewport()->size().isEmpty()) {
        setBackground(palette().brush(QPalette::Dark));
        return;
    }
    setBackground(
        QPixmap::fromImage(m_image.scaled(viewport()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

BarManager::BarManager(QWidget *bar, QObject *parent) : QObject(parent), m_bar(bar)
{
    setObjectName(QStringLiteral("dxBarManager1"));
    // Style 3 selects "xp".
    setStyle(3);
}

void BarManager::setStyle(int s)
{
    m_style = s;
    // Styles 0 and 1 both give "standard"; a value outside 0 to 4, e.g. 7, falls back to "xp",
    // while style() still returns the value as given.
    static const char *names[] = {"standard", "standard", "flat", "xp", "office11"};
    m_bar->setProperty("menuStyle", QLatin1String(s >= 0 && s <= 4 ? names[s] : "xp"));
    // Unpolishing and polishing again makes style sheet rules that test the menuStyle property
    // apply at once.
    m_bar->style()->unpolish(m_bar);
    m_bar->style()->polish(m_bar);
}

TFormMainCatalogo::TFormMainCatalogo(QWidget *parent) : QMainWindow(parent), ui(new Ui::TFormMainCatalogo)
{
    // Set before the widgets are built, so handlers that run during construction can reach the
    // window.
    FormMainCatalogo = this;
    ui->setupUi(this);
    // Errors of the placement handlers (the first show's set-up among them) reach the
    // application's exception handler, as any other error does.
    FormPlacement::setExceptionHandler([](const std::exception &e) {
        if (FormMainCatalogo)
            FormMainCatalogo->ApplicationEvents1Exception(UserErrorText(e));
    });
    try {
        buildComponents();
        new MenuKeyRouter(this, ui->dxBarManager1Bar1, Image1);
        ChildWindows::CentreAtFirstShow(this);
        FormCreate();
    } catch (...) {
        // No destructor runs for a window that was never made: nothing may point at it.
        FormPlacement::setExceptionHandler(nullptr);
        FormMainCatalogo = nullptr;
        throw;
    }
}

TFormMainCatalogo::~TFormMainCatalogo()
{
    FormDestroy();
    FormPlacement::setExceptionHandler(nullptr);
    UnregisterPreviewer();
    UnregisterPrintDialog();
    // rbStorage would otherwise keep pointing at the store, which is deleted with this window's
    // children.
    if (rbStorage == JvXmlFormPlacemnt1)
        rbStorage = nullptr;
    if (FormMainCatalogo == this)
        FormMainCatalogo = nullptr;
}

void TFormMainCatalogo::buildComponents()
{
    setMenuBar(ui->dxBarManager1Bar1);
    dxBarManager1 = new BarManager(menuBar(), this);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    dxNavBar1 = new NavBar(Splitter1);
    dxNavBar1->setObjectName(QStringLiteral("dxNavBar1"));
    Image1 = new WallpaperArea(Splitter1);
    Image1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Image1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Splitter1->addWidget(dxNavBar1);
    Splitter1->addWidget(Image1);
    Splitter1->setStretchFactor(1, 1);
    // Only the MDI area takes extra width (stretch 1), so the bar keeps its 169 px when the window
    // grows.
    Splitter1->setSizes({169, 855});
    setCentralWidget(Splitter1);
    // Other windows find the MDI area through MainMdiArea, e.g. to limit their width to it.
    SetMainMdiArea(Image1);
    ChildWindows::ReturnToOpeners(Image1);
    // The splitter replaced the designer's central widget; its ui pointer is cleared so nothing
    // uses the deleted widget.
    delete ui->centralwidget;
    ui->centralwidget = nullptr;

    ImageList1 = builtInImages(32);
    ImageList2 = builtInImages(16);
    ImageList3 = builtInImages(24);

    dxNavBar1Group1 = dxNavBar1->addGroup(QStringLiteral("dxNavBar1Group1"), QStringLiteral("Opções"));
    dxNavBar1Item1 =
        dxNavBar1->addItem(dxNavBar1Group1, QStringLiteral("dxNavBar1Item1"), ui->ActionConsultaAplicacao->text(), 0);
    dxNavBar1Item2 =
        dxNavBar1->addItem(dxNavBar1Group1, QStringLiteral("dxNavBar1Item2"), ui->ActionConsultaConversao->text(), 1);
    dxNavBar1Item3 =
        dxNavBar1->addItem(dxNavBar1Group1, QStringLiteral("dxNavBar1Item3"), ui->ActionFiltros->text(), 2);
    dxNavBar1Item4 =
        dxNavBar1->addItem(dxNavBar1Group1, QStringLiteral("dxNavBar1Item4"), ui->ActionAplicacao->text(), 4);
    dxNavBar1Item5 =
        dxNavBar1->addItem(dxNavBar1Group1, QStringLiteral("dxNavBar1Item5"), ui->ActionConversao->text(), 3);
    // Each navigation item works through its action, so items and menu entries run the same slot.
    dxNavBar1Item1->bindAction(ui->ActionConsultaAplicacao);
    dxNavBar1Item2->bindAction(ui->ActionConsultaConversao);
    dxNavBar1Item3->bindAction(ui->ActionFiltros);
    dxNavBar1Item4->bindAction(ui->ActionAplicacao);
    dxNavBar1Item5->bindAction(ui->ActionConversao);

    dxNavBar1Group2 = dxNavBar1->addGroup(QStringLiteral("dxNavBar1Group2"), QStringLiteral("Opções 2"));
    dxNavBar1Item6 =
        dxNavBar1->addItem(dxNavBar1Group2, QStringLiteral("dxNavBar1Item6"), QStringLiteral("Preferências"), 5, 0);
    nbAtualizacao = dxNavBar1->addItem(dxNavBar1Group2, QStringLiteral("nbAtualizacao"),
                                       QStringLiteral("Verifica atualização"), 6, 1);
    nbItemRSS = dxNavBar1->addItem(dxNavBar1Group2, QStringLiteral("nbItemRSS"), QStringLiteral("RSS"), 7, 3);
    dxNavBar1->addSeparator(dxNavBar1Group2, QStringLiteral("dxNavBar1Separator1"));
    nbCatalogoWEB =
        dxNavBar1->addItem(dxNavBar1Group2, QStringLiteral("nbCatalogoWEB"), QStringLiteral("Catálogo na WEB"), 8, 2);
    dxNavBar1->setLargeImages(ImageList1);
    dxNavBar1->setSmallImages(ImageList2);
    connect(dxNavBar1Item6, &QToolButton::clicked, this, &TFormMainCatalogo::dxNavBar1Item6Click);
    connect(nbAtualizacao, &QToolButton::clicked, this, &TFormMainCatalogo::AtualizacaoClick);
    connect(nbItemRSS, &QToolButton::clicked, this, &TFormMainCatalogo::nbItemRSSClick);
    connect(nbCatalogoWEB, &QToolButton::clicked, this, &TFormMainCatalogo::nbCatalogoWEBClick);

    // Menu entries that stand for an action follow its visibility.
    syncEntry(ui->Aplicaes1, ui->ActionConsultaAplicacao);
    syncEntry(ui->Converses1, ui->ActionConsultaConversao);
    syncEntry(ui->Filtros1, ui->ActionFiltros);
    syncEntry(ui->Aplicaes2, ui->ActionAplicacao);
    syncEntry(ui->Converses2, ui->ActionConversao);
    // Added to the window as well, so their shortcuts work while the window has focus.
    for (QAction *a : {ui->ActionConsultaAplicacao, ui->ActionConsultaConversao, ui->ActionFiltros, ui->ActionAplicacao,
                       ui->ActionConversao})
        addAction(a);
    connect(ui->ActionConsultaAplicacao, &QAction::triggered, this, &TFormMainCatalogo::Aplicaes1Click);
    connect(ui->ActionConsultaConversao, &QAction::triggered, this, &TFormMainCatalogo::Converses1Click);
    connect(ui->ActionFiltros, &QAction::triggered, this, &TFormMainCatalogo::Filtros1Click);
    connect(ui->ActionAplicacao, &QAction::triggered, this, &TFormMainCatalogo::Aplicaes2Click);
    connect(ui->ActionConversao, &QAction::triggered, this, &TFormMainCatalogo::Converses2Click);
    connect(ui->Filtros2, &QAction::triggered, this, &TFormMainCatalogo::Filtros2Click);
    connect(ui->Aplicaes3, &QAction::triggered, this, &TFormMainCatalogo::Aplicaes3Click);
    connect(ui->Converses3, &QAction::triggered, this, &TFormMainCatalogo::Converses3Click);
    connect(ui->ReferenciaCruzada, &QAction::triggered, this, &TFormMainCatalogo::ReferenciaCruzadaClick);
    connect(ui->Saida1, &QAction::triggered, this, &TFormMainCatalogo::Saida1Click);
    connect(ui->usuarios, &QAction::triggered, this, &TFormMainCatalogo::usuariosClick);
    // Hidden here and again at restore; its slot does nothing.
    ui->usuarios->setVisible(false);

    auto *languages = new QActionGroup(this);
    languages->setExclusive(true);
    int tag = 0;
    for (QAction *a : {ui->LinguagemBR, ui->LinguagemEN, ui->LinguagemES}) {
        // The tag is the language id 0, 1 or 2, also the button's index in languageButtons;
        // LinguagemBRClick reads it from the action.
        a->setProperty("Tag", tag++);
        languages->addAction(a);
        // The lambda passes the action itself as sender, which LinguagemBRClick needs to tell a
        // switch from the start-up pass.
        connect(a, &QAction::triggered, this, [this, a] { LinguagemBRClick(a); });
    }
    auto *views = new QActionGroup(this);
    // Action groups are exclusive by default, so one view and one bar style stay checked; their
    // tags are set in FormStorage1RestorePlacement.
    for (QAction *a : {ui->bardxNavBarUltraFlatExplorerView, ui->btndxNavBarAdvExplorerBarView,
                       ui->bardxNavBarExplorerBarView, ui->brnOffice11ExplorerBarView,
                       ui->bardxNavBarOffice11ExplorerBarView, ui->bardxNavBarOffice11NavigatorPaneView}) {
        views->addAction(a);
        connect(a, &QAction::triggered, this, &TFormMainCatalogo::bardxNavBarExplorerBarViewClick);
    }
    auto *styles = new QActionGroup(this);
    for (QAction *a : {ui->bar_bmsFlat, ui->bar_bmsOffice11, ui->bar_bmsStandard, ui->bar_bmsXP}) {
        styles->addAction(a);
        connect(a, &QAction::triggered, this, &TFormMainCatalogo::bar_bmsFlatClick);
    }

    Peles = new QComboBox(this);
    Peles->setObjectName(QStringLiteral("Peles"));
    Peles->setFixedWidth(100);
    Peles->setMaxVisibleItems(30);
    Peles->setEditable(false);
    auto *pelesRow = new QWidget(this);
    auto *pelesLayout = new QHBoxLayout(pelesRow);
    pelesLayout->setContentsMargins(24, 2, 8, 2);
    auto *pelesLabel = new QLabel(QStringLiteral("Pele"), pelesRow);
    pelesLabel->setObjectName(QStringLiteral("PelesLabel"));
    pelesLayout->addWidget(pelesLabel);
    pelesLayout->addWidget(Peles);
    // The label and combo box sit in the skins submenu through a widget action.
    auto *pelesAction = new QWidgetAction(this);
    pelesAction->setObjectName(QStringLiteral("PelesAction"));
    pelesAction->setDefaultWidget(pelesRow);
    ui->dxBarSubItem1->addAction(pelesAction);
    // Choosing a skin applies and records it at once (ListBox1Click); the fill at restore is
    // blocked from this.
    connect(Peles, &QComboBox::currentIndexChanged, this, &TFormMainCatalogo::ListBox1Click);

    Manual = new QToolButton(this);
    Manual->setObjectName(QStringLiteral("Manual"));
    Manual->setText(QStringLiteral("Ler "));
    Manual->setAutoRaise(true);
    menuBar()->setCornerWidget(Manual, Qt::TopRightCorner);
    connect(Manual, &QToolButton::clicked, this, &TFormMainCatalogo::ManualClick);

    JvXmlFormPlacemnt1 = new XmlFileStorage(this);
    JvXmlFormPlacemnt1->setObjectName(QStringLiteral("JvXmlFormPlacemnt1"));
    JvXmlFormPlacemnt1->setRootName(QStringLiteral("MainRoot"));
    FormStorage1 = new FormStorage(this, this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->setAppStorage(JvXmlFormPlacemnt1);
    FormStorage1->setAppStoragePath(QStringLiteral("TFormMain\\"));
    // These three properties are saved and restored with the window's placement under the
    // TFormMain path.
    FormStorage1->setStoredProps(
        {QStringLiteral("dxNavBar1.Width"), QStringLiteral("dxBarManager1.Style"), QStringLiteral("dxNavBar1.View")});
    FormStorage1->setMinTrackSize(QSize(800, 600));
    connect(FormStorage1, &FormPlacement::restoredPlacement, this, &TFormMainCatalogo::FormStorage1RestorePlacement);
    connect(FormStorage1, &FormPlacement::savedPlacement, this, &TFormMainCatalogo::FormStorage1SavePlacement);

    JvTranslator1 = new Translator(this);
    JvTranslator1->setObjectName(QStringLiteral("JvTranslator1"));
    Variables = new TranslatorStrings(this);
    Variables->setObjectName(QStringLiteral("Variables"));
    sSkinManager1 = new SkinManager(this);
    sSkinManager1->setObjectName(QStringLiteral("sSkinManager1"));
    // Other windows reach the translator, the settings store and the skin manager through
    // AppContext::current().
    Context = new AppContext(JvTranslator1, JvXmlFormPlacemnt1, sSkinManager1, this);
    // The printing layer keeps print settings and preview placements in the user settings.
    rbStorage = JvXmlFormPlacemnt1;
    RegisterPrintDialog();
    RegisterPreviewer();
    connect(sSkinManager1, &SkinManager::afterChange, this, &TFormMainCatalogo::sSkinManager1AfterChange);
}

QList<QAction *> TFormMainCatalogo::languageButtons() const
{
    // The order matches the language ids 0 to 2; callers check the range before at().
    return {ui->LinguagemBR, ui->LinguagemEN, ui->LinguagemES};
}

void TFormMainCatalogo::FormCreate()
{
    // Outside end-user mode the stored language is reset to 0 at each start.
    if (!DMM->Deploy())
        WriteLanguage(0);
    const int lang = ReadLanguage();
    // A stored value outside 0 to 2 leaves no language button checked.
    if (lang >= 0 && lang <= 2)
        languageButtons().at(lang)->setChecked(true);
    setWindowTitle(ApplicationTitle());

    // One settings file per user, e.g. user1 gives Quilvesta_user1.xml, in the database folder
    // when running from CD and in the program folder otherwise.
    const QString folder = DMM->CDROM() ? DMM->PathMDB() : DMM->AppPath();
    const QString file = PathCombine(folder, QStringLiteral("Quilvesta_") + CurrentUserName() + QStringLiteral(".xml"));
    // The form storage stays off while the file is opened and is turned on only once the store
    // holds the file's contents; auto-flush is turned off before that.
    FormStorage1->setActive(false);
    JvXmlFormPlacemnt1->setAutoFlush(false);
    openUserSettings(file);
    FormStorage1->setActive(true);

    // Created only outside CD mode, where the folder may be written.
    PictureFolder = DMM->AppPath() + QStringLiteral("/Imagens/");
    if (!DMM->CDROM() && !QFileInfo::exists(PictureFolder))
        QDir().mkpath(PictureFolder);
    Context->setPictureFolder(PictureFolder);

    // Runs after the settings are open; file tiles replace built-in ones by number.
    loadNavigationIcons();
    NewsAlert = nullptr;
}

void TFormMainCatalogo::openUserSettings(const QString &file)
{
    try {
        JvXmlFormPlacemnt1->setFileName(file);
    } catch (const Exception &e) {
        // A damaged settings file: start with the defaults, and keep the damaged file
        // under another name before it is written again at exit. A link, device or FIFO in
        // its place is neither copied nor written through.
        bool kept = false;
        QString copy;
        // The copy is made only for a plain file or a missing one, as isPlainFileOrMissing
        // reports.
        if (XmlFileStorage::isPlainFileOrMissing(file)) {
            // The copy's name is the file name plus a dot, a yyyyMMddHHmmss time stamp and ".bak".
            copy = file + QStringLiteral(".") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))
                   + QStringLiteral(".bak");
            kept = QFile::copy(file, copy);
        }
        // Without a copy the store turns read-only, so the damaged file is left as it is and not
        // written over at exit.
        if (!kept)
            JvXmlFormPlacemnt1->setReadOnly(true);
        ShowWarning(
            QStringLiteral("As preferências do usuário não puderam ser lidas (%1). O programa usa os valores "
                           "padrão.%2")
                .arg(e.message(), kept ? QStringLiteral(" Uma cópia do arquivo danificado foi guardada em \"%1\".")
                                             .arg(QDir::toNativeSeparators(copy))
                                       : QStringLiteral(" O arquivo não será alterado.")));
    }
}

// The store would write at its destruction too, but could only log a failure there.
void TFormMainCatalogo::saveUserSettings()
{
    // Unchanged and read-only stores are skipped; a failed write turns the store read-only, so the
    // error is shown once.
    if (!JvXmlFormPlacemnt1->isModified() || JvXmlFormPlacemnt1->readOnly())
        return;
    try {
        JvXmlFormPlacemnt1->save();
    } catch (const Exception &e) {
        JvXmlFormPlacemnt1->setReadOnly(true);
        ShowError(QStringLiteral("As preferências do usuário não foram gravadas. %1").arg(e.message()));
    }
}

void TFormMainCatalogo::loadNavigationIcons()
{
    // Files Quilvesta_1.bmp and so on, relative to the current directory, replace the large tile
    // of one less: Quilvesta_3.bmp replaces index 2. Missing or unreadable files keep the built-in
    // tile.
    for (int i = 0; i < ImageList1.size(); ++i) {
        const QString file = QStringLiteral("Quilvesta_%1.bmp").arg(i + 1);
        if (!QFileInfo::exists(file))
            continue;
        QImage image(file);
        if (image.isNull())
            continue;
        // A canvas resize, not a scaling.
        QImage canvas(32, 32, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        // Drawn at the top-left corner: a larger picture is cut to 32 x 32, and a smaller one
        // leaves the rest transparent.
        p.drawImage(0, 0, image);
        p.end();
        ImageList1[i] = QIcon(QPixmap::fromImage(canvas));
    }
    dxNavBar1->setLargeImages(ImageList1);
}

void TFormMainCatalogo::FormStorage1RestorePlacement()
{
    // Stays off until ShowRSS, the last step of the update and news chain, turns it on.
    nbAtualizacao->setEnabled(false);
    // The tags are the navigation bar's view ids and the bar styles; the check loops below compare
    // them with the restored view and style.
    ui->bardxNavBarUltraFlatExplorerView->setProperty("Tag", 9);
    ui->btndxNavBarAdvExplorerBarView->setProperty("Tag", 10);
    ui->bardxNavBarExplorerBarView->setProperty("Tag", 17);
    ui->brnOffice11ExplorerBarView->setProperty("Tag", 12);
    ui->bardxNavBarOffice11ExplorerBarView->setProperty("Tag", 16);
    ui->bardxNavBarOffice11NavigatorPaneView->setProperty("Tag", 13);
    ui->bar_bmsFlat->setProperty("Tag", 2);
    ui->bar_bmsOffice11->setProperty("Tag", 4);
    ui->bar_bmsStandard->setProperty("Tag", 0);
    ui->bar_bmsXP->setProperty("Tag", 3);

    // The steps of the start, in their order: the first translation pass, the end-user
    // reconnect, the interface for the configuration, the schema upgrade, the skins. The rights
    // are applied whatever fails before them: an error must never leave the maintenance or
    // report menus visible against the configuration.
    try {
        // A null sender makes this the start-up pass: the stored language is used and the
        // connection is not reopened there.
        LinguagemBRClick(nullptr);
        reconnectEndUser();

        // Checks the view and style entries whose tag equals the restored value; with no match
        // none is checked.
        for (QAction *a : ui->dxBarSubItem3->actions())
            a->setChecked(a->property("Tag").toInt() == dxNavBar1->view());
        for (QAction *a : ui->dxBarSubItem4->actions())
            a->setChecked(a->property("Tag").toInt() == dxBarManager1->style());

        dxNavBar1Item6->setItemVisible(true);
        nbItemRSS->setItemVisible(false);
        // The update item needs an FTP address and the web item an address; their group shows only
        // when one of them does.
        nbAtualizacao->setItemVisible(!DMM->FTPURL().isEmpty());
        nbCatalogoWEB->setItemVisible(!DMM->URL().isEmpty());
        dxNavBar1Group2->setGroupVisible(nbAtualizacao->isItemVisible() || nbCatalogoWEB->isItemVisible());
        ui->usuarios->setVisible(false);
        // The language menu exists for the user only in end-user mode.
        ui->Linguagem->menuAction()->setVisible(DMM->Deploy());
        Manual->setVisible(QFileInfo::exists(PathCombine(DMM->AppPath(), QStringLiteral("Quilvesta.pdf"))));

        // A JPEG wallpaper is tried first, then a BMP; without either the area shows its dark
        // brush.
        QImage wallpaper(PathCombine(DMM->AppPath(), QStringLiteral("QuilvestaWP.jpg")));
        if (wallpaper.isNull())
            wallpaper = QImage(PathCombine(DMM->AppPath(), QStringLiteral("QuilvestaWP.bmp")));
        Image1->setWallpaper(wallpaper);

        // A skin name stored in the settings overrides the one DMM holds.
        const QString storedSkin = JvXmlFormPlacemnt1->readString(QStringLiteral("Configuracao\\SkinName"));
        if (!storedSkin.isEmpty())
            DMM->setSkinName(storedSkin);

        runSchemaUpgrade();

        // The list is filled only while it is empty, i.e. on the first restore; later restores
        // keep the skins as they are.
        if (Peles->count() == 0) {
            sSkinManager1->setActive(false);
            sSkinManager1->setSkinDirectory(PathCombine(DMM->AppPath(), QStringLiteral("Skins")));
            const QString wanted = DMM->SkinName();
            sSkinManager1->setSkinName(wanted);
            {
                const QSignalBlocker block(Peles);
                Peles->addItems(sSkinManager1->skinNames());
                // Filled with signals blocked and no selection, so ListBox1Click does not run once
                // per added name.
                Peles->setCurrentIndex(-1);
            }
            // MatchFixedString compares without letter case; the selection is not blocked, so
            // ListBox1Click runs and records the name in DMM.
            const int at = Peles->findText(wanted, Qt::MatchFixedString);
            if (at >= 0)
                Peles->setCurrentIndex(at);
            sSkinManager1->setActive(true);
        }
    } catch (...) {
        // Whatever failed goes on to the application's handler; the rights are applied first.
        applyRights();
        // Removes one override cursor before the error goes on; the normal path removes all of
        // them at the end.
        QApplication::restoreOverrideCursor();
        throw;
    }
    applyRights();

    const QStringList &args = DMM->Arguments();
    // The program was started again after an update and says so in the interface language; with a
    // language id outside 0 to 2 nothing is shown.
    if (args.size() == 1 && args.first() == QLatin1String("/updated")) {
        DMM->PlaySound(QStringLiteral("Quilvesta_1"));
        static const char *texts[] = {"Programa atualizado com sucesso!", "Program successfully updated!",
                                      "Programa actualizado correctamente!"};
        const int id = DMM->LanguageID();
        if (id >= 0 && id <= 2)
            ShowAlert(QString::fromUtf8(texts[id]));
    } else if (args.size() == 1 && args.first() == QLatin1String(UpdateFailedArgument)) {
        // The replacement script could not put the new program in place and started this one again.
        static const char *texts[] = {"A atualização do programa falhou; a versão anterior continua instalada.",
                                      "The program update failed; the previous version is still installed.",
                                      "La actualización del programa falló; la versión anterior sigue instalada."};
        const int id = DMM->LanguageID();
        // Here an id outside 0 to 2 shows the first text instead of nothing.
        ShowAlert(QString::fromUtf8(texts[id >= 0 && id <= 2 ? id : 0]));
    }
    // Removes every override cursor the start pushed, however many there are.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TFormMainCatalogo::applyRights()
{
    // The reports menu follows the report right alone.
    ui->Relatrios1->menuAction()->setVisible(DMM->PermiteRelatorio());
    const bool maintenance = DMM->PermiteInclusao() || DMM->PermiteAlteracao() || DMM->PermiteExclusao();
    ui->Manuteno1->menuAction()->setVisible(maintenance);
    // The three maintenance actions, and through syncEntry their menu entries, show when any one
    // of the insert, change or delete rights is granted.
    for (QAction *a : {ui->ActionFiltros, ui->ActionAplicacao, ui->ActionConversao})
        a->setVisible(maintenance);
}

void TFormMainCatalogo::reconnectEndUser()
{
    // In end-user mode the data language follows the interface language: the connection
    // reopens after the first translation pass, as after every switch.
    if (DMM->Deploy())
        DMM->Reconnect();
}

void TFormMainCatalogo::runSchemaUpgrade()
{
    // A non-empty marker means the upgrade was tried with this settings file already.
    if (!JvXmlFormPlacemnt1->readString(QStringLiteral("Configuracao\\Att")).isEmpty())
        return;
    try {
        DMM->UpgradeSchema();
    } catch (const std::exception &) {
        // Rolled back, and not shown: a catalogue whose columns keep their old types still
        // works, and the user could do nothing about it. The marker below is written all the
        // same, so the upgrade is tried once per user settings file.
    }
    JvXmlFormPlacemnt1->writeString(QStringLiteral("Configuracao\\Att"), QStringLiteral("x"));
}

void TFormMainCatalogo::FormStorage1SavePlacement()
{
    // Called on each placement save; writes the skin name DMM holds at that moment.
    JvXmlFormPlacemnt1->writeString(QStringLiteral("\\Configuracao\\SkinName"), DMM->SkinName());
}

void TFormMainCatalogo::LinguagemBRClick(QObject *sender)
{
    if (sender) {
        const int id = sender->property("Tag").toInt();
        if (id == DMM->LanguageID()) {
            // Choosing the active language changes nothing, not even the check mark.
            if (id >= 0 && id <= 2)
                languageButtons().at(id)->setChecked(true);
            return;
        }
        // A window that refuses to close stays open in its old language.
        closeChildren();
        DMM->setLanguageID(id);
        // Stored, so the next start reads this language.
        WriteLanguage(id);
    } else {
        DMM->setLanguageID(ReadLanguage());
    }

    QString suffix;
    // These texts are set here because the translation file may not cover them. Any other id
    // leaves them and gives an empty suffix, so "Quilvesta.xml" is tried and, if missing,
    // QuilvestaBR.xml.
    switch (DMM->LanguageID()) {
    case 0:
        suffix = QStringLiteral("BR");
        nbCatalogoWEB->setText(QStringLiteral("Catálogo na WEB"));
        dxNavBar1Item6->setText(QStringLiteral("Preferências"));
        nbAtualizacao->setText(QStringLiteral("Verifica atualização"));
        break;
    case 1:
        suffix = QStringLiteral("EN");
        nbCatalogoWEB->setText(QStringLiteral("Catalog WEB"));
        dxNavBar1Item6->setText(QStringLiteral("Preferences"));
        nbAtualizacao->setText(QStringLiteral("Checks update"));
        break;
    case 2:
        suffix = QStringLiteral("ES");
        nbCatalogoWEB->setText(QStringLiteral("Catálogo WEB"));
        dxNavBar1Item6->setText(QStringLiteral("Preferências"));
        nbAtualizacao->setText(QStringLiteral("Los cheques actualización"));
        break;
    default:
        break;
    }

    // Qt's own dialogs and menus speak the interface language too.
    const QLocale interfaceLocale = QtTranslation::LocaleOfLanguage(DMM->LanguageID());
    QtTranslation::Use(interfaceLocale);
    os::setInterfaceLocale(interfaceLocale);
    // Registered before the file is loaded, so the pass fills the variables read below.
    RegisterMainVariables(Variables);
    QString file = PathCombine(DMM->AppPath(), QStringLiteral("Quilvesta") + suffix + QStringLiteral(".xml"));
    if (!QFileInfo::exists(file))
        file = PathCombine(DMM->AppPath(), QStringLiteral("QuilvestaBR.xml"));
    // Without a readable file the window keeps its built-in texts; everything after the
    // translation itself still runs.
    bool loaded = true;
    try {
        // A load error is shown and the translation skipped; the steps after it still run with the
        // texts as they were.
        JvTranslator1->LoadFile(file);
    } catch (const Exception &e) {
        loaded = false;
        ShowError(e.message());
    }
    try {
        if (loaded)
            JvTranslator1->Translate(this);
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Erro na conversão da linguagem: ") + QString::fromUtf8(e.what()));
    }
    ui->VersaoSistema->setText(ui->VersaoSistema->text() + QStringLiteral(": ") + DMM->FileVersion());
    SetDialogButtonCaptions(CONST_CANCELAR, CONST_SIM, CONST_NAO);
    QtTranslation::SetFileTypeTexts(CONST_UNIDADE, CONST_PASTA, CONST_ATALHO, CONST_DESCONHECIDO);
    const QString title = CONST_A + CONST_0;
    SetApplicationTitle(title);
    setWindowTitle(title);
    // Copies the position captions from the variables this pass just filled.
    SetFilterTypeCaptions();
    // On a switch the triggered action is already checked by its exclusive group; only the
    // start-up pass checks the button here.
    if (!sender) {
        const int id = DMM->LanguageID();
        if (id >= 0 && id <= 2)
            languageButtons().at(id)->setChecked(true);
    }
    // At start the reopening is a step of its own (reconnectEndUser); a switch reopens here.
    if (sender)
        DMM->Reconnect();
}

void TFormMainCatalogo::FormActivate()
{
    QDir::setCurrent(DMM->AppPath());
    // No automatic check when the program was started with arguments, e.g. after an update, or
    // without an FTP address.
    if (!DMM->Arguments().isEmpty() || DMM->FTPURL().isEmpty())
        return;
    // -1 means the preferences were never saved: they are shown first. The default last date lies
    // 9999 days back, so a first check is due at once.
    const int days = JvXmlFormPlacemnt1->readInteger(QStringLiteral("Configuracao\\AutoUpdateDias"), -1);
    const QDateTime last = JvXmlFormPlacemnt1->readDateTime(QStringLiteral("Configuracao\\AutoUpdateUltima"),
                                                            QDateTime(QDate::currentDate().addDays(-9999), QTime()));
    if (days == -1) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowModalForm<TEMFForm1>();
    }
    // days stays as read: after the first preferences the check runs at once when chosen.
    if (JvXmlFormPlacemnt1->readBoolean(QStringLiteral("Configuracao\\AutoUpdate"), false)
        && DaysBetween(last.date(), QDate::currentDate()) >= days && !DMM->CDROM() && DMM->Deploy()) {
        startWorker(new ThreadAutoUpdate(UpdateServer::fromDMM(*DMM), os::privateTempFolder()),
                    &TFormMainCatalogo::AfterUpdateCheck);
        return;
    }
    // Without a check the chain goes straight on to the news step, with no sender.
    AfterUpdateCheck(nullptr);
}

void TFormMainCatalogo::startWorker(QThread *worker, void (TFormMainCatalogo::*handler)(QThread *))
{
    // Parenting to the window deletes a worker left over with it; m_workers lets stopWorkers reach
    // the running ones.
    worker->setParent(this);
    m_workers << worker;
    // Queued to this window: the handler runs in the main thread, after the work has ended,
    // and not at all once the window is gone.
    connect(worker, &QThread::finished, this, [this, worker, handler] {
        m_workers.removeAll(worker);
        // Also when the handler throws; deleted once back in this loop, after the handler.
        worker->deleteLater();
        (this->*handler)(worker);
    });
    worker->start();
}

void TFormMainCatalogo::stopWorkers()
{
    // Each abandons its transfer at the client's next poll; all are told before any is
    // waited for.
    for (const QPointer<QThread> &worker : std::as_const(m_workers))
        if (worker) {
            // Disconnected first, so no result handler runs while the window goes away.
            worker->disconnect(this);
            worker->requestInterruption();
        }
    for (const QPointer<QThread> &worker : std::as_const(m_workers)) {
        if (!worker)
            continue;
        // Waited for before deletion, since a running QThread must not be destroyed.
        worker->wait();
        delete worker;
    }
    m_workers.clear();
}

void TFormMainCatalogo::AfterUpdateCheck(QThread *sender)
{
    // A null sender or another kind of worker skips the update part and goes to the news.
    if (auto *fetch = qobject_cast<ThreadAutoUpdate *>(sender)) {
        AdoptUpdateList(fetch->result());
        // The date is written only when the list arrived, so a failed fetch is tried again at the
        // next activation.
        if (fetch->result().listFetched)
            JvXmlFormPlacemnt1->writeDateTime(QStringLiteral("Configuracao\\AutoUpdateUltima"),
                                              QDateTime(QDate::currentDate(), QTime()));
        // Result 2 means an update was started and the program is about to end, so no news is
        // fetched.
        if (!UpdateList.isEmpty() && !DMM->CDROM() && DMM->Arguments().isEmpty() && CheckProgramUpdate() == 2)
            return;
    }
    // News are fetched only when the user chose them and in end-user mode; otherwise ShowRSS only
    // finishes the chain.
    if (JvXmlFormPlacemnt1->readBoolean(QStringLiteral("Configuracao\\LerRSS"), false) && DMM->Deploy()) {
        startWorker(new ThreadRSS(UpdateServer::fromDMM(*DMM), DMM->LanguageID()), &TFormMainCatalogo::ShowRSS);
        return;
    }
    ShowRSS(nullptr);
}

// Offers each list entry newer than the running program. The result is 0 with no newer entry, 1
// when one was found but not installed (CD mode or declined), 2 once an update ran, and -1 when it
// failed. A later newer entry overwrites the value.
int TFormMainCatalogo::CheckProgramUpdate()
{
    int result = 0;
    for (const Tarquivo &entry : std::as_const(UpdateList)) {
        if (!IsNewerProgram(entry, DMM->FileVersion(), DMM->FileSize(), DMM->FileDate()))
            continue;
        result = 1;
        // In CD mode a newer program is reported but not offered.
        if (DMM->CDROM())
            break;
        try {
            TDMM::PlaySound(QStringLiteral("Quilvesta_1"));
            // A declined offer keeps result 1 and goes on to the next entry.
            if (!ShowModalForm<TForm4>())
                continue;
            result = 2;
            TAutoUpdate updater(this);
            updater.Compact = true;
            updater.UpdateMessage.clear();
            updater.OnNeedVersion = [this](QObject *s, QString &v) { AutoUpdateNeedVersion(s, v); };
            updater.AutoNeedVersionControl = false;
            updater.FTPHost = DMM->FTPURL();
            updater.FTPUser = DMM->FTPUserName();
            updater.FTPPassword = DMM->FTPPassword();
            updater.FTPDir = DMM->FTPPasta() + QStringLiteral("/updt");
            updater.FTPPort = DMM->FTPPorta();
            updater.LanguageID = DMM->LanguageID();
            updater.ExpectedSize = entry.Size;
            // A download or installation that fails leaves the old program: reported as failed.
            QString failure;
            updater.OnError = [&failure](const QString &message) { failure = message; };
            // A finished installation ends the program through EndForUpdate.
            updater.OnTerminate = [this] { EndForUpdate(); };
            frmAtualizando = new TfrmAtualizando(this);
            // The progress window is owned here and freed at the end of this try block;
            // frmAtualizando then reads null.
            const std::unique_ptr<TfrmAtualizando> progress(frmAtualizando.data());
            progress->follow(updater);
            try {
                updater.Execute();
            } catch (const Exception &e) {
                failure = e.message();
            }
            progress->hide();
            if (!failure.isEmpty()) {
                result = -1;
                ShowError(failure);
            }
        } catch (const std::exception &e) {
            // The offer goes on with the next entry; the log keeps why this one stopped.
            qWarning("The program update was not offered: %s", e.what());
        }
    }
    return result;
}

void TFormMainCatalogo::EndForUpdate()
{
    // The flag skips the exit question in FormCloseQuery.
    m_endingForUpdate = true;
    // Out of the update's handler; the window goes as at any end, its settings saved.
    QTimer::singleShot(0, this, [this] {
        close();
        QCoreApplication::quit();
    });
}

void TFormMainCatalogo::AutoUpdateNeedVersion(QObject *, QString &deployVersion)
{
    deployVersion = QStringLiteral("x.x.x.x SEM EFEITO");
}

// Throws when the picture cannot be read; ShowRSS catches this and shows no news. The picture is
// cut or padded to 16 x 16 from its top-left corner.
QPixmap TFormMainCatalogo::LoadAlertGlyph(const QString &name) const
{
    const QString file = PathCombine(DMM->AppPath(), name);
    QImage image(file);
    if (image.isNull())
        throw Exception(QStringLiteral("Não foi possível carregar a imagem \"%1\".").arg(file));
    // A canvas resize, not a scaling.
    QImage canvas(16, 16, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.drawImage(0, 0, image);
    p.end();
    return QPixmap::fromImage(canvas);
}

void TFormMainCatalogo::ShowRSS(QThread *sender)
{
    nbItemRSS->setItemVisible(false);
    // Ends the start-up chain: the update button works from here on.
    nbAtualizacao->setEnabled(true);
    auto *news = qobject_cast<ThreadRSS *>(sender);
    if (news)
        DMM->setRSS(news->result());
    // A null sender, as when no news are wanted, only updates the group's visibility.
    if (sender && !DMM->RSS().isEmpty()) {
        delete NewsAlert;
        NewsAlert = nullptr;
        try {
            QList<NewsItem> items;
            // A message counts as dismissed when its key holds any value other than -1;
            // RSSCanDeleteMessage writes 1 there.
            const auto dismissed = [this](const QString &key) {
                return JvXmlFormPlacemnt1->readInteger(key, -1) != -1;
            };
            // The thread read the file; a sender of another kind leaves it to be read here.
            const bool shown =
                news ? SelectNews(news->news(), dismissed, &items) : ParseNews(DMM->RSS(), dismissed, &items);
            if (shown && !items.isEmpty()) {
                auto *alert = new AlertWindow(this);
                alert->setObjectName(QStringLiteral("NewsAlert"));
                alert->setImages(ImageList3);
                alert->setPopupWidth(550);
                alert->setAutoHide(true);
                // Not deleted on hiding, so the news button can show it again through NewsAlert.
                alert->setAutoDelete(false);
                alert->setAutoLoop(true);
                alert->setAutoSize(true);
                // Kept in NewsAlert before the glyphs load, so the catch below frees the window
                // when a glyph is missing.
                NewsAlert = alert;
                alert->setGlyphPrev(LoadAlertGlyph(QStringLiteral("Quilvesta_RSS2.bmp")));
                alert->setGlyphNext(LoadAlertGlyph(QStringLiteral("Quilvesta_RSS3.bmp")));
                alert->setGlyphDelete(LoadAlertGlyph(QStringLiteral("Quilvesta_RSS1.bmp")));
                alert->setDisplayTime(4000);
                connect(alert, &AlertWindow::canDeleteMessage, this, &TFormMainCatalogo::RSSCanDeleteMessage);
                connect(alert, &AlertWindow::messageDeleted, this, &TFormMainCatalogo::RSSDeleteMessage);
                for (const NewsItem &item : std::as_const(items))
                    alert->addMessage(NewsMessageHtml(windowTitle(), item), QColor(), 0, item.id);
            }
        } catch (const std::exception &) {
            // Unreadable news or a missing glyph: no news in this run.
            delete NewsAlert;
            NewsAlert = nullptr;
        }
        // The news button shows only when at least one message was added.
        if (NewsAlert && NewsAlert->count() > 0) {
            nbItemRSS->setItemVisible(true);
            NewsAlert->Show();
        }
    }
    showUpdateGroup();
}

void TFormMainCatalogo::showUpdateGroup()
{
    dxNavBar1Group2->setGroupVisible(nbAtualizacao->isItemVisible() || nbCatalogoWEB->isItemVisible()
                                     || nbItemRSS->isItemVisible());
}

void TFormMainCatalogo::RSSCanDeleteMessage(int index, bool *)
{
    if (!NewsAlert || index < 0 || index >= NewsAlert->count())
        return;
    // Writing 1 under the message's key makes later runs treat it as dismissed; the bool is left
    // as it came, so deletion is allowed.
    const QString key = NewsSettingsKey(NewsAlert->messages().at(index).Identificador);
    if (!key.isEmpty())
        JvXmlFormPlacemnt1->writeInteger(key, 1);
}

void TFormMainCatalogo::RSSDeleteMessage(int)
{
    // Hides the news button once the last message is deleted.
    nbItemRSS->setItemVisible(NewsAlert && NewsAlert->count() > 0);
    showUpdateGroup();
}

bool TFormMainCatalogo::FormCloseQuery()
{
    if (TFormImagens *viewer = FindFormByClass<TFormImagens>())
        viewer->close();
    bool allowed = true;
    // No question in end-user CD mode or when closing for an update or after an abandoned table
    // update.
    if (!(DMM->CDROM() && DMM->Deploy()) && !m_endingForUpdate && !m_closeAfterUpdate)
        allowed = AskYesNo(true, CONST_5, CONST_SAIDA);
    return allowed;
}

bool TFormMainCatalogo::closeChildren()
{
    bool all = true;
    const QList<QMdiSubWindow *> children = Image1->subWindowList();
    // Closed from the last to the first. A QPointer tells whether a window was already deleted
    // with an earlier one.
    for (int i = children.size() - 1; i >= 0; --i) {
        QPointer<QMdiSubWindow> child = children.at(i);
        // A window closed with an earlier one (owned by it) is gone already.
        if (child && child->isVisible() && !child->close())
            all = false;
    }
    return all;
}

void TFormMainCatalogo::closeEvent(QCloseEvent *event)
{
    // The children close as on their own close, so each stores its settings before the
    // store is written; one that refuses keeps the program open.
    if (!FormCloseQuery() || !closeChildren()) {
        event->ignore();
        return;
    }
    // A table update runs inside this window's events, below this close on the stack: it
    // stops at its next poll, and the window goes once the run has returned.
    if (TForm5 *run = RunningTableUpdate(this)) {
        // m_closeAfterUpdate also spares the exit question when AtualizacaoFetched closes the
        // window again.
        run->abandon();
        m_closeAfterUpdate = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TFormMainCatalogo::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only the first activation starts the check; the flag keeps later ones from repeating it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated) {
        m_activated = true;
        // Out of the activation event: the first start opens the preferences modally.
        QMetaObject::invokeMethod(this, &TFormMainCatalogo::FormActivate, Qt::QueuedConnection);
    }
}

void TFormMainCatalogo::FormDestroy()
{
    // Saved first, while the store and the settings it holds still exist.
    saveUserSettings();
    if (DMM && !DMM->CDROM())
        QDir::setCurrent(DMM->AppPath());
    // The workers stop before the news window they could reach is deleted.
    stopWorkers();
    delete NewsAlert;
    NewsAlert = nullptr;
    if (!UpdateListFileName.isEmpty())
        QFile::remove(UpdateListFileName);
}

QString TFormMainCatalogo::CurrentUserName()
{
    // Cut to 128 characters and trimmed; it becomes part of the settings file name.
    return os::userName().left(128).trimmed();
}

void TFormMainCatalogo::ShowAlert(const QString &message)
{
    auto *alert = new AlertWindow(this);
    alert->setObjectName(QStringLiteral("UpdateAlert"));
    alert->setPopupWidth(400);
    alert->setAutoHide(true);
    alert->setAutoDelete(true);
    alert->setDisplayTime(5000);
    alert->setShowDelete(false);
    alert->setImages(ImageList3);
    alert->setWindowPosition(AlertWindow::wpLeftBottom);
    alert->setAutoLoop(false);
    // Only the message is HTML-escaped; the window title goes into the markup as it is.
    alert->addMessage(windowTitle() + QStringLiteral("<hr><br><b>") + message.toHtmlEscaped() + QStringLiteral("</b>"),
                      QColor(255, 0, 0), 1);
    alert->Show();
}

void TFormMainCatalogo::Aplicaes1Click()
{
    FormConsultaAplicacao = ShowForm<TFormConsultaAplicacao>();
}
void TFormMainCatalogo::Converses1Click()
{
    FormConsultaConversao = ShowForm<TFormConsultaConversao>();
}

void TFormMainCatalogo::Filtros1Click()
{
    OpenFilterList();
}

void TFormMainCatalogo::Aplicaes2Click()
{
    OpenApplicationList();
}

void TFormMainCatalogo::Converses2Click()
{
    OpenConversionList();
}

// What the report windows, a layer below, take from this window.
static ReportShared ReportContext()
{
    ReportShared shared;
    if (AppContext *context = AppContext::current()) {
        shared.translator = context->translator();
        shared.userSettings = context->userSettings();
    }
    if (!rbStorage)
        rbStorage = shared.userSettings;
    shared.yes = CONST_SIM;
    shared.no = CONST_NAO;
    shared.lines = {CONST_100, CONST_101, CONST_102, CONST_103, CONST_104, CONST_105};
    shared.cancel = CONST_CANCELAR;
    // Positions go in FilterTypes order, with the captions of the last translation pass.
    for (const TFilterType &t : FilterTypes)
        shared.positions.append({QLatin1String(t.Column), t.Caption});
    return shared;
}

void TFormMainCatalogo::Filtros2Click()
{
    ExecuteReportFiltros(ReportContext());
}

void TFormMainCatalogo::Aplicaes3Click()
{
    ExecuteReportAplicacao(ReportContext());
}

void TFormMainCatalogo::Converses3Click()
{
    ExecuteReportConversao(ReportContext());
}

void TFormMainCatalogo::ReferenciaCruzadaClick()
{
    ExecuteReportReferencia(ReportContext());
}
// Empty slots: the users entry is hidden and this one has no action.
void TFormMainCatalogo::usuariosClick() {}
void TFormMainCatalogo::Relatriosgerandosemdisco1Click() {}

void TFormMainCatalogo::AtualizacaoClick()
{
    // The list comes on a worker, so the window answers meanwhile; no second run until this
    // one is over.
    nbAtualizacao->setEnabled(false);
    setCursor(Qt::BusyCursor);
    startWorker(new ThreadAutoUpdate(UpdateServer::fromDMM(*DMM), os::privateTempFolder()),
                &TFormMainCatalogo::AtualizacaoFetched);
}

void TFormMainCatalogo::AtualizacaoFetched(QThread *sender)
{
    unsetCursor();
    // The run below works inside this window's events; a close meanwhile waits for it to
    // return (closeEvent), so the window is still here for this guard.
    const auto enable = qScopeGuard([this] {
        nbAtualizacao->setEnabled(true);
        if (m_closeAfterUpdate)
            QTimer::singleShot(0, this, [this] { close(); });
    });
    const auto *worker = qobject_cast<ThreadAutoUpdate *>(sender);
    if (!worker)
        return;
    if (!worker->error().isEmpty())
        throw Exception(worker->error());
    const UpdateListFetch &fetch = worker->result();
    AdoptUpdateList(fetch);
    if (fetch.listFetched)
        JvXmlFormPlacemnt1->writeDateTime(QStringLiteral("Configuracao\\AutoUpdateUltima"),
                                          QDateTime(QDate::currentDate(), QTime()));
    const int lang = DMM->LanguageID();
    static const char *const failed[] = {"Não foi possível obter as atualizações", "Unable to get updates",
                                         "No se puede obtener actualizaciones"};
    // A malformed line stops here as before, told under the same headline as a list that did not come.
    const QString malformed = ParseFailureText(fetch);
    // A malformed update list is reported under the fetch-failure headline and ends here.
    if (!malformed.isEmpty()) {
        ShowError(QString::fromUtf8(failed[lang >= 0 && lang <= 2 ? lang : 0]) + QLatin1Char('\n') + malformed);
        return;
    }
    if (!fetch.listFetched) {
        // With a language id outside 0 to 2 the failure is not shown.
        if (lang >= 0 && lang <= 2) {
            const QString reason = FetchFailureText(fetch);
            ShowError(QString::fromUtf8(failed[lang]) + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        }
        return;
    }
    // Results 2 and -1 stop here, since an update ran or its failure was shown. Result 0 prefixes
    // "no update" to the database question; result 1, a declined program update, asks only the
    // question.
    const int result = CheckProgramUpdate();
    if ((result != 0 && result != 1) || lang < 0 || lang > 2)
        return;
    static const char *const nothing[] = {"Não há atualização disponivel para este aplicativo",
                                          "There is no update available for this application",
                                          "No hay ninguna actualización disponible para esta aplicación"};
    static const char *const check[] = {"Deseja verificar a base de dados?", "Want to check the database?",
                                        "¿Quieres comprobar la base de datos?"};
    QString question = QString::fromUtf8(check[lang]);
    if (result == 0)
        question = QString::fromUtf8(nothing[lang]) + QLatin1Char('\n') + question;
    if (Confirm(question))
        UpdateTablesAndPictures(this);
}

void TFormMainCatalogo::nbItemRSSClick()
{
    if (NewsAlert)
        NewsAlert->Show();
}

void TFormMainCatalogo::dxNavBar1Item6Click()
{
    // The preferences opened with an empty string as argument.
    ShowModalForm<TEMFForm1>(QString());
}

void TFormMainCatalogo::nbCatalogoWEBClick()
{
    const QString url = DMM->URL().trimmed();
    if (url.isEmpty())
        return;
    // Only a web address goes to the desktop's opener, never a file or a program.
    const QUrl u = QUrl::fromUserInput(url);
    if (u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")))
        os::shellOpen(u.toString());
}

void TFormMainCatalogo::ManualClick()
{
    os::shellOpen(PathCombine(DMM->AppPath(), QStringLiteral("Quilvesta.pdf")));
}

void TFormMainCatalogo::Saida1Click()
{
    close();
}

void TFormMainCatalogo::ListBox1Click()
{
    // Applies the chosen skin and records its name in DMM.
    sSkinManager1->setSkinName(Peles->currentText());
    DMM->setSkinName(Peles->currentText());
}

void TFormMainCatalogo::sSkinManager1AfterChange()
{
    DMM->setSkinName(sSkinManager1->skinName());
}

void TFormMainCatalogo::bardxNavBarExplorerBarViewClick()
{
    // The tag, set in FormStorage1RestorePlacement, is the view id.
    if (auto *a = qobject_cast<QAction *>(sender()))
        dxNavBar1->setView(a->property("Tag").toInt());
}

void TFormMainCatalogo::bar_bmsFlatClick()
{
    if (auto *a = qobject_cast<QAction *>(sender()))
        dxBarManager1->setStyle(a->property("Tag").toInt());
}

void TFormMainCatalogo::ApplicationEvents1Exception(const QString &message)
{
    ShowError(message);
}

// A minimised window is restored first, then raised and activated.
void TFormMainCatalogo::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
