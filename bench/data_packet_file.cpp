// Packet files of 100 000 rows x 12 fields (the fetch table's mix: texts with Thai, numbers,
// a decimal, dates, a memo with NULLs): writing and reading the binary client-dataset form
// against our XML form on the same rows, in the same run.
// Both writers get the same rows, held as a read of a file holds them (typed columns, as the
// program's datasets hold fetched rows), and both files must read back as those rows.
// The XML side is the form the program writes: UTF-8 with its declaration (every save uses
// it). The code page 874 XML form, which only reads of older files meet, is sized too.
// Goals: binary write <= 0.5x XML write, binary read <= 0.5x XML read, binary file <= 0.5x
// the XML file. Against the code page 874 XML the binary file is a little over half: Thai
// text takes one byte a character in both, the XML leaves NULL cells out and writes short
// numbers as short texts, while every binary row carries a state and blank bits and every
// decimal a fixed 18-byte BCD value.
#include "bench/BenchSupport.h"
#include "platform/data/BinaryPacketFile.h"
#include "platform/data/PacketFile.h"

#include <QCoreApplication>

namespace {

constexpr int kRows = 100000;

DataPacket makeRows()
{
    DataPacket p;
    auto add = [&](const char* name, FieldType t, int size = 0) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = t;
        f.size = size;
        p.fields.append(f);
    };
    add("id", FieldType::Integer);
    p.fields[0].key = true;
    add("hn", FieldType::String, 9);
    add("name", FieldType::String, 60);
    add("amount", FieldType::Decimal);
    p.fields.last().precision = 12;
    p.fields.last().scale = 2;
    add("qty", FieldType::Integer);
    add("price", FieldType::Float, 8);
    add("vdate", FieldType::Date);
    add("vstamp", FieldType::DateTime);
    add("note", FieldType::Memo);
    add("flag", FieldType::String, 1);
    add("code", FieldType::String, 10);
    add("big", FieldType::LargeInt);
    const QDate day(2024, 1, 1);
    const QDateTime stamp(day, QTime(8, 0));
    for (int i = 1; i <= kRows; ++i) {
        p.rows.append({i, QStringLiteral("%1").arg(i, 9, 10, QLatin1Char('0')),
                       QStringLiteral("นายทดสอบ ผู้ป่วย %1").arg(i), i * 1.25, i % 100, i / 7.0, day.addDays(i % 365),
                       stamp.addSecs(i),
                       i % 3 == 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(QStringLiteral("หมายเหตุ %1").arg(i)),
                       QString::fromLatin1(i % 2 ? "N" : "Y"), QStringLiteral("C%1").arg(i % 1000), qlonglong(i) * 100000});
    }
    return p;
}

const DataPacket& rows()
{
    static const DataPacket p = PacketFile::fromXml(PacketFile::toXml(makeRows()));
    return p;
}

// Both forms give back the rows they were given, or the timings mean nothing.
bool sameRowsBack()
{
    const DataPacket& p = rows();
    const DataPacket xml = PacketFile::fromXml(PacketFile::toXml(p));
    const DataPacket binary = BinaryPacketFile::fromBinary(BinaryPacketFile::toBinary(p));
    bool ok = true;
    for (const auto& [name, back] : {std::pair{"XML", &xml}, std::pair{"binary", &binary}}) {
        if (back->rows != p.rows || back->fields.size() != p.fields.size()) {
            std::fprintf(stderr, "the %s form does not read back the rows it was given\n", name);
            ok = false;
        }
    }
    return ok;
}

void BM_XmlWriteRead(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray file = PacketFile::toXml(rows());
        const DataPacket back = PacketFile::fromXml(file);
        if (back.rowCount() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BinaryWriteRead(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray file = BinaryPacketFile::toBinary(rows());
        const DataPacket back = BinaryPacketFile::fromBinary(file);
        if (back.rowCount() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_XmlWrite(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(PacketFile::toXml(rows()));
}

void BM_BinaryWrite(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(BinaryPacketFile::toBinary(rows()));
}

void BM_XmlRead(benchmark::State& state)
{
    const QByteArray file = PacketFile::toXml(rows());
    for (auto _ : state) benchmark::DoNotOptimize(PacketFile::fromXml(file));
}

void BM_BinaryRead(benchmark::State& state)
{
    const QByteArray file = BinaryPacketFile::toBinary(rows());
    for (auto _ : state) benchmark::DoNotOptimize(BinaryPacketFile::fromBinary(file));
}

BENCHMARK(BM_XmlWriteRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BinaryWriteRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!sameRowsBack()) return 1;
    bench::RatioReporter reporter;
    bench::runBenchmarks(argc, argv, reporter);
    reporter.ratio("binary vs XML write + read", "BM_BinaryWriteRead", "BM_XmlWriteRead", 0);
    reporter.ratio("binary vs XML write", "BM_BinaryWrite", "BM_XmlWrite", 0.5);
    reporter.ratio("binary vs XML read", "BM_BinaryRead", "BM_XmlRead", 0.5);
    const qsizetype binary = BinaryPacketFile::toBinary(rows()).size();
    const qsizetype utf8 = PacketFile::toXml(rows()).size();
    const qsizetype ansi = PacketFile::toXml(rows(), PacketFile::Encoding::Ansi).size();
    std::printf("file size: binary %.1f bytes/row, XML %.1f bytes/row (UTF-8), %.1f (code page 874)\n",
                double(binary) / kRows, double(utf8) / kRows, double(ansi) / kRows);
    std::printf("size ratio (binary / XML UTF-8): %.2f (goal <= 0.50); binary / XML code page 874: %.2f\n",
                double(binary) / double(utf8), double(binary) / double(ansi));
    return 0;
}
