/*
 * The data sheet of one conversion. The opener sets ConvTipo, ConvOem, ConvNumOem and ConvNumKvo
 * and calls FormActivate, which reads the filter's row, fills the fields and the header, lists the
 * equivalents in the grid and opens the media list. Four buttons and a counter step through the
 * media; each current record shows a picture, or opens the player for .wav and .avi with a timer
 * moving the track bar. Button1 opens the filter's usage. Closing stops the player, drops any
 * picture viewer, closes the three datasets and brings an open lookup to the front; m_closed makes
 * that happen once.
 */
#include "catalogue/FilterDataSheet.h"

#include "ui_FilterDataSheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/common/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"
#include "platform/widgets/MultiImage.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/Utils.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/ConversionLookup.h"
#include "catalogue/FilterTypes.h"
#include "catalogue/FilterUsage.h"
#include "catalogue/FullScreenPicture.h"
#include "catalogue/MainVariables.h"
#include "catalogue/PictureViewer.h"

namespace {

// Milliseconds on the track bar.
int toSliderValue(qint64 ms)
{
    // Negative lengths become 0 and lengths above the int range become its maximum: 3000000000 ms
    // gives 2147483647.
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

QPixmap mediaIcon(bool video)
{
    // Both icons are 32 by 32 on a transparent background, so the panel shows through around them.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    if (video) {
        // A strip of film.
        p.setBrush(QColor(60, 60, 60));
        p.drawRoundedRect(QRectF(3, 6, 26, 20), 2, 2);
        p.setBrush(Qt::white);
        // x takes 5, 11, 17 and 23, giving four holes along the top edge and four along the
        // bottom.
        for (int x = 5; x < 28; x += 6) {
            p.drawRect(QRectF(x, 8, 3, 3));
            p.drawRect(QRectF(x, 21, 3, 3));
        }
        p.setBrush(QColor(120, 170, 230));
        p.drawRect(QRectF(8, 13, 16, 6));
    } else {
        // A loudspeaker.
        p.setBrush(QColor(60, 60, 60));
        const QPointF cone[] = {{6, 12}, {12, 12}, {19, 5}, {19, 27}, {12, 20}, {6, 20}};
        p.drawPolygon(cone, 6);
        p.setBrush(Qt::NoBrush);
        // QPainter measures arcs in sixteenths of a degree; each arc runs from -60 to +60 degrees,
        // opening to the right of the cone.
        p.drawArc(QRectF(16, 9, 10, 14), -60 * 16, 120 * 16);
        p.drawArc(QRectF(16, 5, 14, 22), -60 * 16, 120 * 16);
    }
    return pm;
}

QString picturePath(const QString &name)
{
    return AppContext::PicturePath(name);
}

bool isFile(const QString &path)
{
    // An empty path is false without asking the file system.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

TFormConsultaConversao2::TFormConsultaConversao2(QWidget *parent) : QWidget(parent), ui(new Ui::TFormConsultaConversao2)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 9));
    PMultiImage1 = ui->PMultiImage1;
    PMultiImage1->setCenter(true);
    PMultiImage1->setStretchRatio(true);
    MediaPlayer1 = ui->MediaPlayer1;
    MediaPlayer1->setVisibleButtons(MediaPlayer::btPlay | MediaPlayer::btPause | MediaPlayer::btStop);
    // The notice behind the equivalents: red, Label5 just below the panel's own caption.
    QPalette notice = ui->PanelEquivalentes->palette();
    notice.setColor(QPalette::WindowText, Qt::red);
    ui->PanelEquivalentes->setPalette(notice);
    Label5 = new QLabel(QStringLiteral("EM OUTROS FABRICANTES / OEM"), ui->PanelEquivalentes);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The notice's geometry follows the panel's resizes in eventFilter.
    ui->PanelEquivalentes->installEventFilter(this);
    // The grid and its title keep the window's own type, not the notice's.
    QFont plain = font();
    plain.setBold(false);
    ui->DBGrid1->setFont(plain);
    FitGridRows(ui->DBGrid1);
    // The maximum is set only once a medium's length is known.
    ui->TrackBar1->setMinimum(0);

    ImageSound = new QLabel(ui->Panel5);
    ImageSound->setObjectName(QStringLiteral("ImageSound"));
    ImageSound->setPixmap(mediaIcon(false));
    ImageSound->setGeometry(10, 10, 32, 32);
    ImageSound->setAttribute(Qt::WA_TranslucentBackground);
    ImageSound->hide();
    ImageMovie = new QLabel(ui->Panel5);
    ImageMovie->setObjectName(QStringLiteral("ImageMovie"));
    ImageMovie->setPixmap(mediaIcon(true));
    // The movie icon is moved up to the sound icon's place in FormCreate, so whichever one is
    // shown appears in the same spot.
    ImageMovie->setGeometry(10, 46, 32, 32);
    ImageMovie->setAttribute(Qt::WA_TranslucentBackground);
    ImageMovie->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // At 100 ms, the track bar follows a playing medium ten times a second.
    Timer1->setInterval(100);
    Variables1 = new TranslatorStrings(this);
    Variables1->setObjectName(QStringLiteral("Variables1"));

    FormPlacement1 = AppContext::NewUserPlacement(this, QStringLiteral("TFormConsultaConversao2a\\"));
    FormPlacement1->setMinTrackSize(QSize(691, 581));
    // Equal minimum and maximum sizes keep the sheet at 691 by 581.
    FormPlacement1->setMaxTrackSize(QSize(691, 581));
    ChildWindows::PrepareSubWindow(this, Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    connect(ui->Button1, &QPushButton::clicked, this, &TFormConsultaConversao2::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFormConsultaConversao2::Button2Click);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TFormConsultaConversao2::DBGrid1DblClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFormConsultaConversao2::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TFormConsultaConversao2::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TFormConsultaConversao2::SpeedButton3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &TFormConsultaConversao2::SpeedButton4Click);
    connect(PMultiImage1, &MultiImage::clicked, this, &TFormConsultaConversao2::PMultiImage1Click);
    connect(MediaPlayer1, &MediaPlayer::postClick, this, &TFormConsultaConversao2::MediaPlayer1PostClick);
    connect(MediaPlayer1, &MediaPlayer::notified, this, &TFormConsultaConversao2::MediaPlayer1Notify);
    connect(MediaPlayer1, &MediaPlayer::error, this, &TFormConsultaConversao2::MediaPlayer1Error);
    // The length of a medium is known only once it has been read.
    connect(MediaPlayer1, &MediaPlayer::lengthChanged, this,
            [this](qint64 ms) { ui->TrackBar1->setMaximum(toSliderValue(ms)); });
    connect(Timer1, &QTimer::timeout, this, &TFormConsultaConversao2::Timer1Timer);
    connect(ui->TrackBar1, &QSlider::valueChanged, this, &TFormConsultaConversao2::TrackBar1Change);
    // The grid's key presses go to eventFilter, where Enter opens the usage.
    ui->DBGrid1->installEventFilter(this);
    FormCreate();
}

