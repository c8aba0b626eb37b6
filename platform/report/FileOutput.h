#pragma once
// Helpers the file devices share: error text, the temporary name a file is written under until
// its run has ended well, and putting it in place.
#include <QString>

#include "platform/report/ReportTypes.h"

namespace report::fileoutput {

QString cannotWrite(Language language, const QString &file, const QString &reason);
QString partName(const QString &file);
// Replaces `to` by `from`; throws Exception (and removes `from`) when it cannot.
void replaceFile(const QString &from, const QString &to, Language language);

} // namespace report::fileoutput
