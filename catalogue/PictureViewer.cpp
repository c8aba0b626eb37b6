/*
 * Shows the pictures of one filter in a list beside a zoomable image. LoadPictures reads the
 * filter's media names from the shared dataset, keeps those that stay inside the picture folder
 * and exist as files, and shows the first through ShowPicture; choosing another row calls
 * ShowPicture again. A half-second timer keeps the toolbar's enabled and down states in step with
 * the image. It starts on activation and after each successful load, and it stops whenever the
 * dialog ends. An application-wide event filter hands Esc to the window before its focused control
 * sees it.
 */
#include "catalogue/PictureViewer.h"

#include "ui_PictureViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/storage/FormPlacement.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"
#include "platform/widgets/MultiImage.h"

#include "core/CatalogueQueries.h"
#include "core/DataModule.h"
#include "core/Messages.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FullScreenPicture.h"

namespace UnitFiltrosImagens {
// Not const: FormCreate registers the addresses of both strings with Variables, so a translation
// can overwrite them before they are used.
QString CONST_X = QStringLiteral("Lendo a imagem: ");
QString CONST_FORA = QStringLiteral("A imagem \"%1\" não está na pasta de imagens e não pode ser aberta.");
} // namespace UnitFiltrosImagens
using UnitFiltrosImagens::CONST_FORA;
using UnitFiltrosImagens::CONST_X;

namespace {

QString picturePath(const QString &name)
{
    return AppContext::PicturePath(name);
}

// The name without its folder part (up to the last "\", "/" or ":").
QString fileNamePart(const QString &name)
{
    // Example: "C:\fotos\a.jpg" has its last "\" at 8, giving "a.jpg"; "C:a.jpg" cuts at the ":"
    // at 1; with no separator the index is -1, so mid(0) returns the whole name.
    const int at = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':'))});
    return name.mid(at + 1);
}

bool isSoundOrVideo(const QString &name)
{
    const QString file = fileNamePart(name);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    // The extension is taken from the name part only, so a dot in a folder name is ignored;
    // "clip.AVI" gives ".avi", and a name without a dot gives an empty extension and counts as a
    // picture.
    const QString ext = dot < 0 ? QString() : file.mid(dot).toLower();
    return ext == QLatin1String(".wav") || ext == QLatin1String(".avi");
}

void setEnabledIfChanged(QWidget *w, bool enabled)
{
    // The setter runs only when the state differs, so the timer's half-second ticks leave controls
    // that are already right untouched.
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

void setDownIfChanged(QAbstractButton *b, bool down)
{
    // Same pattern for a checkable button: toggled, and so the stretch buttons' mutual-exclusion
    // lambdas, only run on a real change.
    if (b->isChecked() != down)
        b->setChecked(down);
}

// The full-screen symbol, missing from common fonts, drawn in the button's own text colours so
// that every skin shows it, enabled and disabled, as it shows the other buttons' symbols.
class FullScreenSymbol : public QObject {
public:
    // Parented to the button, so it is deleted with it; the icon is drawn once at once and again
    // on every palette or style change.
    explicit FullScreenSymbol(QToolButton *button) : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
        paint();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            paint();
        // Returning false lets the button handle every event as usual; the filter only watches.
        return false;
    }

private:
    void paint()
    {
        QIcon icon;
        // One pixmap per mode, so the disabled look uses the palette's Disabled button-text colour
        // instead of a greyed copy of the normal one.
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            const QColor color = m_button->palette().color(
                mode == QIcon::Normal ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QPen(color, 1));
            p.drawRect(1, 2, 13, 11);
            // The 14-by-3 fill covers the rectangle's top edge and two rows below it, drawing a
            // bar across the top of the frame.
            p.fillRect(1, 2, 14, 3, color);
            icon.addPixmap(pm, mode);
        }
        // Blocks the button's signals while the icon is replaced.
        const QSignalBlocker block(m_button);
        m_button->setIcon(icon);
    }

    QToolButton *m_button;
};

} // namespace

