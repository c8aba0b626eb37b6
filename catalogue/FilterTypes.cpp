/*
 * Keeps the table of filter positions. At static start-up each entry takes its column name from
 * FilterPositions::Columns. SetFilterTypeCaptions fills the captions later; they stay empty until
 * the translation variables are filled and it has run. Lookups by name are exact and 1-based; only
 * the check and the canonical spelling go through FilterPositions and ignore case.
 */
#include "catalogue/FilterTypes.h"

#include "catalogue/MainVariables.h"

std::array<TFilterType, FilterPositions::Count> FilterTypes = [] {
    std::array<TFilterType, FilterPositions::Count> types;
    for (size_t i = 0; i < types.size(); ++i)
        types[i].Column = FilterPositions::Columns[i];
    return types;
}();

void SetFilterTypeCaptions()
{
    // Entry i takes captions[i], so this list must keep the order of FilterPositions::Columns.
    const QString *captions[FilterPositions::Count] = {&CONST_AGUA,     &CONST_ARPRIM,   &CONST_ARSEC,  &CONST_ARCAB,
                                                       &CONST_LUBRBYP,  &CONST_COMB1,    &CONST_COMB2,  &CONST_DIRECAO,
                                                       &CONST_HIDR_INT, &CONST_HIDR_EXT, &CONST_LUBR,   &CONST_ARCOND,
                                                       &CONST_SEDIM,    &CONST_SUCCAO,   &CONST_TOMADA, &CONST_TRANSM};
    for (int i = 0; i < FilterPositions::Count; ++i)
        FilterTypes[i].Caption = *captions[i];
}

QString FilterTypeCaption(const QString &column)
{
    const int i = FilterTypeIndex(column);
    // 0 means no match; a match at i reads entry i - 1. For example, the first column gives 1 and
    // reads FilterTypes[0].
    return i > 0 ? FilterTypes[i - 1].Caption : QString();
}

int FilterTypeIndex(const QString &column)
{
    for (int i = 0; i < FilterPositions::Count; ++i)
        if (column == QLatin1String(FilterTypes[i].Column))
            return i + 1;
    return 0;
}

QString CanonicalFilterTypeColumn(const QString &column)
{
    return FilterPositions::CanonicalColumn(column);
}

bool IsFilterTypeColumn(const QString &column)
{
    return !CanonicalFilterTypeColumn(column).isEmpty();
}

QString RemoveAmpersands(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('&'));
    return t;
}
