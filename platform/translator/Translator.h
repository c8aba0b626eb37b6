#pragma once
// Applies a translation file to windows: texts of windows, their components and variable registries.
//
// Layout read: the window's element is the first element, depth first from the root (root included),
// whose name equals the window's objectName ignoring case (only the part before the first "_" counts).
// Its attributes set presentation properties of the window; each child element names an object below
// the window (objectName, case ignored) and translates it the same way, or names a list of the object:
//   Items / Lines / Strings   children <X Index="n" Value="text"/>, or a first child CDATA with all lines
//   Columns                   children <Item Index="n" Caption="title"/>: header titles of an item view
// The element of a TranslatorStrings holds children <X Name="CONST_..." Value="text"/>.
//
// Attribute names, with the Qt property each one sets (the first the object has):
//   Caption  windowTitle on windows (the translated window, dialogs, MDI contents);
//            otherwise an own Caption property, then title (group boxes, menus), then text
//   Hint     toolTip
//   Title    title, then windowTitle
//   any other name: the Qt property of that name, if presentation text
// Only presentation texts are ever set: caption, text, title, windowTitle, toolTip, statusTip,
// whatsThis, placeholderText, and the lists above. Anything else is skipped without a message.
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

class Translator : public QObject {
    Q_OBJECT
public:
    explicit Translator(QObject *parent = nullptr);

    // Reads a translation file; on any error throws Exception and keeps the document loaded before.
    void LoadFile(const QString &fileName);
    void Clear();
    bool loaded() const { return !m_nodes.empty(); }
    QString fileName() const { return m_fileName; }

    // Translates window from its element of the loaded document; does nothing without one.
    void Translate(QObject *window);
    // Translates root from the first element named elementName (case ignored).
    void TranslateObject(QObject *root, const QString &elementName);

private:
    struct Node {
        QString name;
        QVector<QPair<QString, QString>> attributes;
        QVector<int> children;
        bool cdataFirst = false; // the first content of the element is a CDATA section
        QString cdata;
    };

    void apply(QObject *target, const Node &node, bool isWindow);
    bool applyList(QObject *target, const Node &node);
    bool applyColumns(QObject *target, const Node &node);
    void applyVariables(QObject *registry, const Node &node);

    std::vector<Node> m_nodes;         // in document order; m_nodes[0] is the root element
    QHash<QString, int> m_firstByName; // folded element name -> first node of that name
    QString m_fileName;
};
