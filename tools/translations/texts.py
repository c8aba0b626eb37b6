# -*- coding: utf-8 -*-
"""Every translated text of the program: (Portuguese, English, Spanish).

WINDOWS maps a window's element name to its node:
  attrs      property -> texts, applied to the window itself
  children   component name -> node (same shape)
  lists      list property -> [texts, ...] (Item Index/Value)
  variables  [(name, texts), ...]: the node is a variable registry
"""


def t(pt, en, es):
    return (pt, en, es)


def caption(pt, en, es):
    return {"attrs": {"Caption": t(pt, en, es)}}


def hint(pt, en, es):
    return {"attrs": {"Hint": t(pt, en, es)}}


MAIN_VARIABLES = [
    ("CONST_A", t("Kestor", "Kestor", "Kestor")),
    ("CONST_0", t(" - Catálogo de Filtros", " - Filter Catalogue", " - Catálogo de Filtros")),
    ("CONST_1", t("Conversão - Consulta", "Conversion - View", "Conversión - Consulta")),
    ("CONST_2", t("Conversão - Alteração", "Conversion - Change", "Conversión - Modificación")),
    ("CONST_3", t("Conversão - Exclusão", "Conversion - Deletion", "Conversión - Exclusión")),
    ("CONST_4", t("Conversão - Inclusão", "Conversion - New", "Conversión - Inclusión")),
    ("CONST_5", t("Saída do programa", "Leaving the program", "Salida del programa")),
    ("CONST_6", t("Filtro %s não encontrado no catálogo.", "Filter %s was not found in the catalogue.",
                  "Filtro %s no encontrado en el catálogo.")),
    ("CONST_7", t("Números de fabricante", "Manufacturer numbers", "Números de fabricante")),
    ("CONST_9", t("O fabricante Kestor não pode ser informado aqui.", "The maker Kestor cannot be entered here.",
                  "El fabricante Kestor no puede ser informado aquí.")),
    ("CONST_11", t("Este número já está convertido para o filtro %s.", "This number is already converted to filter %s.",
                   "Este número ya está convertido para el filtro %s.")),
    ("CONST_12", t("Código de filtro não cadastrado.", "Filter code not registered.", "Código de filtro no registrado.")),
    ("CONST_20", t("Filtro - Alteração", "Filter - Change", "Filtro - Modificación")),
    ("CONST_21", t("Filtro - Exclusão", "Filter - Deletion", "Filtro - Exclusión")),
    ("CONST_22", t("Filtro - Consulta", "Filter - View", "Filtro - Consulta")),
    ("CONST_23", t("Filtro - Inclusão", "Filter - New", "Filtro - Inclusión")),
    ("CONST_24", t("Copiando imagens", "Copying pictures", "Copiando imágenes")),
    ("CONST_25", t("De:", "From:", "De:")),
    ("CONST_26", t("Para:", "To:", "Para:")),
    ("CONST_27", t("Este código de filtro já existe.", "This filter code already exists.", "Este código de filtro ya existe.")),
    ("CONST_001", t("Aplicação - Inclusão", "Application - New", "Aplicación - Inclusión")),
    ("CONST_002", t("Aplicação - Consulta", "Application - View", "Aplicación - Consulta")),
    ("CONST_003", t("Aplicação - Alteração", "Application - Change", "Aplicación - Modificación")),
    ("CONST_004", t("Aplicação - Exclusão", "Application - Deletion", "Aplicación - Exclusión")),
    ("CONST_005", t("&Excluir", "&Delete", "&Excluir")),
    ("CONST_006", t("Códigos de filtro", "Filter codes", "Códigos de filtro")),
    ("CONST_007", t("Nenhum filtro desta posição tem este código.", "No filter of this position has this code.",
                    "Ningún filtro de esta posición tiene este código.")),
    ("CONST_008", t("Fabricantes", "Manufacturers", "Fabricantes")),
    ("CONST_009", t("Fabricante sem conversões cadastradas. Deseja continuar?",
                    "This maker has no conversions yet. Do you want to go on?",
                    "Fabricante sin conversiones registradas. ¿Desea continuar?")),
    ("CONST_100", t("LV - Linha leve", "LV - Light vehicles", "LV - Línea liviana")),
    ("CONST_101", t("PE - Linha pesada", "PE - Heavy vehicles", "PE - Línea pesada")),
    ("CONST_102", t("AG - Linha agrícola", "AG - Agricultural", "AG - Línea agrícola")),
    ("CONST_103", t("CO - Construção", "CO - Construction", "CO - Construcción")),
    ("CONST_104", t("ES - Estacionários", "ES - Stationary engines", "ES - Estacionarios")),
    ("CONST_105", t("MA - Marítima", "MA - Marine", "MA - Marítima")),
    ("CONST_SAIDA", t("  Deseja sair do programa?  ", "  Do you want to leave the program?  ",
                      "  ¿Desea salir del programa?  ")),
    ("CONST_AGUA", t("Separador de água", "Water separator", "Separador de agua")),
    ("CONST_ARPRIM", t("Ar primário", "Primary air", "Aire primario")),
    ("CONST_ARSEC", t("Ar secundário", "Secondary air", "Aire secundario")),
    ("CONST_ARCAB", t("Ar da cabine", "Cabin air", "Aire de cabina")),
    ("CONST_LUBRBYP", t("Lubrificante by-pass", "By-pass oil", "Lubricante by-pass")),
    ("CONST_COMB1", t("Combustível primário", "Primary fuel", "Combustible primario")),
    ("CONST_COMB2", t("Combustível secundário", "Secondary fuel", "Combustible secundario")),
    ("CONST_DIRECAO", t("Direção hidráulica", "Power steering", "Dirección hidráulica")),
    ("CONST_HIDR_INT", t("Hidráulico interno", "Hydraulic, internal", "Hidráulico interno")),
    ("CONST_HIDR_EXT", t("Hidráulico externo", "Hydraulic, external", "Hidráulico externo")),
    ("CONST_LUBR", t("Lubrificante", "Oil", "Lubricante")),
    ("CONST_ARCOND", t("Ar-condicionado", "Air conditioning", "Aire acondicionado")),
    ("CONST_SEDIM", t("Sedimentador", "Sediment bowl", "Sedimentador")),
    ("CONST_SUCCAO", t("Sucção", "Suction", "Succión")),
    ("CONST_TOMADA", t("Tomada de força", "Power take-off", "Toma de fuerza")),
    ("CONST_TRANSM", t("Transmissão", "Transmission", "Transmisión")),
    ("CONST_CONFEXCLUSAO", t("  Confirma a exclusão do registro?  ", "  Delete this record?  ",
                             "  ¿Confirma la exclusión del registro?  ")),
    ("CONST_PR1", t("Primeiro", "First", "Primero")),
    ("CONST_RA", t("Anterior", "Previous", "Anterior")),
    ("CONST_PR2", t("Próximo", "Next", "Siguiente")),
    ("CONST_UR", t("Último", "Last", "Último")),
    ("CONST_INS", t("&Incluir", "&New", "&Incluir")),
    ("CONST_EXC", t("&Excluir", "&Delete", "&Excluir")),
    ("CONST_ALT", t("&Alterar", "&Change", "&Modificar")),
    ("CONST_INI", t("Início", "Starts with", "Inicio")),
    ("CONST_CONT", t("Contém", "Contains", "Contiene")),
    ("CONST_TERM", t("Término", "Ends with", "Término")),
    ("CONST_EXAT", t("Exato", "Exact", "Exacto")),
    ("CONST_PESQ", t("Pesquisar", "Search", "Buscar")),
    ("CONST_FECH", t("&Fechar", "&Close", "&Cerrar")),
    ("CONST_SIM", t("&Sim", "&Yes", "&Sí")),
    ("CONST_NAO", t("&Não", "&No", "&No")),
    ("CONST_AVISO", t("Aviso...", "Warning...", "Aviso...")),
    ("CONST_ERRO", t("Erro...", "Error...", "Error...")),
    ("CONST_INFORM", t("Informação...", "Information...", "Información...")),
    ("CONST_CONFIRM", t("Confirmação...", "Confirmation...", "Confirmación...")),
    ("CONST_RETRY", t("Reentra", "Retry", "Reintentar")),
    ("CONST_IGNORE", t("Ignora", "Ignore", "Ignorar")),
    ("CONST_ABORTA", t("Aborta", "Abort", "Abortar")),
    ("CONST_OK", t("Ok", "Ok", "Ok")),
    ("CONST_CANCELAR", t("&Cancelar", "&Cancel", "&Cancelar")),
    ("CONST_MARCA", t("Marca", "Make", "Marca")),
    ("CONST_MODELO", t("Modelo", "Model", "Modelo")),
    ("CONST_MOTOR", t("Motor", "Engine", "Motor")),
    ("CONST_ANO", t("Ano", "Year", "Año")),
    ("CONST_FILTRO", t("Filtro", "Filter", "Filtro")),
    ("CONST_NUMOEM", t("Número original", "Original number", "Número original")),
    ("CONST_OEM", t("Fabricante", "Manufacturer", "Fabricante")),
    ("CONST_PRECO", t("Preço", "Price", "Precio")),
    ("CONST_ERROBD", t("O banco de dados não pôde atender ao pedido. Os detalhes foram gravados no registro do programa.",
                       "The database could not carry out the request. The details were written to the program's log.",
                       "La base de datos no pudo atender la solicitud. Los detalles se grabaron en el registro del programa.")),
    ("CONST_BDOCUPADO", t("Outra cópia do programa está usando o catálogo. Tente de novo em instantes.",
                          "Another copy of the program is using the catalogue. Try again in a moment.",
                          "Otra copia del programa está usando el catálogo. Inténtelo de nuevo en unos instantes.")),
    ("CONST_BDCHEIO", t("O catálogo não pôde ser gravado: o disco está cheio. Libere espaço e tente de novo.",
                        "The catalogue could not be written: the disk is full. Free some space and try again.",
                        "El catálogo no pudo grabarse: el disco está lleno. Libere espacio e inténtelo de nuevo.")),
    ("CONST_BDSOLEITURA", t("O catálogo não pôde ser gravado: o arquivo ou a sua pasta não aceita gravação.",
                            "The catalogue could not be written: its file or its folder cannot be written to.",
                            "El catálogo no pudo grabarse: el archivo o su carpeta no admite escritura.")),
    ("CONST_AUDITARQ", t("Não foi possível gravar o arquivo de auditoria \"%1\": %2",
                         "The audit file \"%1\" could not be written: %2",
                         "No se pudo grabar el archivo de auditoría \"%1\": %2")),
    ("CONST_AUDITBD", t("As linhas do arquivo de auditoria não puderam ser lidas ou gravadas no catálogo.",
                        "The audit file's lines could not be read from or written to the catalogue.",
                        "Las líneas del archivo de auditoría no pudieron leerse o grabarse en el catálogo.")),
    ("CONST_AUDITDEPOIS", t("A alteração está gravada no catálogo; o arquivo de auditoria será completado na próxima "
                            "gravação ou quando o programa for iniciado.",
                            "The change is saved in the catalogue; the audit file will be completed at the next save "
                            "or when the program starts.",
                            "El cambio está grabado en el catálogo; el archivo de auditoría se completará en la "
                            "próxima grabación o cuando se inicie el programa.")),
    ("CONST_AUDITNOTA", t("As linhas já estão no arquivo de auditoria \"%1\". O catálogo não pôde apagar a sua nota "
                          "delas; ela será apagada na próxima gravação ou quando o programa for iniciado, e as linhas "
                          "não serão gravadas de novo.",
                          "The lines are already in the audit file \"%1\". The catalogue could not delete its note "
                          "of them; it will be deleted at the next save or when the program starts, and the lines "
                          "will not be written again.",
                          "Las líneas ya están en el archivo de auditoría \"%1\". El catálogo no pudo borrar su nota "
                          "de ellas; se borrará en la próxima grabación o cuando se inicie el programa, y las líneas "
                          "no se grabarán de nuevo.")),
]
# The registry's 85 names, and the database and audit file error texts of the message dialogs.
assert len(MAIN_VARIABLES) == 93

