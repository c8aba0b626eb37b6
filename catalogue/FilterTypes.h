#pragma once
// The sixteen filter positions of a vehicle (core/FilterPositions.h) with their translated
// captions, in the fixed order every window and report lists them.
#include <QString>

#include <array>

#include "core/FilterPositions.h"

struct TFilterType {
    const char *Column;
    QString Caption;
};

extern std::array<TFilterType, FilterPositions::Count> FilterTypes;

// Sets the captions from the main window's translation variables.
void SetFilterTypeCaptions();
// Caption of a column name, compared exactly; empty when none matches.
QString FilterTypeCaption(const QString &column);
// 1-based position of a column name (exact comparison); 0 when none matches.
int FilterTypeIndex(const QString &column);
// True when the text names one of the sixteen columns, ignoring letter case: the only
// names that may stand in SQL as column names.
bool IsFilterTypeColumn(const QString &column);
// The canonical spelling of a column name given in any case; empty when not a position.
QString CanonicalFilterTypeColumn(const QString &column);
QString RemoveAmpersands(const QString &text);
