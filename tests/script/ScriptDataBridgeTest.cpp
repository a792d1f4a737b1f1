// Scripts on real data: a query with parameters, a client dataset edited by a script and
// its delta applied by a host function, the way the report scripts use them.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/Resolver.h"
#include "platform/office/DbfTable.h"
#include "platform/script/ScriptDataBridge.h"
#include "platform/script/ScriptFileRoutines.h"
#include "platform/script/ScriptInterpreter.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace script;

namespace {

// Connection parameters for the test database, using the mysql driver.
ConnectionParams paramsFor(const TestDatabase& db) { return testConnectionParams(db.name(), QStringLiteral("mysql")); }

}  // namespace

TEST(ScriptDataBridge, ScriptLoadsEditsAndAppliesADelta)
{
    REQUIRE_TEST_SERVER();
    // An empty schema, so the only table is the one created next.
    TestDatabase db("script_bridge", {}, TestSchema::None);
    // The table is stored in tis620, while the checks at the end read values back as UTF-8, so the
    // Thai text must survive both directions.
    db.exec(
        "create table ward (code varchar(4) not null primary key, name varchar(60), beds int) default charset=tis620");
    db.exec("insert into ward values ('01', 'อายุรกรรมชาย', 20), ('02', 'ศัลยกรรม', 15), ('03', 'เด็ก', 10)");
    Connection conn(paramsFor(db));

    ClientDataSet bcds1;
    QString requestSql;
    Interpreter in;
    // The script object holds a pointer to bcds1, which is declared before the interpreter and so
    // outlives it.
    auto fcds = std::make_shared<DataSetObject>(&bcds1);
    in.setGlobal("fcds", Value(std::static_pointer_cast<ScriptObject>(fcds)));
    in.setGlobal("zquery", Value(std::static_pointer_cast<ScriptObject>(std::make_shared<QueryObject>(&conn))));
    // The host's table of script functions, as the main window registers it.
    in.setValueCallback([&](const QString& name, Args& args, Value& out) {
        const QString n = name.toLower();
        if (n == "datarequest") {
            // The select is remembered so applyupdate_fcds can resolve the delta against the same
            // query.
            requestSql = args.at(0).toString();
            bcds1.setData(conn.query(requestSql));
            return true;
        }
        if (n == "applyupdate_fcds") {
            // The delta is applied only when there are changes, but the change log is merged
            // either way, so the script sees ChangeCount 0 afterwards.
            if (bcds1.changeCount() > 0) {
                Resolver r(conn);
                r.setApplySql(requestSql);
                out = Value((long long)r.apply(bcds1.delta()));
            }
            bcds1.mergeChangeLog();
            return true;
        }
        if (n == "kevra_getdataset") {
            out = Value(std::static_pointer_cast<ScriptObject>(
                std::make_shared<DataPacketObject>(conn.query(args.at(0).toString()))));
            return true;
        }
        if (n == "kevra_updatedelta") {
            Resolver r(conn);
            r.setApplySql(args.at(1).toString());
            // deltaOf takes the delta out of the script value, and the second argument is the
            // select the resolver applies it against.
            r.apply(deltaOf(args.at(0)));
            return true;
        }
        return false;
    });
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });

    // The script's output traces as follows. The loop sums beds to 20+15+10 = 45 over 3 rows. One
    // edit and one append make 2 changes, and 0 remain after applying. The quoted skip value is
    // bound as a parameter and matches no code, so rows with at least 12 beds print: 01, 02 edited
    // to 18, and the appended 04. The update touches 1 row. The unknown field raises an error the
    // script catches.
    const QString src = QStringLiteral(R"(
unit WardScript;
interface
implementation
procedure main;
var total: Integer; names: string;
begin
  datarequest('select * from ward order by code');
  fcds.First;
  while not fcds.Eof do
  begin
    total := total + fcds.FieldByName('beds').AsInteger;
    names := names + fcds.FieldByName('name').AsString + ';';
    fcds.Next;
  end;
  WriteLn(total, ' ', fcds.RecordCount, ' ', names);
  if fcds.Locate('code', '02', []) then
  begin
    fcds.Edit;
    fcds.FieldByName('beds').AsInteger := 18;
    fcds['name'] := 'ศัลยกรรมหญิง';
    fcds.Post;
  end;
  fcds.Append;
  fcds.FieldByName('code').AsString := '04';
  fcds.FieldByName('name').AsString := 'สูติกรรม';
  fcds.FieldByName('beds').Value := 12;
  fcds.Post;
  WriteLn('changes ', fcds.ChangeCount);
  applyupdate_fcds;
  WriteLn('after ', fcds.ChangeCount);

  zquery.SQL.Text := 'select name, beds from ward where beds >= :minbeds and code <> :skip order by code';
  zquery.ParamByName('minbeds').AsInteger := 12;
  zquery.Params.ParamByName('skip').AsString := '01'' or ''1''=''1';
  zquery.Open;
  while not zquery.Eof do begin WriteLn(zquery.FieldByName('name').AsString, '=', zquery.FieldValues['beds']); zquery.Next; end;
  zquery.SQL.Clear;
  zquery.SQL.Add('update ward set beds = beds + 1 where code = :c');
  zquery.ParamByName('c').AsString := '03';
  zquery.ExecSQL;
  WriteLn('affected ', zquery.RowsAffected);

  fcds.Data := Kevra_GetDataSet('select * from ward where code = ''03''');
  fcds.Edit; fcds.FieldByName('beds').AsInteger := 99; fcds.Post;
  Kevra_UpdateDelta(fcds.Delta, 'select * from ward');
  try
    fcds.FieldByName('nosuch').AsString;
  except
    on E: Exception do WriteLn('error: ', E.Message);
  end;
end;
end.
)");
    ASSERT_TRUE(in.runProgram(src)) << in.errorText().toStdString();
    EXPECT_EQ(
        out.join("\n").toStdString(),
        QStringLiteral(
            "45 3 อายุรกรรมชาย;ศัลยกรรม;เด็ก;\nchanges 2\nafter 0\nอายุรกรรมชาย=20\nศัลยกรรมหญิง=18\nสูติกรรม=12\naffected 1\n"
            "error: Field 'nosuch' not found")
            .toStdString());
    // Code 03 was raised to 11 by the update and then set to 99 through Kevra_UpdateDelta, so the
    // delta's value is what remains.
    EXPECT_EQ(QString::fromUtf8(db.scalar("select concat(name, ':', beds) from ward where code = '02'")),
              "ศัลยกรรมหญิง:18");
    EXPECT_EQ(QString::fromUtf8(db.scalar("select beds from ward where code = '04'")), "12");
    EXPECT_EQ(QString::fromUtf8(db.scalar("select beds from ward where code = '03'")), "99");
}

