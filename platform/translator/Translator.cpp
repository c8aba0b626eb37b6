/*
 * Reads a translation XML file into a flat list of nodes and applies its texts to a window's
 * object tree through Qt's property system. LoadFile parses the file with QXmlStreamReader into
 * Node records linked by child indexes and records the first element of each case-folded name.
 * Only a fully successful parse replaces the document held before. Translate and TranslateObject
 * find the window's element by name. apply then walks that element and the object tree together:
 * attributes become string property writes, list and column children go to applyList and
 * applyColumns, and a TranslatorStrings element goes to applyVariables. Any other child names an
 * object, which is searched for below the current target.
 */
#include "platform/translator/Translator.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QQueue>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QXmlStreamReader>

#include <optional>

#include "platform/common/Exception.h"
#include "platform/translator/TranslatorStrings.h"

namespace {

QString displayFile(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The only properties a translation file may change: texts the user reads.
bool isPresentationProperty(const char *name)
{
    // The comparison ignores case and is made against the name of the property actually found, not
    // the attribute name from the file.
    static const char *const allowed[] = {"caption", "text",      "title",     "windowTitle",
                                          "toolTip", "statusTip", "whatsThis", "placeholderText"};
    const QLatin1String n(name);
    for (const char *a : allowed) {
        if (n.compare(QLatin1String(a), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isListName(const QString &name)
{
    return sameName(name, u"Items") || sameName(name, u"Lines") || sameName(name, u"Strings");
}

// Other windows below the translated one (dialogs it owns, MDI children) translate themselves.
// Menus are popups and so windows to Qt, but they are components of the window.
bool isOtherWindow(const QObject *o)
{
    // Non-widget children such as actions or layouts are never treated as other windows, so the
    // search goes into them.
    if (!o->isWidgetType())
        return false;
    const auto *w = static_cast<const QWidget *>(o);
    // An MDI child is not a top-level window, so isWindow alone would let the search go into it.
    if (qobject_cast<const QMdiSubWindow *>(w))
        return true;
    return w->isWindow() && !qobject_cast<const QMenu *>(w);
}

// Breadth first, so of two objects with the same name the shallower one wins. Another window is
// skipped before its name is compared, so it is never the match itself, and nothing below it is
// searched.
QObject *findBelow(QObject *root, const QString &name)
{
    QQueue<QObject *> queue;
    for (QObject *c : root->children())
        queue.enqueue(c);
    while (!queue.isEmpty()) {
        QObject *o = queue.dequeue();
        if (isOtherWindow(o))
            continue;
        if (sameName(o->objectName(), name))
            return o;
        for (QObject *c : o->children())
            queue.enqueue(c);
    }
    return nullptr;
}

int findProperty(const QMetaObject *mo, const QString &name)
{
    // propertyCount includes inherited properties, so base-class properties such as QWidget's
    // toolTip are found too; the first match ignoring case is returned.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        if (QLatin1String(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Order matters, because applyAttribute takes the first candidate the object has that is writable
// and holds a string. Example: Caption on a QGroupBox that is not a window tries caption (absent),
// then title, which QGroupBox has.
QStringList propertyCandidates(const QString &attribute, bool isWindow)
{
    if (sameName(attribute, u"Caption")) {
        if (isWindow)
            return {QStringLiteral("windowTitle")};
        return {QStringLiteral("caption"), QStringLiteral("title"), QStringLiteral("text")};
    }
    if (sameName(attribute, u"Hint"))
        return {QStringLiteral("toolTip")};
    if (sameName(attribute, u"Title"))
        return {QStringLiteral("title"), QStringLiteral("windowTitle")};
    // Any other attribute name is tried as a property name just as it is. isPresentationProperty
    // filters it afterwards, so an attribute Name never reaches objectName.
    return {attribute};
}

// In a property's text only the first "\n" is a line break; Qt widgets break lines on LF alone.
QString propertyText(QString value)
{
    // Example: the text A\nB\nC, with backslash-n as two characters, becomes A, a line feed, then
    // B\nC with the second escape left as typed.
    const qsizetype at = value.indexOf(QLatin1String("\\n"));
    if (at >= 0)
        value.replace(at, 2, QLatin1Char('\n'));
    return value;
}

void applyAttribute(QObject *target, const QString &attribute, const QString &value, bool isWindow)
{
    const QMetaObject *mo = target->metaObject();
    const QString text = propertyText(value);
    for (const QString &candidate : propertyCandidates(attribute, isWindow)) {
        const int index = findProperty(mo, candidate);
        if (index < 0)
            continue;
        QMetaProperty p = mo->property(index);
        // Both the found property's name and its type are checked. A permitted name whose property
        // is not a writable QString is skipped, and the next candidate is tried.
        if (!isPresentationProperty(p.name()) || !p.isWritable() || p.metaType().id() != QMetaType::QString)
            continue;
        // A write that fails also falls through to the next candidate.
        if (p.write(target, text))
            return;
    }
}

// TStrings.Text semantics: a final line break ends the last line rather than starting a new one.
QStringList splitLines(QString text)
{
    // CR LF pairs are replaced first so that each pair gives one break, not two. Example: a CR LF
    // b LF becomes a LF b and then the lines [a, b]; a text that is only a line break gives no
    // lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

std::optional<QString> attributeOf(const QVector<QPair<QString, QString>> &attributes, QStringView name)
{
    for (const auto &a : attributes) {
        if (sameName(a.first, name))
            return a.second;
    }
    return std::nullopt;
}

std::optional<int> indexOf(const QVector<QPair<QString, QString>> &attributes)
{
    const std::optional<QString> text = attributeOf(attributes, u"Index");
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are allowed. Negative numbers parse here; applyList drops indexes outside
    // its lines.
    const int i = text->trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return i;
}

// Item lists are changed in place, so item data and the current item survive where lines survive.
template <typename Count, typename SetText, typename Append, typename RemoveLast>
void setItemLines(const QStringList &lines, Count count, SetText setText, Append append, RemoveLast removeLast)
{
    // Example: 3 items and 5 lines set 3 texts and append 2; 5 items and 3 lines set 3 texts and
    // remove the last 2. count is read again on each pass because removeLast changes it.
    const int kept = std::min<int>(count(), lines.size());
    for (int i = 0; i < kept; ++i)
        setText(i, lines.at(i));
    for (int i = kept; i < lines.size(); ++i)
        append(lines.at(i));
    while (count() > lines.size())
        removeLast();
}

} // namespace

Translator::Translator(QObject *parent) : QObject(parent) {}

void Translator::LoadFile(const QString &fileName)
{
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("Nenhum arquivo de tradução foi indicado."));
    QFile file(fileName);
    if (!file.exists())
        throw Exception(QStringLiteral("O arquivo de tradução \"%1\" não existe.").arg(displayFile(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("O arquivo de tradução \"%1\" não pôde ser lido: %2.")
                            .arg(displayFile(fileName), file.errorString()));
    const QByteArray bytes = file.readAll();
    // A read can fail after a successful open, so the device error is checked again after readAll.
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("O arquivo de tradução \"%1\" não pôde ser lido: %2.")
                            .arg(displayFile(fileName), file.errorString()));

    // The reader honours the encoding the declaration names.
    QXmlStreamReader reader(bytes);
    // With namespace processing off, a prefixed name such as x:Item is kept whole and compared as
    // written.
    reader.setNamespaceProcessing(false);
    // open is the stack of elements not yet closed. hasContent runs alongside it and records
    // whether each open element has seen a child element or non-blank text yet, which decides
    // whether a CDATA section is its first content.
    std::vector<Node> nodes;
    QHash<QString, int> firstByName;
    std::vector<int> open;
    std::vector<bool> hasContent;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const int index = int(nodes.size());
            // A child element counts as content, so a CDATA section after it no longer starts the
            // element's list text.
            if (!open.empty()) {
                nodes[open.back()].children.append(index);
                hasContent.back() = true;
            }
            Node node;
            node.name = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            node.attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute &a : attributes)
                node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            // Document order is depth-first order, so the first element of a name is the one searched for.
            const QString key = node.name.toCaseFolded();
            if (!firstByName.contains(key))
                firstByName.insert(key, index);
            nodes.push_back(std::move(node));
            open.push_back(index);
            hasContent.push_back(false);
            break;
        }
        case QXmlStreamReader::Characters: {
            // Whitespace-only text between elements is ignored, but a CDATA section of only spaces
            // still counts as content.
            if (open.empty() || (reader.isWhitespace() && !reader.isCDATA()))
                break;
            Node &node = nodes[open.back()];
            if (!hasContent.back()) {
                hasContent.back() = true;
                node.cdataFirst = reader.isCDATA();
                if (node.cdataFirst)
                    node.cdata = reader.text().toString();
            } else if (node.cdataFirst && reader.isCDATA() && node.children.isEmpty()) {
                node.cdata += reader.text();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            hasContent.pop_back();
            break;
        default:
            break;
        }
    }
    // A document with no element at all counts as damaged. The members are assigned only below, so
    // on any throw the document loaded before stays in force.
    if (reader.hasError() || nodes.empty())
        throw Exception(QStringLiteral("O arquivo de tradução \"%1\" está danificado: %2 (linha %3, coluna %4).")
                            .arg(displayFile(fileName),
                                 reader.hasError() ? reader.errorString() : QStringLiteral("nenhum elemento"))
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber()));

    m_nodes = std::move(nodes);
    m_firstByName = std::move(firstByName);
    m_fileName = fileName;
}

// After Clear, loaded() is false and Translate finds no element.
void Translator::Clear()
{
    m_nodes.clear();
    m_firstByName.clear();
    m_fileName.clear();
}

void Translator::Translate(QObject *window)
{
    if (!window)
        return;
    // Several instances of one window are told apart by a "_" suffix; they share its element.
    QString name = window->objectName();
    // Example: objectName Editor_2 looks up the element Editor. A name that starts with _ becomes
    // empty, and TranslateObject then does nothing.
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        name.truncate(underscore);
    TranslateObject(window, name);
}

void Translator::TranslateObject(QObject *root, const QString &elementName)
{
    if (!root || elementName.isEmpty())
        return;
    // Only the first element of that name in document order is looked up here; later elements of
    // the same name take effect only where they are nested inside an applied element.
    const int index = m_firstByName.value(elementName.toCaseFolded(), -1);
    if (index < 0)
        return;
    // isWindow true makes Caption set windowTitle on the root.
    apply(root, m_nodes[index], true);
}

void Translator::apply(QObject *target, const Node &node, bool isWindow)
{
    // An attribute with no matching writable text property changes nothing.
    for (const auto &a : node.attributes)
        applyAttribute(target, a.first, a.second, isWindow);
    // A registry's children are variable entries, not components, so no objects are searched for
    // below it.
    if (qobject_cast<TranslatorStrings *>(target)) {
        applyVariables(target, node);
        return;
    }
    // Components are searched for below the current target, not below the window, so the nesting
    // in the file must follow the object tree.
    for (int childIndex : node.children) {
        const Node &child = m_nodes[childIndex];
        // A list or column element the target cannot take falls through to the object search, so a
        // component named Items is still found.
        if (isListName(child.name) && applyList(target, child))
            continue;
        if (sameName(child.name, u"Columns") && applyColumns(target, child))
            continue;
        // Each step goes strictly down the object tree, so the recursion is as deep as the window at most.
        if (QObject *component = findBelow(target, child.name))
            apply(component, child, false);
    }
}

void Translator::applyVariables(QObject *registry, const Node &node)
{
    // apply calls this only after qobject_cast has matched TranslatorStrings.
    auto *strings = static_cast<TranslatorStrings *>(registry);
    for (int childIndex : node.children) {
        const Node &child = m_nodes[childIndex];
        const std::optional<QString> name = attributeOf(child.attributes, u"Name");
        const std::optional<QString> value = attributeOf(child.attributes, u"Value");
        // Entries lacking Name or Value are skipped, and setValue ignores names the registry does
        // not hold.
        if (!name || !value)
            continue;
        QString text = *value;
        // Every escape becomes CR LF here, unlike property texts, where only the first becomes LF.
        text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
        strings->setValue(*name, text);
    }
}

bool Translator::applyList(QObject *target, const Node &node)
{
    // lines holds the target's current lines. A list whose first content is CDATA replaces them
    // all; otherwise each child with an in-range Index replaces one line and the rest stay.
    // Example: current [a, b] with children Index 1 Value B and Index 5 Value X gives [a, B].
    auto newLines = [&](QStringList lines) {
        if (node.cdataFirst)
            return splitLines(node.cdata);
        for (int childIndex : node.children) {
            const Node &child = m_nodes[childIndex];
            const std::optional<int> i = indexOf(child.attributes);
            const std::optional<QString> value = attributeOf(child.attributes, u"Value");
            if (i && value && *i >= 0 && *i < lines.size())
                lines[*i] = *value;
        }
        return lines;
    };

    if (auto *combo = qobject_cast<QComboBox *>(target)) {
        QStringList lines;
        for (int i = 0; i < combo->count(); ++i)
            lines.append(combo->itemText(i));
        // Changed in place, so items keep their data and the current index stays where its row
        // survives.
        setItemLines(
            newLines(lines), [combo] { return combo->count(); },
            [combo](int i, const QString &t) { combo->setItemText(i, t); },
            [combo](const QString &t) { combo->addItem(t); }, [combo] { combo->removeItem(combo->count() - 1); });
        return true;
    }
    if (auto *list = qobject_cast<QListWidget *>(target)) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        setItemLines(
            newLines(lines), [list] { return list->count(); },
            [list](int i, const QString &t) { list->item(i)->setText(t); },
            [list](const QString &t) { list->addItem(t); }, [list] { delete list->takeItem(list->count() - 1); });
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(target)) {
        const QStringList lines = newLines(plain->toPlainText().split(QLatin1Char('\n')));
        plain->setPlainText(lines.join(QLatin1Char('\n')));
        return true;
    }
    // setPlainText drops any rich formatting the editor had.
    if (auto *rich = qobject_cast<QTextEdit *>(target)) {
        const QStringList lines = newLines(rich->toPlainText().split(QLatin1Char('\n')));
        rich->setPlainText(lines.join(QLatin1Char('\n')));
        return true;
    }
    const QMetaObject *mo = target->metaObject();
    // Other objects take the list through a QStringList property named like the element, for
    // example Items, ignoring case. Without such a property false is returned, and apply searches
    // for a component of that name instead.
    const int index = findProperty(mo, node.name);
    if (index < 0)
        return false;
    QMetaProperty p = mo->property(index);
    if (!p.isWritable() || p.metaType().id() != QMetaType::QStringList)
        return false;
    p.write(target, newLines(p.read(target).toStringList()));
    return true;
}

bool Translator::applyColumns(QObject *target, const Node &node)
{
    // Only table and tree views are handled; any other target returns false and is searched as a
    // component.
    if (!qobject_cast<QTableView *>(target) && !qobject_cast<QTreeView *>(target))
        return false;
    QAbstractItemModel *model = static_cast<QAbstractItemView *>(target)->model();
    // A view without a model accepts the element and changes nothing.
    if (!model)
        return true;
    for (int childIndex : node.children) {
        const Node &child = m_nodes[childIndex];
        const std::optional<int> i = indexOf(child.attributes);
        // Caption is preferred, and Value is the fallback.
        std::optional<QString> caption = attributeOf(child.attributes, u"Caption");
        if (!caption)
            caption = attributeOf(child.attributes, u"Value");
        if (i && caption)
            model->setHeaderData(*i, Qt::Horizontal, propertyText(*caption), Qt::DisplayRole);
    }
    return true;
}
