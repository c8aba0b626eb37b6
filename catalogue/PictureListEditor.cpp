/*
 * Edits the picture list of the filter in the open filter editor (TFormFiltros). On show it copies
 * the editor's list and its changed mark. The user then adds files, removes selected entries,
 * moves entries up and down and previews them. Additions and removals stay in the list box until
 * Apply hands the whole list to the editor, but moves hand it over at once. Closing with unapplied
 * changes asks first, and an abandoned session puts back the list and mark read at show. The
 * folder that files were last added from is kept in the form's stored placement.
 */
#include "catalogue/PictureListEditor.h"

#include "ui_PictureListEditor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

#include <memory>

#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/widgets/MultiImage.h"

#include "core/DataModule.h"
#include "core/FilterStore.h"
#include "core/Messages.h"
#include "core/WindowHelpers.h"
#include "core/WindowTools.h"

#include "catalogue/AppContext.h"
#include "catalogue/FilterEditor.h"
#include "catalogue/FullScreenPicture.h"

namespace {

const char *const kPictureFilter =
    "All (*.png;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf) (*.png *.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg) "
    "(*.jpg);;JPEG Image File (*.jpeg) (*.jpeg);;Bitmaps (*.bmp) (*.bmp);;AVI File (*.avi) (*.avi);;WAVE File "
    "(*.wav) (*.wav)";

// Sounds and videos are never shown; the comparison is exact, as the stored names are.
bool isSoundOrVideo(const QString &path)
{
    return path.endsWith(QLatin1String(".wav")) || path.endsWith(QLatin1String(".avi"));
}

void restoreCurrentFolder()
{
    // Sets the process's current folder back to the application path; without a data module, or
    // with an empty path, it is left as it is.
    if (DMM && !DMM->AppPath().isEmpty())
        QDir::setCurrent(DMM->AppPath());
}

} // namespace

TFormFiltrosImagens::TFormFiltrosImagens(QWidget *parent) : TEMFForm(parent), ui(new Ui::TFormFiltrosImagens)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    ui->imgPrevia->setStretch(true);
    // The hidden preview keeps its place, so the list and the headings do not jump.
    QSizePolicy previewPolicy = ui->Panel1->sizePolicy();
    previewPolicy.setRetainSizeWhenHidden(true);
    ui->Panel1->setSizePolicy(previewPolicy);
    ui->imgPrevia->setCursor(Qt::PointingHandCursor);

    // Keeps size and position under "FormFiltrosImagens\" with a least size of 613 x 366; the
    // restore and save hooks also carry the source folder.
    FormPlacement1 = new FormStorage(this, this);
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
    if (AppContext *context = AppContext::current())
        FormPlacement1->setAppStorage(context->userSettings());
    FormPlacement1->setAppStoragePath(QStringLiteral("FormFiltrosImagens\\"));
    FormPlacement1->setMinTrackSize(QSize(613, 366));
    connect(FormPlacement1, &FormPlacement::restoredPlacement, this,
            &TFormFiltrosImagens::FormPlacement1RestorePlacement);
    connect(FormPlacement1, &FormPlacement::savedPlacement, this, &TFormFiltrosImagens::FormPlacement1SavePlacement);

    connect(ui->btnAdicionar, &QPushButton::clicked, this, &TFormFiltrosImagens::btnAdicionarClick);
    connect(ui->btnExcluir, &QPushButton::clicked, this, &TFormFiltrosImagens::btnExcluirClick);
    connect(ui->btnAplicar, &QPushButton::clicked, this, &TFormFiltrosImagens::btnAplicarClick);
    connect(ui->btnFechar, &QPushButton::clicked, this, &TFormFiltrosImagens::btnFecharClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFormFiltrosImagens::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TFormFiltrosImagens::SpeedButton2Click);
    // A change of current row reloads the preview; a double click opens the picture full screen.
    connect(ui->cxListBox1, &QListWidget::currentRowChanged, this, &TFormFiltrosImagens::ImagensClick);
    connect(ui->cxListBox1, &QListWidget::itemDoubleClicked, this, &TFormFiltrosImagens::imgPreviaClick);
    connect(ui->chkPrevia, &QCheckBox::clicked, this, &TFormFiltrosImagens::chkPreviaClick);
    connect(ui->imgPrevia, &MultiImage::clicked, this, &TFormFiltrosImagens::imgPreviaClick);
    FormCreate();
}

TFormFiltrosImagens::~TFormFiltrosImagens() = default;

void TFormFiltrosImagens::FormCreate()
{
    TEMFForm::FormCreate();
    AppContext::Translate(this);
    move(0, 0);
    // Apply stays off until an addition or removal.
    ui->btnAplicar->setEnabled(false);
    // The add dialog's starting folder until a stored one is restored.
    m_sourceFolder = QDir::currentPath();
}

