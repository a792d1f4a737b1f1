// The patient finder's keystroke over 1 000 000 patients (and ICD-10 tables of their real
// size, some 15 000 codes) against the same statements run by plain Connector/C in the same
// run: the finder's search (its SQL built, run through the data module, loaded into its
// dataset) and the grid's fill (every shown cell read as the grid paints it), against the raw
// statements' rows made QVariants by hand.
// Goal: <= 1.0x for every keystroke. Keystrokes: a starts-with name, a short HN (tried with 22
// prefixes), and a citizen number (its card looked up in the same statement).
#include "bench/BenchSupport.h"
#include "core/KevraDMU.h"
#include "core/PatientSearchLogic.h"
#include "platform/data/DataSetModel.h"
#include "platform/text/Cp874.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kPatients = 1000000;
constexpr int kIcdCodes = 15000;
std::unique_ptr<TestDatabase> g_db;
std::unique_ptr<TKevraDM> g_dm;
const QStringList kKeystrokes{QStringLiteral("สมช"), QStringLiteral("4567"), QStringLiteral("1101700045676")};
QList<QStringList> g_statements;  // per keystroke, the statements the finder sent

void setUp()
{
    g_db = std::make_unique<TestDatabase>("bench_find");
    g_db->exec(
        QStringLiteral(
            "insert into patient (hn, pname, fname, lname, birthday, addrpart, moopart, tmbpart, amppart, chwpart, "
            "fathername, mathername, admit) select lpad(seq, 7, '0'), if(seq % 2, 'นาย', 'นาง'), "
            "concat(elt(1 + seq % 12, 'สมชาย', 'สมศักดิ์', 'ประเสริฐ', 'วิชัย', 'มาลี', 'สุดา', 'วันเพ็ญ', 'ประภา', "
            "'อรุณี', 'กาญจนา', 'นภา', 'สมหญิง'), floor(seq / 12)), "
            "concat(elt(1 + seq % 8, 'ใจดี', 'แสงทอง', 'ศรีสุข', 'บุญมา', 'วงศ์ใหญ่', 'ทองดี', 'คำแก้ว', 'มั่นคง'), seq), "
            "'1980-01-01' + interval (seq % 20000) day, seq % 300, seq % 12, '01', '01', '40', "
            "concat('บิดา ', seq), concat('มารดา ', seq), if(seq % 50 = 0, 'Y', 'N') from seq_1_to_%1")
            .arg(kPatients));
    g_db->exec(QStringLiteral("insert into ptcardno (hn, cardtype, cardno) select lpad(seq, 7, '0'), '01', "
                              "concat('1', lpad(seq * 7, 12, '0')) from seq_1_to_%1")
                   .arg(kPatients));
    g_db->exec(QStringLiteral("update ptcardno set cardno = '1-1017-00045-67-6' where hn = '0004567'"));
    // ICD-10: letters A..O with three digits, English and Thai names, a keyword per ten codes.
    g_db->exec(QStringLiteral("insert into icd101 (code, name, tname, code4) select concat(char(65 + floor(seq / "
                              "1000)), lpad(seq % 1000, 3, '0')), concat('Disease group ', seq), concat('โรค ', "
                              "seq), if(seq % 10, concat(char(65 + floor(seq / 1000)), lpad(seq % 1000, 3, '0')), "
                              "null) from seq_0_to_%1")
                   .arg(kIcdCodes - 1));
    g_db->exec(QStringLiteral("insert into icd103 (kwcode, name) select lpad(seq, 5, '0'), concat('คำค้น ', seq) "
                              "from seq_0_to_%1")
                   .arg(kIcdCodes / 10 - 1));
    g_db->exec(QStringLiteral("insert into icd102 (kwcode, code) select lpad(floor(seq / 10), 5, '0'), "
                              "concat(char(65 + floor(seq / 1000)), lpad(seq % 1000, 3, '0')) from seq_0_to_%1")
                   .arg(kIcdCodes - 1));
    g_db->exec(QStringLiteral("analyze table patient, ptcardno, icd101, icd102, icd103"));
    g_dm = std::make_unique<TKevraDM>();
    KevraDM = g_dm.get();
    g_dm->GetMainConnection().setParams(bench::serverParams(g_db->name()));
    HNDigit = 7;
    // The statements of each keystroke, as the server receives them.
    PatientSearchLogic logic;
    for (const QString& text : kKeystrokes) {
        QStringList sent;
        const int id = Connection::addMonitor([&sent](const TraceEvent& e) { sent << e.sql; });
        logic.search(text);
        Connection::removeMonitor(id);
        g_statements << sent;
    }
}

