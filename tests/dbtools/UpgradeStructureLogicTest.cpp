/*
 * Tests UpgradeStructureLogic and StructureExportLogic. The fixture makes a test database and a
 * structure folder under a DataFolderScope. writeDefinition turns definition rows into the three
 * binary .cds files and then empties the definition tables, so the upgrade sees the definition
 * only through the files. Each test runs upgrade or export on the folder and reads
 * information_schema to check tables, columns, keys, indexes, seeded rows and log lines. Other
 * tests export into one database and upgrade a second from the files, check the passcode gate, and
 * compare the shipped definition with the schema.
 */
#include "dbtools/StructureExportLogic.h"
#include "dbtools/UpgradeStructureLogic.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"
#include "platform/text/SiteSettings.h"
#include "tests/support/DataFolderScope.h"
#include "tests/support/TestConnection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class UpgradeStructure : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        db = std::make_unique<TestDatabase>(QStringLiteral("upg"));
        conn = std::make_unique<Connection>(testConnectionParams(db->name()));
        // The trailing slash lets file names be appended directly.
        folder = data.path() + "/structure/";
        // The dataset subfolder holds seed files, one per table, named after the table.
        QDir().mkpath(folder + "dataset");
    }
    // Writes the definition rows as the three definition files, in the binary form the
    // structure export writes.
    void writeDefinition(const QString& fields, const QString& indexes)
    {
        // The rows arrive as raw SQL tuples, so a quote inside a value is written doubled, as in
        // the enum's 'enum(''a'',''b'')'. An empty indexes string skips the index insert.
        // kevramini_ddl_table is filled with every distinct table named in the field rows.
        db->exec("DELETE FROM kevra_ddl_field; DELETE FROM kevra_ddl_index; DELETE FROM kevramini_ddl_table;"
                 "INSERT INTO kevra_ddl_field (table_name, field_name, field_type_mysql, field_width, field_null,"
                 " field_number, field_primary, field_precision_text, field_type_native) VALUES " +
                 fields + ";" +
                 (indexes.isEmpty() ? QString()
                                    : "INSERT INTO kevra_ddl_index (table_name, index_name, field_number, field_name, "
                                      "index_unique) VALUES " +
                                          indexes + ";") +
                 "INSERT INTO kevramini_ddl_table SELECT DISTINCT table_name FROM kevra_ddl_field");
        // The field and index rows come from the kevra_ddl tables but are saved under the
        // kevramini_ddl file names that the upgrade reads.
        BinaryPacketFile::save(conn->query("select * from kevra_ddl_field"), folder + "kevramini_ddl_field.cds");
        BinaryPacketFile::save(conn->query("select * from kevra_ddl_index"), folder + "kevramini_ddl_index.cds");
        BinaryPacketFile::save(conn->query("select * from kevramini_ddl_table"), folder + "kevramini_ddl_table.cds");
        // Emptied again, so any definition rows found after an upgrade must have been loaded from
        // the files.
        db->exec("DELETE FROM kevra_ddl_field; DELETE FROM kevra_ddl_index; DELETE FROM kevramini_ddl_table");
    }
    QString columnType(const QString& table, const QString& column)
    {
        // Joins type, nullability, default, extra, character set and comment with '|'. A missing
        // default or character set becomes '-', and defaults keep the server's own spelling, such
        // as 'x' or NULL.
        return QString::fromUtf8(
            db->scalar("SELECT concat_ws('|', column_type, is_nullable, ifnull(column_default,'-'), extra, "
                       "ifnull(character_set_name,'-'), column_comment) FROM information_schema.columns WHERE "
                       "table_schema=database() AND table_name='" +
                       table + "' AND column_name='" + column + "'"));
    }
    QString scalar(const QString& sql) { return QString::fromUtf8(db->scalar(sql)); }

    DataFolderScope data;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> conn;
    QString folder;
};