TFormFiltros *TFormFiltrosImagens::editor() const
{
    // Null when no filter editor is open; every caller checks.
    return FindFormByClass<TFormFiltros>();
}

void TFormFiltrosImagens::markEditor()
{
    if (TFormFiltros *e = editor())
        e->ImagensAlteradas = true;
}

QStringList TFormFiltrosImagens::Entries() const
{
    QStringList out;
    for (int i = 0; i < ui->cxListBox1->count(); ++i)
        out << ui->cxListBox1->item(i)->text();
    return out;
}

void TFormFiltrosImagens::insertSorted(const QString &entry)
{
    // The list keeps itself in order when entries come in; a moved entry stays where it was put.
    int at = 0;
    // Stops before the first entry greater than the new one, ignoring case; equal entries stay
    // ahead of it. Example: "a.jpg", "c.jpg" and the new entry "B.jpg" give at = 1. After a move
    // the list is no longer in order, and the new entry still goes before the first greater entry
    // from the top.
    while (at < ui->cxListBox1->count() && ui->cxListBox1->item(at)->text().compare(entry, Qt::CaseInsensitive) <= 0)
        ++at;
    ui->cxListBox1->insertItem(at, entry);
}

void TFormFiltrosImagens::updateButtons()
{
    const int n = ui->cxListBox1->count();
    ui->btnExcluir->setEnabled(n > 0);
    // A move needs at least two entries.
    ui->SpeedButton1->setEnabled(n >= 2);
    ui->SpeedButton2->setEnabled(n >= 2);
}

void TFormFiltrosImagens::FormShow()
{
    TEMFForm::FormShow();
    setWindowTitle(windowTitle() + CodigoFiltro);
    // Reset so each showing asks again on an unapplied close.
    m_closeAnswered = false;
    // Rows change here without reaching ImagensClick, so no preview loads at show.
    const QSignalBlocker block(ui->cxListBox1);
    ui->cxListBox1->clear();
    if (TFormFiltros *e = editor()) {
        // Snapshot that an abandoned close puts back into the editor.
        m_loaded = e->ImagensDoFiltro;
        m_loadedMark = e->ImagensAlteradas;
        for (const QString &entry : m_loaded)
            insertSorted(entry);
    }
    if (ui->cxListBox1->count() > 0)
        ui->cxListBox1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    updateButtons();
}

void TFormFiltrosImagens::AddFiles(const QStringList &files)
{
    for (const QString &file : files) {
        // Read again for each file, so duplicates within one batch are skipped too; the path and
        // its stored media name are both checked, ignoring case.
        const QStringList entries = Entries();
        if (entries.contains(file, Qt::CaseInsensitive)
            || entries.contains(FilterStore::MediaFileName(file), Qt::CaseInsensitive))
            continue;
        // The editor is marked at once, before Apply; an abandoned close puts the mark back.
        markEditor();
        insertSorted(file);
        updateButtons();
        ui->btnAplicar->setEnabled(true);
    }
}

void TFormFiltrosImagens::btnAdicionarClick()
{
    QFileDialog dialog(this, QString(), m_sourceFolder, QLatin1String(kPictureFilter));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList files = RunFileDialog(dialog);
    if (!files.isEmpty()) {
        // The folder of the first picked file is remembered for next time and stored on save.
        m_sourceFolder = QFileInfo(files.first()).absolutePath();
        AddFiles(files);
    }
    restoreCurrentFolder();
}

void TFormFiltrosImagens::btnExcluirClick()
{
    QListWidget *list = ui->cxListBox1;
    if (list->selectedItems().isEmpty())
        return;
    const int focused = list->currentRow();
    // Walks backwards so removing a row does not shift the rows still to visit. Example: with rows
    // 1 and 3 selected, row 3 goes first, then row 1.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (!list->item(i)->isSelected())
            continue;
        delete list->takeItem(i);
        ui->btnAplicar->setEnabled(true);
        markEditor();
    }
    updateButtons();
    if (list->count() == 0)
        list->setCurrentRow(-1);
    else
        list->setCurrentRow(focused >= 0 && focused < list->count() ? focused : 0);
}

void TFormFiltrosImagens::moveEntry(int from, int to)
{
    QListWidget *list = ui->cxListBox1;
    QListWidgetItem *item = list->takeItem(from);
    list->insertItem(to, item);
    list->setCurrentRow(to);
    // A move reaches the editor at once, with what was added or removed before it.
    if (TFormFiltros *e = editor()) {
        // Apply is not enabled by a move, so a session of moves alone closes without the question
        // and keeps what it handed over.
        e->ImagensDoFiltro = Entries();
        e->ImagensAlteradas = true;
    }
}

