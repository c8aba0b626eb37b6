// The sample catalogue: schema, consistent data in three languages, repeatable output, the command line.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/common/Exception.h"
#include "platform/db/JetSemantics.h"

#include "tools/CatalogueSample.h"

namespace {

// Sixteen position columns of aplic, in declared order. The schema check appends them to aplic's
// fixed columns. codesExist checks each of them against filtro, and their upper-case forms make
// the list of values that aplic1 and aplic2 may hold.
const QStringList kPositions = {"agua",     "ar_1",     "ar_2",   "bomba",    "bypass",   "comb_1", "comb_2", "direcao",
                                "hidr_int", "hidr_ext", "lubrif", "precarga", "sediment", "succao", "tomada", "trans"};

// A built catalogue opened with the program's text rules.
class Catalogue {
public:
    // Each instance takes a new connection name from the shared counter (check-1, check-2, …).
    // Several catalogues can then be open at once, as the three temporaries in sameSeedSameData
    // are, without clashing on Qt's connection names.
    explicit Catalogue(const QString &file) : m_name(QStringLiteral("check-%1").arg(++s_count))
    {
        // The local handle goes out of scope when the constructor ends. The destructor's
        // removeDatabase then finds no copy of the connection still held here.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // Opened read-only, so no check can change the built catalogue. When the open fails, only
        // a warning is printed; every later query then fails and returns no rows.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            jet::installTextSemantics(db);
        else
            qWarning() << db.lastError().text();
    }
    // Every QSqlQuery that rows makes is local to that call, so none outlives the connection
    // removed here.
    ~Catalogue() { QSqlDatabase::removeDatabase(m_name); }

    // Binds values in order to the "?" placeholders of sql. On a prepare or exec failure it prints
    // the error with the SQL and returns an empty list, so the caller sees no rows rather than a
    // crash. Each row holds every column of the result, in column order.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        QList<QVariantList> out;
        if (!q.prepare(sql)) {
            qWarning() << sql << q.lastError().text();
            return out;
        }
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << sql << q.lastError().text();
            return out;
        }
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }
    QVariant value(const QString &sql, const QVariantList &values = {}) const
    {
        const QList<QVariantList> r = rows(sql, values);
        // An invalid QVariant when the query gave no row, which includes a failed query.
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }
    int count(const QString &sql, const QVariantList &values = {}) const
    {
        const QVariant v = value(sql, values);
        // -1 stands for "no value", so that broken SQL cannot pass a QCOMPARE against 0. For
        // example, a misspelled column gives -1, not 0.
        return v.isValid() ? v.toInt() : -1;
    }
    // Renders every row of the four tables in rowid order as "table|cell|cell…", with NULL written
    // as <null>. Two builds can then be compared line by line as text.
    QStringList dump() const
    {
        QStringList out;
        for (const char *table : {"aplic", "conv", "filtro", "FiltroImagem"})
            for (const QVariantList &row :
                 rows(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table)))) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                out << QLatin1String(table) + QLatin1Char('|') + cells.join(QLatin1Char('|'));
            }
        return out;
    }

private:
    // Shared by every instance and never reset, so each name is used once per run.
    static inline int s_count = 0;
    QString m_name;
};

// The catalogue-sample program in QUILVESTA_BIN_DIR, or next to this test executable when that
// variable is not set.
QString binary()
{
    return QDir(qEnvironmentVariable("QUILVESTA_BIN_DIR", QCoreApplication::applicationDirPath()))
        .filePath(QStringLiteral("catalogue-sample"));
}

} // namespace