# The file dialogs' types that Qt's own translation files lack, in the same registry.
FILE_TYPE_VARIABLES = [
    ("CONST_UNIDADE", t("Unidade", "Drive", "Unidad")),
    ("CONST_PASTA", t("Pasta", "Folder", "Carpeta")),
    ("CONST_ATALHO", t("Atalho", "Shortcut", "Acceso directo")),
    ("CONST_DESCONHECIDO", t("Desconhecido", "Unknown", "Desconocido")),
]

# The update's messages (update/UpdateTexts.h), in the same registry.
UPDATE_VARIABLES = [
    ("CONST_FTPCONEXAO", t("Não foi possível conectar ao servidor de atualizações %s.",
                           "Could not connect to the update server %s.",
                           "No se pudo conectar al servidor de actualizaciones %s.")),
    ("CONST_FTPTEMPO", t("O servidor de atualizações %s não respondeu a tempo.",
                         "The update server %s did not answer in time.",
                         "El servidor de actualizaciones %s no respondió a tiempo.")),
    ("CONST_FTPLOGIN", t("O servidor de atualizações %s recusou o usuário ou a senha.",
                         "The update server %s refused the user name or the password.",
                         "El servidor de actualizaciones %s rechazó el usuario o la contraseña.")),
    ("CONST_FTPAUSENTE", t("O arquivo \"%s\" não está no servidor de atualizações.",
                           "The file \"%s\" is not on the update server.",
                           "El archivo \"%s\" no está en el servidor de actualizaciones.")),
    ("CONST_FTPQUEDA", t("A transferência de \"%s\" foi interrompida.",
                         "The transfer of \"%s\" was cut off.",
                         "La transferencia de \"%s\" fue interrumpida.")),
    ("CONST_FTPCANCELADA", t("A transferência de \"%s\" foi cancelada.",
                             "The transfer of \"%s\" was cancelled.",
                             "La transferencia de \"%s\" fue cancelada.")),
    ("CONST_FTPGRAVACAO", t("O arquivo recebido de \"%s\" não pôde ser gravado no disco.",
                            "The file received from \"%s\" could not be written to the disk.",
                            "El archivo recibido de \"%s\" no se pudo grabar en el disco.")),
    ("CONST_FTPTAMANHO", t("O arquivo \"%s\" não veio com os %s bytes esperados e não foi usado.",
                           "The file \"%s\" did not come with the %s bytes expected and was not used.",
                           "El archivo \"%s\" no llegó con los %s bytes esperados y no se usó.")),
    ("CONST_LISTAVAZIA", t("A lista de atualizações do servidor está vazia.",
                           "The update server's list is empty.",
                           "La lista de actualizaciones del servidor está vacía.")),
    ("CONST_ZIPDANIFICADO", t("O programa baixado está danificado ou incompleto; o programa atual foi mantido.",
                              "The downloaded program is damaged or incomplete; the current program was kept.",
                              "El programa descargado está dañado o incompleto; se mantuvo el programa actual.")),
    ("CONST_ZIPGRAVACAO", t("O novo programa não pôde ser gravado na pasta temporária; o programa atual foi mantido.",
                            "The new program could not be written to the temporary folder; the current program was "
                            "kept.",
                            "El nuevo programa no se pudo grabar en la carpeta temporal; se mantuvo el programa "
                            "actual.")),
    ("CONST_UTF8", t("O arquivo \"%s\" parece estar em UTF-8; ele foi lido como Windows-1252, e textos acentuados "
                     "podem ter ficado errados.",
                     "The file \"%s\" looks like UTF-8; it was read as Windows-1252, so accented texts may be "
                     "wrong.",
                     "El archivo \"%s\" parece estar en UTF-8; se leyó como Windows-1252 y los textos acentuados "
                     "pueden estar mal.")),
    # Bounds of what the server's files may be, and the list's own faults.
    ("CONST_FTPGRANDE", t("O arquivo \"%s\" passa dos %s bytes que um arquivo de atualização deste tipo pode ter e "
                          "não foi usado.",
                          "The file \"%s\" is larger than the %s bytes an update file of its kind may have and was "
                          "not used.",
                          "El archivo \"%s\" supera los %s bytes que puede tener un archivo de actualización de su "
                          "tipo y no se usó.")),
    ("CONST_FTPESPACO", t("Não há espaço livre no disco para o arquivo \"%s\"; ele não foi baixado.",
                          "There is no free space on the disk for the file \"%s\"; it was not downloaded.",
                          "No hay espacio libre en el disco para el archivo \"%s\"; no se descargó.")),
    ("CONST_LISTATAMANHO", t("\"%s\" não é um tamanho válido na linha \"%s\" da lista de atualizações.",
                             "\"%s\" is not a valid size in the line \"%s\" of the update list.",
                             "\"%s\" no es un tamaño válido en la línea \"%s\" de la lista de actualizaciones.")),
    ("CONST_LISTADATA", t("\"%s\" não é uma data válida na linha \"%s\" da lista de atualizações.",
                          "\"%s\" is not a valid date in the line \"%s\" of the update list.",
                          "\"%s\" no es una fecha válida en la línea \"%s\" de la lista de actualizaciones.")),
    ("CONST_SERIEAUSENTES", t("A atualização foi interrompida: os últimos %s arquivos não estão no servidor de "
                              "atualizações. O restante será tentado na próxima atualização.",
                              "The update was stopped: the last %s files are not on the update server. The rest "
                              "will be tried by the next update.",
                              "La actualización se interrumpió: los últimos %s archivos no están en el servidor de "
                              "actualizaciones. El resto se intentará en la próxima actualización.")),
    ("CONST_SERIESERVIDOR", t("A atualização foi interrompida: o servidor de atualizações falhou %s vezes seguidas. O "
                              "restante será tentado na próxima atualização.",
                              "The update was stopped: the update server failed %s times in a row. The rest will be "
                              "tried by the next update.",
                              "La actualización se interrumpió: el servidor de actualizaciones falló %s veces "
                              "seguidas. El resto se intentará en la próxima actualización.")),
    ("CONST_MAISERROS", t("... e mais %s erro(s) não listados.",
                          "... and %s more error(s) not listed.",
                          "... y %s error(es) más no listados.")),
    ("CONST_MAISIMAGENS", t("e mais %s", "and %s more", "y %s más")),
    ("CONST_PROGRAMAINVALIDO", t("O programa baixado não é um programa que possa ser executado neste computador; o "
                                 "programa atual foi mantido.",
                                 "The downloaded program is not a program that can run on this computer; the "
                                 "current program was kept.",
                                 "El programa descargado no es un programa que pueda ejecutarse en este equipo; se "
                                 "mantuvo el programa actual.")),
    # A long line of a script in the error list: its first characters and its length.
    ("CONST_LINHALONGA", t("%s... (%s caracteres)", "%s... (%s characters)", "%s... (%s caracteres)")),
]

