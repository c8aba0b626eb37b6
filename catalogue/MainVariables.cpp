/*
 * Defines the main window's translation variables and a table pairing each with its registry name,
 * which matches its variable name. The table also carries the dialog texts kept in DialogTexts
 * under their bare names, so one registration covers both. MainVariable looks a name up in the
 * table. RegisterMainVariables hands each entry to a translator's string list, then the update
 * module's texts. The main window calls it before each translation pass, so that pass fills these
 * strings.
 */
#include "catalogue/MainVariables.h"

#include <cstring>

#include "platform/translator/TranslatorStrings.h"

#include "core/Messages.h"

#include "update/UpdateTexts.h"

// Each variable starts as an empty string and gets its text only from a translation pass.
QString CONST_A;
QString CONST_0;
QString CONST_1;
QString CONST_2;
QString CONST_3;
QString CONST_4;
QString CONST_5;
QString CONST_6;
QString CONST_7;
QString CONST_9;
QString CONST_11;
QString CONST_12;
QString CONST_20;
QString CONST_21;
QString CONST_22;
QString CONST_23;
QString CONST_24;
QString CONST_25;
QString CONST_26;
QString CONST_27;
QString CONST_001;
QString CONST_002;
QString CONST_003;
QString CONST_004;
QString CONST_005;
QString CONST_006;
QString CONST_007;
QString CONST_008;
QString CONST_009;
QString CONST_100;
QString CONST_101;
QString CONST_102;
QString CONST_103;
QString CONST_104;
QString CONST_105;
QString CONST_SAIDA;
// The sixteen filter-position captions, in the order SetFilterTypeCaptions pairs with
// FilterPositions::Columns.
QString CONST_AGUA;
QString CONST_ARPRIM;
QString CONST_ARSEC;
QString CONST_ARCAB;
QString CONST_LUBRBYP;
QString CONST_COMB1;
QString CONST_COMB2;
QString CONST_DIRECAO;
QString CONST_HIDR_INT;
QString CONST_HIDR_EXT;
QString CONST_LUBR;
QString CONST_ARCOND;
QString CONST_SEDIM;
QString CONST_SUCCAO;
QString CONST_TOMADA;
QString CONST_TRANSM;
QString CONST_CONFEXCLUSAO;
QString CONST_PR1;
QString CONST_RA;
QString CONST_PR2;
QString CONST_UR;
QString CONST_INS;
QString CONST_EXC;
QString CONST_ALT;
QString CONST_INI;
QString CONST_CONT;
QString CONST_TERM;
QString CONST_EXAT;
QString CONST_PESQ;
QString CONST_FECH;
QString CONST_SIM;
QString CONST_NAO;
QString CONST_OK;
QString CONST_CANCELAR;
QString CONST_UNIDADE;
QString CONST_PASTA;
QString CONST_ATALHO;
QString CONST_DESCONHECIDO;
QString CONST_MARCA;
QString CONST_MODELO;
QString CONST_MOTOR;
QString CONST_ANO;
QString CONST_FILTRO;
QString CONST_NUMOEM;
QString CONST_OEM;
QString CONST_PRECO;