TFormConsultaConversao2::~TFormConsultaConversao2()
{
    // A sheet freed with its owner never saw a close; the player must not report to it any more.
    if (!m_closed)
        stopMedia();
}

void TFormConsultaConversao2::FormCreate()
{
    // Each dataset has this window as its parent and is made once per sheet.
    ADOQuery1FILTRO = DMM->NewDataSet(this);
    ADOQuery1FILTRO->setObjectName(QStringLiteral("ADOQuery1FILTRO"));
    CatalogueQueries::PrepareFilterData(ADOQuery1FILTRO);
    ADOQuery2CONV_EQUIV = DMM->NewDataSet(this);
    ADOQuery2CONV_EQUIV->setObjectName(QStringLiteral("ADOQuery2CONV_EQUIV"));
    // Opening the equivalents calls PrepareEquivalents with the Conv fields, so those must be set
    // before any open.
    ADOQuery2CONV_EQUIV->beforeOpen = [this] { ADOQuery2CONV_EQUIVBeforeOpen(); };
    ADOQuery2CONV_EQUIV->afterOpen = [this] { ADOQuery2CONV_EQUIVAfterOpen(); };
    ADOQueryFOTOS = DMM->NewDataSet(this);
    ADOQueryFOTOS->setObjectName(QStringLiteral("ADOQueryFOTOS"));
    // The media query is prepared from ConvNumKvo at each open.
    ADOQueryFOTOS->beforeOpen = [this] { ADOQueryFOTOSBeforeOpen(); };

    // CONST_1 and CONST_2 are registered before Translate runs; they later label the panel for a
    // video or a sound.
    Variables1->Add(QStringLiteral("CONST_1"), &CONST_1);
    Variables1->Add(QStringLiteral("CONST_2"), &CONST_2);
    AppContext::Translate(this);

    // These three designed texts are kept and used as formats: FormatText fills in the numbers,
    // the maker and the counts.
    HeaderFormat = ui->Label2->text();
    EquivalentsFormat = ui->AHMLabel2->text();
    CounterFormat = ui->Panel8->text();
    ClearFormFields(this);

    // The media panel before it is filled.
    PMultiImage1->show();
    MediaPlayer1->hide();
    MediaPlayer1->setDisplay(ui->Panel5);
    ui->TrackBar1->hide();
    ui->Panel5->setText(QString());
    ImageMovie->move(ImageMovie->x(), ImageSound->y());
    PictureCount = 0;

    // The num_kvo and tipo fields stay in the dataset for the queries but get no grid column.
    for (const char *hidden : {"num_kvo", "tipo"})
        ADOQuery2CONV_EQUIV->setFieldVisible(QLatin1String(hidden), false);
    ADOQuery2CONV_EQUIV->setDisplayLabel(QStringLiteral("oem"), CONST_OEM);
    ADOQuery2CONV_EQUIV->setDisplayLabel(QStringLiteral("num_oem"), CONST_NUMOEM);
    ADOQuery2CONV_EQUIV->setDisplayLabel(QStringLiteral("preco"), CONST_PRECO);
    BindGridToDataSet(ui->DBGrid1, ADOQuery2CONV_EQUIV);
    FitGridColumnsToContents(ui->DBGrid1);
}