MAIN = {
    "children": {
        "Sistama1": caption("&Sistema", "&System", "&Sistema"),
        "VersaoSistema": caption("Sobre o sistema", "About", "Acerca del sistema"),
        "Saida1": caption("Saída", "Exit", "Salir"),
        "Consultas1": caption("&Consultas", "&Lookups", "&Consultas"),
        "Aplicaes1": caption("&Aplicações", "&Applications", "&Aplicaciones"),
        "Converses1": caption("&Conversões", "&Conversions", "&Conversiones"),
        "Manuteno1": caption("&Manutenções", "&Maintenance", "&Mantenimiento"),
        "Filtros1": caption("&Filtros", "&Filters", "&Filtros"),
        "Aplicaes2": caption("&Aplicações", "&Applications", "&Aplicaciones"),
        "Converses2": caption("&Conversões", "&Conversions", "&Conversiones"),
        "Relatrios1": caption("&Relatórios", "&Reports", "&Informes"),
        "Filtros2": caption("&Filtros", "&Filters", "&Filtros"),
        "Aplicaes3": caption("&Aplicações", "&Applications", "&Aplicaciones"),
        "Converses3": caption("&Conversões", "&Conversions", "&Conversiones"),
        "ReferenciaCruzada": caption("R&eferência cruzada de conversões", "Conversion cross r&eference",
                                     "R&eferencia cruzada de conversiones"),
        "dxBarSubItem1": caption("Outros", "Other", "Otros"),
        "Linguagem": caption("&Idioma", "&Language", "&Idioma"),
        "LinguagemBR": caption("Português-Brasil", "Portuguese (Brazil)", "Portugués-Brasil"),
        "LinguagemEN": caption("Inglês", "English", "Inglés"),
        "LinguagemES": caption("Espanhol", "Spanish", "Español"),
        "dxBarSubItem3": caption("Barra de tarefas", "Navigation bar", "Barra de tareas"),
        "dxBarSubItem4": caption("Estilo do menu", "Menu style", "Estilo del menú"),
        "bar_bmsFlat": caption("Suave", "Flat", "Suave"),
        "bar_bmsStandard": caption("Padrão", "Standard", "Estándar"),
        "bardxNavBarExplorerBarView": caption("Office12 - Painel de navegação", "Office12 - Navigation pane",
                                              "Office12 - Panel de navegación"),
        "bardxNavBarOffice11NavigatorPaneView": caption("Office11 - Painel de navegação", "Office11 - Navigation pane",
                                                        "Office11 - Panel de navegación"),
        "bardxNavBarUltraFlatExplorerView": caption("Explorer - Ultra suave ", "Explorer - Ultra flat ",
                                                    "Explorer - Ultra suave "),
        "PelesLabel": caption("Pele", "Skin", "Piel"),
        "Manual": caption("Ler manual", "Read the manual", "Leer el manual"),
        "dxNavBar1Group1": caption("Opções", "Options", "Opciones"),
        "dxNavBar1Group2": caption("Opções 2", "More options", "Opciones 2"),
        "dxNavBar1Item1": caption("Consulta de Aplicações", "Application lookup", "Consulta de Aplicaciones"),
        "dxNavBar1Item2": caption("Consulta de Conversões", "Conversion lookup", "Consulta de Conversiones"),
        "dxNavBar1Item3": caption("Manutenção de Filtros", "Filter maintenance", "Mantenimiento de Filtros"),
        "dxNavBar1Item4": caption("Manutenção de Aplicações", "Application maintenance",
                                  "Mantenimiento de Aplicaciones"),
        "dxNavBar1Item5": caption("Manutenção de Conversões", "Conversion maintenance",
                                  "Mantenimiento de Conversiones"),
        "nbItemRSS": caption("Notícias", "News", "Noticias"),
        "nbAtualizacao": caption("Verifica atualização", "Check for updates", "Buscar actualizaciones"),
        "dxNavBar1Item6": caption("Preferências", "Preferences", "Preferencias"),
        "nbCatalogoWEB": caption("Catálogo na WEB", "Catalogue on the web", "Catálogo en la web"),
        "ActionConsultaAplicacao": caption("Consulta de Aplicações", "Application lookup", "Consulta de Aplicaciones"),
        "ActionConsultaConversao": caption("Consulta de Conversões", "Conversion lookup", "Consulta de Conversiones"),
        "ActionFiltros": caption("Manutenção de Filtros", "Filter maintenance", "Mantenimiento de Filtros"),
        "ActionAplicacao": caption("Manutenção de Aplicações", "Application maintenance",
                                   "Mantenimiento de Aplicaciones"),
        "ActionConversao": caption("Manutenção de Conversões", "Conversion maintenance",
                                   "Mantenimiento de Conversiones"),
        "Variables": {"variables": MAIN_VARIABLES + UPDATE_VARIABLES + FILE_TYPE_VARIABLES},
    },
}

