// Translator and TranslatorStrings: the file layout, the property alias table, what may never change,
// variable registries, and files that are missing or broken.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "platform/common/Exception.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

// A component of our own with a published caption, like the navigation bar's groups, and a
// non-presentation text that a translation file must never reach.
class CaptionedComponent : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(QString Sql MEMBER m_sql)
    Q_PROPERTY(QStringList Strings MEMBER m_strings)
public:
    using QFrame::QFrame;
    // Default text that Caption reads and writes through the MEMBER property; the alias test
    // expects the file's Caption to land here, because the component publishes a Caption property.
    QString m_caption = QStringLiteral("design");
    // A text that is not for presentation; both propertyAliases and lists set Sql in the file and
    // expect this value to stay as it is.
    QString m_sql = QStringLiteral("select * from filtro");
    // String-list property that lists edits by Index/Value lines or empties with a CDATA section;
    // it starts with two entries so that index 1 can be replaced and index -1 has nothing to hit.
    QStringList m_strings = {QStringLiteral("a"), QStringLiteral("b")};
};

namespace {

// The declaration names ISO-8859-1 so that the parser decodes the single bytes written by
// toLatin1; badFiles also writes it alone, or in front of broken markup, to make a damaged file.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// Writes body (given as text) as an ISO-8859-1 file, the way the translation files are kept.
QString writeLatin1(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    // Every test shares one temporary directory, so a name reused by a later call points at the
    // same file, and Truncate drops the earlier content.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The declaration goes in as raw bytes, and the body is encoded with toLatin1, so characters
    // such as ç and õ become one byte each, matching the declared encoding.
    f.write(kDeclaration + body.toLatin1());
    // Returns the path so that callers can pass it straight to LoadFile.
    return path;
}

// Searches all descendants by object name; a missing object stops the whole run with qFatal
// instead of returning null, so no later check dereferences a null pointer.
template <typename T> T *child(QObject *root, const char *name)
{
    T *o = root->findChild<T *>(QLatin1String(name));
    if (!o)
        qFatal("no %s", name);
    return o;
}

// The window the main fixture translates: one component of each kind the windows use.
struct Window {
    // Root of the translated tree; its object name FormTeste is matched by the element formteste,
    // which differs only in letter case.
    QWidget form;
    // Starts empty and is registered by address, so the translator can write only through the
    // registry pointer.
    QString constSim;
    // Also empty; the file's const_nao entry, in lower case, must reach it and turn its three
    // escaped line breaks into CR LF pairs.
    QString constNao;
    // Registered but named nowhere in the file, so it shows that untouched variables keep their
    // text.
    QString constAviso = QStringLiteral("Aviso...");
    // Zero rows and three columns; the grid's header captions live in this model, so the test
    // reads them back here and checks that an out-of-range column index adds no column.
    QStandardItemModel model {0, 3};

