// Windows-1252 and ISO-8859-1 text both ways, and where a text leaves Windows-1252; what a code page cannot hold
// becomes "?".
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>

#include "platform/os/Os.h"

namespace os {

namespace {

const char *const kWindows1252 = "windows-1252";

// Code page 1252 from 0x80 to 0x9F; the five undefined bytes keep their C1 control, as Windows does.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isPair(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

qsizetype codePointCount(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (isPair(text, i))
            ++i;
    }
    return n;
}

bool haveIcu1252()
{
    static const bool valid = QStringEncoder(kWindows1252).isValid() && QStringDecoder(kWindows1252).isValid();
    return valid;
}

} // namespace

namespace detail {

QByteArray toWindows1252Table(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isPair(text, i)) {
            out.append('?');
            ++i;
            continue;
        }
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char byte = '?';
        for (int k = 0; k < 32; ++k) {
            if (kHigh[k] == u) {
                byte = char(0x80 + k);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

QString fromWindows1252Table(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b)));
    }
    return out;
}

} // namespace detail

qsizetype firstOutsideWindows1252(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            continue;
        if (std::find(std::begin(kHigh), std::end(kHigh), u) == std::end(kHigh))
            return i;
    }
    return -1;
}

QByteArray toWindows1252(const QString &text)
{
    // Latin-1 text outside the C1 range is the same in both code pages: no converter is
    // needed, and audit lines are nearly always such text.
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0xFF || (u >= 0x80 && u < 0xA0)) {
            plain = false;
            break;
        }
    }
    if (plain || !haveIcu1252())
        return detail::toWindows1252Table(text);
    QStringEncoder encoder(kWindows1252);
    QByteArray raw = encoder(text);
    // ICU writes SUB (0x1A) for what it cannot encode and drops default-ignorable
    // characters; one byte per character lets us put "?" in both places.
    if (raw.size() != codePointCount(text))
        return detail::toWindows1252Table(text);
    qsizetype j = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++j) {
        const bool pair = isPair(text, i);
        if (raw.at(j) == '\x1A' && (pair || text.at(i).unicode() != 0x1A))
            raw[j] = '?';
        if (pair)
            ++i;
    }
    return raw;
}

QString fromWindows1252(const QByteArray &bytes)
{
    if (!haveIcu1252())
        return detail::fromWindows1252Table(bytes);
    QStringDecoder decoder(kWindows1252);
    return decoder(bytes);
}

QByteArray toLatin1(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Latin1);
    const QByteArray raw = encoder(text);
    // Qt's Latin-1 encoder gives one "?" per UTF-16 unit; a character outside the BMP gets one.
    if (raw.size() != text.size() || codePointCount(text) == text.size())
        return raw;
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(raw.at(i));
        if (isPair(text, i))
            ++i;
    }
    return out;
}

QString fromLatin1(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Latin1);
    return decoder(bytes);
}

} // namespace os
