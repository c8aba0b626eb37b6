// The translation loader applied to a window with the kinds of components the program has.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/common/Exception.h"
#include "platform/translator/Translator.h"
#include "platform/translator/TranslatorStrings.h"

#include "tests/fuzz/FuzzSupport.h"

namespace {

// Receives the text for CONST_SIM; it lives at namespace scope so the pointer handed to
// TranslatorStrings stays valid for the whole run.
QString g_variable;

// Built once on the first call and never deleted, so every input is applied to the same window,
// including whatever earlier inputs left in it.
QWidget *window()
{
    static QWidget *w = [] {
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("FormMainCatalogo"));
        auto *layout = new QVBoxLayout(form);
        auto *label = new QLabel(QStringLiteral("Label1"), form);
        label->setObjectName(QStringLiteral("Label1"));
        layout->addWidget(label);
        auto *button = new QPushButton(QStringLiteral("Button1"), form);
        button->setObjectName(QStringLiteral("Button1"));
        layout->addWidget(button);
        auto *combo = new QComboBox(form);
        combo->setObjectName(QStringLiteral("ComboBox1"));
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        layout->addWidget(combo);
        auto *list = new QListWidget(form);
        list->setObjectName(QStringLiteral("ListBox1"));
        list->addItems({QStringLiteral("x"), QStringLiteral("y")});
        layout->addWidget(list);
        auto *memo = new QPlainTextEdit(form);
        memo->setObjectName(QStringLiteral("Memo1"));
        layout->addWidget(memo);
        auto *grid = new QTableView(form);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        // The grid gets a 2 by 3 model, so it has headers and cells to translate.
        grid->setModel(new QStandardItemModel(2, 3, grid));
        layout->addWidget(grid);
        auto *bar = new QMenuBar(form);
        QMenu *menu = bar->addMenu(QStringLiteral("&Sistema"));
        menu->setObjectName(QStringLiteral("Sistama1"));
        menu->addAction(QStringLiteral("Saida"))->setObjectName(QStringLiteral("Saida1"));
        // A TranslatorStrings child named Variables maps CONST_SIM to g_variable, so translations
        // can reach plain strings as well as widgets.
        auto *variables = new TranslatorStrings(form);
        variables->setObjectName(QStringLiteral("Variables"));
        variables->Add(QStringLiteral("CONST_SIM"), &g_variable);
        return form;
    }();
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Set before QApplication exists, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    // The window is made here, before the first input, rather than inside a measured run.
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = writeInput("translation.xml", data, size);
    Translator translator;
    try {
        // An input that LoadFile refuses with an Exception ends the run quietly; any other
        // exception or a crash is a finding.
        translator.LoadFile(file);
    } catch (const Exception &) {
        return 0;
    }
    // The whole window is translated first, then again through the form's object name.
    translator.Translate(window());
    translator.TranslateObject(window(), QStringLiteral("FormMainCatalogo"));
    return 0;
}