void TFormFiltrosImagens::SpeedButton1Click()
{
    const int i = ui->cxListBox1->currentRow();
    // Up from row 1 or below it; row 0 stays.
    if (i >= 1)
        moveEntry(i, i - 1);
    ui->cxListBox1->setFocus();
}

void TFormFiltrosImagens::SpeedButton2Click()
{
    const int i = ui->cxListBox1->currentRow();
    if (i >= 0 && i + 1 < ui->cxListBox1->count())
        moveEntry(i, i + 1);
    ui->cxListBox1->setFocus();
}

void TFormFiltrosImagens::btnAplicarClick()
{
    if (TFormFiltros *e = editor())
        e->ImagensDoFiltro = Entries();
    // Disabled so that the close() that follows passes FormCloseQuery without asking.
    ui->btnAplicar->setEnabled(false);
    close();
}

void TFormFiltrosImagens::btnFecharClick()
{
    close();
}

bool TFormFiltrosImagens::FormCloseQuery()
{
    // m_closeAnswered keeps a second check in the same close from asking again.
    if (m_closeAnswered || !ui->btnAplicar->isEnabled())
        return true;
    if (!Confirm(QStringLiteral("Abandonda as imagens selecionadas e/ou excluidas?")))
        return false;
    m_closeAnswered = true;
    // Abandoned means all of it: what a move handed over goes back too.
    if (TFormFiltros *e = editor()) {
        e->ImagensDoFiltro = m_loaded;
        e->ImagensAlteradas = m_loadedMark;
    }
    return true;
}

void TFormFiltrosImagens::reject()
{
    // Escape goes through the same question as a close.
    if (FormCloseQuery())
        TEMFForm::reject();
}

void TFormFiltrosImagens::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    TEMFForm::closeEvent(event);
}

void TFormFiltrosImagens::FormClose(QCloseEvent *event)
{
    TEMFForm::FormClose(event);
    // The current folder is set back on close as well as after each add dialog.
    restoreCurrentFolder();
}

QString TFormFiltrosImagens::previewPath() const
{
    const QListWidgetItem *item = ui->cxListBox1->currentItem();
    if (!item)
        return QString();
    const QString name = item->text();
    const QString path = AppContext::PicturePath(name);
    // The stored name is mapped to a file; when that gives nothing or no file exists, the name
    // itself is used, as with a full path just added.
    return !path.isEmpty() && QFileInfo::exists(path) ? path : name;
}

void TFormFiltrosImagens::ImagensClick()
{
    // Cleared first so a disabled preview, a sound or video, or a failed load shows nothing, not
    // the last picture.
    ui->imgPrevia->clear();
    if (!ui->chkPrevia->isChecked())
        return;
    const QString path = previewPath();
    if (path.isEmpty() || isSoundOrVideo(path))
        return;
    if (!ui->imgPrevia->loadFile(QFileInfo(path).absoluteFilePath()))
        ui->imgPrevia->clear();
}

void TFormFiltrosImagens::chkPreviaClick()
{
    // The hidden panel keeps its place through its size policy.
    ui->Panel1->setVisible(ui->chkPrevia->isChecked());
    ImagensClick();
}

void TFormFiltrosImagens::imgPreviaClick()
{
    const QString path = previewPath();
    if (path.isEmpty())
        return;
    // Deleted on return; shown only when the picture loads.
    std::unique_ptr<TFullSlide> slide(new TFullSlide(this));
    slide->MultiImage1->clear();
    if (!isSoundOrVideo(path) && slide->MultiImage1->loadFile(QFileInfo(path).absoluteFilePath()))
        slide->exec();
}

void TFormFiltrosImagens::FormPlacement1RestorePlacement()
{
    if (XmlFileStorage *storage = FormPlacement1->appStorage())
        m_sourceFolder =
            storage->readString(FormPlacement1->keyPath(QStringLiteral("Pasta de Origem")), m_sourceFolder);
}

void TFormFiltrosImagens::FormPlacement1SavePlacement()
{
    if (XmlFileStorage *storage = FormPlacement1->appStorage())
        storage->writeString(FormPlacement1->keyPath(QStringLiteral("Pasta de Origem")), m_sourceFolder);
}

bool TFormFiltrosImagens::eventFilter(QObject *watched, QEvent *event)
{
    // Delete in the list acts as the Remove button; click() does nothing while that button is
    // disabled.
    if (watched == ui->cxListBox1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        ui->btnExcluir->click();
        return true;
    }
    return TEMFForm::eventFilter(watched, event);
}