// initTestCase builds one catalogue with the default SampleOptions plus a pictures folder. Most
// slots then open it read-only through Catalogue. The seed, size, refusal and command-line slots
// instead build their own catalogues in temporary folders.
class TestCatalogueSample : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_pictures;
    // Kept after the build so languages can compare row counts with the default numbers of filters
    // and applications.
    SampleOptions m_options;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("Quilvesta.mdb"));
        m_pictures = m_dir.filePath(QStringLiteral("Imagens"));
        m_options.picturesDir = m_pictures;
        // QTest runs initTestCase before any other slot, so every slot that reads m_file finds it
        // built.
        buildSampleCatalogue(m_file, m_options);
    }

    // Each row gives a table's columns in declared order and its primary key in key order.
    void schema_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("key");
        QTest::newRow("aplic") << "aplic"
                               << (QStringList {"id", "id_lang", "marca", "modelo", "motor", "ano", "categoria",
                                                "catalogo", "catalogo2", "catalogo3"}
                                   + kPositions)
                               << QStringList {"id", "id_lang"};
        QTest::newRow("conv") << "conv" << QStringList {"oem", "num_oem", "num_kvo", "preco", "tipo"}
                              << QStringList {"oem", "num_oem", "num_kvo"};
        QTest::newRow("filtro") << "filtro"
                                << QStringList {"codigo", "id_lang", "original", "preco",  "caixa",   "aplic1",
                                                "aplic2", "funcao",  "elemento", "altura", "dia_ext", "dia_int",
                                                "rosca",  "val_ret", "val_ali",  "estilo", "obs1",    "obs2"}
                                << QStringList {"codigo", "id_lang"};
        QTest::newRow("FiltroImagem") << "FiltroImagem" << QStringList {"ID", "codigo", "Descricao", "ImagemFoto"}
                                      << QStringList {"ID"};
    }

    void schema()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, key);
        Catalogue c(m_file);
        QStringList names;
        QStringList pk(key.size());
        const QList<QVariantList> info =
            c.rows(QStringLiteral("select name, type, pk from pragma_table_info('%1')").arg(table));
        for (const QVariantList &col : info) {
            const QString name = col.at(0).toString(), type = col.at(1).toString();
            names << name;
            if (col.at(2).toInt() > 0 && col.at(2).toInt() <= pk.size())
                pk[col.at(2).toInt() - 1] = name;
            if (type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
                continue;
            // Every text column compares without case and its data fits the declared width.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^varchar\\((\\d+)\\)$")).match(type);
            QVERIFY2(m.hasMatch(), qPrintable(name + QLatin1String(": ") + type));
            // No NULLs: "like '%%'" in the lookups would drop such rows.
            QCOMPARE(c.count(QStringLiteral("select count(*) from %1 where %2 is null").arg(table, name)), 0);
            const QString where = QStringLiteral(" from %1 where %2 is not null").arg(table, name);
            // The count of rows where a value equals lower(value) matches the non-null count only
            // if "=" on this column ignores case. 'FIAT' = 'fiat' holds under that rule; without
            // it, every row holding a capital would drop out of the first count.
            QCOMPARE(
                c.count(QStringLiteral("select count(*)") + where + QStringLiteral(" and %1 = lower(%1)").arg(name)),
                c.count(QStringLiteral("select count(*)") + where));
            // coalesce gives 0 when the table has no rows. length counts characters, so accented
            // letters count once against N.
            QVERIFY2(c.count(QStringLiteral("select coalesce(max(length(%1)), 0)").arg(name) + where)
                         <= m.captured(1).toInt(),
                     qPrintable(name));
        }
        QCOMPARE(names, columns);
        QCOMPARE(pk, key);
        // Each table must also hold data, or the checks above would pass on nothing.
        QVERIFY(c.count(QStringLiteral("select count(*) from %1").arg(table)) > 0);
    }

    void picturesAndMedia()
    {
        Catalogue c(m_file);
        const QList<QVariantList> rows = c.rows(QStringLiteral("select * from FiltroImagem order by ID"));
        QVERIFY(!rows.isEmpty());
        // The filter editor reads the name from the fourth column of "select *".
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("record"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        {
            QSqlQuery all(db);
            QVERIFY2(all.exec(QStringLiteral("select * from FiltroImagem")), qPrintable(all.lastError().text()));
            QCOMPARE(all.record().fieldName(3), QStringLiteral("ImagemFoto"));
        }
        // The query dies with its block, and db is reset before removeDatabase, so no handle still
        // refers to the "record" connection when it is removed.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("record"));

        // If the set ends up the same size as the rows, every ID is present and no two rows share
        // one.
        QSet<qint64> ids;
        int sounds = 0, videos = 0;
        for (const QVariantList &r : rows) {
            QVERIFY(!r.at(0).isNull());
            ids.insert(r.at(0).toLongLong());
            const QString name = r.at(3).toString();
            // Only bare file names are stored; the program joins them to its pictures folder.
            QVERIFY2(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), qPrintable(name));
            if (name.endsWith(QLatin1String(".wav"))) {
                QCOMPARE(name, QStringLiteral("Quilvesta_Som.wav"));
                ++sounds;
            } else if (name.endsWith(QLatin1String(".avi"))) {
                QCOMPARE(name, QStringLiteral("Quilvesta_Video.avi"));
                ++videos;
            } else {
                // Anything that is not the sound or the video must load from the pictures folder
                // as a 200×150 image.
                const QImage img(QDir(m_pictures).filePath(name));
                QVERIFY2(!img.isNull(), qPrintable(name));
                QCOMPARE(img.size(), QSize(200, 150));
            }
        }
        QCOMPARE(ids.size(), rows.size());
        QVERIFY(sounds > 0 && videos > 0);
        // At least one picture in each of the three formats.
        QVERIFY(!QDir(m_pictures).entryList({"*.jpg"}).isEmpty());
        QVERIFY(!QDir(m_pictures).entryList({"*.png"}).isEmpty());
        QVERIFY(!QDir(m_pictures).entryList({"*.bmp"}).isEmpty());
        // Every filter has a picture, and every picture row belongs to a filter.
        QCOMPARE(c.count("select count(*) from filtro f where id_lang = 0 and not exists "
                         "(select 1 from FiltroImagem i where i.codigo = f.codigo)"),
                 0);
        // The reverse check covers any language: a picture whose code appears in no filtro row
        // counts.
        QCOMPARE(c.count("select count(*) from FiltroImagem i where not exists "
                         "(select 1 from filtro f where f.codigo = i.codigo)"),
                 0);
    }

    // A filled position must name a filter that exists in language 0; an empty string means the
    // position is unused.
    void codesExist()
    {
        Catalogue c(m_file);
        for (const QString &p : kPositions)
            QVERIFY2(c.count(QStringLiteral("select count(*) from aplic a where a.%1 <> '' and not exists "
                                            "(select 1 from filtro f where f.codigo = a.%1 and f.id_lang = 0)")
                                 .arg(p))
                         == 0,
                     qPrintable(p));
        // The join builds "agua = '' and ar_1 = '' and … and trans = ''". No application may have
        // all sixteen positions empty.
        QCOMPARE(c.count("select count(*) from aplic where " + kPositions.join(" = '' and ") + " = ''"), 0);
        // Every conversion must point, through num_kvo, at a filter that exists in language 0.
        QCOMPARE(c.count("select count(*) from conv v where not exists "
                         "(select 1 from filtro f where f.codigo = v.num_kvo and f.id_lang = 0)"),
                 0);
        // Gives "('AGUA','AR_1',…,'TRANS')". aplic1 must always name a position; aplic2 may be
        // empty.
        const QString known = "('" + kPositions.join("','").toUpper() + "')";
        QCOMPARE(c.count("select count(*) from filtro where aplic1 not in " + known), 0);
        QCOMPARE(c.count("select count(*) from filtro where aplic2 <> '' and aplic2 not in " + known), 0);
        // The sample must contain the OEM row and the '*' type that the equivalence lookups single
        // out.
        QVERIFY(c.count("select count(*) from conv where oem = 'Kestor'") > 0);
        QVERIFY(c.count("select count(*) from conv where tipo = '*'") > 0);
        // Number of distinct filled positions: the sample uses all sixteen.
        int used = 0;
        for (const QString &p : kPositions)
            used += c.count(QStringLiteral("select count(*) from aplic where %1 <> ''").arg(p)) > 0;
        QCOMPARE(used, 16);
    }

    // integrity_check returns the single row "ok" on a sound file. Each "group by key having
    // count(*) > 1" counts keys held by more than one row.
    void keysUnique()
    {
        Catalogue c(m_file);
        QCOMPARE(c.value("pragma integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(c.count("select count(*) from (select 1 from aplic group by id, id_lang having count(*) > 1)"), 0);
        QCOMPARE(
            c.count("select count(*) from (select 1 from conv group by oem, num_oem, num_kvo having count(*) > 1)"), 0);
        QCOMPARE(c.count("select count(*) from (select 1 from filtro group by codigo, id_lang having count(*) > 1)"),
                 0);
    }

    // count(*) = 3 with min 0 and max 2 could still be 0,0,2. keysUnique forbids duplicate (id,
    // id_lang), so together these mean exactly one row in each of 0, 1 and 2.
    void languages()
    {
        Catalogue c(m_file);
        QCOMPARE(c.count("select count(distinct id) from aplic"), m_options.applications);
        QCOMPARE(c.count("select count(*) from (select id from aplic group by id "
                         "having count(*) <> 3 or min(id_lang) <> 0 or max(id_lang) <> 2)"),
                 0);
        // differs grows to " or a.marca <> b.marca or …", and the query wraps it as "(0 or …)". A
        // single mismatch in any shared column then counts the pair.
        QStringList same = {"marca", "categoria", "catalogo", "catalogo2", "catalogo3"};
        same += kPositions;
        QString differs;
        for (const QString &col : same)
            differs += QStringLiteral(" or a.%1 <> b.%1").arg(col);
        QCOMPARE(c.count("select count(*) from aplic a join aplic b on a.id = b.id and b.id_lang > 0 "
                         "where a.id_lang = 0 and (0"
                         + differs + ")"),
                 0);
        // Model, engine and year are translated: at least one English row must differ from its
        // Portuguese row.
        for (const char *col : {"modelo", "motor", "ano"})
            QVERIFY2(
                c.count(QStringLiteral("select count(*) from aplic a join aplic b on a.id = b.id and b.id_lang = 1 "
                                       "where a.id_lang = 0 and a.%1 <> b.%1")
                            .arg(QLatin1String(col)))
                    > 0,
                col);

        // Portuguese and Spanish hold every filter. English holds some but not all, so lookups in
        // language 1 meet missing filters.
        const int pt = c.count("select count(*) from filtro where id_lang = 0");
        QCOMPARE(pt, m_options.filters);
        QCOMPARE(c.count("select count(*) from filtro where id_lang = 2"), pt);
        const int en = c.count("select count(*) from filtro where id_lang = 1");
        QVERIFY(en > 0 && en < pt);
        QVERIFY(c.count("select count(*) from filtro a join filtro b on a.codigo = b.codigo and b.id_lang = 1 "
                        "where a.id_lang = 0 and a.funcao <> b.funcao")
                > 0);
        // Accents and apostrophes come through as written, matched without regard to case.
        QVERIFY(c.count("select count(*) from aplic where marca = ?", {QString::fromUtf8("d'ávila")}) > 0);
        // like with a lower-case accented prefix must still find rows.
        QVERIFY(c.count("select count(*) from aplic where modelo like ?", {QString::fromUtf8("ônibus%")}) > 0);
    }

    // Each row pairs a query shaped like one the program issues with the index its plan must name.
    void lookupsUseIndexes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("index");
        QTest::newRow("make list") << "select distinct(Marca) as Codigo from aplic order by Marca"
                                   << "aplic_marca";
        QTest::newRow("models, all languages")
            << "select distinct modelo from aplic where marca = 'FIAT' order by modelo"
            << "aplic_marca";
        QTest::newRow("models of a language")
            << "select distinct modelo from aplic where id_lang = 1 and marca = 'FIAT' order by modelo"
            << "aplic_lang_modelo";
        QTest::newRow("engines")
            << "select distinct motor from aplic where id_lang = 1 and marca = 'FIAT' order by motor"
            << "aplic_lang_motor";
        QTest::newRow("equivalents")
            << "select * from conv where ((num_kvo='OX 100') and not ((num_oem='1') and (oem='FIAT')) "
               "and (oem<>'Kestor')) order by oem"
            << "conv_kvo";
        QTest::newRow("make's own number") << "select NUM_OEM from conv where num_kvo = 'OX 100' and oem = 'FIAT'"
                                           << "conv_kvo";
        // sqlite_autoindex_filtro_1 is the index SQLite makes for filtro's key, (codigo, id_lang),
        // which the inner count searches.
        QTest::newRow("conversion lookup")
            << "select * from conv where num_oem like '%12%' and "
               "(select count(*) from filtro where codigo = num_kvo and id_lang = 1) <> 0"
            << "sqlite_autoindex_filtro_1";
        QTest::newRow("media of a filter")
            << "select ImagemFoto from FiltroImagem where codigo = 'OX 100' order by ImagemFoto"
            << "FiltroImagem_codigo";
    }

    // The last column of "explain query plan" is the detail text, such as "SEARCH aplic USING
    // INDEX aplic_marca (marca=?)". \b keeps aplic_marca from also matching a longer index name,
    // and COVERING is optional.
    void lookupsUseIndexes()
    {
        QFETCH(QString, sql);
        QFETCH(QString, index);
        Catalogue c(m_file);
        QStringList plan;
        for (const QVariantList &r : c.rows("explain query plan " + sql))
            plan << r.last().toString();
        QVERIFY2(plan.join('\n').contains(QRegularExpression("USING (COVERING )?INDEX " + index + "\\b")),
                 qPrintable(plan.join('\n')));
    }

    // Same options and seed must give identical dumps, and only the seed changed must give a
    // different one. The non-empty check keeps two empty dumps from passing as equal.
    void sameSeedSameData()
    {
        QTemporaryDir dir;
        SampleOptions o;
        o.filters = 30;
        o.applications = 40;
        o.conversions = 80;
        o.seed = 7;
        buildSampleCatalogue(dir.filePath("a.mdb"), o);
        buildSampleCatalogue(dir.filePath("b.mdb"), o);
        o.seed = 8;
        buildSampleCatalogue(dir.filePath("c.mdb"), o);
        const QStringList a = Catalogue(dir.filePath("a.mdb")).dump();
        QVERIFY(!a.isEmpty());
        QCOMPARE(Catalogue(dir.filePath("b.mdb")).dump(), a);
        QVERIFY(Catalogue(dir.filePath("c.mdb")).dump() != a);
    }

    void smallCatalogues_data()
    {
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("applications");
        QTest::addColumn<int>("conversions");
        QTest::newRow("one filter") << 1 << 5 << 5;
        QTest::newRow("four of each") << 4 << 4 << 4;
        QTest::newRow("filters only") << 3 << 0 << 0;
    }

    // aplic holds three rows per application, one per language. With no pictures folder set,
    // FiltroImagem gets no rows. Zero applications and conversions are accepted when there is at
    // least one filter.
    void smallCatalogues()
    {
        QFETCH(int, filters);
        QFETCH(int, applications);
        QFETCH(int, conversions);
        QTemporaryDir dir;
        SampleOptions o;
        o.filters = filters;
        o.applications = applications;
        o.conversions = conversions;
        buildSampleCatalogue(dir.filePath("s.mdb"), o);
        Catalogue c(dir.filePath("s.mdb"));
        QCOMPARE(c.count("select count(*) from filtro where id_lang = 0"), filters);
        QCOMPARE(c.count("select count(*) from aplic"), 3 * applications);
        QCOMPARE(c.count("select count(*) from conv"), conversions);
        QCOMPARE(c.count("select count(*) from FiltroImagem"), 0);
    }

    // Every row must make the build throw. "pictures folder is a file" points the pictures folder
    // at old.mdb.
    void buildRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("applications");
        QTest::addColumn<QString>("pictures");
        QTest::newRow("existing file") << "old.mdb" << 5 << 5 << QString();
        QTest::newRow("no filters") << "new.mdb" << 0 << 5 << QString();
        QTest::newRow("negative count") << "new.mdb" << 5 << -1 << QString();
        QTest::newRow("missing folder") << "nowhere/new.mdb" << 5 << 5 << QString();
        QTest::newRow("pictures folder is a file") << "new.mdb" << 5 << 5 << "old.mdb";
    }

    void buildRefuses()
    {
        QFETCH(QString, name);
        QFETCH(int, filters);
        QFETCH(int, applications);
        QFETCH(QString, pictures);
        QTemporaryDir dir;
        QFile old(dir.filePath("old.mdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep");
        old.close();
        SampleOptions o;
        o.filters = filters;
        o.applications = applications;
        if (!pictures.isEmpty())
            o.picturesDir = dir.filePath(pictures);
        QVERIFY_THROWS_EXCEPTION(Exception, buildSampleCatalogue(dir.filePath(name), o));
        // After the throw, the folder holds only old.mdb with its bytes unchanged. A refused build
        // leaves no partial database or pictures folder behind and overwrites nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList {"old.mdb"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("keep"));
    }

    // "@" stands for the output path. Exit code 2 marks a refused command line.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("replaces the file")
            << QStringList {"--output",      "@", "--filters", "5", "--applications", "6",
                            "--conversions", "7", "--seed",    "3"}
            << 0;
        QTest::newRow("no output") << QStringList {"--filters", "5"} << 2;
        QTest::newRow("empty output") << QStringList {"--output", ""} << 2;
        QTest::newRow("letters") << QStringList {"--output", "@", "--filters", "abc"} << 2;
        QTest::newRow("exponent") << QStringList {"--output", "@", "--applications", "1e3"} << 2;
        QTest::newRow("negative") << QStringList {"--output", "@", "--conversions", "-1"} << 2;
        QTest::newRow("zero filters") << QStringList {"--output", "@", "--filters", "0"} << 2;
        // 4294967296 is one more than the largest 32-bit unsigned value.
        QTest::newRow("seed too big") << QStringList {"--output", "@", "--seed", "4294967296"} << 2;
        QTest::newRow("unknown option") << QStringList {"--output", "@", "--colour", "red"} << 2;
        QTest::newRow("stray argument") << QStringList {"--output", "@", "extra"} << 2;
        QTest::newRow("missing value") << QStringList {"--output", "@", "--seed"} << 2;
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString file = dir.filePath("Quilvesta.mdb");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a database");
        old.close();
        // The anchored pattern replaces only an argument that is exactly "@".
        args.replaceInStrings(QRegularExpression("^@$"), file);
        QProcess p;
        p.start(binary(), args);
        QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QByteArray err = p.readAllStandardError();
        // On a wrong exit code, the program's error output becomes the failure message.
        QVERIFY2(p.exitCode() == exitCode, err.constData());
        // Success replaces the "not a database" file. Six applications give 18 aplic rows, three
        // languages each.
        if (exitCode == 0) {
            Catalogue c(file);
            QCOMPARE(c.count("select count(*) from aplic"), 18);
            QCOMPARE(c.count("select count(*) from conv"), 7);
        } else {
            // A refusal names the program on the error output and leaves the existing file's bytes
            // as they were.
            QVERIFY(err.contains("catalogue-sample: "));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("not a database"));
        }
    }
};

// QTest runs the slots in declaration order, calling each _data slot before its test once per row.
QTEST_MAIN(TestCatalogueSample)
#include "tst_catalogue_sample.moc"
