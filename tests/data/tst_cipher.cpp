// The credential cipher: round trips, stability, the character-set rule.
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

#include "core/CredentialCipher.h"

class TestCipher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover empty text, all 95 printable ASCII characters, both ends of the 16-bit key range,
    // non-Latin letters, control characters and a 380-character text (95 × 4), so the round trip
    // is checked well past the printable range.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QString printable;
        for (int c = 0x20; c < 0x7F; ++c)
            printable += QChar(c);
        QTest::newRow("empty") << QString() << int(TBCRYPT::defaultKey());
        QTest::newRow("printable ascii") << printable << int(TBCRYPT::defaultKey());
        QString reversed = printable;
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("printable ascii reversed") << reversed << 1;
        QTest::newRow("key 0") << printable << 0;
        QTest::newRow("key 65535") << printable << 65535;
        QTest::newRow("latin-1 and beyond") << QStringLiteral("Peça ação Ωσ中") << int(TBCRYPT::defaultKey());
        QTest::newRow("longer than 255") << printable.repeated(4) << 777;
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x01") << 4242;
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        TBCRYPT c;
        c.SetKey(quint16(key));
        const QString enc = c.EncryptText(text);
        // Equal lengths mean the cipher maps each character to exactly one character, with nothing
        // added or dropped.
        QCOMPARE(enc.size(), text.size());
        QCOMPARE(c.DecryptText(enc), text);
        // Encrypting the same text again on the same object must give the same output, so no state
        // may carry over from one call to the next.
        QCOMPARE(c.EncryptText(text), enc); // reseeded at every call
    }

    void cipherChangesCredentials()
    {
        TBCRYPT c;
        const QString user = QStringLiteral("ftpuser2024");
        QVERIFY(c.EncryptText(user) != user);
        // The free EncryptString must agree with a freshly built TBCRYPT that uses its default
        // key.
        QCOMPARE(EncryptString(user), c.EncryptText(user));
    }

    void randomRoundTrips()
    {
        // The fixed seed 7 makes the 2000 cases identical on every run, so any failure can be
        // reproduced.
        QRandomGenerator rng(7);
        TBCRYPT c;
        for (int n = 0; n < 2000; ++n) {
            QString s;
            const int len = int(rng.bounded(40));
            for (int i = 0; i < len; ++i)
                s += QChar(ushort(0x20 + rng.bounded(0x5F)));
            // bounded(65536) draws from the whole quint16 range, key 0 and key 65535 included.
            c.SetKey(quint16(rng.bounded(65536)));
            QCOMPARE(c.DecryptText(c.EncryptText(s)), s);
        }
    }

    void outsideTableKeepsUpperCasedCharacter()
    {
        // Characters whose transform leaves the table stay as they were typed
        // (upper-cased, with the case bit of the input restored).
        TBCRYPT c;
        const QString in = QStringLiteral("{|}~\x7f\xe3");
        const QString out = c.EncryptText(in);
        for (int i = 0; i < in.size(); ++i)
            QVERIFY(out.at(i) == in.at(i) || (out.at(i) >= QLatin1Char('a') && out.at(i) <= QLatin1Char('z')));
        // The last input character must come out unchanged.
        QCOMPARE(out.at(5), QChar(0xe3));
    }

    void keyStreamRoundTrip()
    {
        TBCRYPT c;
        // With alpha mode off, the mixed text of letters, digits and punctuation must still change
        // and decrypt back.
        c.setAlphaMode(false);
        const QString text = QStringLiteral("The quick brown fox 0123456789 !\"#");
        const QString enc = c.EncryptText(text);
        QVERIFY(enc != text);
        QCOMPARE(enc.size(), text.size());
        QCOMPARE(c.DecryptText(enc), text);
    }

    // With the default mode, setInString encrypts; switching to MODE_DECRYPT and feeding the
    // result back must return the original.
    void properties()
    {
        TBCRYPT c;
        c.setInString(QStringLiteral("secret"));
        const QString enc = c.GetOutString();
        c.setMode(TBCRYPT::MODE_DECRYPT);
        c.setInString(enc);
        QCOMPARE(c.GetOutString(), QStringLiteral("secret"));
    }
};

// No QApplication is created, since the cipher needs no GUI.
QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