PREFERENCES = {
    "attrs": {"Caption": t("Preferências", "Preferences", "Preferencias")},
    "children": {
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
    },
}

PICTURES = {
    "attrs": {"Caption": t("Filtros - Imagens", "Filters - Pictures", "Filtros - Imágenes")},
    "children": {
        "pnlImagens": caption("  Imagens", "  Pictures", "  Imágenes"),
        "pnlImagem": caption("  Código Ombrix: ", "  Ombrix code: ", "  Código Ombrix: "),
        "ZoomOutImage": hint("Zoom menor", "Zoom out", "Alejar"),
        "ZoomInImage": hint("Zoom maior", "Zoom in", "Acercar"),
        "RotateImage": hint("Gira", "Flip", "Voltear"),
        "FlipImage": hint("Gira", "Rotate", "Girar"),
        "ResetImage": hint("Restaura", "Restore", "Restaurar"),
        "StretchImage": hint("Extendido", "Stretched", "Extendido"),
        "StretchImageratio": hint("Extentido proporcionalmente", "Stretched proportionally",
                                  "Extendido proporcionalmente"),
        "ToolButton12": hint("Tela inteira", "Full screen", "Pantalla completa"),
        "Variables": {"variables": [
            ("CONST_X", t("Lendo a imagem: ", "Reading the picture: ", "Leyendo la imagen: ")),
            ("CONST_FORA", t("A imagem \"%1\" não está na pasta de imagens e não pode ser aberta.",
                             "The picture \"%1\" is not in the pictures folder and cannot be opened.",
                             "La imagen \"%1\" no está en la carpeta de imágenes y no se puede abrir.")),
        ]},
    },
}