    Window()
    {
        // Matched case-insensitively against the fixture's formteste element.
        form.setObjectName(QStringLiteral("FormTeste"));
        form.setWindowTitle(QStringLiteral("design"));
        auto *label = new QLabel(QStringLiteral("design"), &form);
        label->setObjectName(QStringLiteral("Label1"));
        auto *button = new QPushButton(QStringLiteral("design"), &form);
        button->setObjectName(QStringLiteral("Button1"));
        auto *group = new QGroupBox(QStringLiteral("design"), &form);
        group->setObjectName(QStringLiteral("GroupBox1"));
        auto *check = new QCheckBox(QStringLiteral("design"), group);
        check->setObjectName(QStringLiteral("CheckBox1"));
        auto *menu = new QMenu(QStringLiteral("design"), &form);
        // Must match the fixture's element name, apart from letter case, exactly as spelled.
        menu->setObjectName(QStringLiteral("Sistama1"));
        // Parented to the form, so findChild can reach it; adding it to the menu alone would not
        // make it a child.
        auto *action = new QAction(QStringLiteral("design"), &form);
        action->setObjectName(QStringLiteral("VersaoSistema"));
        menu->addAction(action);
        auto *combo = new QComboBox(&form);
        combo->setObjectName(QStringLiteral("ComboBox1"));
        // Each item gets data so the test can confirm that translation changes only the text: item
        // 2 keeps 30.
        combo->addItem(QStringLiteral("A"), 10);
        combo->addItem(QStringLiteral("B"), 20);
        combo->addItem(QStringLiteral("C"), 30);
        // The current index is set to 2 before translation; the test expects it to be 2
        // afterwards.
        combo->setCurrentIndex(2);
        auto *list = new QListWidget(&form);
        list->setObjectName(QStringLiteral("ListBox1"));
        // Two items, while the file's CDATA gives three lines, so the list has to be rebuilt to
        // the file's length.
        list->addItems({QStringLiteral("x"), QStringLiteral("y")});
        auto *memo = new QPlainTextEdit(QStringLiteral("l0\nl1\nl2"), &form);
        memo->setObjectName(QStringLiteral("Memo1"));
        auto *grid = new QTableView(&form);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        // Three headers against file indexes 0, 2 and 7: column 1 keeps "modelo" and index 7
        // changes nothing.
        model.setHorizontalHeaderLabels({QStringLiteral("marca"), QStringLiteral("modelo"), QStringLiteral("motor")});
        grid->setModel(&model);
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(QStringLiteral("Edit1"));
        // The registry is an ordinary child object, so the file's Variables element reaches it by
        // object name, and its Item children carry Name and Value.
        auto *registry = new TranslatorStrings(&form);
        registry->setObjectName(QStringLiteral("Variables"));
        registry->Add(QStringLiteral("CONST_SIM"), &constSim);
        registry->Add(QStringLiteral("CONST_NAO"), &constNao);
        // Three registrations, which names() must still report after the file lists an
        // unregistered name and a nameless item.
        registry->Add(QStringLiteral("CONST_AVISO"), &constAviso);
        // Owned by the window but a window of its own: it translates itself.
        auto *dialog = new QDialog(&form);
        // Matched by the root-level FormOutra element, which the test expects to leave this
        // dialog's title empty.
        dialog->setObjectName(QStringLiteral("FormOutra"));
        auto *dialogLabel = new QLabel(QStringLiteral("design"), dialog);
        dialogLabel->setObjectName(QStringLiteral("LabelDialog"));
    }
};

// Element and attribute names differ in case from the objects (formteste, LABEL1, caption, HINT).
// The file also sets attributes that must be ignored (Enabled, Visible, objectName, Name,
// styleSheet), gives indexes that are out of range or not numbers, and names a component that does
// not exist. In the raw string, each backslash-n is two characters of text, not a line break.
const char *const kMainFixture = R"(<Traducao>
  <FormOutra Caption="not this one"/>
  <formteste Caption="Aplicações" Hint="Dica da janela" Enabled="false">
    <LABEL1 caption="Rótulo\nsegunda\nterceira" HINT="Dica do rótulo"/>
    <Button1 Caption="&amp;Fechar" Enabled="False" Visible="false" objectName="Invadido" Name="Invadido"
             styleSheet="color: red" ToolTip="Fecha a janela"/>
    <GroupBox1 Caption="  Veículo  ">
      <CheckBox1 Caption="Ativo"/>
    </GroupBox1>
    <Sistama1 Caption="&amp;Sistema"/>
    <VersaoSistema Caption="Sobre o sistema" Hint="Versão do programa"/>
    <ComboBox1>
      <Items>
        <Item Index="0" Value="Todos"/>
        <Item Index="2" Value="Nenhum"/>
        <Item Index="9" Value="fora da lista"/>
        <Item Index="x" Value="sem número"/>
      </Items>
    </ComboBox1>
    <ListBox1>
      <Items><![CDATA[um
dois
três
]]></Items>
    </ListBox1>
    <Memo1><Lines><Item Index="1" Value="linha um"/></Lines></Memo1>
    <DBGrid1>
      <Columns>
        <Item Index="0" Caption="Marca"/>
        <Item Index="2" Caption="Motor\ndo\nveículo"/>
        <Item Index="7" Caption="fora"/>
      </Columns>
    </DBGrid1>
    <Edit1 Text="Aplicação" PlaceholderText="Procure aqui"/>
    <Componente9 Caption="não existe"/>
    <LabelDialog Caption="not this one"/>
    <Variables Name="Invadido">
      <Item Name="CONST_SIM" Value="Sim"/>
      <Item Name="const_nao" Value="Linha 1\nLinha 2\nLinha 3"/>
      <Item Name="CONST_NAOREGISTRADA" Value="ignorada"/>
      <Item Value="sem nome"/>
    </Variables>
  </formteste>
</Traducao>
)";

} // namespace

