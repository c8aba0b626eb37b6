#pragma once
// Media file names from the catalogue, resolved inside the picture folder.
#include <QString>

// The path under which a stored media name is opened: inside folder, matched without
// regard to letter case. A name that would leave the folder (absolute, "..", a drive, or a
// link that resolves outside it or nowhere) gives an empty text, as does a missing folder.
QString ResolveMediaFile(const QString &folder, const QString &name);
// True when the stored name stays inside the picture folder.
bool IsSafeMediaName(const QString &name);
