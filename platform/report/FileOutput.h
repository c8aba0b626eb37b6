#pragma once
// Helpers the file devices share: error text, the temporary name a file is written under until
// its run has ended well, and putting it in place.
#include <QString>

class QFile;
class QSaveFile;

#include "platform/report/ReportTypes.h"

namespace report::fileoutput {

QString cannotWrite(Language language, const QString &file, const QString &reason);
// The system's reason for an errno value, in the words QFile and QSaveFile give it (Qt's own
// translation, so in the interface language where Qt has one).
QString systemReason(int error);
// The file a write to `file` really replaces: a symbolic link is followed to its target, as
// QSaveFile follows it, so the link stays and its target gets the new content.
QString writtenFile(const QString &file);
QString partName(const QString &file);
// Opens a temporary file for writing, created with the user's usual mode; throws Exception,
// naming `shown`, when it cannot.
void openPart(QFile &part, const QString &shown, Language language, bool unbuffered = false);
// Closes a temporary file written through a QFile; false, with the system's reason for the
// first write it refused, when any of it did not reach the file.
bool closePart(QFile &part, QString *reason);
// Replaces `to` (a resolved name, see writtenFile) by `from` in one step, keeping the mode of
// the file that was there; throws Exception naming `shown` (and removes `from`) when it cannot.
void replaceFile(const QString &from, const QString &to, const QString &shown, Language language);
// Puts a saved file in place; throws Exception when any of it failed to reach the disk,
// the file that was there kept.
void commitFile(QSaveFile &file, Language language);

} // namespace report::fileoutput