// Each private slot is one test, and a slot with the _data suffix supplies the rows for the slot
// of the same name.
class TestTranslator : public QObject {
    Q_OBJECT

private:
    // Shared by every test; QTemporaryDir removes it and its files when the test object is
    // destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Names are compared without regard to case. Registering a name again swaps in the new
    // variable but keeps the first spelling and position. An empty name or a null pointer
    // registers nothing.
    void registry()
    {
        QString a, b, c;
        TranslatorStrings strings;
        strings.Add(QStringLiteral("CONST_A"), &a);
        strings.Add(QStringLiteral("CONST_B"), &b);
        strings.Add(QStringLiteral("const_a"), &c); // re-registered: same place, new variable
        // An empty name is refused, so names() still lists only the two entries.
        strings.Add(QString(), &a);
        // A null address is refused as well, which is why contains reports false for CONST_NULL.
        strings.Add(QStringLiteral("CONST_NULL"), nullptr);
        QCOMPARE(strings.names(), QStringList({QStringLiteral("CONST_A"), QStringLiteral("CONST_B")}));
        QVERIFY(strings.contains(QStringLiteral("Const_B")));
        QVERIFY(!strings.contains(QStringLiteral("CONST_NULL")));

        // The value goes to c, the variable last registered under this name, and a stays empty;
        // setValue returns true only for a registered name.
        QVERIFY(strings.setValue(QStringLiteral("CONST_A"), QStringLiteral("novo")));
        QCOMPARE(c, QStringLiteral("novo"));
        QVERIFY(a.isEmpty());
        QVERIFY(!strings.setValue(QStringLiteral("CONST_Z"), QStringLiteral("x")));

        // Clear drops all registrations without touching the variables, so afterwards setValue
        // fails and b is left empty.
        strings.Clear();
        QVERIFY(strings.names().isEmpty());
        QVERIFY(!strings.setValue(QStringLiteral("CONST_B"), QStringLiteral("x")));
        QVERIFY(b.isEmpty());
    }

    void translatesWindow()
    {
        // The fixture source is UTF-8, so it is decoded first; writeLatin1 then stores each
        // accented letter as one byte.
        const QString path = writeLatin1(m_dir, QStringLiteral("main.xml"), QString::fromUtf8(kMainFixture));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The literal is split because a hex escape keeps taking hex digits, so \xf5 followed
            // directly by e would read as one larger escape.
            QVERIFY(f.readAll().contains("Aplica\xe7\xf5"
                                         "es")); // really ISO-8859-1 bytes
        }
        Window w;
        Translator translator;
        translator.setObjectName(QStringLiteral("JvTranslator1"));
        // LoadFile parses the file and keeps the document in memory; Translate applies it
        // afterwards.
        translator.LoadFile(path);
        QVERIFY(translator.loaded());
        QCOMPARE(translator.fileName(), path);
        translator.Translate(&w.form);

        QCOMPARE(w.form.windowTitle(), QStringLiteral("Aplicações"));
        QCOMPARE(w.form.toolTip(), QStringLiteral("Dica da janela"));
        // The file says Enabled="false" for the window, but enabled state is never taken from a
        // translation file.
        QVERIFY(w.form.isEnabled());

        // Per the file, the first backslash-n of a caption becomes a real line break and the next
        // one stays as the two characters.
        auto *label = child<QLabel>(&w.form, "Label1");
        QCOMPARE(label->text(), QStringLiteral("Rótulo\nsegunda\\nterceira")); // only the first "\n" breaks
        QCOMPARE(label->toolTip(), QStringLiteral("Dica do rótulo"));

        auto *button = child<QPushButton>(&w.form, "Button1");
        // The file's &amp; is an XML entity, so the text arrives with a plain &, ready as a
        // mnemonic marker.
        QCOMPARE(button->text(), QStringLiteral("&Fechar"));
        QCOMPARE(button->toolTip(), QStringLiteral("Fecha a janela"));
        // Enabled, Visible and styleSheet from the file are all ignored for the button.
        QVERIFY(button->isEnabled());
        QVERIFY(!button->isHidden());
        QVERIFY(button->styleSheet().isEmpty());
        // Both objectName and Name said Invadido, on the button and on the registry, and no object
        // anywhere below the form may have taken that name.
        QVERIFY(!w.form.findChild<QObject *>(QStringLiteral("Invadido")));

