#pragma once
// A registry of translation variables: names bound to string variables that the translator fills.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class TranslatorStrings : public QObject {
    Q_OBJECT
public:
    explicit TranslatorStrings(QObject *parent = nullptr);

    // Binds name to variable; a name already held (letter case ignored) keeps its place and takes the new variable.
    void Add(const QString &name, QString *variable);
    void Clear();

    bool contains(const QString &name) const;
    QStringList names() const;
    // Stores value in the variable bound to name; an unknown name changes nothing and gives false.
    bool setValue(const QString &name, const QString &value);

private:
    struct Entry {
        QString name;
        QString *variable;
    };
    QVector<Entry> m_entries;
    QHash<QString, int> m_index; // folded name -> position in m_entries
};
