#pragma once
// The interface language stored per user (the registry stand-in), with the machine
// configuration file as the fallback store; and the drive helpers of CD-ROM mode.
#include <QString>

int ReadLanguage();
void WriteLanguage(int id);

// The writable data folder that stands in for the first fixed disk; empty when none.
QString FirstFixedDrive();
// True when the folder lies on a CD-ROM: a mount whose file system is iso9660 or udf.
bool IsCDROMDrive(const QString &folder);

// The folder of the fallback file: the program folder, or the temporary folder when the
// program lies on a CD-ROM.
QString LanguageFallbackFolder();