        // Spaces around the caption are kept as written, not trimmed.
        QCOMPARE(child<QGroupBox>(&w.form, "GroupBox1")->title(), QStringLiteral("  Veículo  "));
        QCOMPARE(child<QCheckBox>(&w.form, "CheckBox1")->text(), QStringLiteral("Ativo"));
        auto *menu = child<QMenu>(&w.form, "Sistama1");
        QCOMPARE(menu->title(), QStringLiteral("&Sistema"));
        // A menu's caption shows in its title and in the text of its menu action.
        QCOMPARE(menu->menuAction()->text(), QStringLiteral("&Sistema"));
        auto *action = child<QAction>(&w.form, "VersaoSistema");
        QCOMPARE(action->text(), QStringLiteral("Sobre o sistema"));
        QCOMPARE(action->toolTip(), QStringLiteral("Versão do programa"));

        // Index/Value lines change existing items in place: data and the current item stay.
        auto *combo = child<QComboBox>(&w.form, "ComboBox1");
        // Index 9 is out of range and "x" is not a number; both lines are skipped, so the count
        // stays at 3 and item 1 keeps "B".
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Todos"));
        QCOMPARE(combo->itemText(1), QStringLiteral("B"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Nenhum"));
        QCOMPARE(combo->itemData(2).toInt(), 30);
        QCOMPARE(combo->currentIndex(), 2);

        auto *list = child<QListWidget>(&w.form, "ListBox1");
        // Three lines in the CDATA give three items: the newline after "três" adds no empty fourth
        // item.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(2)->text(), QStringLiteral("três"));

        QCOMPARE(child<QPlainTextEdit>(&w.form, "Memo1")->toPlainText(), QStringLiteral("l0\nlinha um\nl2"));

        QCOMPARE(w.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Marca"));
        // Column 1 has no entry in the file and keeps its design caption.
        QCOMPARE(w.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("modelo"));
        // Column captions follow the same rule as labels: only the first escape becomes a line
        // break.
        QCOMPARE(w.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Motor\ndo\\nveículo"));
        // The entry with index 7 added no column.
        QCOMPARE(w.model.columnCount(), 3);

        auto *edit = child<QLineEdit>(&w.form, "Edit1");
        QCOMPARE(edit->text(), QStringLiteral("Aplicação"));
        QCOMPARE(edit->placeholderText(), QStringLiteral("Procure aqui"));

        // Every "\n" of a variable becomes CR LF; unknown names change nothing; untouched ones keep their text.
        QCOMPARE(w.constSim, QStringLiteral("Sim"));
        QCOMPARE(w.constNao, QStringLiteral("Linha 1\r\nLinha 2\r\nLinha 3"));
        QCOMPARE(w.constAviso, QStringLiteral("Aviso..."));
        auto *registry = child<TranslatorStrings>(&w.form, "Variables");
        // An unregistered name in the file registers nothing, and the nameless item is dropped, so
        // three names remain.
        QVERIFY(!registry->contains(QStringLiteral("CONST_NAOREGISTRADA")));
        QCOMPARE(registry->names().size(), 3);

        // The dialog is a window of its own, so neither the root-level FormOutra element nor
        // LabelDialog inside formteste was applied while translating the form.
        auto *dialog = child<QDialog>(&w.form, "FormOutra");
        QCOMPARE(dialog->windowTitle(), QString());
        QCOMPARE(child<QLabel>(dialog, "LabelDialog")->text(), QStringLiteral("design"));
    }

    // Each row builds a one-component window, writes one attribute with the value Traduzido, and
    // reads one Qt property back.
    void propertyAliases_data()
    {
        QTest::addColumn<QString>("kind");      // the component; "window" and "dialog" are the translated window
        QTest::addColumn<QString>("attribute"); // as the file names it
        QTest::addColumn<QString>("property");  // the Qt property read back
        QTest::addColumn<QString>("expected");  // "=" : the value written

        QTest::newRow("Caption window") << "window"
                                        << "Caption"
                                        << "windowTitle"
                                        << "=";
        QTest::newRow("Caption dialog") << "dialog"
                                        << "Caption"
                                        << "windowTitle"
                                        << "=";
        // The MDI row translates the content widget of a sub-window, which must take the caption
        // and pass it on to its sub-window's title.
        QTest::newRow("Caption MDI content") << "mdi"
                                             << "Caption"
                                             << "windowTitle"
                                             << "=";
        // Title is a second alias for a window's title.
        QTest::newRow("Title window") << "window"
                                      << "Title"
                                      << "windowTitle"
                                      << "=";
        QTest::newRow("Hint window") << "window"
                                     << "Hint"
                                     << "toolTip"
                                     << "=";
        QTest::newRow("Caption label") << "label"
                                       << "Caption"
                                       << "text"
                                       << "=";
        // Attribute names are matched without regard to case.
        QTest::newRow("CAPTION label") << "label"
                                       << "CAPTION"
                                       << "text"
                                       << "=";
        QTest::newRow("Caption button") << "button"
                                        << "Caption"
                                        << "text"
                                        << "=";
        QTest::newRow("Caption tool button") << "toolbutton"
                                             << "Caption"
                                             << "text"
                                             << "=";
        QTest::newRow("Caption check box") << "checkbox"
                                           << "Caption"
                                           << "text"
                                           << "=";
        QTest::newRow("Caption radio button") << "radio"
                                              << "Caption"
                                              << "text"
                                              << "=";
        // On a line edit, Caption is another name for its text.
        QTest::newRow("Caption line edit") << "lineedit"
                                           << "Caption"
                                           << "text"
                                           << "=";
        QTest::newRow("Caption group box") << "groupbox"
                                           << "Caption"
                                           << "title"
                                           << "=";
        QTest::newRow("Caption menu") << "menu"
                                      << "Caption"
                                      << "title"
                                      << "=";
        QTest::newRow("Caption action") << "action"
                                        << "Caption"
                                        << "text"
                                        << "=";
        // Caption reaches the component's own published Caption property.
        QTest::newRow("Caption own component") << "own"
                                               << "Caption"
                                               << "Caption"
                                               << "=";
        QTest::newRow("Title group box") << "groupbox"
                                         << "Title"
                                         << "title"
                                         << "=";
        QTest::newRow("Hint label") << "label"
                                    << "Hint"
                                    << "toolTip"
                                    << "=";
        QTest::newRow("Hint action") << "action"
                                     << "Hint"
                                     << "toolTip"
                                     << "=";
        QTest::newRow("Text line edit") << "lineedit"
                                        << "Text"
                                        << "text"
                                        << "=";
        // A Qt property name also works directly, in any letter case, as the TOOLTIP and whatsthis
        // rows show.
        QTest::newRow("text button") << "button"
                                     << "text"
                                     << "text"
                                     << "=";
        QTest::newRow("toolTip direct") << "label"
                                        << "TOOLTIP"
                                        << "toolTip"
                                        << "=";
        QTest::newRow("statusTip action") << "action"
                                          << "StatusTip"
                                          << "statusTip"
                                          << "=";
        QTest::newRow("whatsThis button") << "button"
                                          << "whatsthis"
                                          << "whatsThis"
                                          << "=";
        QTest::newRow("placeholderText") << "lineedit"
                                         << "PlaceholderText"
                                         << "placeholderText"
                                         << "=";

        // Never changed, whatever the file says.
        QTest::newRow("Caption on a plain frame") << "frame"
                                                  << "Caption"
                                                  << "Caption"
                                                  << "";
        // From here on, the rows expect the design value. On the plain frame that value is "":
        // QFrame has no Caption, the file must not add one, and reading a missing property gives
        // an empty string.
        QTest::newRow("enabled") << "button"
                                 << "Enabled"
                                 << "enabled"
                                 << "true";
        QTest::newRow("visible") << "action"
                                 << "Visible"
                                 << "visible"
                                 << "true";
        // The component stays named C1 under both objectName and Name.
        QTest::newRow("objectName") << "label"
                                    << "objectName"
                                    << "objectName"
                                    << "C1";
        QTest::newRow("Name") << "label"
                              << "Name"
                              << "objectName"
                              << "C1";
        QTest::newRow("styleSheet") << "label"
                                    << "styleSheet"
                                    << "styleSheet"
                                    << "";
        // Even the window's own object name stays Form1.
        QTest::newRow("objectName of window") << "window"
                                              << "ObjectName"
                                              << "objectName"
                                              << "Form1";
        // A published property that is not presentation text is left alone.
        QTest::newRow("own non-text property") << "own"
                                               << "Sql"
                                               << "Sql"
                                               << "select * from filtro";
        QTest::newRow("inputMask") << "lineedit"
                                   << "InputMask"
                                   << "inputMask"
                                   << "";
        // An unknown attribute changes nothing; the label's text, read back here, keeps "design".
        QTest::newRow("unknown property") << "label"
                                          << "Espessura"
                                          << "text"
                                          << "design";
    }

    void propertyAliases()
    {
        QFETCH(QString, kind);
        QFETCH(QString, attribute);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        const QString value = QStringLiteral("Traduzido");
        // The "=" marker stands for "expect the value that was written".
        if (expected == QLatin1String("="))
            expected = value;

        // The window owns every component built below, so each row cleans up when it ends.
        std::unique_ptr<QWidget> window;
        QMdiArea *area = nullptr;
        if (kind == QLatin1String("dialog")) {
            // The dialog and MDI rows need their own root types; the MDI root gets an area as its
            // central widget.
            window = std::make_unique<QDialog>();
        } else if (kind == QLatin1String("mdi")) {
            window = std::make_unique<QMainWindow>();
            area = new QMdiArea(window.get());
            static_cast<QMainWindow *>(window.get())->setCentralWidget(area);
        } else {
            window = std::make_unique<QWidget>();
        }
        // The name Form1 matches the wrapper element that the nested components use.
        window->setObjectName(QStringLiteral("Form1"));
        QObject *target = window.get();
        if (kind == QLatin1String("mdi")) {
            // The content gets its parent from addSubWindow, which wraps it in a QMdiSubWindow.
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("Form2"));
            area->addSubWindow(content);
            target = content;
        } else if (kind == QLatin1String("label"))
            target = new QLabel(QStringLiteral("design"), window.get());
        else if (kind == QLatin1String("button"))
            target = new QPushButton(QStringLiteral("design"), window.get());
        else if (kind == QLatin1String("toolbutton"))
            target = new QToolButton(window.get());
        else if (kind == QLatin1String("checkbox"))
            target = new QCheckBox(window.get());
        else if (kind == QLatin1String("radio"))
            target = new QRadioButton(window.get());
        else if (kind == QLatin1String("lineedit"))
            target = new QLineEdit(window.get());
        else if (kind == QLatin1String("groupbox"))
            target = new QGroupBox(window.get());
        else if (kind == QLatin1String("menu"))
            target = new QMenu(window.get());
        else if (kind == QLatin1String("action"))
            target = new QAction(window.get());
        else if (kind == QLatin1String("own"))
            target = new CaptionedComponent(window.get());
        else if (kind == QLatin1String("frame"))
            target = new QFrame(window.get());
        // The root, or the MDI content, is addressed by a root-level element with its own object
        // name; every other component is named C1 and nested under Form1.
        const bool isWindow = target == window.get() || kind == QLatin1String("mdi");
        if (!isWindow)
            target->setObjectName(QStringLiteral("C1"));

        // For example, label with Hint gives <Form1><C1 Hint="Traduzido"/></Form1>, while the MDI
        // row gives <Form2 Caption="Traduzido"/>.
        const QString element = isWindow ? QStringLiteral("<%1 %2=\"%3\"/>").arg(target->objectName(), attribute, value)
                                         : QStringLiteral("<Form1><C1 %1=\"%2\"/></Form1>").arg(attribute, value);
        Translator translator;
        // The outer T element names no object; the lookup below it still finds Form1 or Form2, as
        // windowElement shows for nested elements.
        translator.LoadFile(writeLatin1(m_dir, QStringLiteral("alias.xml"), QStringLiteral("<T>%1</T>").arg(element)));
        // Ordinary components and the root are translated from the root window, but the MDI
        // content is passed directly, since it is translated as a window of its own.
        translator.Translate(target == window.get() || !isWindow ? window.get() : target);

        // The property is looked up by name, so for the own component this reads the Q_PROPERTY
        // Caption, not a Qt built-in property.
        QCOMPARE(target->property(property.toLatin1().constData()).toString(), expected);
        if (kind == QLatin1String("mdi"))
            QCOMPARE(area->subWindowList().first()->windowTitle(), value);
    }

    // These rows fix how a window's object name selects its element.
    void windowElement_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("expected");

        // The root element itself can be the window's element.
        QTest::newRow("root element itself") << "FormA"
                                             << "raiz";
        QTest::newRow("letter case ignored") << "FORMA"
                                             << "raiz";
        // The part after the first underscore is dropped: forma_3 becomes forma, which matches
        // FormA.
        QTest::newRow("suffix after underscore") << "forma_3"
                                                 << "raiz";
        // FormB appears twice, and the one nested under Grupo and Mais comes first in depth-first
        // order, ahead of the shallower sibling that follows.
        QTest::newRow("first in depth-first order") << "FormB"
                                                    << "fundo primeiro";
        // FormB_x_y is cut at its first underscore to FormB.
        QTest::newRow("only the first underscore counts") << "FormB_x_y"
                                                          << "fundo primeiro";
        QTest::newRow("no element") << "FormC"
                                    << "design";
        // FormA3_ keeps FormA3 before the underscore, and no element has that name.
        QTest::newRow("underscore suffix is not the name") << "FormA3_"
                                                           << "design";
        // An empty part before the underscore matches nothing.
        QTest::newRow("nothing before the underscore") << "_FormA"
                                                       << "design";
        QTest::newRow("empty name") << ""
                                    << "design";
    }

    void windowElement()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, expected);
        Translator translator;
        // FormB appears twice, at different depths, so the rows above can show which one wins.
        translator.LoadFile(writeLatin1(m_dir, QStringLiteral("lookup.xml"), QStringLiteral(R"(
<FormA Caption="raiz">
  <Grupo><Mais><FormB Caption="fundo primeiro"/></Mais></Grupo>
  <FormB Caption="raso depois"/>
</FormA>)")));
        QWidget window;
        window.setObjectName(objectName);
        // The design title is what stays when no element matches.
        window.setWindowTitle(QStringLiteral("design"));
        translator.Translate(&window);
        QCOMPARE(window.windowTitle(), expected);
    }

    void lists()
    {
        Translator translator;
        // Combo1 gives fewer lines than the box has and Combo2 gives more; Own1 mixes a caption, a
        // forbidden Sql and list items; Own2 has an empty CDATA section.
        translator.LoadFile(writeLatin1(m_dir, QStringLiteral("lists.xml"), QStringLiteral(R"(
<Form1>
  <Combo1><Items>
    <![CDATA[primeiro
segundo]]>
  </Items></Combo1>
  <Combo2><ITEMS><![CDATA[um
dois
três
quatro]]></ITEMS></Combo2>
  <Own1 Caption="Própria" Sql="drop table filtro">
    <Strings><Item index="1" value="bê"/><Item Index="-1" Value="x"/></Strings>
  </Own1>
  <Own2><Strings><![CDATA[]]></Strings></Own2>
</Form1>)")));
        QWidget window;
        window.setObjectName(QStringLiteral("Form1"));
        // Three items, with data 7 on item 0; the two-line CDATA must shrink it to two.
        auto *shorter = new QComboBox(&window);
        shorter->setObjectName(QStringLiteral("Combo1"));
        shorter->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        shorter->setItemData(0, 7);
        // One item, which the four-line CDATA must grow to four.
        auto *longer = new QComboBox(&window);
        longer->setObjectName(QStringLiteral("Combo2"));
        longer->addItem(QStringLiteral("a"));
        // Own1 takes its Caption, ignores Sql, applies the index-1 item given in lower case, and
        // skips index -1.
        auto *own = new CaptionedComponent(&window);
        own->setObjectName(QStringLiteral("Own1"));
        // Own2's empty CDATA section must leave its list empty.
        auto *emptied = new CaptionedComponent(&window);
        emptied->setObjectName(QStringLiteral("Own2"));
        translator.Translate(&window);

        // A CDATA section gives the whole list.
        QCOMPARE(shorter->count(), 2);
        QCOMPARE(shorter->itemText(0), QStringLiteral("primeiro"));
        QCOMPARE(shorter->itemText(1), QStringLiteral("segundo"));
        // Item 0 keeps its data, so the text is replaced in place rather than the box being
        // cleared and refilled.
        QCOMPARE(shorter->itemData(0).toInt(), 7);
        QCOMPARE(longer->count(), 4);
        QCOMPARE(longer->itemText(3), QStringLiteral("quatro"));

        QCOMPARE(own->m_strings, QStringList({QStringLiteral("a"), QStringLiteral("bê")}));
        QCOMPARE(own->m_caption, QStringLiteral("Própria"));
        QCOMPARE(own->m_sql, QStringLiteral("select * from filtro"));
        QVERIFY(emptied->m_strings.isEmpty());
    }

    // Each row gives a file that cannot be loaded and a fragment that must appear in the error
    // message.
    void badFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // written unless the row is about a missing file
        QTest::addColumn<QString>("message");  // a fragment of the error

        // The missing row writes nothing, so its empty bytes are never used.
        QTest::newRow("missing") << "missing.xml" << QByteArray() << "não existe";
        // The path is made a directory, so the file exists but cannot be read.
        QTest::newRow("folder") << "folder" << QByteArray() << "não pôde ser lido";
        QTest::newRow("empty") << "empty.xml" << QByteArray("") << "danificado";
        QTest::newRow("declaration only") << "decl.xml" << kDeclaration << "danificado";
        QTest::newRow("unclosed") << "unclosed.xml" << QByteArray(kDeclaration + "<A><B Caption=\"x\"></A>")
                                  << "danificado";
        // These bytes are written raw, not through writeLatin1, so this row has no declaration at
        // all.
        QTest::newRow("two roots") << "roots.xml" << QByteArray("<A/><B/>") << "danificado";
        QTest::newRow("not xml") << "text.xml" << QByteArray("Caption=nada") << "danificado";
        // The declaration names an encoding that does not exist.
        QTest::newRow("unknown encoding")
            << "enc.xml" << QByteArray("<?xml version=\"1.0\" encoding=\"x-nada\"?><A/>") << "danificado";
    }

    // A good file is loaded first, so that a failed load can be shown to leave the previous
    // document and file name in place.
    void badFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);

        const QString good = writeLatin1(m_dir, QStringLiteral("good.xml"), QStringLiteral("<Form1 Caption=\"bom\"/>"));
        Translator translator;
        translator.LoadFile(good);
        // With the file gone, the Translate call below can only use the document held in memory.
        QFile::remove(good); // the document is kept in memory, not read again

        const QString path = m_dir.filePath(name);
        // Clears any file left by an earlier run under the same name in the shared directory.
        QFile::remove(path);
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(m_dir.path()).mkpath(name));
        } else if (name != QLatin1String("missing.xml")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        try {
            translator.LoadFile(path);
            // Reached only if LoadFile returned normally; QFAIL records the failure and leaves the
            // test.
            QFAIL("no exception");
        } catch (const Exception &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The message must name the file as well as describe the problem.
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        }
        // After a failed load, fileName still reports the good file.
        QCOMPARE(translator.fileName(), good);
        QWidget window;
        window.setObjectName(QStringLiteral("Form1"));
        translator.Translate(&window);
        // "bom" comes from the document loaded earlier, proving it is still in use.
        QCOMPARE(window.windowTitle(), QStringLiteral("bom"));
    }

    // With nothing loaded, Translate changes nothing, and a null root is accepted.
    void nothingLoaded()
    {
        Translator translator;
        QVERIFY(!translator.loaded());
        QWidget window;
        window.setObjectName(QStringLiteral("Form1"));
        window.setWindowTitle(QStringLiteral("design"));
        translator.Translate(&window);
        translator.Translate(nullptr);
        QCOMPARE(window.windowTitle(), QStringLiteral("design"));

        translator.LoadFile(writeLatin1(m_dir, QStringLiteral("c.xml"), QStringLiteral("<Form1 Caption=\"x\"/>")));
        // Clear drops the document and the file name, so Translate becomes a no-op again.
        translator.Clear();
        QVERIFY(!translator.loaded());
        QVERIFY(translator.fileName().isEmpty());
        translator.Translate(&window);
        QCOMPARE(window.windowTitle(), QStringLiteral("design"));
    }

    void hostileFiles()
    {
        // Deep nesting is read without recursion, and nesting that names no objects goes nowhere.
        const int depth = 50000;
        // The real Label1 entry comes first, ahead of 50,000 nested Label1 elements with no
        // attributes; the label must end up with "raso".
        QString deep = QStringLiteral("<Form1><Label1 Caption=\"raso\"/>");
        for (int i = 0; i < depth; ++i)
            deep += QStringLiteral("<Label1>");
        for (int i = 0; i < depth; ++i)
            deep += QStringLiteral("</Label1>");
        deep += QStringLiteral("</Form1>");
        Translator translator;
        translator.LoadFile(writeLatin1(m_dir, QStringLiteral("deep.xml"), deep));
        QWidget window;
        window.setObjectName(QStringLiteral("Form1"));
        auto *label = new QLabel(&window);
        label->setObjectName(QStringLiteral("Label1"));
        translator.Translate(&window);
        QCOMPARE(label->text(), QStringLiteral("raso"));

        // 4 × 1024 × 1024 = 4,194,304 characters; the caption must arrive at full length.
        const QString huge(4 * 1024 * 1024, QLatin1Char('z'));
        translator.LoadFile(writeLatin1(m_dir, QStringLiteral("huge.xml"),
                                        QStringLiteral("<Form1><Label1 Caption=\"%1\"/></Form1>").arg(huge)));
        translator.Translate(&window);
        QCOMPARE(label->text().size(), huge.size());
    }
};

// Builds a main that creates the application object widgets need and runs each private slot,
// feeding the rows from the _data slots.
QTEST_MAIN(TestTranslator)
#include "tst_translator.moc"