namespace {

// name is the registry key the translation file uses; variable is the string the translator writes
// into.
struct Entry {
    const char *name;
    QString *variable;
};

// The table is a function-local static with static storage, so the pointers it hands out stay
// valid for the whole run; the entry count is returned through count.
const Entry *entries(int *count)
{
    // Entries are registered in this order; the DialogTexts ones sit among them under names
    // without their namespace.
    static const Entry table[] = {
        {"CONST_A", &CONST_A},
        {"CONST_0", &CONST_0},
        {"CONST_1", &CONST_1},
        {"CONST_2", &CONST_2},
        {"CONST_3", &CONST_3},
        {"CONST_4", &CONST_4},
        {"CONST_5", &CONST_5},
        {"CONST_6", &CONST_6},
        {"CONST_7", &CONST_7},
        {"CONST_9", &CONST_9},
        {"CONST_11", &CONST_11},
        {"CONST_12", &CONST_12},
        {"CONST_20", &CONST_20},
        {"CONST_21", &CONST_21},
        {"CONST_22", &CONST_22},
        {"CONST_23", &CONST_23},
        {"CONST_24", &CONST_24},
        {"CONST_25", &CONST_25},
        {"CONST_26", &CONST_26},
        {"CONST_27", &CONST_27},
        {"CONST_001", &CONST_001},
        {"CONST_002", &CONST_002},
        {"CONST_003", &CONST_003},
        {"CONST_004", &CONST_004},
        {"CONST_005", &CONST_005},
        {"CONST_006", &CONST_006},
        {"CONST_007", &CONST_007},
        {"CONST_008", &CONST_008},
        {"CONST_009", &CONST_009},
        {"CONST_100", &CONST_100},
        {"CONST_101", &CONST_101},
        {"CONST_102", &CONST_102},
        {"CONST_103", &CONST_103},
        {"CONST_104", &CONST_104},
        {"CONST_105", &CONST_105},
        {"CONST_SAIDA", &CONST_SAIDA},
        {"CONST_AGUA", &CONST_AGUA},
        {"CONST_ARPRIM", &CONST_ARPRIM},
        {"CONST_ARSEC", &CONST_ARSEC},
        {"CONST_ARCAB", &CONST_ARCAB},
        {"CONST_LUBRBYP", &CONST_LUBRBYP},
        {"CONST_COMB1", &CONST_COMB1},
        {"CONST_COMB2", &CONST_COMB2},
        {"CONST_DIRECAO", &CONST_DIRECAO},
        {"CONST_HIDR_INT", &CONST_HIDR_INT},
        {"CONST_HIDR_EXT", &CONST_HIDR_EXT},
        {"CONST_LUBR", &CONST_LUBR},
        {"CONST_ARCOND", &CONST_ARCOND},
        {"CONST_SEDIM", &CONST_SEDIM},
        {"CONST_SUCCAO", &CONST_SUCCAO},
        {"CONST_TOMADA", &CONST_TOMADA},
        {"CONST_TRANSM", &CONST_TRANSM},
        {"CONST_CONFEXCLUSAO", &CONST_CONFEXCLUSAO},
        {"CONST_PR1", &CONST_PR1},
        {"CONST_RA", &CONST_RA},
        {"CONST_PR2", &CONST_PR2},
        {"CONST_UR", &CONST_UR},
        {"CONST_INS", &CONST_INS},
        {"CONST_EXC", &CONST_EXC},
        {"CONST_ALT", &CONST_ALT},
        {"CONST_INI", &CONST_INI},
        {"CONST_CONT", &CONST_CONT},
        {"CONST_TERM", &CONST_TERM},
        {"CONST_EXAT", &CONST_EXAT},
        {"CONST_PESQ", &CONST_PESQ},
        {"CONST_FECH", &CONST_FECH},
        {"CONST_SIM", &CONST_SIM},
        {"CONST_NAO", &CONST_NAO},
        {"CONST_AVISO", &DialogTexts::CONST_AVISO},
        {"CONST_ERRO", &DialogTexts::CONST_ERRO},
        {"CONST_INFORM", &DialogTexts::CONST_INFORM},
        {"CONST_CONFIRM", &DialogTexts::CONST_CONFIRM},
        {"CONST_RETRY", &DialogTexts::CONST_RETRY},
        {"CONST_IGNORE", &DialogTexts::CONST_IGNORE},
        {"CONST_ABORTA", &DialogTexts::CONST_ABORTA},
        {"CONST_OK", &CONST_OK},
        {"CONST_CANCELAR", &CONST_CANCELAR},
        {"CONST_UNIDADE", &CONST_UNIDADE},
        {"CONST_PASTA", &CONST_PASTA},
        {"CONST_ATALHO", &CONST_ATALHO},
        {"CONST_DESCONHECIDO", &CONST_DESCONHECIDO},
        {"CONST_MARCA", &CONST_MARCA},
        {"CONST_MODELO", &CONST_MODELO},
        {"CONST_MOTOR", &CONST_MOTOR},
        {"CONST_ANO", &CONST_ANO},
        {"CONST_FILTRO", &CONST_FILTRO},
        {"CONST_NUMOEM", &CONST_NUMOEM},
        {"CONST_OEM", &CONST_OEM},
        {"CONST_PRECO", &CONST_PRECO},
        {"CONST_ERROBD", &DialogTexts::CONST_ERROBD},
        {"CONST_BDOCUPADO", &DialogTexts::CONST_BDOCUPADO},
        {"CONST_BDCHEIO", &DialogTexts::CONST_BDCHEIO},
        {"CONST_BDSOLEITURA", &DialogTexts::CONST_BDSOLEITURA},
        {"CONST_AUDITARQ", &DialogTexts::CONST_AUDITARQ},
        {"CONST_AUDITBD", &DialogTexts::CONST_AUDITBD},
        {"CONST_AUDITDEPOIS", &DialogTexts::CONST_AUDITDEPOIS},
        {"CONST_AUDITNOTA", &DialogTexts::CONST_AUDITNOTA},
    };
    *count = int(sizeof(table) / sizeof(table[0]));
    return table;
}

} // namespace

// A linear search compared with strcmp, so exact and case-sensitive. It returns the first match,
// or nullptr for an unknown name; name must not be null.
QString *MainVariable(const char *name)
{
    int n = 0;
    const Entry *t = entries(&n);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(t[i].name, name) == 0)
            return t[i].variable;
    return nullptr;
}

// Adds the table in its order, then the update module's texts. The main window calls this on each
// translation pass, so the same names are added again each time.
void RegisterMainVariables(TranslatorStrings *registry)
{
    int n = 0;
    const Entry *t = entries(&n);
    for (int i = 0; i < n; ++i)
        registry->Add(QString::fromLatin1(t[i].name), t[i].variable);
    RegisterUpdateTexts(registry);
}