QString TFormConsultaConversao2::filterText(const char *field) const
{
    const QString name = QLatin1String(field);
    // Returns empty when the filter has no row, is closed or lacks the field, so each field below
    // shows empty for an unknown code.
    if (!ADOQuery1FILTRO->active() || ADOQuery1FILTRO->isEmpty() || ADOQuery1FILTRO->fieldIndex(name) < 0)
        return QString();
    return ADOQuery1FILTRO->fieldText(name);
}

void TFormConsultaConversao2::FormActivate()
{
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label6})
        label->hide();
    // prepareMedia cuts the link from the media cursor to the display, so the media list opens
    // here without showing anything until finishMedia links it again.
    prepareMedia();

    ADOQuery1FILTRO->close();
    ADOQuery1FILTRO->setParam(QStringLiteral("num_kvo"), ConvNumKvo);
    ADOQuery1FILTRO->setParam(QStringLiteral("lang"), DMM->GetLanguageCurr());
    ADOQuery1FILTRO->open();
    if (ADOQuery1FILTRO->isEmpty())
        ShowWarning(FormatText(CONST_6, {ConvNumKvo}));

    ui->edtPecas->setText(filterText("caixa"));
    ui->edtPreco->setText(filterText("preco"));
    ui->edtAplic1->setText(FilterTypeCaption(filterText("aplic1")));
    ui->edtAplic2->setText(FilterTypeCaption(filterText("aplic2")));
    ui->edtFuncao->setText(filterText("funcao"));
    ui->edtElemento->setText(filterText("elemento"));
    ui->edtAltura->setText(filterText("altura"));
    ui->edtDiaEXT->setText(filterText("dia_ext"));
    ui->edtDiaINT->setText(filterText("dia_int"));
    ui->edtRosca->setText(filterText("rosca"));
    // "S" shows the translated yes, anything else, empty included, the no.
    ui->LblEdit1->setText(RemoveAmpersands(filterText("val_ret") == QLatin1String("S") ? CONST_SIM : CONST_NAO));
    ui->LblEdit2->setText(RemoveAmpersands(filterText("val_ali") == QLatin1String("S") ? CONST_SIM : CONST_NAO));
    ui->edtOBS1->setText(filterText("obs1"));
    ui->edtOBS2->setText(filterText("obs2"));
    // The usage can be opened only when the filter has at least one application.
    ui->Button1->setEnabled(!ui->edtAplic1->text().isEmpty() || !ui->edtAplic2->text().isEmpty());

    // Tipo "*" puts "OEM " before the maker, so "X" becomes "OEM X"; any other tipo shows the
    // maker as it is.
    const QString maker = ConvTipo == QLatin1String("*") ? QStringLiteral("OEM ") + ConvOem : ConvOem;
    ui->Label2->setText(FormatText(HeaderFormat, {ConvNumOem, maker}) + QLatin1Char(' '));
    ui->Label2->show();
    // The filter's own number is shown only for makers other than Kestor.
    if (ConvOem != QLatin1String("Kestor")) {
        ui->Label1->setText(ConvNumKvo);
        ui->Label3->show();
        ui->Label1->show();
    }
    const QString original = filterText("original");
    if (!original.isEmpty()) {
        ui->Label6->setText(original);
        ui->Label4->show();
        ui->Label6->show();
    }

    ADOQuery2CONV_EQUIV->close();
    ADOQuery2CONV_EQUIV->open();
    // With no equivalents the grid and its count are hidden, and Label5 shows the notice in their
    // place.
    const int count = ADOQuery2CONV_EQUIV->recordCount();
    ui->AHMLabel2->setText(FormatText(EquivalentsFormat, {count}));
    ui->DBGrid1->setVisible(count != 0);
    ui->AHMLabel2->setVisible(!ui->DBGrid1->isHidden());
    Label5->setVisible(ui->DBGrid1->isHidden());
    if (!ui->DBGrid1->isHidden() && ui->DBGrid1->isEnabled())
        ui->DBGrid1->setFocus();

    // Linked again only once everything else is filled; the first item itself is shown by WMUser1.
    finishMedia();
}

