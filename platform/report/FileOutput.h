#pragma once
// Helpers the file devices share: error text, the temporary name a file is written under until
// its run has ended well, and putting it in place.
#include <QString>

class QSaveFile;

#include "platform/report/ReportTypes.h"

namespace report::fileoutput {

QString cannotWrite(Language language, const QString &file, const QString &reason);
QString partName(const QString &file);
// Replaces `to` by `from`; throws Exception (and removes `from`) when it cannot.
void replaceFile(const QString &from, const QString &to, Language language);
// Puts a saved file in place; throws Exception when any of it failed to reach the disk,
// the file that was there kept.
void commitFile(QSaveFile &file, Language language);

} // namespace report::fileoutput
