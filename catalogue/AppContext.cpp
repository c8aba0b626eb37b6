/*
 * Keeps one process-wide pointer to the latest constructed context, which the static helpers use.
 * Each constructor makes its context the current one, replacing any earlier one. The destructor
 * clears the pointer only while it still names itself. Without a current context, Translate does
 * nothing, PicturePath returns an empty string, and NewUserPlacement returns a placement with no
 * store set.
 */
#include "catalogue/AppContext.h"

#include <QWidget>

#include "platform/skins/SkinManager.h"
#include "platform/storage/FormPlacement.h"
#include "platform/storage/XmlFileStorage.h"
#include "platform/translator/Translator.h"

#include "core/MediaFiles.h"

namespace {
AppContext *g_current = nullptr;
}

AppContext::AppContext(Translator *translator, XmlFileStorage *userSettings, SkinManager *skins, QObject *parent)
    : QObject(parent),
      m_translator(translator),
      m_userSettings(userSettings),
      m_skins(skins)
{
    setObjectName(QStringLiteral("AppContext"));
    g_current = this;
}

AppContext::~AppContext()
{
    // The check keeps a newer context that replaced this one as current from being unset when this
    // older one is destroyed.
    if (g_current == this)
        g_current = nullptr;
}

AppContext *AppContext::current()
{
    return g_current;
}

Translator *AppContext::translator() const
{
    return m_translator;
}

XmlFileStorage *AppContext::userSettings() const
{
    return m_userSettings;
}

SkinManager *AppContext::skinManager() const
{
    return m_skins;
}

void AppContext::translate(QWidget *window) const
{
    if (m_translator)
        m_translator->Translate(window);
}

QString AppContext::picturePath(const QString &name) const
{
    return ResolveMediaFile(m_pictureFolder, name);
}

void AppContext::Translate(QWidget *window)
{
    if (g_current)
        g_current->translate(window);
}

QString AppContext::PicturePath(const QString &name)
{
    return g_current ? g_current->picturePath(name) : QString();
}

FormPlacement *AppContext::NewUserPlacement(QWidget *form, const QString &path)
{
    auto *placement = new FormPlacement(form, form);
    placement->setObjectName(QStringLiteral("FormPlacement1"));
    // Without a current context the placement gets no user settings store, though a non-empty path
    // is still applied.
    if (g_current)
        placement->setAppStorage(g_current->userSettings());
    if (!path.isEmpty())
        placement->setAppStoragePath(path);
    return placement;
}
