/*
 * Declares the program-wide strings that the main window's translation pass fills, one per
 * registry name. It also declares the lookup and registration of these strings. They stay empty
 * until RegisterMainVariables has given them to a translator's string list and a translation file
 * has been applied, so code that reads them earlier gets empty text. The filter-position captions,
 * the report texts and the dialog button captions are copied from them after each pass, not read
 * live.
 */
#pragma once
// The main window's translation variables, filled by every translation pass.
#include <QString>

#include <utility>

class TranslatorStrings;

// Joined with CONST_0 to form the application and window title after each translation pass.
extern QString CONST_A;
extern QString CONST_0;
extern QString CONST_1;
extern QString CONST_2;
extern QString CONST_3;
extern QString CONST_4;
extern QString CONST_5;
extern QString CONST_6;
extern QString CONST_7;
extern QString CONST_9;
extern QString CONST_11;
extern QString CONST_12;
extern QString CONST_20;
extern QString CONST_21;
extern QString CONST_22;
extern QString CONST_23;
extern QString CONST_24;
extern QString CONST_25;
extern QString CONST_26;
extern QString CONST_27;
extern QString CONST_001;
extern QString CONST_002;
extern QString CONST_003;
extern QString CONST_004;
extern QString CONST_005;
extern QString CONST_006;
extern QString CONST_007;
extern QString CONST_008;
extern QString CONST_009;
// CONST_100 to CONST_105 go, in this order, to the reports as their lines.
extern QString CONST_100;
extern QString CONST_101;
extern QString CONST_102;
extern QString CONST_103;
extern QString CONST_104;
extern QString CONST_105;
// Shown with CONST_5 in the question asked before the program exits.
extern QString CONST_SAIDA;
// First of the sixteen position captions; their order matters to SetFilterTypeCaptions.
extern QString CONST_AGUA;
extern QString CONST_ARPRIM;
extern QString CONST_ARSEC;
extern QString CONST_ARCAB;
extern QString CONST_LUBRBYP;
extern QString CONST_COMB1;
extern QString CONST_COMB2;
extern QString CONST_DIRECAO;
extern QString CONST_HIDR_INT;
extern QString CONST_HIDR_EXT;
extern QString CONST_LUBR;
extern QString CONST_ARCOND;
extern QString CONST_SEDIM;
extern QString CONST_SUCCAO;
extern QString CONST_TOMADA;
extern QString CONST_TRANSM;
extern QString CONST_CONFEXCLUSAO;
extern QString CONST_PR1;
extern QString CONST_RA;
extern QString CONST_PR2;
extern QString CONST_UR;
extern QString CONST_INS;
extern QString CONST_EXC;
extern QString CONST_ALT;
extern QString CONST_INI;
extern QString CONST_CONT;
extern QString CONST_TERM;
extern QString CONST_EXAT;
extern QString CONST_PESQ;
extern QString CONST_FECH;
// With CONST_NAO and CONST_CANCELAR, these become the captions of the message dialog buttons and
// the reports' yes, no and cancel texts.
extern QString CONST_SIM;
extern QString CONST_NAO;
extern QString CONST_OK;
extern QString CONST_CANCELAR;
// The file dialogs' types that Qt's own translations lack.
extern QString CONST_UNIDADE;
extern QString CONST_PASTA;
extern QString CONST_ATALHO;
extern QString CONST_DESCONHECIDO;
extern QString CONST_MARCA;
extern QString CONST_MODELO;
extern QString CONST_MOTOR;
extern QString CONST_ANO;
extern QString CONST_FILTRO;
extern QString CONST_NUMOEM;
extern QString CONST_OEM;
extern QString CONST_PRECO;

// The seven message-dialog texts live with the dialogs; these name them here.
QString *MainVariable(const char *name);

// Registers the 85 variables with the registry, in their order.
void RegisterMainVariables(TranslatorStrings *registry);