TEST_F(UpgradeStructure, BringsTablesColumnsKeysAndIndexesToTheDefinitionOnce)
{
    // dbt_old holds narrower columns, a utf8mb4 name column with a default and a comment, and one
    // row of data. dbt_key has v indexed as other_name but no primary key. dbt_dup holds k = 1
    // twice, so a primary key on k cannot be made.
    db->exec("CREATE TABLE dbt_old (id int NOT NULL AUTO_INCREMENT PRIMARY KEY,"
             " name varchar(20) CHARACTER SET utf8mb4 NOT NULL DEFAULT 'x' COMMENT 'ชื่อ', code varchar(50) NULL,"
             " score double(8,2) NULL) ENGINE=InnoDB DEFAULT CHARSET=tis620;"
             "INSERT INTO dbt_old (name, code, score) VALUES ('สมชาย', 'abcdefghijklmnop', 12.5);"
             "CREATE TABLE dbt_key (k int NOT NULL, v varchar(5), KEY other_name (v)) DEFAULT CHARSET=tis620;"
             "CREATE TABLE dbt_dup (k int NULL, v int) DEFAULT CHARSET=tis620; INSERT INTO dbt_dup VALUES (1,1),(1,2)");
    // The definition asks for: dbt_new created; name widened from 20 to 40; code narrowed from 50
    // to 10; score raised from 8,2 to 10,2 through field_precision_text; extra_col added; primary
    // keys on dbt_key.k and dbt_dup.k; and the indexes listed below. The evil row's type carries a
    // statement after a closing parenthesis, so the upgrade must reject it as a type rather than
    // put it into DDL.
    writeDefinition(
        "('dbt_new','id','int',11,'NO',1,'Y',NULL,NULL), ('dbt_new','name','varchar',30,'YES',2,NULL,NULL,NULL),"
        "('dbt_new','amount','decimal',NULL,'YES',3,NULL,NULL,'decimal(10,2)'),"
        "('dbt_new','kind','enum',NULL,'YES',4,NULL,NULL,'enum(''a'',''b'')'),"
        "('dbt_old','id','int',11,'NO',1,'Y',NULL,NULL), ('dbt_old','name','varchar',40,'NO',2,NULL,NULL,NULL),"
        "('dbt_old','code','varchar',10,'YES',3,NULL,NULL,NULL), "
        "('dbt_old','score','double',NULL,'YES',4,NULL,'10,2',NULL),"
        "('dbt_old','extra_col','int',11,'YES',5,NULL,NULL,NULL),"
        "('dbt_old','evil','int) ; DROP TABLE patient; --',11,'YES',6,NULL,NULL,NULL),"
        "('dbt_key','k','int',11,'NO',1,'Y',NULL,NULL), ('dbt_key','v','varchar',5,'YES',2,NULL,NULL,NULL),"
        "('dbt_dup','k','int',11,'NO',1,'Y',NULL,NULL)",
        "('dbt_old','ix_name',1,'name','N'), ('dbt_old','code_idx',1,'code','Y'), ('dbt_key','ix_v',1,'v','N'),"
        "('dbt_new','PRIMARY',1,'id','Y')");

    UpgradeStructureLogic logic(*conn);
    QStringList memo;
    ToolProgress progress;
    // Log lines are collected so the refusal messages can be found afterwards.
    progress.log = [&](const QString& l) { memo << l; };
    logic.upgrade(folder, progress);

    // Created whole, with the hospital's engine and character set.
    EXPECT_EQ(scalar("SELECT concat(engine,'|',table_collation) FROM information_schema.tables WHERE "
                     "table_schema=database() AND table_name='dbt_new'"),
              "InnoDB|tis620_thai_ci");
    // With no width, the type comes from field_type_native. Numeric columns have no character set,
    // shown as '-'.
    EXPECT_EQ(columnType("dbt_new", "amount"), "decimal(10,2)|YES|NULL||-|");
    // The enum column takes tis620, the character set the new table was made with.
    EXPECT_EQ(columnType("dbt_new", "kind"), "enum('a','b')|YES|NULL||tis620|");
    EXPECT_EQ(scalar("SELECT group_concat(column_name) FROM information_schema.key_column_usage WHERE "
                     "table_schema=database() AND table_name='dbt_new' AND constraint_name='PRIMARY'"),
              "id");
    // Widened keeping its whole definition; narrowing refused; added; double widened.
    EXPECT_EQ(columnType("dbt_old", "name"), "varchar(40)|NO|'x'||utf8mb4|ชื่อ");
    // The id column was not changed and keeps its auto_increment.
    EXPECT_EQ(columnType("dbt_old", "id"), "int(11)|NO|-|auto_increment|-|");
    // Narrowing from 50 to 10 is refused, so the 16-character value stays whole, and a single log
    // line names the column.
    EXPECT_EQ(columnType("dbt_old", "code"), "varchar(50)|YES|NULL||tis620|");
    EXPECT_TRUE(memo.filter("Not changed: dbt_old.code").size() == 1);
    // The widened double keeps the 12.5 row, shown below as 12.50 with two decimals.
    EXPECT_EQ(columnType("dbt_old", "score"), "double(10,2)|YES|NULL||-|");
    EXPECT_EQ(columnType("dbt_old", "extra_col"), "int(11)|YES|NULL||-|");
    EXPECT_EQ(scalar("SELECT concat(name,'|',code,'|',score) FROM dbt_old"), "สมชาย|abcdefghijklmnop|12.50");
    // The bad type never reached the server.
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema=database() AND "
                     "table_name='patient'"),
              "1");
    // Exactly one log line names the rejected column, and the patient table is still there.
    EXPECT_EQ(memo.filter("Invalid type in the definition: dbt_old.evil").size(), 1);
    // Keys: added where possible; a key that cannot be made changes nothing.
    EXPECT_EQ(scalar("SELECT group_concat(column_name) FROM information_schema.key_column_usage WHERE "
                     "table_schema=database() AND table_name='dbt_key' AND constraint_name='PRIMARY'"),
              "k");
    // The definition says NO for k, yet k stays nullable, so the nullability change went together
    // with the failed primary key.
    EXPECT_EQ(columnType("dbt_dup", "k"), "int(11)|YES|NULL||-|") << "the failed key left the column as it was";
    // Indexes: "ix_" kept or put in front; an index with the same columns counts as there.
    EXPECT_EQ(scalar("SELECT group_concat(DISTINCT concat(index_name,':',non_unique) ORDER BY index_name) FROM "
                     "information_schema.statistics WHERE table_schema=database() AND table_name='dbt_old'"),
              "ix_code_idx:0,ix_name:1,PRIMARY:0");
    // ix_v is not added because other_name already covers the same column.
    EXPECT_EQ(scalar("SELECT group_concat(DISTINCT index_name) FROM information_schema.statistics WHERE "
                     "table_schema=database() AND table_name='dbt_key' AND index_name <> 'PRIMARY'"),
              "other_name");

    // A second run changes nothing (the refused and failing changes are only tried again).
    QStringList again = logic.checkStructure();
    // checkStructure and checkIndexes return the statements they ran. An empty list passes the
    // loop, and any line must concern dbt_dup, whose key fails again on every run.
    again << logic.checkIndexes();
    for (const QString& s : again) EXPECT_TRUE(s.contains("dbt_dup")) << "second run ran: " << s.toStdString();
}

