#pragma once
// Globals of the printing layer, alive for the whole run.
#include <QString>

class XmlFileStorage;

// The store print settings and the preview's placement live in; the main window sets it to
// its user settings store. Without one nothing is read or written.
extern XmlFileStorage *rbStorage;
// The files of the last print to a file, separated by ";".
extern QString rbExportedFiles;

// One-shot switches: rbResetSwitches() sets them back to true after every print.
extern bool rbFocusOK;
extern bool rbShowPreviewButton;
extern bool rbShowMarginsButton;
extern bool rbRestorePrinter;
extern bool rbKeepCopies;
// These two keep their value.
extern bool rbRestoreFileName;
extern bool rbPreviewPrintButton;

void rbResetSwitches();
