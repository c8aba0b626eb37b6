#pragma once
// What the windows share with the main window: the translator, the user settings store, the
// skin manager and the picture folder. The main window owns it; windows reach it through
// AppContext::current(), which is null while no main window exists (tests of a lone window).
#include <QObject>
#include <QPointer>
#include <QString>

class FormPlacement;
class QWidget;
class SkinManager;
class Translator;
class XmlFileStorage;

class AppContext : public QObject {
    Q_OBJECT
public:
    AppContext(Translator *translator, XmlFileStorage *userSettings, SkinManager *skins, QObject *parent);
    ~AppContext() override;

    static AppContext *current();

    Translator *translator() const;
    XmlFileStorage *userSettings() const;
    SkinManager *skinManager() const;
    QString pictureFolder() const { return m_pictureFolder; }
    void setPictureFolder(const QString &folder) { m_pictureFolder = folder; }

    // Translates a window from its element of the loaded translation file.
    void translate(QWidget *window) const;
    // The picture file of a stored picture name; empty when the name would leave the folder.
    QString picturePath(const QString &name) const;

    // The same, through the current context: nothing without one.
    static void Translate(QWidget *window);
    static QString PicturePath(const QString &name);
    // The placement component of a window ("FormPlacement1"), kept in the user settings store
    // under path (empty: the component's default path).
    static FormPlacement *NewUserPlacement(QWidget *form, const QString &path);

private:
    QPointer<Translator> m_translator;
    QPointer<XmlFileStorage> m_userSettings;
    QPointer<SkinManager> m_skins;
    QString m_pictureFolder;
};