TEST_F(UpgradeStructure, AMissingDefinitionFileChangesNothing)
{
    // Only the index file is removed below, and the 'kept' row is inserted after writeDefinition
    // emptied the field table.
    writeDefinition("('dbt_new','id','int',11,'NO',1,'Y',NULL,NULL)", {});
    db->exec("INSERT INTO kevra_ddl_field (table_name, field_name) VALUES ('kept','kept')");
    QFile::remove(folder + "kevramini_ddl_index.cds");
    UpgradeStructureLogic logic(*conn);
    try {
        logic.upgrade(folder);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The message names the missing file. Because 'kept' is still the only row afterwards, all
        // files are checked before the definition tables are replaced.
        EXPECT_STREQ(e.what(), "kevramini_ddl_index.cds not found");
    }
    EXPECT_EQ(scalar("SELECT group_concat(table_name) FROM kevra_ddl_field"), "kept");
}

TEST_F(UpgradeStructure, SeedsOnlyEmptyTables)
{
    writeDefinition("('village','village_id','int',11,'NO',1,'Y',NULL,NULL)", {});
    // clinic already holds a row, so its seed must be skipped.
    db->exec("INSERT INTO clinic (clinic, name) VALUES ('001','เดิม')");
    // Seed files in either form: binary, and the XML form of earlier versions.
    BinaryPacketFile::save(conn->query("SELECT 7 AS village_id, 'บ้านใหม่' AS village_name, 'x' AS not_a_column"),
                           folder + "dataset/village.cds");
    // PacketFile writes the XML form, and the upgrade must read both forms.
    PacketFile::save(conn->query("SELECT '002' AS clinic, 'ใหม่' AS name"), folder + "dataset/clinic.cds");
    UpgradeStructureLogic(*conn).upgrade(folder);
    // village was empty and is seeded from the binary file. The extra not_a_column field is
    // ignored.
    EXPECT_EQ(scalar("SELECT concat(village_id,':',village_name) FROM village"), "7:บ้านใหม่");
    EXPECT_EQ(scalar("SELECT group_concat(clinic) FROM clinic"), "001");
}

