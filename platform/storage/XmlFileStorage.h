#pragma once
// Settings held as nested XML elements in one file, addressed by backslash key paths.
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Paths: "Configuracao\FTPURL" is the element FTPURL inside Configuracao inside the root;
// a leading backslash and empty segments between names are ignored. The last segment names
// the value, so a trailing backslash addresses a value with an empty name.
// Names match ignoring letter case; blanks become "_"; anything else that cannot stand in an
// XML name is written as _xHHHH_ and read back to the same name.
// A value is an element without child elements; an element holding others is a folder.
// Every member may be called from any thread.
class XmlFileStorage : public QObject {
    Q_OBJECT
public:
    explicit XmlFileStorage(QObject *parent = nullptr);
    // Writes the file when modified, not read-only and a file name is set, unless destroyed
    // while an exception unwinds; never throws.
    ~XmlFileStorage() override;

    void setRootName(const QString &name);
    QString rootName() const;

    // A different name first writes unsaved changes to the old file, then the storage
    // mirrors the new one: its content when it exists (throws Exception when it cannot be
    // read; the storage is then empty and loadFailed() is true), else nothing.
    void setFileName(const QString &fileName);
    QString fileName() const;

    // Throws Exception naming the file and the reason; the storage is then empty. Only a
    // plain file is read (never a link, device or FIFO), nested at most kMaxDepth deep.
    void load();
    // Writes through a temporary file renamed over the old one; throws Exception on failure
    // (the old file is then whole), when read-only and when the file is not a plain file.
    void save();
    // True when the path names a plain file, or nothing at all.
    static bool isPlainFileOrMissing(const QString &fileName);
    // Elements nest at most this deep, the root included.
    static constexpr int kMaxDepth = 256;
    bool loadFailed() const;

    // Read-only: writes change the memory only and the file is never written.
    void setReadOnly(bool readOnly);
    bool readOnly() const;
    // On: every write that changes something saves at once. Off by default.
    void setAutoFlush(bool autoFlush);
    bool autoFlush() const;
    bool isModified() const;

    int tag() const;
    void setTag(int tag);

    bool valueExists(const QString &path) const;
    QString readString(const QString &path, const QString &def = QString()) const;
    // Text that is not a whole number (the empty text included) reads as -1.
    int readInteger(const QString &path, int def = 0) const;
    // TRUE/YES/Y and FALSE/NO/N in any case; other text is true when it is a non-zero number.
    bool readBoolean(const QString &path, bool def = false) const;
    double readFloat(const QString &path, double def = 0) const;
    QDateTime readDateTime(const QString &path, const QDateTime &def = QDateTime()) const;

    // Writes throw Exception when the path names a folder (or goes through a value), when
    // the text holds a character no XML file can hold (control characters), and when a name
    // could not be read back (longer than 4,096 characters as written) or the path nests
    // deeper than kMaxDepth.
    void writeString(const QString &path, const QString &value);
    void writeInteger(const QString &path, int value);
    void writeBoolean(const QString &path, bool value);
    void writeFloat(const QString &path, double value);
    // Local time as yyyy-MM-ddTHH:mm:ss.
    void writeDateTime(const QString &path, const QDateTime &value);
    // Removes the element the path names, with everything inside it.
    void deleteValue(const QString &path);
    // Names of the elements inside the folder the path names (all segments are folders).
    QStringList childNames(const QString &path) const;

    // The name as written in the file, and back; exposed for tests and diagnostics.
    static QString encodeName(const QString &name);
    static QString decodeName(const QString &encoded);

    struct Node;

private:
    const Node *findValue(const QString &path) const;
    const Node *findFolder(const QStringList &segments) const;
    void writeText(const QString &path, const QString &text);
    void loadLocked();
    void saveLocked();
    QByteArray serialize() const;

    mutable QMutex m_mutex;
    std::unique_ptr<Node> m_root;
    QString m_rootName;
    QString m_fileName;
    bool m_loadFailed = false;
    bool m_readOnly = false;
    bool m_autoFlush = false;
    bool m_modified = false;
    int m_tag = 0;
    int m_uncaughtAtCreation = 0;
};