TFormImagens::TFormImagens(QWidget *parent) : QDialog(parent), ui(new Ui::TFormImagens)
{
    ui->setupUi(this);
    // No pointer is kept: the symbol object belongs to ToolButton12 through its QObject parent.
    new FullScreenSymbol(ui->ToolButton12);
    ui->ToolButton12->setToolButtonStyle(Qt::ToolButtonIconOnly);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    PMultiImage = ui->PMultiImage;
    PMultiImage->setCenter(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 500 ms is the period of Timer1Timer's toolbar refresh.
    Timer1->setInterval(500);
    Variables = new TranslatorStrings(this);
    Variables->setObjectName(QStringLiteral("Variables"));
    FormStorage1 = new FormStorage(this, this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    if (AppContext *context = AppContext::current())
        FormStorage1->setAppStorage(context->userSettings());
    FormStorage1->setAppStoragePath(QStringLiteral("TFormImagens\\"));
    // The restored placement cannot make the window smaller than 636 by 477.
    FormStorage1->setMinTrackSize(QSize(636, 477));
    ChildWindows::CentreAtFirstShow(this);

    connect(FormStorage1, &FormPlacement::restoredPlacement, this, &TFormImagens::FormStorage1RestorePlacement);
    connect(Timer1, &QTimer::timeout, this, &TFormImagens::Timer1Timer);
    connect(ui->cxListBox1, &QListWidget::currentRowChanged, this, &TFormImagens::RzGroup1Items0Click);
    connect(ui->ZoomOutImage, &QToolButton::clicked, this, &TFormImagens::ZoomOutImage1Click);
    connect(ui->ZoomInImage, &QToolButton::clicked, this, &TFormImagens::ZoomInImage1Click);
    connect(ui->RotateImage, &QToolButton::clicked, this, &TFormImagens::FlipImageClick);
    connect(ui->FlipImage, &QToolButton::clicked, this, &TFormImagens::RotateImageClick);
    connect(ui->ResetImage, &QToolButton::clicked, this, &TFormImagens::ResetImage1Click);
    connect(ui->StretchImage, &QToolButton::clicked, this, &TFormImagens::StretchImage1Click);
    connect(ui->StretchImageratio, &QToolButton::clicked, this, &TFormImagens::StretchImageratio1Click);
    connect(ui->ToolButton12, &QToolButton::clicked, this, &TFormImagens::PMultiImageClick);
    // The toolbar button and a click on the image both open the same full-screen view.
    connect(PMultiImage, &MultiImage::clicked, this, &TFormImagens::PMultiImageClick);
    // The two stretch buttons form a group in which at most one is down.
    connect(ui->StretchImage, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            ui->StretchImageratio->setChecked(false);
    });
    connect(ui->StretchImageratio, &QToolButton::toggled, this, [this](bool down) {
        if (down)
            ui->StretchImage->setChecked(false);
    });

    // Key preview: the window sees Esc before whichever control has the focus.
    qApp->installEventFilter(this);
    // Runs after every control and helper exists, because FormCreate registers Variables and
    // translates the whole window.
    FormCreate();
}

TFormImagens::~TFormImagens()
{
    // The filter was installed on the application, not on this window, so it has to be removed by
    // hand before the window is gone.
    qApp->removeEventFilter(this);
}

void TFormImagens::FormCreate()
{
    Variables->Add(QStringLiteral("CONST_X"), &CONST_X);
    Variables->Add(QStringLiteral("CONST_FORA"), &CONST_FORA);
    AppContext::Translate(this);
    // The translated caption is kept before LoadPictures appends a filter code, so each load
    // starts from it and codes do not pile up.
    m_imagemCaption = ui->pnlImagem->text();
    if (DMM && !DMM->AppPath().isEmpty())
        QDir::setCurrent(DMM->AppPath());
}

bool TFormImagens::LoadPictures(const QString &code)
{
    // Holds until the function returns, so neither clearing, adding nor setCurrentRow(0) fires
    // RzGroup1Items0Click; the first picture is shown by the explicit call below instead.
    const QSignalBlocker block(ui->cxListBox1);
    ui->cxListBox1->clear();
    ui->pnlImagem->setText(m_imagemCaption + code);

    ClientDataSet *cds = DMM->cds();
    // The dataset is shared through DMM, so it is closed before it is given this query.
    cds->close();
    // The shared dataset is left closed whatever happens while it is read.
    const std::unique_ptr<ClientDataSet, void (*)(ClientDataSet *)> closer(cds, [](ClientDataSet *d) { d->close(); });
    CatalogueQueries::PrepareFilterMedia(cds, code, false);
    cds->open();
    for (cds->first(); !cds->eof(); cds->next()) {
        const QString value = cds->fieldValue(0).toString();
        // Entries that are blank or whitespace only, and .wav and .avi files, are skipped because
        // the viewer shows only pictures.
        if (value.trimmed().isEmpty() || isSoundOrVideo(value))
            continue;
        // A name that would lead out of the picture folder is never opened, so not listed.
        if (picturePath(value).isEmpty())
            continue;
        // The existence test uses only the name part inside the picture folder, while the list
        // keeps the stored value as read, and ShowPicture resolves that value again.
        const QString path = picturePath(fileNamePart(value));
        if (!path.isEmpty() && QFileInfo(path).isFile())
            ui->cxListBox1->addItem(value);
    }
    cds->close();

    const bool any = ui->cxListBox1->count() > 0;
    ui->cxListBox1->setEnabled(any);
    ui->ToolBar1->setEnabled(any);
    if (any) {
        ui->cxListBox1->setCurrentRow(0);
        ShowPicture(ui->cxListBox1->item(0)->text());
    }
    // The list is enabled exactly when it holds an entry, so this is true when at least one
    // picture was listed.
    return ui->cxListBox1->isEnabled();
}

void TFormImagens::ShowPicture(const QString &name)
{
    const QString path = picturePath(name);
    // The status line shows the reading prefix while the picture loads and the bare path once it
    // is done.
    ui->Panel5->setText(CONST_X + path);
    // The timer is stopped during the load and restarted only on success, so after a failed load
    // the toolbar keeps its last state until the window is next activated.
    Timer1->stop();
    QString error;
    bool loaded = false;
    {
        // The busy cursor lasts only for the load, ending before any error box opens.
        const WaitCursor wait;
        if (path.isEmpty()) {
            PMultiImage->clear();
            // An empty path means the name would lead out of the picture folder; the image is
            // cleared and CONST_FORA names the stored value.
            error = CONST_FORA.arg(name);
        } else {
            loaded = PMultiImage->loadFile(path, &error);
        }
    }
    if (loaded) {
        Timer1->start();
    } else {
        Timer1->stop();
        ShowError(error);
    }
    ui->Panel5->setText(path);
}

void TFormImagens::RzGroup1Items0Click()
{
    // Does nothing when the list has no current item, for example right after it was cleared.
    if (QListWidgetItem *item = ui->cxListBox1->currentItem())
        ShowPicture(item->text());
}

void TFormImagens::FormActivate()
{
    Timer1->start();
    // One immediate tick, so the toolbar is right at once and not half a second later.
    Timer1Timer();
}

void TFormImagens::FormClose()
{
    Timer1->stop();
}

void TFormImagens::done(int result)
{
    // Accept and reject end the dialog through done without a close event, so both routes stop the
    // timer.
    FormClose();
    QDialog::done(result);
}

void TFormImagens::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

bool TFormImagens::FormKeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    // Esc is consumed here, so the focused control never receives it.
    close();
    return true;
}