TEST_F(UpgradeStructure, AnExportedDefinitionMatchesItsOwnDatabase)
{
    // kevramini_ddl_table lists the tables the export covers, including dbt_kinds with its
    // decimal, enum, double, float, text, unsigned and two-column unique key.
    db->exec("INSERT INTO kevramini_ddl_table (table_name) VALUES ('patient'),('ovst'),('vn_stat'),('serial');"
             "CREATE TABLE dbt_kinds (a decimal(12,3) NOT NULL DEFAULT 0, b enum('Y','N') DEFAULT 'N', c double,"
             " d float, e text, f int unsigned, UNIQUE KEY u (a, f)) DEFAULT CHARSET=tis620;"
             "INSERT INTO kevramini_ddl_table VALUES ('dbt_kinds')");
    StructureExportLogic(*conn).exportTo(folder);
    for (const QString& f : UpgradeStructureLogic::DefinitionFiles())
        EXPECT_TRUE(QFile::exists(folder + f)) << f.toStdString();
    UpgradeStructureLogic logic(*conn);
    // This loads the exported files without running an upgrade, so the checks below compare the
    // definition with the database it came from.
    logic.loadDefinitionFiles(folder);
    QStringList ran = logic.checkStructure();
    ran << logic.checkIndexes();
    // Nothing to run means the exported definition describes every listed table exactly.
    EXPECT_EQ(ran, QStringList{});
    // The static type maps, checked with one example each.
    EXPECT_EQ(StructureExportLogic::OracleType("varchar"), "nvarchar2");
    EXPECT_EQ(StructureExportLogic::MSSQLType("tinyint"), "smallint");
    EXPECT_EQ(StructureExportLogic::PostgreSQLType("datetime"), "timestamp");
}

