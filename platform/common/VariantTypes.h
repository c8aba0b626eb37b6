#pragma once
// Which C++ number type a variant holds: the one test of "is this value a number" for the data
// layer, the variant conversions and the statement builder.
#include <QMetaType>
#include <QVariant>

// Every signed and unsigned integer type, char included.
inline bool IsIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// double and float.
inline bool IsRealVariant(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

inline bool IsNumberVariant(const QVariant &value)
{
    return IsIntegerVariant(value) || IsRealVariant(value);
}
