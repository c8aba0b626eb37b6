#pragma once
// Skin manager: finds the skins (Qt style sheets) of a skin folder and applies one to the application.
#include <QObject>
#include <QString>
#include <QStringList>

class SkinManager : public QObject {
    Q_OBJECT
public:
    // Largest skin file read; anything bigger counts as no skin.
    static constexpr qint64 MaxSkinSize = 1024 * 1024;

    explicit SkinManager(QObject *parent = nullptr);

    void setSkinDirectory(const QString &folder);
    QString skinDirectory() const { return m_folder; }

    // "<name>.qss" files (packed) and "<name>/skin.qss" folders (unpacked), sorted
    // without regard to case; a name present both ways is listed once.
    QStringList skinNames() const;

    // Active: the current skin is applied to the application; inactive: its style sheet is cleared.
    void setActive(bool active);
    bool active() const { return m_active; }

    // A name not found in the folder is kept, and the application then shows no skin.
    void setSkinName(const QString &name);
    QString skinName() const { return m_name; }

    // The style sheet that applying the skin sets, relative url()s resolved against the skin's
    // folder; empty when the skin is absent, empty, unreadable, not UTF-8 or too large.
    // Names match without regard to case, the exact spelling first, an unpacked skin before a packed one.
    QString styleSheetFor(const QString &name) const;

Q_SIGNALS:
    // After a change of name, folder or activity applied or cleared the style sheet
    // (never for changes made while inactive).
    void afterChange();

private:
    void refresh();

    QString m_folder;
    QString m_name;
    bool m_active = false;
};