FULL_SLIDE = {
    "children": {"MultiImage1": hint("Click para fechar", "Click to close", "Clic para cerrar")},
}

# The language tabs of the filter and application editors.
LANGUAGE_TABS = {"lists": {"Items": [t("Português", "Portuguese", "Portugués"), t("Inglês", "English", "Inglés"),
                                     t("Espanhol", "Spanish", "Español")]}}

FILTER_EDITOR = {
    "attrs": {"Caption": t("Filtros", "Filters", "Filtros")},
    "children": {
        "TabControl1": LANGUAGE_TABS,
        "el_edtCodigo": caption("Código Ombrix:", "Ombrix code:", "Código Ombrix:"),
        "el_edtPreco": caption("Preço:", "Price:", "Precio:"),
        "el_edtCaixa": caption("Peças por caixa:", "Pieces per box:", "Piezas por caja:"),
        "el_edtOriginal": caption("Número original:", "Original number:", "Número original:"),
        "el_edtAplic1": caption("Aplicações:", "Applications:", "Aplicaciones:"),
        "el_edtFuncao": caption("Função:", "Function:", "Función:"),
        "el_edtElemento": caption("Meio filtrante:", "Filter medium:", "Medio filtrante:"),
        "el_edtAltura": caption("Altura:", "Height:", "Altura:"),
        "el_edtDIAEXT": caption("Diâmetro externo:", "Outer diameter:", "Diámetro externo:"),
        "el_edtDIAINT": caption("Diâmetro interno:", "Inner diameter:", "Diámetro interno:"),
        "el_edtRosca": caption("Rosca:", "Thread:", "Rosca:"),
        "el_edtEstilo": caption("Estilo:", "Style:", "Estilo:"),
        "el_edtOBS1": caption("Observações:", "Remarks:", "Observaciones:"),
        "edtValvAntiRetorno": caption("  Válvula anti-retorno  ", "  Anti-return valve  ", "  Válvula antirretorno  "),
        "edtValvAlivio": caption("  Válvula de alívio  ", "  Relief valve  ", "  Válvula de alivio  "),
        "ButtonOK": caption("&Ok", "&Ok", "&Ok"),
        "ButtonFechar": caption("&Fechar", "&Close", "&Cerrar"),
        "ButtonImagens": caption("Imagens", "Pictures", "Imágenes"),
        "ButtonDefineImagens": caption("&Define imagens", "&Define pictures", "&Definir imágenes"),
        "Copiadadosdoportugues1": caption("Copia dados do português", "Copy data from Portuguese",
                                          "Copiar datos del portugués"),
    },
}

