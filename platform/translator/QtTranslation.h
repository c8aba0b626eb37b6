#pragma once
// Qt's own texts (the standard file dialog, its buttons and columns, context menus) in the
// interface language, from the translations Qt ships (qtbase_<language>.qm).
#include <QLocale>
#include <QString>

namespace QtTranslation {

// The locale of a program language id: 0 Portuguese (Brazil), 1 English, 2 Spanish; any
// other id gives the C locale, Qt's own English.
QLocale LocaleOfLanguage(int languageId);

// Puts Qt's translation for the locale in place of the one loaded before. False, with Qt's
// English in force, when the locale is C or no translation file for it exists.
bool Use(const QLocale &locale);

// The folder Qt's translations are read from.
QString Folder();

// The file list's types that Qt's translation files lack (a drive, a folder, a link that
// leads nowhere, anything else), in the interface language; empty texts leave Qt's English.
// Safe while file lists read folders in their own threads.
void SetFileTypeTexts(const QString &drive, const QString &folder, const QString &shortcut, const QString &unknown);

} // namespace QtTranslation