bool TFormImagens::event(QEvent *event)
{
    // The base class handles the event first; the activation hook then runs on every
    // WindowActivate, including each return from the full-screen view.
    const bool result = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return result;
}

bool TFormImagens::eventFilter(QObject *watched, QEvent *event)
{
    // Anything other than a key press on a widget goes to the base filter unchanged.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    // Only keys meant for this window, on their first delivery.
    if (w->window() != this || (w != QApplication::focusWidget() && w != this))
        return false;
    return FormKeyDown(static_cast<QKeyEvent *>(event)->key());
}

void TFormImagens::setToolBarEnabled(bool enabled)
{
    setEnabledIfChanged(ui->ToolBar1, enabled);
}

void TFormImagens::Timer1Timer()
{
    const bool loaded = !PMultiImage->isEmpty();
    setToolBarEnabled(loaded);
    if (!loaded)
        return;
    // Rotate, flip and zoom are enabled only while one of the two stretch modes is on; the stretch
    // buttons mirror the image's modes.
    if (PMultiImage->stretch() || PMultiImage->stretchRatio()) {
        setDownIfChanged(ui->StretchImage, PMultiImage->stretch());
        setDownIfChanged(ui->StretchImageratio, PMultiImage->stretchRatio());
        setEnabledIfChanged(ui->RotateImage, true);
        setEnabledIfChanged(ui->FlipImage, true);
        const int m = PMultiImage->zoomMargin();
        const int w = PMultiImage->image().width();
        // Example: a width of 300 with margin 100 gives 100 >= 100, enabled; margin 101 gives 98 <
        // 101, disabled.
        setEnabledIfChanged(ui->ZoomInImage, w - 2 * m >= m);
        setEnabledIfChanged(ui->ZoomOutImage, m >= 0);
    } else {
        setEnabledIfChanged(ui->RotateImage, false);
        setEnabledIfChanged(ui->FlipImage, false);
        setEnabledIfChanged(ui->ZoomInImage, false);
        setEnabledIfChanged(ui->ZoomOutImage, false);
    }
    setEnabledIfChanged(ui->StretchImageratio, true);
    setEnabledIfChanged(ui->ResetImage, true);
    setEnabledIfChanged(ui->StretchImage, true);
}

