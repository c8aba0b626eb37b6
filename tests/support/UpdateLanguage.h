#pragma once
// The update's messages in one interface language, set from the shipped translation file
// the way the main window's translation pass sets them.
#include <QObject>
#include <QString>

#include "platform/common/Exception.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

#include "update/UpdateTexts.h"

// languageId 0, 1 or 2; false when the file could not be read.
inline bool useUpdateLanguage(int languageId)
{
    static const char *const suffixes[] = {"BR", "EN", "ES"};
    Translator translator;
    try {
        translator.LoadFile(qEnvironmentVariable("QUILVESTA_SOURCE_DIR") + QStringLiteral("/dist/Quilvesta")
                            + QLatin1String(suffixes[languageId]) + QStringLiteral(".xml"));
    } catch (const Exception &) {
        return false;
    }
    QObject window;
    window.setObjectName(QStringLiteral("FormMainCatalogo"));
    auto *registry = new TranslatorStrings(&window);
    registry->setObjectName(QStringLiteral("Variables"));
    RegisterUpdateTexts(registry);
    translator.Translate(&window);
    return true;
}