// The export's binary files bring another database to the structure they define, and seed it.
// The definition rows travel whole: the other database's definition tables hold what the
// export wrote. They carry types, nullability, keys and indexes; column defaults and
// auto_increment are not in the definition, so a table made from it has neither.
TEST_F(UpgradeStructure, AnotherDatabaseUpgradesFromTheBinaryFilesOfTheExport)
{
    // dbt_kinds carries auto_increment and defaults, which the definition does not carry, plus a
    // unique pair and an ix_ index.
    db->exec("INSERT INTO kevramini_ddl_table (table_name) VALUES ('clinic');"
             "CREATE TABLE dbt_kinds (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, a decimal(12,3) NOT NULL DEFAULT 0,"
             " b enum('Y','N') DEFAULT 'N', c double, e text, f int unsigned, g varchar(40) NULL, h datetime NULL,"
             " UNIQUE KEY u (a, f), KEY ix_g (g)) DEFAULT CHARSET=tis620;"
             "INSERT INTO kevramini_ddl_table VALUES ('dbt_kinds')");
    StructureExportLogic(*conn).exportTo(folder);
    for (const QString& f : UpgradeStructureLogic::DefinitionFiles()) {
        QFile file(folder + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        // Each exported definition file begins with the 4 bytes of BinaryPacketFile::kMagic, the
        // binary form.
        EXPECT_TRUE(file.readAll().startsWith(QByteArray(BinaryPacketFile::kMagic, 4))) << f.toStdString();
    }
    // The seed sets id explicitly, since the table made from the definition has no auto_increment.
    // The value of a fills decimal(12,3), shown later as 2.500.
    BinaryPacketFile::save(conn->query("SELECT 1 AS id, 2.5 AS a, 'N' AS b, NULL AS c, 'บันทึก' AS e, 7 AS f, "
                                       "'ชื่อ' AS g, '2024-02-29 10:11:12' AS h"),
                           folder + "dataset/dbt_kinds.cds");

    TestDatabase other(QStringLiteral("upg2"));
    Connection otherConn(testConnectionParams(other.name()));
    // The second database starts with empty definition tables, so everything it gets comes from
    // the folder.
    UpgradeStructureLogic(otherConn).upgrade(folder);
    auto rows = [](TestDatabase& d, const QString& table) {
        // Joins each definition row's columns with '|' and the rows with '/', in table and
        // field-number order, so the two databases compare as strings.
        return QString::fromUtf8(d.scalar("SELECT group_concat(concat_ws('|', " +
                                          QString(table == "kevra_ddl_field"
                                                      ? "table_name, field_name, field_type_mysql, "
                                                        "field_type_postgresql, field_type_mssql, field_type_interbase, "
                                                        "field_width, field_null, field_number, field_primary, "
                                                        "field_type_oracle, field_type_native, field_precision, "
                                                        "field_precision_text"
                                                      : "table_name, index_name, field_number, field_name, "
                                                        "index_unique, index_seq") +
                                          ") ORDER BY table_name, field_number SEPARATOR '/') FROM " + table));
    };
    for (const QString& table : {QStringLiteral("kevra_ddl_field"), QStringLiteral("kevra_ddl_index")})
        EXPECT_EQ(rows(other, table), rows(*db, table)) << table.toStdString();
    auto columns = [](TestDatabase& d) {
        return QString::fromUtf8(d.scalar(
            "SELECT group_concat(concat_ws('|', column_name, column_type, is_nullable) ORDER BY ordinal_position) "
            "FROM information_schema.columns WHERE table_schema=database() AND table_name='dbt_kinds'"));
    };
    // Only name, type and nullability are compared, because defaults and extra do not travel.
    EXPECT_EQ(columns(other), columns(*db));
    EXPECT_EQ(QString::fromUtf8(other.scalar("SELECT concat_ws('|', id, a, b, e, f, g, h) FROM dbt_kinds")),
              QStringLiteral("1|2.500|N|บันทึก|7|ชื่อ|2024-02-29 10:11:12"));
    // Keys and indexes: the primary key, the unique pair (its name given "ix_" as every defined
    // index without it) and the plain index, each with its columns in order.
    EXPECT_EQ(QString::fromUtf8(other.scalar(
                  "SELECT group_concat(concat_ws(':', index_name, column_name, non_unique) ORDER BY index_name, "
                  "seq_in_index) FROM information_schema.statistics WHERE table_schema=database() AND "
                  "table_name='dbt_kinds'")),
              QStringLiteral("ix_g:g:1,ix_u:a:0,ix_u:f:0,PRIMARY:id:0"));
}

TEST_F(UpgradeStructure, TheUpgradeAndTheExportMakeMissingDefinitionTables)
{
    // The definition is written while the definition tables still exist. Their shape is recorded
    // just below, before they are dropped.
    writeDefinition("('dbt_new','id','int',11,'NO',1,'Y',NULL,NULL), ('dbt_new','name','varchar',20,'YES',2,NULL,"
                    "NULL,NULL)",
                    "('dbt_new','ix_name',1,'name','N')");
    // The definition tables as the schema makes them, to compare the made ones with.
    const QString shape = "SELECT group_concat(concat_ws(':',table_name,column_name,column_type,is_nullable,"
                          "ifnull(column_default,'-'),column_key) ORDER BY table_name,ordinal_position) FROM "
                          "information_schema.columns WHERE table_schema=database() AND table_name IN "
                          "('kevra_ddl_field','kevra_ddl_index','kevramini_ddl_table')";
    const QString indexes = "SELECT group_concat(concat_ws(':',table_name,index_name,column_name,non_unique) ORDER BY "
                            "table_name,index_name,seq_in_index) FROM information_schema.statistics WHERE "
                            "table_schema=database() AND table_name IN "
                            "('kevra_ddl_field','kevra_ddl_index','kevramini_ddl_table')";
    const QString schemaShape = scalar(shape), schemaIndexes = scalar(indexes);

    // With all three definition tables gone, the upgrade must make them before loading the files.
    db->exec("DROP TABLE kevra_ddl_field; DROP TABLE kevra_ddl_index; DROP TABLE kevramini_ddl_table");
    UpgradeStructureLogic(*conn).upgrade(folder);
    EXPECT_EQ(scalar("SELECT group_concat(column_name ORDER BY ordinal_position) FROM information_schema.columns "
                     "WHERE table_schema=database() AND table_name='dbt_new'"),
              "id,name");
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.statistics WHERE table_schema=database() AND "
                     "table_name='dbt_new' AND index_name='ix_name'"),
              "1");
    // The made tables must match the schema's columns, defaults, keys and indexes exactly.
    EXPECT_EQ(scalar(shape), schemaShape);
    EXPECT_EQ(scalar(indexes), schemaIndexes);

    // kevramini_ddl_table is kept, so the export still knows to cover dbt_new, which the upgrade
    // made.
    db->exec("DROP TABLE kevra_ddl_field; DROP TABLE kevra_ddl_index");
    StructureExportLogic(*conn).exportTo(folder);
    EXPECT_EQ(scalar("SELECT group_concat(field_name ORDER BY field_number) FROM kevra_ddl_field"), "id,name");
    // The primary key is exported as an index row named PRIMARY, next to ix_name.
    EXPECT_EQ(scalar("SELECT group_concat(DISTINCT index_name ORDER BY index_name) FROM kevra_ddl_index"),
              "ix_name,PRIMARY");
    EXPECT_EQ(scalar(shape), schemaShape);
}