void TFormImagens::ZoomOutImage1Click()
{
    PMultiImage->zoomOut();
}

void TFormImagens::ZoomInImage1Click()
{
    PMultiImage->zoomIn();
}

void TFormImagens::FlipImageClick()
{
    PMultiImage->flip();
}

void TFormImagens::RotateImageClick()
{
    PMultiImage->rotate();
}

void TFormImagens::ResetImage1Click()
{
    PMultiImage->reset();
}

void TFormImagens::StretchImage1Click()
{
    // Toggles plain stretch; turning it on switches ratio stretch off so that at most one mode is
    // active on the image.
    PMultiImage->setStretch(!PMultiImage->stretch());
    if (PMultiImage->stretch())
        PMultiImage->setStretchRatio(false);
}

void TFormImagens::StretchImageratio1Click()
{
    PMultiImage->setStretchRatio(!PMultiImage->stretchRatio());
    if (PMultiImage->stretchRatio())
        PMultiImage->setStretch(false);
}

void TFormImagens::FormStorage1RestorePlacement()
{
    // Called after the stored placement is restored: the matching click handler flips that mode on
    // the image, and with neither button down plain stretch is flipped.
    if (ui->StretchImageratio->isChecked())
        StretchImageratio1Click();
    else
        StretchImage1Click();
}

void TFormImagens::PMultiImageClick()
{
    // An empty image opens nothing.
    if (PMultiImage->isEmpty())
        return;
    // The full-screen view is modal and is deleted as soon as exec returns.
    std::unique_ptr<TFullSlide> slide(new TFullSlide(this));
    slide->MultiImage1->setImage(PMultiImage->image());
    slide->exec();
}
