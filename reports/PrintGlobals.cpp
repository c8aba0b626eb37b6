/*
 * Defines the printing globals with their start values; rbResetSwitches sets back only the five
 * one-shot switches.
 */
#include "reports/PrintGlobals.h"

XmlFileStorage *rbStorage = nullptr;
QString rbExportedFiles;
bool rbFocusOK = true;
bool rbShowPreviewButton = true;
bool rbShowMarginsButton = true;
bool rbRestorePrinter = true;
bool rbKeepCopies = true;
bool rbRestoreFileName = true;
bool rbPreviewPrintButton = true;

void rbResetSwitches()
{
    rbFocusOK = true;
    rbShowPreviewButton = true;
    rbShowMarginsButton = true;
    rbRestorePrinter = true;
    rbKeepCopies = true;
}