void TFormConsultaConversao2::ADOQuery2CONV_EQUIVBeforeOpen()
{
    CatalogueQueries::PrepareEquivalents(ADOQuery2CONV_EQUIV, ConvNumKvo, ConvNumOem, ConvOem);
}

void TFormConsultaConversao2::ADOQuery2CONV_EQUIVAfterOpen()
{
    FitGridColumnsToContents(ui->DBGrid1);
}

void TFormConsultaConversao2::ADOQueryFOTOSBeforeOpen()
{
    CatalogueQueries::PrepareFilterMedia(ADOQueryFOTOS, ConvNumKvo, true);
}

void TFormConsultaConversao2::Button1Click()
{
    // Focus goes back to the grid first so that it returns there after the usage window.
    if (!ui->DBGrid1->isHidden() && ui->DBGrid1->isEnabled())
        ui->DBGrid1->setFocus();
    // Same pattern as the lookup: the usage window is shown owned by this sheet even when its
    // FormActivate throws.
    auto *usage = new TFormConsultaConversao3(nullptr);
    usage->FilterCode = ConvNumKvo;
    usage->Aplic1Column = filterText("aplic1");
    usage->Aplic2Column = filterText("aplic2");
    try {
        usage->FormActivate();
    } catch (...) {
        ChildWindows::ShowOwnedChild(this, usage);
        throw;
    }
    ChildWindows::ShowOwnedChild(this, usage);
}

void TFormConsultaConversao2::DBGrid1DblClick()
{
    if (ui->Button1->isEnabled())
        ui->Button1->click();
}

void TFormConsultaConversao2::DBGrid1KeyDown(int key)
{
    if (IsEnterKey(key) && ui->Button1->isEnabled())
        ui->Button1->click();
}

bool TFormConsultaConversao2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->PanelEquivalentes && event->type() == QEvent::Resize) {
        const QRect area = ui->PanelEquivalentes->contentsRect();
        const int line = Label5->fontMetrics().height();
        // Label5 is one line high, placed just below the vertical centre of the panel across its
        // full width.
        Label5->setGeometry(area.left(), area.center().y() + 2, area.width(), line + 2);
    }
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (IsEnterKey(key)) {
            DBGrid1KeyDown(key);
            // Enter is consumed whether or not Button1 was enabled.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormConsultaConversao2::keyPressEvent(QKeyEvent *event)
{
    // EscapePressesCancel returns true when it took the key for Button2; all other keys go to the
    // base handler.
    if (!ChildWindows::EscapePressesCancel(event, ui->Button2))
        QWidget::keyPressEvent(event);
}

void TFormConsultaConversao2::Button2Click()
{
    ChildWindows::CloseFormWindow(this);
}

void TFormConsultaConversao2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows started by the program run FormShow; spontaneous ones from the window system,
    // such as restoring a minimized window, do not.
    if (!event->spontaneous())
        FormShow();
}