// Member names are looked up once per place in the script and field objects are reused: a
// place that meets objects of other classes answers each by its own members, and a field
// read by name follows the dataset when its columns change.
TEST(ScriptDataBridge, MembersAndFieldsFollowTheObjectAtEachUse)
{
    ClientDataSet ds;
    // Rebuilds the dataset with every column 20 wide, appends the rows and moves to the first.
    auto load = [&](const QStringList& names, const QList<QVariantList>& rows) {
        FieldList fields;
        for (const QString& n : names) {
            FieldDef f;
            f.name = n;
            f.size = 20;
            fields << f;
        }
        ds.createDataSet(fields);
        for (const QVariantList& r : rows) ds.appendRecord(r);
        ds.first();
    };
    load({"code", "name"}, {{"01", "one"}, {"02", "two"}});
    Interpreter in;
    in.setGlobal("fcds", Value(std::static_pointer_cast<ScriptObject>(std::make_shared<DataSetObject>(&ds))));
    // A query with no connection, never opened, whose RecordCount reads 0.
    in.setGlobal("zquery", Value(std::static_pointer_cast<ScriptObject>(std::make_shared<QueryObject>(nullptr))));
    in.registerFunction("reload", [&](Args&) {
        // The new columns come in another order, so position 0 changes from code to name.
        load({"name", "code", "beds"}, {{"nine", "09", "3"}});
        return Value();
    });
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    ASSERT_TRUE(in.runProgram(R"(
var O: Variant; i: Integer;
begin
  for i := 1 to 3 do
  begin
    if i = 2 then O := fcds else O := fcds.FieldByName('code');
    try
      WriteLn(O.FieldName);
    except
      on E: Exception do WriteLn(E.Message);
    end;
  end;
  for i := 1 to 3 do
  begin
    if i = 2 then O := zquery else O := fcds;
    WriteLn(O.RecordCount);
  end;
  WriteLn(fcds.FieldByName('name').AsString, ' ', fcds.Fields(0).FieldName);
  reload;
  WriteLn(fcds.FieldByName('name').AsString, ' ', fcds.Fields(0).FieldName, ' ', fcds.FieldByName('code').AsString,
    ' ', fcds.FieldByName('beds').AsInteger + 1);
end.
)")) << in.errorText().toStdString();
    // In the first loop the field object answers "code" both times and the dataset answers with an
    // error naming its class. The second loop prints 2, 0, 2. After reload, Fields(0) is "name"
    // and beds 3 plus 1 gives 4.
    EXPECT_EQ(out.join("|").toStdString(),
              "code|Undeclared identifier: 'fieldname' (TClientDataSet)|code|2|0|2|one code|nine name 09 4");

    // The same place in the script reading fields named by constants before and after the
    // dataset changes its columns: each read finds the column the name has now, or none.
    load({"code", "name"}, {{"01", "one"}});
    out.clear();
    ASSERT_TRUE(in.runProgram(R"(
var i: Integer;
begin
  for i := 1 to 2 do
  begin
    WriteLn(fcds.FieldByName('name').AsString, ' ', Assigned(fcds.FindField('beds')));
    try
      WriteLn(fcds.FieldByName('beds').AsInteger);
    except
      on E: Exception do WriteLn(E.Message);
    end;
    reload;
  end;
end.
)")) << in.errorText().toStdString();
    // On the first pass beds is absent, so FindField gives nil and FieldByName raises. After
    // reload the same reads find beds at its new position.
    EXPECT_EQ(out.join("|").toStdString(), "one False|Field 'beds' not found|nine True|3");
}

TEST(ScriptDataBridge, DataErrorsReachTheScriptWithTheirPlace)
{
    REQUIRE_TEST_SERVER();
    TestDatabase db("script_bridge_err", {}, TestSchema::None);
    Connection conn(paramsFor(db));
    Interpreter in;
    in.setGlobal("zquery", Value(std::static_pointer_cast<ScriptObject>(std::make_shared<QueryObject>(&conn))));
    EXPECT_FALSE(in.runProgram("begin\n  zquery.SQL.Text := 'select * from no_such_table';\n  zquery.Open;\nend."));
    // zquery.Open is on the program's third line, so the error carries the place where the query
    // was opened.
    EXPECT_EQ(in.error().line, 3);
    EXPECT_TRUE(in.error().message.contains("no_such_table")) << in.errorText().toStdString();
}

TEST(ScriptDataBridge, DbaseTablesFromScripts)
{
    QTemporaryDir dir;
    // Each definition gives a name, a type letter, a width and decimals: character fields, a
    // numeric field with 2 decimals and a memo.
    DbfTable::create(dir.filePath("drug.dbf"),
                     {{"CODE", 'C', 6, 0}, {"NAME", 'C', 30, 0}, {"PRICE", 'N', 8, 2}, {"NOTE", 'M', 10, 0}});
    Interpreter in;
    // Tables lie in the folder the script's files live in, named by it or beneath it.
    registerFileRoutines(in, [&] { return dir.path(); });
    // Makes TDbf.Create in scripts return a new DbfObject for each call.
    in.registerClass("TDbf", [](Args&) { return std::make_shared<DbfObject>(); });
    QStringList out;
    in.setOutput([&](const QString& s) { out << s; });
    // The record is posted and the table closed, then reopened, so the values printed come back
    // from the file. FormatFloat shows the price as 12.50.
    const QString src =
        QStringLiteral(
            "var t: TDbf; begin t := TDbf.Create(nil); t.FilePath := '%1'; t.TableName := 'drug.dbf'; t.Open;\n"
            "t.Append; t.FieldByName('CODE').AsString := 'A1'; t.FieldByName('NAME').AsString := 'ยาแก้ไอ'; "
            "t.FieldByName('PRICE').AsFloat := 12.5; t.FieldByName('NOTE').AsString := 'หลังอาหาร'; t.Post; t.Close;\n"
            "t.Open; t.First; WriteLn(t.RecordCount, ' ', t.FieldByName('NAME').AsString, ' ', FormatFloat('0.00', "
            "t.FieldByName('PRICE').AsFloat), ' ', t.FieldByName('NOTE').AsString); t.Close; end.")
            .arg(dir.path());
    ASSERT_TRUE(in.runProgram(src)) << in.errorText().toStdString();
    EXPECT_EQ(out.join("|"), QStringLiteral("1 ยาแก้ไอ 12.50 หลังอาหาร"));
}
