/*
 * Binds case-insensitive names to caller-owned QString variables and writes translated values into
 * them by name. Entries keep insertion order in a vector, with a hash from the folded name to each
 * position. Only pointers are stored, so each bound variable must outlive its entry or be dropped
 * by Clear before it goes away.
 */
#include "platform/translator/TranslatorStrings.h"

namespace {

QString key(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

TranslatorStrings::TranslatorStrings(QObject *parent) : QObject(parent) {}

void TranslatorStrings::Add(const QString &name, QString *variable)
{
    if (name.isEmpty() || !variable)
        return;
    // Adding a name again rebinds it, and the stored name keeps its first spelling.
    const auto it = m_index.constFind(key(name));
    if (it != m_index.constEnd()) {
        m_entries[*it].variable = variable;
        return;
    }
    m_index.insert(key(name), int(m_entries.size()));
    m_entries.append({name, variable});
}

void TranslatorStrings::Clear()
{
    m_entries.clear();
    m_index.clear();
}

bool TranslatorStrings::contains(const QString &name) const
{
    return m_index.contains(key(name));
}

QStringList TranslatorStrings::names() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        result.append(e.name);
    return result;
}

bool TranslatorStrings::setValue(const QString &name, const QString &value)
{
    const auto it = m_index.constFind(key(name));
    if (it == m_index.constEnd())
        return false;
    *m_entries[*it].variable = value;
    return true;
}