TEST_F(UpgradeStructure, TheExportNeedsTheSitePasscode)
{
    // A non-empty result means a refusal, here because no passcode is set.
    EXPECT_FALSE(StructureExportLogic::CheckPasscode("ab").isEmpty()) << "no passcode set: export off";
    // SiteSettings holds the passcode that CheckPasscode compares against.
    SiteSettings::setValue("STRUCTURE_EXPORT_PASSCODE", "ab");
    EXPECT_EQ(StructureExportLogic::CheckPasscode("xy"), "invalid passcode");
    // An empty string means accepted.
    EXPECT_EQ(StructureExportLogic::CheckPasscode("ab"), "");
}

}  // namespace

namespace {
TEST_F(UpgradeStructure, TheShippedDefinitionMatchesTheHospitalSchema)
{
    // share/structure is made from share/schema/hospital.sql (tools/make-structure-definition).
    EXPECT_EQ(UpgradeStructureLogic(*conn).upgrade(UpgradeStructureLogic::DefinitionFolder()), QStringList{});
    // More than 30 table names are loaded from the shipped table file.
    EXPECT_EQ(scalar("SELECT count(*) > 30 FROM kevramini_ddl_table"), "1");
    // The files are binary client-dataset files as the export writes them: read and written by
    // the program, they come back unchanged.
    for (const char* name : {"kevramini_ddl_field.cds", "kevramini_ddl_index.cds", "kevramini_ddl_table.cds"}) {
        QFile file(QDir(UpgradeStructureLogic::DefinitionFolder()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(BinaryPacketFile::isBinaryPacket(bytes)) << name;
        // Reading a shipped file and writing it back must give the same bytes.
        EXPECT_EQ(BinaryPacketFile::toBinary(BinaryPacketFile::fromBinary(bytes, QString::fromLatin1(name))), bytes)
            << name;
    }
}
}  // namespace