void TFormConsultaConversao2::FormShow()
{
    // Each show resets the height to the minimum track height, whatever a stored placement held.
    resize(width(), FormPlacement1->minTrackSize().height());
    // Queued, so WMUser1 runs after the pending events, once the layout has given the grid its
    // size.
    QMetaObject::invokeMethod(this, &TFormConsultaConversao2::WMUser1, Qt::QueuedConnection);
}

void TFormConsultaConversao2::WMUser1()
{
    // Only now does the grid have its width.
    FitGridColumnsToContents(ui->DBGrid1);
    repaint();
    // finishMedia linked the cursor after the media list had already settled, so no change event
    // shows the first item; it is shown from here.
    if (PictureCount > 0)
        DataSourceFOTOSDataChange();
}

void TFormConsultaConversao2::closeEvent(QCloseEvent *event)
{
    // FormClose runs before the base close handling; its m_closed guard keeps a second close from
    // repeating it.
    FormClose();
    QWidget::closeEvent(event);
}

void TFormConsultaConversao2::stopMedia()
{
    Timer1->stop();
    // Notifications are turned off so the player sends no more notified signals to this sheet.
    MediaPlayer1->setNotify(false);
    if (MediaPlayer1->isOpen())
        MediaPlayer1->stop();
}

void TFormConsultaConversao2::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    stopMedia();
    // A picture viewer, if one is open, goes away with the sheet.
    if (QWidget *viewer = FindFormByClass(TFormImagens::staticMetaObject))
        viewer->deleteLater();
    ADOQuery1FILTRO->close();
    ADOQuery2CONV_EQUIV->close();
    ADOQueryFOTOS->close();
    // Only an open lookup comes to the front; none is made here.
    if (FindFormByClass(TFormConsultaConversao::staticMetaObject))
        ShowForm<TFormConsultaConversao>();
}

// ---- the media panel

void TFormConsultaConversao2::prepareMedia()
{
    ui->TrackBar1->hide();
    // Disconnects the link made by an earlier FormActivate, if any.
    QObject::disconnect(m_dataChange);
    ADOQueryFOTOS->close();
    ADOQueryFOTOS->open();
    // The index starts at 1 even with no media; the counter is then left empty.
    PictureIndex = 1;
    PictureCount = ADOQueryFOTOS->recordCount();
    ui->Panel8->setText(PictureCount > 0 ? FormatText(CounterFormat, {1, PictureCount}) : QString());
    // The step buttons appear only when there is more than one item to step through.
    for (QToolButton *b : {ui->SpeedButton1, ui->SpeedButton2, ui->SpeedButton3, ui->SpeedButton4})
        b->setVisible(PictureCount > 1);
}

void TFormConsultaConversao2::finishMedia()
{
    QObject::disconnect(m_dataChange);
    // The connection is kept so that prepareMedia and the next finishMedia can cut it;
    // disconnecting first keeps repeated activations from connecting twice.
    m_dataChange = connect(ADOQueryFOTOS, &ClientDataSet::currentChanged, this,
                           &TFormConsultaConversao2::DataSourceFOTOSDataChange);
}

void TFormConsultaConversao2::showDefaultPicture()
{
    const QString folder = DMM ? DMM->AppPath() : QString();
    // The three names are tried in this order; the first that exists and loads wins, and with none
    // the image is cleared.
    for (const char *name : {"Quilvesta_Padrao.bmp", "Quilvesta_Padrao.jpg", "Quilvesta_Padrao.gif"}) {
        const QString path = PathCombine(folder, QLatin1String(name));
        if (isFile(path) && PMultiImage1->loadFile(path))
            return;
    }
    PMultiImage1->clear();
}

