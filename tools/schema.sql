-- The catalogue database. Every text column compares without regard to case;
-- the program registers the NOCASE collation it uses on each connection.
-- The eleven columns the program widens on its first start are declared narrower here.

create table aplic (
  id integer not null,
  id_lang integer not null,
  marca varchar(20) COLLATE NOCASE,
  modelo varchar(60) COLLATE NOCASE,
  motor varchar(60) COLLATE NOCASE,
  ano varchar(10) COLLATE NOCASE,
  categoria varchar(2) COLLATE NOCASE,
  catalogo varchar(1) COLLATE NOCASE,
  catalogo2 varchar(1) COLLATE NOCASE,
  catalogo3 varchar(1) COLLATE NOCASE,
  agua varchar(20) COLLATE NOCASE,
  ar_1 varchar(20) COLLATE NOCASE,
  ar_2 varchar(20) COLLATE NOCASE,
  bomba varchar(20) COLLATE NOCASE,
  bypass varchar(20) COLLATE NOCASE,
  comb_1 varchar(20) COLLATE NOCASE,
  comb_2 varchar(20) COLLATE NOCASE,
  direcao varchar(20) COLLATE NOCASE,
  hidr_int varchar(20) COLLATE NOCASE,
  hidr_ext varchar(20) COLLATE NOCASE,
  lubrif varchar(20) COLLATE NOCASE,
  precarga varchar(20) COLLATE NOCASE,
  sediment varchar(20) COLLATE NOCASE,
  succao varchar(20) COLLATE NOCASE,
  tomada varchar(20) COLLATE NOCASE,
  trans varchar(20) COLLATE NOCASE,
  primary key (id, id_lang)
);

create table conv (
  oem varchar(20) COLLATE NOCASE not null,
  num_oem varchar(20) COLLATE NOCASE not null,
  num_kvo varchar(20) COLLATE NOCASE not null,
  preco varchar(10) COLLATE NOCASE,
  tipo varchar(1) COLLATE NOCASE,
  primary key (oem, num_oem, num_kvo)
);

create table filtro (
  codigo varchar(20) COLLATE NOCASE not null,
  id_lang integer not null,
  original varchar(20) COLLATE NOCASE,
  preco varchar(10) COLLATE NOCASE,
  caixa varchar(10) COLLATE NOCASE,
  aplic1 varchar(10) COLLATE NOCASE,
  aplic2 varchar(10) COLLATE NOCASE,
  funcao varchar(15) COLLATE NOCASE,
  elemento varchar(15) COLLATE NOCASE,
  altura varchar(10) COLLATE NOCASE,
  dia_ext varchar(10) COLLATE NOCASE,
  dia_int varchar(10) COLLATE NOCASE,
  rosca varchar(15) COLLATE NOCASE,
  val_ret varchar(1) COLLATE NOCASE,
  val_ali varchar(1) COLLATE NOCASE,
  estilo varchar(10) COLLATE NOCASE,
  obs1 varchar(30) COLLATE NOCASE,
  obs2 varchar(30) COLLATE NOCASE,
  primary key (codigo, id_lang)
);

-- ImagemFoto must stay the fourth column: the filter editor reads it by position.
create table FiltroImagem (
  ID integer primary key autoincrement,
  codigo varchar(20) COLLATE NOCASE,
  Descricao varchar(50) COLLATE NOCASE,
  ImagemFoto varchar(255) COLLATE NOCASE
);

-- The conversion lookup finds a number by any part of it through a trigram index of
-- conv.num_oem (rowids of conv). The triggers keep it in step with every change of conv,
-- whoever makes it, and they come back with the table when a column type is changed.
create virtual table conv_fts using fts5 (num_oem, content='conv', content_rowid='rowid',
  tokenize='trigram case_sensitive 0');

create trigger conv_fts_ai after insert on conv begin
  insert into conv_fts (rowid, num_oem) values (new.rowid, new.num_oem);
end;

create trigger conv_fts_ad after delete on conv begin
  insert into conv_fts (conv_fts, rowid, num_oem) values ('delete', old.rowid, old.num_oem);
end;

create trigger conv_fts_au after update on conv begin
  insert into conv_fts (conv_fts, rowid, num_oem) values ('delete', old.rowid, old.num_oem);
  insert into conv_fts (rowid, num_oem) values (new.rowid, new.num_oem);
end;

-- Indexes are built after the data.

-- Make list (all languages) and model list of a make without a language.
create index aplic_marca on aplic (marca, modelo);
-- Model list of a make in the data language; the search by language.
create index aplic_lang_modelo on aplic (id_lang, marca, modelo);
-- Engine list of a make in the data language.
create index aplic_lang_motor on aplic (id_lang, marca, motor);
-- Equivalents of a filter and a make's own number for a filter.
create index conv_kvo on conv (num_kvo, oem, num_oem);
-- Media of a filter in name order.
create index FiltroImagem_codigo on FiltroImagem (codigo, ImagemFoto);
-- Numbers holding characters beyond ASCII: the trigram index folds letter case otherwise than
-- the catalogue's text rules do, so the lookup compares these few rows by those rules.
create index conv_nonascii on conv (num_oem) where length(num_oem) <> length(cast(num_oem as blob));