// The grid's fill after a keystroke. The finder window's grid holds one model over its
// result dataset for as long as the window lives, numbers its rows, and takes the dataset's
// new rows through the model's reset; here the model is made once and kept likewise. Every
// field the statement returns is read: the window shows four of them and reads the fifth
// (whether the patient is in a ward) for each row it paints.
size_t fillGrid(DataSetModel& model)
{
    size_t chars = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) chars += size_t(model.index(r, c).data().toString().size());
    return chars;
}

// The baseline: the statement's bytes in code page 874 as the server expects them, its rows
// made QVariants (texts decoded), and every cell turned into the text a grid shows.
size_t plainQueryAndFill(MYSQL* m, const QByteArray& sql)
{
    if (mysql_real_query(m, sql.constData(), sql.size()) != 0) throw std::runtime_error(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    const unsigned n = mysql_num_fields(res);
    QList<QVariantList> rows;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        QVariantList r;
        r.reserve(n);
        for (unsigned i = 0; i < n; ++i)
            r << (row[i] ? QVariant(Cp874::decode(row[i], qsizetype(len[i]))) : QVariant());
        rows << r;
    }
    mysql_free_result(res);
    size_t chars = 0;
    for (int r = 0; r < rows.size(); ++r) {
        chars += size_t(QString::number(r + 1).size());
        for (const QVariant& v : rows[r]) chars += size_t(v.toString().size());
    }
    return chars;
}

void plainKeystroke(benchmark::State& state, int keystroke)
{
    MYSQL* m = bench::rawConnect(g_db->name());
    QList<QByteArray> statements;
    for (const QString& sql : g_statements[keystroke]) statements << Cp874::encode(sql);
    for (auto _ : state)
        for (const QByteArray& sql : statements) benchmark::DoNotOptimize(plainQueryAndFill(m, sql));
    mysql_close(m);
}

void finderKeystroke(benchmark::State& state, int keystroke)
{
    PatientSearchLogic logic;
    DataSetModel model(&logic.SimpleSearchQuery);
    model.setRowNumberColumn(true);
    const QString& text = kKeystrokes[keystroke];
    for (auto _ : state) {
        if (!logic.search(text)) state.SkipWithError("search failed");
        benchmark::DoNotOptimize(fillGrid(model));
    }
    state.counters["rows"] = logic.SimpleSearchQuery.recordCount();
}

const char* const kNames[] = {"Name", "HN", "CID"};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!bench::requireServer()) return 1;
    QTemporaryDir dataDir;
    qputenv("RAVELLE_DATA_DIR", dataDir.path().toLocal8Bit());
    setUp();
    for (int k = 0; k < 3; ++k) {
        benchmark::RegisterBenchmark((std::string("BM_Plain") + kNames[k]).c_str(), plainKeystroke, k)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.15);
        benchmark::RegisterBenchmark((std::string("BM_Finder") + kNames[k]).c_str(), finderKeystroke, k)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.15);
    }
    // A keystroke is one round trip whose time is mostly the server's, and the same side's
    // repetitions differ by up to half as the scheduler places the two processes: twenty
    // short repetitions of each side, interleaved, so the best of each is a placement both
    // sides had.
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter, 20);
    reporter.ratio("name keystroke", "BM_FinderName", "BM_PlainName", 1.0);
    reporter.ratio("HN keystroke", "BM_FinderHN", "BM_PlainHN", 1.0);
    reporter.ratio("citizen number keystroke", "BM_FinderCID", "BM_PlainCID", 1.0);
    reporter.cpuRatio("name keystroke", "BM_FinderName", "BM_PlainName");
    reporter.cpuRatio("HN keystroke", "BM_FinderHN", "BM_PlainHN");
    reporter.cpuRatio("citizen number keystroke", "BM_FinderCID", "BM_PlainCID");
    g_dm.reset();
    KevraDM = nullptr;
    g_db.reset();
    return 0;
}
