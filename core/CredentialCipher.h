#pragma once
// TBCRYPT: the string cipher both programs share for the stored update-server credentials.
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

class TBCRYPT : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint16 Key READ key WRITE SetKey)
    Q_PROPERTY(QString InString READ inString WRITE setInString)
    Q_PROPERTY(QString OutString READ GetOutString WRITE setOutString)
    Q_PROPERTY(bool AlphaMode READ alphaMode WRITE setAlphaMode)

public:
    enum tmode { MODE_ENCRYPT, MODE_DECRYPT };
    Q_ENUM(tmode)

    explicit TBCRYPT(QObject *owner = nullptr);

    static quint16 defaultKey();

    quint16 key() const { return m_key; }
    void SetKey(quint16 key);
    QString inString() const { return m_in; }
    void setInString(const QString &s);
    QString GetOutString() const;
    void setOutString(const QString &s);
    tmode mode() const { return m_mode; }
    void setMode(tmode m) { m_mode = m; }
    bool alphaMode() const { return m_alpha; }
    void setAlphaMode(bool on) { m_alpha = on; }

    QString EncryptText(const QString &text) const;
    QString DecryptText(const QString &text) const;

    // The transforms. The alpha cipher is its own inverse for the same seed.
    QString AlphaCipher(const QString &text, quint16 seed) const;
    static QString KeyStreamEncrypt(const QString &text, quint16 key);
    static QString KeyStreamDecrypt(const QString &text, quint16 key);

    bool inCharSet(uint byteValue) const;

private:
    quint16 m_key;
    QString m_in;
    QString m_out;
    tmode m_mode = MODE_ENCRYPT;
    bool m_alpha = true;
    std::array<std::uint8_t, 32> m_charSet;
};

// Quilinst's helper: EncryptText with a default cipher.
QString EncryptString(const QString &text);
