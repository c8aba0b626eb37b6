/*
 * TBCRYPT turns strings into other strings with one of two keyed transforms, picked by AlphaMode.
 * The alpha transform is reseeded on every call and maps each character on its own. The key-stream
 * transform carries a running state from character to character. The mode chooses whether
 * GetOutString encrypts or decrypts InString. EncryptString uses a fresh instance, so it always
 * works with the build's key and the alpha transform.
 */
#include "core/CredentialCipher.h"

#include <cstring>

#ifndef QUILVESTA_CIPHER_KEY
#error "QUILVESTA_CIPHER_KEY must be set by the build"
#endif

namespace {

// Bytes a transformed character may become. The blank-to-underscore range and the
// lower-case letters are in, so every printable ASCII character round-trips.
constexpr std::array<std::uint8_t, 32> kCharSet = {0x00, 0x00, 0x00, 0x00, // 0x00-0x1F
                                                   0xFF, 0xFF, 0xFF, 0xFF, // 0x20-0x3F
                                                   0xFF, 0xFF, 0xFF, 0xFF, // 0x40-0x5F
                                                   0xFE, 0xFF, 0xFF, 0x07, // 0x61-0x7A
                                                   0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr std::uint32_t kMultiplier = 134775813u;
constexpr std::uint16_t kStreamMul = 52845u;
constexpr std::uint16_t kStreamAdd = 22719u;

ushort upperAscii(ushort c)
{
    // Only the ASCII letters a to z are shifted; every other code passes as it is.
    return (c >= 'a' && c <= 'z') ? ushort(c - 32) : c;
}

} // namespace

TBCRYPT::TBCRYPT(QObject *owner)
    : QObject(owner),
      m_key(defaultKey()),
      m_in(QStringLiteral("Sample text")),
      m_charSet(kCharSet)
{}

quint16 TBCRYPT::defaultKey()
{
    // The build macro is cut to 16 bits.
    return quint16(QUILVESTA_CIPHER_KEY);
}

bool TBCRYPT::inCharSet(uint b) const
{
    // Byte b is allowed when bit (b & 7) of entry b >> 3 is set; b = 0x41, for example, tests bit
    // 1 of entry 8.
    return b < 256 && (m_charSet[b >> 3] >> (b & 7)) & 1;
}

void TBCRYPT::SetKey(quint16 key)
{
    if (key == m_key)
        return;
    m_key = key;
    (void)GetOutString();
}

void TBCRYPT::setInString(const QString &s)
{
    if (s != m_in)
        m_in = s;
}

QString TBCRYPT::GetOutString() const
{
    return m_mode == MODE_DECRYPT ? DecryptText(m_in) : EncryptText(m_in);
}

void TBCRYPT::setOutString(const QString &s)
{
    if (s != m_out)
        m_out = GetOutString();
}

QString TBCRYPT::EncryptText(const QString &text) const
{
    return m_alpha ? AlphaCipher(text, m_key) : KeyStreamEncrypt(text, m_key);
}

QString TBCRYPT::DecryptText(const QString &text) const
{
    return m_alpha ? AlphaCipher(text, m_key) : KeyStreamDecrypt(text, m_key);
}

QString TBCRYPT::AlphaCipher(const QString &text, quint16 seed) const
{
    // Reseeded at every call, so the same text always gives the same result.
    std::uint32_t state = seed;
    QString r(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The state wraps modulo 2^32, so the sequence for a seed is fixed.
        state = state * kMultiplier + 1u;
        // Because state is below 2^32, the product shifted right by 32 gives k from 0 to 30.
        const ushort k = ushort((std::uint64_t(state) * 31u) >> 32);
        const ushort in = text.at(i).unicode();
        const ushort u = upperAscii(in);
        if (u > 0xFF) {
            // Outside the byte range the character passes unchanged.
            r[i] = QChar(in);
            continue;
        }
        ushort c = u ^ k;
        // A result outside the set is dropped, and the upper-cased character is kept.
        if (!inCharSet(c))
            c = u;
        // A lower-case input gets bit 0x20 back on its output.
        if (in & 0x20)
            c |= 0x20;
        r[i] = QChar(c);
    }
    return r;
}

QString TBCRYPT::KeyStreamEncrypt(const QString &text, quint16 key)
{
    std::uint16_t running = key;
    QString r(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the low byte of each character is used; any higher byte is lost.
        const ushort in = text.at(i).unicode() & 0xFF;
        const ushort out = in ^ (running >> 8);
        r[i] = QChar(out);
        // The state advances with the output byte, which is the ciphertext. Decryption advances
        // with its input byte, the same ciphertext, so the two stay in step.
        running = std::uint16_t((out + running) * kStreamMul + kStreamAdd);
    }
    return r;
}

QString TBCRYPT::KeyStreamDecrypt(const QString &text, quint16 key)
{
    std::uint16_t running = key;
    QString r(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort in = text.at(i).unicode() & 0xFF;
        r[i] = QChar(ushort(in ^ (running >> 8)));
        running = std::uint16_t((in + running) * kStreamMul + kStreamAdd);
    }
    return r;
}

QString EncryptString(const QString &text)
{
    TBCRYPT cipher;
    return cipher.EncryptText(text);
}
