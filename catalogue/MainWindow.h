#pragma once
// TFormMainCatalogo: the MDI frame. Owns the user settings store, the translator and
// the skin manager that every other window uses.
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>

#include <memory>

namespace Ui {
class TFormMainCatalogo;
}

class AlertWindow;
class AppContext;
class FormPlacement;
class FormStorage;
class NavBar;
class NavBarGroup;
class NavBarItem;
class QAction;
class QComboBox;
class QSplitter;
class QThread;
class QToolButton;
class SkinManager;
class Translator;
class TranslatorStrings;
class XmlFileStorage;

// The client area: MDI children over the stretched wallpaper.
class WallpaperArea : public QMdiArea {
    Q_OBJECT
public:
    explicit WallpaperArea(QWidget *parent = nullptr);
    void setWallpaper(const QImage &image);
    const QImage &wallpaper() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void refresh();
    QImage m_image;
};

// The menu bar's style holder: 0 standard, 2 flat, 3 XP, 4 Office 11.
class BarManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Style READ style WRITE setStyle)
public:
    explicit BarManager(QWidget *bar, QObject *parent = nullptr);
    int style() const { return m_style; }
    void setStyle(int s);

private:
    QWidget *m_bar;
    int m_style = 3;
};

class TFormMainCatalogo : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainCatalogo(QWidget *parent = nullptr);
    ~TFormMainCatalogo() override;

    WallpaperArea *Image1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    NavBar *dxNavBar1 = nullptr;
    NavBarGroup *dxNavBar1Group1 = nullptr;
    NavBarGroup *dxNavBar1Group2 = nullptr;
    NavBarItem *dxNavBar1Item1 = nullptr, *dxNavBar1Item2 = nullptr, *dxNavBar1Item3 = nullptr,
               *dxNavBar1Item4 = nullptr, *dxNavBar1Item5 = nullptr, *dxNavBar1Item6 = nullptr;
    NavBarItem *nbAtualizacao = nullptr, *nbItemRSS = nullptr, *nbCatalogoWEB = nullptr;
    BarManager *dxBarManager1 = nullptr;
    FormStorage *FormStorage1 = nullptr;
    XmlFileStorage *JvXmlFormPlacemnt1 = nullptr;
    Translator *JvTranslator1 = nullptr;
    TranslatorStrings *Variables = nullptr;
    SkinManager *sSkinManager1 = nullptr;
    QComboBox *Peles = nullptr;
    QToolButton *Manual = nullptr;
    QList<QIcon> ImageList1, ImageList2, ImageList3;

    AlertWindow *NewsAlert = nullptr;
    QString PictureFolder;
    // What the other windows share with this one.
    AppContext *Context = nullptr;

    QMdiArea *mdiArea() const { return Image1; }
    QList<QAction *> languageButtons() const;

    static QString CurrentUserName();
    void ShowAlert(const QString &message);

    // The update checks of the start and on demand; sender is the worker that finished, or
    // null when the step was skipped.
    void AfterUpdateCheck(QThread *sender);
    // 0 nothing newer, 1 newer but not started, 2 the self-update ran, -1 it failed.
    int CheckProgramUpdate();
    void AutoUpdateNeedVersion(QObject *sender, QString &deployVersion);
    // The replacement has started: the program ends without asking, as it must for the new
    // one to take its place.
    void EndForUpdate();
    void ShowRSS(QThread *sender);
    void RSSCanDeleteMessage(int index, bool *canDelete);
    void RSSDeleteMessage(int index);
    // A 16 x 16 glyph from the program folder; throws Exception when the file cannot be read.
    QPixmap LoadAlertGlyph(const QString &name) const;

public Q_SLOTS:
    void FormCreate();
    void FormActivate();
    void LinguagemBRClick(QObject *sender);
    void ApplicationEvents1Exception(const QString &message);
    // A second start handed over its arguments: come to the front.
    void BringToFront();

private Q_SLOTS:
    void FormDestroy();
    bool FormCloseQuery();
    void FormStorage1RestorePlacement();
    void FormStorage1SavePlacement();
    void Aplicaes1Click();
    void Converses1Click();
    void Filtros1Click();
    void Aplicaes2Click();
    void Converses2Click();
    void Filtros2Click();
    void Aplicaes3Click();
    void Converses3Click();
    void ReferenciaCruzadaClick();
    void dxNavBar1Item6Click();
    void AtualizacaoClick();
    // The rest of AtualizacaoClick once the list has come (sender: its worker).
    void AtualizacaoFetched(QThread *sender);
    void nbItemRSSClick();
    void nbCatalogoWEBClick();
    void ManualClick();
    void Saida1Click();
    void usuariosClick();
    void Relatriosgerandosemdisco1Click();
    void ListBox1Click();
    void sSkinManager1AfterChange();
    void bardxNavBarExplorerBarViewClick();
    void bar_bmsFlatClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildComponents();
    void loadNavigationIcons();
    void applyRights();
    void reconnectEndUser();
    void runSchemaUpgrade();
    void openUserSettings(const QString &file);
    void saveUserSettings();
    void startWorker(QThread *worker, void (TFormMainCatalogo::*handler)(QThread *));
    void stopWorkers();
    void showUpdateGroup();

    // Workers still running; the window waits for them before it goes.
    QList<QPointer<QThread>> m_workers;
    // Closes the MDI children from the last to the first; false when one stays open.
    bool closeChildren();

    bool m_activated = false;
    bool m_endingForUpdate = false;
    // The user chose to leave while a table update ran: the window goes once it has stopped.
    bool m_closeAfterUpdate = false;

private:
    std::unique_ptr<Ui::TFormMainCatalogo> ui;
};

extern TFormMainCatalogo *FormMainCatalogo;