void TFormConsultaConversao2::DataSourceFOTOSDataChange()
{
    ImageMovie->hide();
    ImageSound->hide();
    {
        // Blocked so that the reset is not taken as a seek by TrackBar1Change.
        const QSignalBlocker block(ui->TrackBar1);
        ui->TrackBar1->setValue(0);
    }
    ui->TrackBar1->hide();
    ui->Panel5->setText(QString());
    Timer1->stop();
    // From here errors reported for an earlier medium are ignored, until a new medium is shown.
    m_mediaShown = false;
    // The display is reset even when there is nothing to show.
    if (PictureCount == 0 || !ADOQueryFOTOS->active() || ADOQueryFOTOS->isEmpty())
        return;

    if (MediaPlayer1->isOpen())
        MediaPlayer1->stop();

    const QString name = ADOQueryFOTOS->fieldText(QStringLiteral("ImagemFoto"));
    const QString path = picturePath(name);
    const QString ext = ExtractFileExt(path);

    // Any other extension, none included, is treated as a picture.
    if (ext != QLatin1String(".wav") && ext != QLatin1String(".avi")) {
        PMultiImage1->show();
        MediaPlayer1->hide();
        const WaitCursor wait;
        // For "abc.jpg" the file "abc.gif" is tried first; a name without ".jpg" stays as it is,
        // so the same path is tried twice.
        QString second = name;
        const qsizetype at = second.indexOf(QLatin1String(".jpg"));
        if (at >= 0)
            second.replace(at, 4, QStringLiteral(".gif"));
        const QString secondPath = picturePath(second);
        bool loaded = false;
        if (isFile(secondPath))
            loaded = PMultiImage1->loadFile(secondPath);
        else if (isFile(path))
            loaded = PMultiImage1->loadFile(path);
        if (!loaded)
            showDefaultPicture();
        return;
    }

    PMultiImage1->show();
    MediaPlayer1->hide();
    // The default picture goes in first, so it stays in place if the player fails to open.
    showDefaultPicture();
    if (!isFile(path))
        return;
    MediaPlayer1->setFileName(path);
    try {
        MediaPlayer1->open();
        const bool video = ext == QLatin1String(".avi");
        ImageMovie->setVisible(video);
        ImageSound->setVisible(!video);
        ImageMovie->raise();
        ImageSound->raise();
        ui->Panel5->setText(video ? CONST_1 : CONST_2);
        PMultiImage1->hide();
        MediaPlayer1->show();
        MediaPlayer1->setNotify(true);
        MediaPlayer1->setEnabledButtons(MediaPlayer::btPlay);
        const int border = ui->Panel5->lineWidth();
        const QRect client = ui->Panel5->contentsRect();
        // With a line width of 1 and a 200 by 150 client area, the display rectangle is QRect(3,
        // 3, 191, 141).
        MediaPlayer1->setDisplayRect(
            QRect(border + 2, border + 2, client.width() - border - 8, client.height() - border - 8));
        // The length can still be unknown here; lengthChanged sets the maximum again once it is
        // read.
        ui->TrackBar1->setMaximum(toSliderValue(MediaPlayer1->length()));
        ui->TrackBar1->show();
        // From here the player's errors replace it with the default picture.
        m_mediaShown = true;
    } catch (const Exception &) {
        // The file went away before it opened: the default picture stays in its place.
    }
}

void TFormConsultaConversao2::MediaPlayer1Error(const QString &)
{
    // Unreadable media or a codec the system lacks: the default picture in place of the player.
    // The player stays open on a medium after the sheet has moved on; its errors then do not matter.
    if (!m_mediaShown)
        return;
    m_mediaShown = false;
    Timer1->stop();
    ImageMovie->hide();
    ImageSound->hide();
    ui->TrackBar1->hide();
    ui->Panel5->setText(QString());
    MediaPlayer1->hide();
    PMultiImage1->show();
    showDefaultPicture();
}

void TFormConsultaConversao2::writeCounter()
{
    // With the third of five items the counter shows the format filled with 3 and 5, after a
    // leading space.
    ui->Panel8->setText(QLatin1Char(' ') + FormatText(CounterFormat, {PictureIndex, PictureCount}));
}