APPLICATION_LOOKUP = {
    "attrs": {"Caption": t("Consulta de Aplicações", "Application lookup", "Consulta de aplicaciones")},
    "children": {
        "GroupBox1": caption("  Entre com pelo menos uma das informações abaixo  ",
                             "  Enter at least one of the items below  ",
                             "  Introduzca por lo menos uno de los datos abajo  "),
        "Label1": caption("Marca:", "Make:", "Marca:"),
        "Label2": caption("e Modelo:", "and Model:", "y Modelo:"),
        "Label3": caption("ou:", "or:", "o:"),
        "Label4": caption("ou:", "or:", "o:"),
        "Label5": caption("e Motor:", "and Engine:", "y Motor:"),
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "Variables1": {"variables": [
            ("CONST_INF", t("Nenhuma aplicação encontrada.", "No application found.", "Ninguna aplicación encontrada.")),
            ("CONST_MARCA1", t("(Todas as marcas)", "(All makes)", "(Todas las marcas)")),
            ("CONST_MODELO1", t("(Todos os modelos)", "(All models)", "(Todos los modelos)")),
            ("CONST_MOTOR1", t("(Todos os motores)", "(All engines)", "(Todos los motores)")),
        ]},
    },
}

APPLICATION_RESULT = {
    "attrs": {"Caption": t("Consulta de Aplicações", "Application lookup", "Consulta de aplicaciones")},
    "children": {
        "Button1": caption("&Veículo", "&Vehicle", "&Vehículo"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "Variables1": {"variables": [
            ("CONST_1", t("A posição de filtro \"%1\" não existe.", "The filter position \"%1\" does not exist.",
                          "La posición de filtro \"%1\" no existe.")),
        ]},
    },
}

VEHICLE_SHEET = {
    "children": {
        "GroupBox1": caption("  Veículo  ", "  Vehicle  ", "  Vehículo  "),
        "Button1": caption("&Fechar", "&Close", "&Cerrar"),
        "Button2": caption("Filtro", "Filter", "Filtro"),
        "Variables1": {"variables": [
            ("CONST_1", t("Posição", "Position", "Posición")),
            ("CONST_2", t("Filtro", "Filter", "Filtro")),
            ("CONST_3", t("Nº do fabricante", "Maker's number", "Nº del fabricante")),
        ]},
    },
}

FILTER_USAGE = {
    "attrs": {"Caption": t("Consulta de Conversões - Aplicações", "Conversion lookup - Applications",
                           "Consulta de conversiones - Aplicaciones")},
    "children": {
        "Button1": caption("&Veículo", "&Vehicle", "&Vehículo"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "Variables1": {"variables": [
            ("CONST_1", t("A posição de filtro \"%1\" não existe.", "The filter position \"%1\" does not exist.",
                          "La posición de filtro \"%1\" no existe.")),
        ]},
    },
}

CONVERSION_LOOKUP = {
    "attrs": {"Caption": t("Consulta de Conversões", "Conversion lookup", "Consulta de Conversiones")},
    "children": {
        "Label1": caption("&Entre com as iniciais ou parte do número de qualquer filtro:",
                          "&Enter the beginning or any part of the number of any filter:",
                          "&Ingrese las iniciales o parte del número de cualquier filtro:"),
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "Button3": caption("&Dados do filtro", "Filter &data", "&Datos del filtro"),
    },
}

DATA_SHEET = {
    "attrs": {"Caption": t("Consulta de Conversões - Filtro", "Conversion lookup - Filter",
                           "Consulta de Conversiones - Filtro")},
    "children": {
        "Label2": caption("%s - %s", "%s - %s", "%s - %s"),
        "AHMLabel2": caption("Números equivalentes: %d", "Equivalent numbers: %d", "Números equivalentes: %d"),
        "Panel8": caption("Imagem %d de %d", "Item %d of %d", "Imagen %d de %d"),
        "Panel7": caption("Dados técnicos", "Technical data", "Datos técnicos"),
        "Label3": caption("O equivalente \"Ombrix\" é ", "The \"Ombrix\" equivalent is ", "El equivalente \"Ombrix\" es "),
        "Label4": caption("Número original: ", "Original number: ", "Número original: "),
        "lblPecas": caption("Peças por caixa:", "Pieces per box:", "Piezas por caja:"),
        "lblPreco": caption("Preço:", "Price:", "Precio:"),
        "lblAplicacoes": caption("Aplicações:", "Applications:", "Aplicaciones:"),
        "lblFuncao": caption("Função:", "Function:", "Función:"),
        "lblElemento": caption("Meio filtrante:", "Filter medium:", "Medio filtrante:"),
        "lblAltura": caption("Altura:", "Height:", "Altura:"),
        "lblDiaEXT": caption("Diâmetro externo:", "Outer diameter:", "Diámetro externo:"),
        "lblDiaINT": caption("Diâmetro interno:", "Inner diameter:", "Diámetro interno:"),
        "lblRosca": caption("Rosca:", "Thread:", "Rosca:"),
        "el_LblEdit1": caption("Válvula anti-retorno:", "Anti-return valve:", "Válvula antirretorno:"),
        "el_LblEdit2": caption("Válvula de alívio:", "Relief valve:", "Válvula de alivio:"),
        "lblObs": caption("Observações:", "Remarks:", "Observaciones:"),
        "PanelEquivalentes": caption("NÃO HÁ NÚMEROS EQUIVALENTES\\n", "NO EQUIVALENT NUMBERS\\n",
                                     "NO HAY NÚMEROS EQUIVALENTES\\n"),
        "Label5": caption("EM OUTROS FABRICANTES / OEM", "FROM OTHER MAKERS / OEM", "EN OTROS FABRICANTES / OEM"),
        "Button1": caption("Aplicaçõe&s", "Application&s", "Aplicacione&s"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "PMultiImage1": hint("Clique para ver em tela cheia", "Click to view full screen",
                             "Haga clic para ver en pantalla completa"),
        "Variables1": {"variables": [
            ("CONST_1", t("Vídeo", "Video", "Vídeo")),
            ("CONST_2", t("Som", "Sound", "Sonido")),
        ]},
    },
}

def maintenance_list(pt, en, es, label):
    return {
        "attrs": {"Caption": t(pt, en, es)},
        "children": {"el_LblEdit1": caption(*label)},
    }


FILTER_LIST = maintenance_list("Manutenção de Filtros", "Filter maintenance", "Mantenimiento de Filtros",
                               ("Partes do código o&u original", "Parts of the code &or original",
                                "Partes del código &u original"))
CONVERSION_LIST = maintenance_list("Manutenção de Conversões", "Conversion maintenance",
                                   "Mantenimiento de Conversiones",
                                   ("&Partes dos códigos:", "&Parts of the codes:", "&Partes de los códigos:"))
APPLICATION_LIST = maintenance_list("Manutenção de Aplicações", "Application maintenance",
                                    "Mantenimiento de Aplicaciones",
                                    ("Partes da marca o&u modelo", "Parts of the make &or model",
                                     "Partes de la marca &o modelo"))

PICTURE_LIST = {
    "attrs": {"Caption": t("Imagens do filtro ", "Pictures of the filter ", "Imágenes del filtro ")},
    "children": {
        "pnlImagens1": caption(" Imagens definidas", " Chosen pictures", " Imágenes definidas"),
        "btnAdicionar": caption("Adicionar", "Add", "Agregar"),
        "btnExcluir": caption("Excluir", "Remove", "Quitar"),
        "btnAplicar": caption("Aplicar", "Apply", "Aplicar"),
        "btnFechar": caption("Fechar", "Close", "Cerrar"),
        "pnlPrevia": caption("Prévia", "Preview", "Vista previa"),
        "chkPrevia": caption("Exibe", "Show", "Mostrar"),
        "imgPrevia": hint("Click do mouse para tela cheia", "Click for full screen",
                          "Clic para pantalla completa"),
    },
}

FILTER_REPORT = {
    "attrs": {"Caption": t("Relatório de Filtros", "Filter report", "Informe de filtros")},
}

APPLICATION_REPORT = {
    "attrs": {"Caption": t("Relatório de Aplicações", "Application report", "Informe de aplicaciones")},
    "children": {
        "cxGroupBox1": caption("  Informe, opcionalmente, os campos abaixo  ", "  Optionally, fill in the fields below  ",
                               "  Informe, opcionalmente, los campos abajo  "),
        "Label1": caption("Marca:", "Make:", "Marca:"),
        "Label2": caption("Linha:", "Line:", "Línea:"),
        "Label3": caption("Catálogo:", "Catalogue:", "Catálogo:"),
        "cxCheckBox1": caption("Exportação", "Export", "Exportación"),
        "cxCheckBox2": caption("Simplificado", "Simplified", "Simplificado"),
        "cxCheckBox3": caption("Outros", "Others", "Otros"),
        "cxButton1": caption("&Ok", "&Ok", "&Ok"),
        "cxButton2": caption("&Fechar", "&Close", "&Cerrar"),
        "JvTranslatorStrings1": {"variables": [
            ("CONST_ALL", t("(Todas)", "(All)", "(Todas)")),
            ("CONST_1", t("Nenhuma aplicação encontrada.", "No application found.", "Ninguna aplicación encontrada.")),
            ("CONST_2", t("Escolha pelo menos um catálogo.", "Choose at least one catalogue.",
                          "Elija por lo menos un catálogo.")),
        ]},
    },
}

CONVERSION_REPORT = {
    "attrs": {"Caption": t("Relatório de Conversões", "Conversion report", "Informe de conversiones")},
    "children": {
        "Label1": caption("Fabricante/OEM:", "Maker/OEM:", "Fabricante/OEM:"),
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "JvTranslatorStrings1": {"variables": [
            ("CONST_1", t("(Todos os fabricantes)", "(All makers)", "(Todos los fabricantes)")),
            ("CONST_2", t("Fabricante/OEM", "Maker/OEM", "Fabricante/OEM")),
            ("CONST_3", t("Número do fabricante", "Maker's number", "Número del fabricante")),
            ("CONST_4", t("Código Kestor", "Kestor code", "Código Kestor")),
        ]},
    },
}

CROSS_REFERENCE = {
    "attrs": {"Caption": t("Referência Cruzada", "Cross reference", "Referencia cruzada")},
    "children": {
        "el_LblEdit1": caption("Referência cruzada da:", "Cross reference of:", "Referencia cruzada de:"),
        "Label1": caption("com outros fabricantes", "with other makers", "con otros fabricantes"),
        "el_OEM1": caption("1º Fabricante:", "1st maker:", "1º Fabricante:"),
        "el_OEM2": caption("2º Fabricante:", "2nd maker:", "2º Fabricante:"),
        "el_OEM3": caption("3º Fabricante:", "3rd maker:", "3º Fabricante:"),
        "el_OEM4": caption("4º Fabricante:", "4th maker:", "4º Fabricante:"),
        "el_OEM5": caption("5º Fabricante:", "5th maker:", "5º Fabricante:"),
        "el_OEM6": caption("6º Fabricante:", "6th maker:", "6º Fabricante:"),
        "CheckBox1": caption("Lista somente filtros comuns a TODOS os Fabricantes?",
                             "List only filters common to ALL makers?",
                             "¿Lista solamente filtros comunes a TODOS los fabricantes?"),
        "CheckBox2": caption("Lista também os preços dos Filtros?", "List the filters' prices too?",
                             "¿Lista también los precios de los filtros?"),
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "JvTranslatorStrings1": {"variables": [
            ("CONST_1", t("", "", "")),
            ("CONST_2", t("Somente filtros comuns a todos os fabricantes", "Only filters common to all makers",
                          "Solamente filtros comunes a todos los fabricantes")),
            ("CONST_3", t("Montando a referência cruzada...", "Building the cross reference...",
                          "Montando la referencia cruzada...")),
            ("CONST_4", t("Nenhum item encontrado para os fabricantes escolhidos.", "No item found for the chosen makers.",
                          "Ningún ítem encontrado para los fabricantes elegidos.")),
        ]},
    },
}

WINDOWS = {
    "FormMainCatalogo": MAIN,
    "EMFForm1": PREFERENCES,
    "FormImagens": PICTURES,
    "FullSlide": FULL_SLIDE,
    "FormFiltros": FILTER_EDITOR,
    "FormConsultaAplicacao": APPLICATION_LOOKUP,
    "FormConsultaAplicacao1": APPLICATION_RESULT,
    "FormConsultaConversao4": VEHICLE_SHEET,
    "FormConsultaConversao3": FILTER_USAGE,
    "FormConsultaConversao": CONVERSION_LOOKUP,
    "FormConsultaConversao2": DATA_SHEET,
    "FormFiltrosManutencao": FILTER_LIST,
    "FormConversoesManutencao": CONVERSION_LIST,
    "FormAplicacoesManutencao": APPLICATION_LIST,
    "FormFiltrosImagens": PICTURE_LIST,
    "FormReportFiltro": FILTER_REPORT,
    "FormReportAplicacao1": APPLICATION_REPORT,
    "FormReportConversao": CONVERSION_REPORT,
    "FormReferencia": CROSS_REFERENCE,
}

# Application editor. The captions of its position labels come from the position names.
APPLICATION_EDITOR = {
    "children": {
        "TabControl1": LANGUAGE_TABS,
        "el_MARCA": caption("Marca:", "Make:", "Marca:"),
        "el_Categoria": caption("Linha:", "Line:", "Línea:"),
        "el_Modelo": caption("Modelo:", "Model:", "Modelo:"),
        "el_Motor": caption("Motor:", "Engine:", "Motor:"),
        "el_Ano": caption("Ano:", "Year:", "Año:"),
        "Label5": caption("Catálogo:", "Catalogue:", "Catálogo:"),
        "CheckBox1": caption("Exportação", "Export", "Exportación"),
        "CheckBox2": caption("Simplificado", "Simplified", "Simplificado"),
        "CheckBox3": caption("Outros", "Others", "Otros"),
        "Label1": caption("Aplicações", "Applications", "Aplicaciones"),
        "Label2": caption("Filtro", "Filter", "Filtro"),
        "Label3": caption("Aplicações", "Applications", "Aplicaciones"),
        "Label4": caption("Filtro", "Filter", "Filtro"),
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
        "Copiadadosemportugues1": caption("Copia dados em português", "Copy data from Portuguese",
                                          "Copiar datos del portugués"),
    },
}

WINDOWS["FormAplicacoes1"] = APPLICATION_EDITOR

# Pick list and conversion editor. The pick list's caption stays out of the file: the caption
# its caller gives it chooses its column layout.
PICK_LIST = {
    "children": {
        "el_LblEdit1": caption("Digite partes do código:", "Type part of the code:", "Escriba partes del código:"),
        "Button1": caption("Fechar", "Close", "Cerrar"),
        "Variables1": {"variables": [
            ("CONST_CODIGO", t("Código", "Code", "Código")),
            ("CONST_NUMOEM", t("Número OEM", "OEM number", "Número OEM")),
            ("CONST_OEM", t("OEM", "OEM", "OEM")),
            ("CONST_NUMKESTOR", t("Número Kestor", "Kestor number", "Número Kestor")),
            ("CONST_ORIGINAL", t("Original", "Original", "Original")),
            ("CONST_APLIC1", t("Aplicação 1", "Application 1", "Aplicación 1")),
            ("CONST_APLIC2", t("Aplicação 2", "Application 2", "Aplicación 2")),
            ("CONST_ELEM", t("Elemento", "Medium", "Elemento")),
            ("CONST_FUNCAO", t("Função", "Function", "Función")),
        ]},
    },
}

CONVERSION_EDITOR = {
    "attrs": {"Caption": t("Conversões", "Conversions", "Conversiones")},
    "children": {
        "el_LblEdit1": caption("Nome do Fabricante/OEM:", "Maker/OEM name:", "Nombre del Fabricante/OEM:"),
        "el_LblEdit2": caption("Número Fabricante Original:", "Original maker's number:",
                               "Número Fabricante Original:"),
        "el_LblEdit3": caption("Código Ombrix:", "Ombrix code:", "Código Ombrix:"),
        "el_LblEdit4": caption("Preço:", "Price:", "Precio:"),
        "Button1": caption("&Ok", "&Ok", "&Ok"),
        "Button2": caption("&Fechar", "&Close", "&Cerrar"),
    },
}

WINDOWS.update({
    "FormSelectFiltro": PICK_LIST,
    "FormConversoes1": CONVERSION_EDITOR,
})
