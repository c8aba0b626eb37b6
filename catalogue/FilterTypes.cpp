#include "catalogue/FilterTypes.h"

#include "catalogue/MainVariables.h"

std::array<TFilterType, 16> FilterTypes = {{
    {"AGUA", {}},     {"AR_1", {}},     {"AR_2", {}},     {"BOMBA", {}},
    {"BYPASS", {}},   {"COMB_1", {}},   {"COMB_2", {}},   {"DIRECAO", {}},
    {"HIDR_INT", {}}, {"HIDR_EXT", {}}, {"LUBRIF", {}},   {"PRECARGA", {}},
    {"SEDIMENT", {}}, {"SUCCAO", {}},   {"TOMADA", {}},   {"TRANS", {}},
}};

void SetFilterTypeCaptions()
{
    const QString *captions[16] = {&CONST_AGUA,     &CONST_ARPRIM,   &CONST_ARSEC, &CONST_ARCAB,
                                   &CONST_LUBRBYP,  &CONST_COMB1,    &CONST_COMB2, &CONST_DIRECAO,
                                   &CONST_HIDR_INT, &CONST_HIDR_EXT, &CONST_LUBR,  &CONST_ARCOND,
                                   &CONST_SEDIM,    &CONST_SUCCAO,   &CONST_TOMADA, &CONST_TRANSM};
    for (int i = 0; i < 16; ++i)
        FilterTypes[i].Caption = *captions[i];
}

QString FilterTypeCaption(const QString &column)
{
    const int i = FilterTypeIndex(column);
    return i > 0 ? FilterTypes[i - 1].Caption : QString();
}

int FilterTypeIndex(const QString &column)
{
    for (int i = 0; i < 16; ++i)
        if (column == QLatin1String(FilterTypes[i].Column))
            return i + 1;
    return 0;
}

QString CanonicalFilterTypeColumn(const QString &column)
{
    const QString trimmed = column.trimmed();
    for (const TFilterType &t : FilterTypes)
        if (trimmed.compare(QLatin1String(t.Column), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.Column);
    return QString();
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