void TFormConsultaConversao2::SpeedButton1Click()
{
    if (!ADOQueryFOTOS->active())
        return;
    ADOQueryFOTOS->next();
    ++PictureIndex;
    // Stepping past the last record sets eof; the cursor wraps to the first item and the index to
    // 1, so with three items the fourth step shows item 1.
    if (ADOQueryFOTOS->eof()) {
        ADOQueryFOTOS->first();
        PictureIndex = 1;
    }
    writeCounter();
}

void TFormConsultaConversao2::SpeedButton2Click()
{
    if (!ADOQueryFOTOS->active())
        return;
    --PictureIndex;
    ADOQueryFOTOS->prior();
    // Stepping back from the first record sets bof; the cursor wraps to the last item and the
    // index to the count.
    if (ADOQueryFOTOS->bof()) {
        ADOQueryFOTOS->last();
        PictureIndex = PictureCount;
    }
    writeCounter();
}

void TFormConsultaConversao2::SpeedButton3Click()
{
    if (!ADOQueryFOTOS->active())
        return;
    PictureIndex = 1;
    writeCounter();
    const int before = ADOQueryFOTOS->recNo();
    // Moving to a different record shows it through the currentChanged link; the check below
    // covers the case of no move.
    ADOQueryFOTOS->first();
    // Going to the record it is on still shows the item again.
    if (ADOQueryFOTOS->recNo() == before)
        DataSourceFOTOSDataChange();
}

void TFormConsultaConversao2::SpeedButton4Click()
{
    if (!ADOQueryFOTOS->active())
        return;
    PictureIndex = PictureCount;
    writeCounter();
    const int before = ADOQueryFOTOS->recNo();
    ADOQueryFOTOS->last();
    if (ADOQueryFOTOS->recNo() == before)
        DataSourceFOTOSDataChange();
}

void TFormConsultaConversao2::PMultiImage1Click()
{
    if (PMultiImage1->isEmpty())
        return;
    // The full-size slide is modal and freed when exec returns.
    std::unique_ptr<TFullSlide> slide(new TFullSlide(this));
    slide->MultiImage1->setImage(PMultiImage1->image());
    slide->exec();
}

void TFormConsultaConversao2::MediaPlayer1PostClick(MediaPlayer::Button button)
{
    // The timer moves the track bar only after Play; any other button stops it.
    if (button == MediaPlayer::btPlay)
        Timer1->start();
    else
        Timer1->stop();
    // Play is offered while stopped or paused, Pause and Stop while playing; other modes leave the
    // buttons as they were.
    switch (MediaPlayer1->mode()) {
    case MediaPlayer::mpStopped:
    case MediaPlayer::mpPaused:
        MediaPlayer1->setEnabledButtons(MediaPlayer::btPlay);
        break;
    case MediaPlayer::mpPlaying:
        MediaPlayer1->setEnabledButtons(MediaPlayer::btPause | MediaPlayer::btStop);
        break;
    default:
        break;
    }
}

void TFormConsultaConversao2::Timer1Timer()
{
    // Following the player is no seek: a tick that comes once the player has stopped at the
    // end would otherwise send it back to the end.
    const QSignalBlocker block(ui->TrackBar1);
    // Positions are milliseconds, the same unit as the track bar's maximum.
    ui->TrackBar1->setValue(toSliderValue(MediaPlayer1->position()));
}

void TFormConsultaConversao2::TrackBar1Change(int position)
{
    const MediaPlayer::Mode mode = MediaPlayer1->mode();
    // The user seeks only while stopped or paused; moves during play are ignored.
    if (mode != MediaPlayer::mpStopped && mode != MediaPlayer::mpPaused)
        return;
    if (MediaPlayer1->isOpen())
        MediaPlayer1->setPosition(position);
}

void TFormConsultaConversao2::MediaPlayer1Notify(MediaPlayer::NotifyValue value)
{
    // Only a successful notification, the end of play, resets the player.
    if (value != MediaPlayer::nvSuccessful)
        return;
    // Played to the end: the next Play starts at the beginning.
    Timer1->stop();
    {
        const QSignalBlocker block(ui->TrackBar1);
        ui->TrackBar1->setValue(0);
    }
    if (MediaPlayer1->isOpen())
        MediaPlayer1->setPosition(0);
    MediaPlayer1->setEnabledButtons(MediaPlayer::btPlay);
}
