/*
 * Reads and writes dBase III/IV, Clipper and FoxPro tables with their memo files, converting text
 * through Cp874. open() parses the header and field descriptors into fields, byte offsets and
 * null-flag bits, then moves to the first shown record. A cursor (`m_rec` with its bytes in
 * `m_record`) is moved by first, last, next, prior and go, each of which reads a whole record.
 * edit() or append() makes `m_record` an editing buffer that setValue() encodes into. post()
 * writes the buffer and then the header's count and date; cancel() rereads the current record
 * instead. Memo text lives in blocks of a separate file, handled by openMemo, readMemo and
 * writeMemo.
 */
#include "platform/office/DbfTable.h"

#include "platform/text/Cp874.h"
#include "platform/ui/Clock.h"

#include <QFileInfo>
#include <unistd.h>
#include <QHash>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The header and each field descriptor are 32 bytes. A record's first byte holds `DeletedFlag` or
// a space.
constexpr int HeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr char DeletedFlag = '*';

// The table's header numbers and binary fields are little-endian.
quint32 u32(const char* p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}
quint16 u16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
// FoxPro memo files keep their numbers big-endian.
quint32 be32(const char* p)
{
    return quint32(quint8(p[0])) << 24 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 8 |
           quint32(quint8(p[3]));
}
void putBe32(char* p, quint32 v)
{
    // Writes the most significant byte first, the reverse of `put32`.
    for (int i = 0; i < 4; ++i) p[i] = char(quint8(v >> (8 * (3 - i))));
}

// These version bytes choose the .fpt memo layout and the two-digit year stamp.
bool foxProVersion(quint8 v) { return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB; }
// Types stored as raw binary. Spaces cannot mark them empty, so a null needs a null flag.
bool binaryType(char t) { return t == 'I' || t == 'B' || t == 'Y'; }
void put32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i) p[i] = char(quint8(v >> (8 * i)));
}
void put16(char* p, quint16 v)
{
    p[0] = char(quint8(v));
    p[1] = char(quint8(v >> 8));
}

bool hasMemo(const QList<DbfField>& fields)
{
    for (const DbfField& f : fields)
        if (f.type == 'M') return true;
    return false;
}

// The memo file beside a table: same base name, extension .dbt (FoxPro: .fpt) in the case
// of the table's.
// The two names it may have: the extension in the table's case, then in the other.
QStringList memoNames(const QString& tablePath, bool foxPro)
{
    // Example: "data/T.DBF" gives {"data/T.DBT", "data/T.dbt"}, and "t.dbf" with FoxPro gives
    // {"t.fpt", "t.FPT"}. A mixed-case suffix counts as lower case. A path with no suffix keeps
    // all of it as the base.
    const QFileInfo fi(tablePath);
    const QString suffix = fi.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    const QString base = suffix.isEmpty() ? tablePath : tablePath.left(tablePath.size() - suffix.size() - 1);
    const QString ext = foxPro ? QStringLiteral("fpt") : QStringLiteral("dbt");
    return {base + u'.' + (upper ? ext.toUpper() : ext), base + u'.' + (upper ? ext : ext.toUpper())};
}

QString memoPath(const QString& tablePath, bool foxPro = false)
{
    const QStringList names = memoNames(tablePath, foxPro);
    if (QFileInfo::exists(names[0])) return names[0];
    // When neither file exists the first name is returned, so create() makes the memo file in the
    // table's case.
    return QFileInfo::exists(names[1]) ? names[1] : names[0];
}

// dBase counts the year from 1900 (2026 -> 126); FoxPro writes its last two digits (26).
void stampDate(char* header, const QDate& d, bool foxPro = false)
{
    header[1] = char(foxPro ? d.year() % 100 : d.year() - 1900);
    header[2] = char(d.month());
    header[3] = char(d.day());
}

}  // namespace

DbfTable::DbfTable() = default;

DbfTable::~DbfTable()
{
    // Errors are swallowed so the destructor does not throw.
    try {
        close();
    } catch (...) {}
}

// Validates the fields and writes an empty table: header, descriptors, terminator and end mark.
// When any field is a memo, it also writes a 512-byte memo file. It does not open the table.
void DbfTable::create(const QString& path, const QList<DbfField>& fieldsIn, Version version)
{
    if (fieldsIn.isEmpty()) throw DbfError(QStringLiteral("A table needs at least one field"));
    if (fieldsIn.size() > 255) throw DbfError(QStringLiteral("Too many fields"));
    QList<DbfField> fields = fieldsIn;
    int recordLength = 1;
    for (DbfField& f : fields) {
        const QByteArray name = f.name.toLatin1();
        // Names must be 1 to 10 ASCII letters, digits or '_'. The descriptor has 11 name bytes,
        // and the zero-filled header supplies the terminator.
        bool ascii = !name.isEmpty() && name.size() <= 10;
        for (char c : name) ascii = ascii && (std::isalnum(quint8(c)) || c == '_') && quint8(c) < 128;
        if (!ascii)
            throw DbfError(QStringLiteral("Invalid field name \"%1\" (1 to 10 letters, digits or _)").arg(f.name));
        switch (f.type) {
        case 'C':
            // The width must fit the single length byte; create() does not use the wide-field form
            // that open() accepts.
            if (f.length < 1 || f.length > 254) throw DbfError(QStringLiteral("Field %1: width 1 to 254").arg(f.name));
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // Decimals must leave room for a digit and the point. Width 8 allows up to 6 decimals,
            // while 5.4 is rejected.
            if (f.length < 1 || f.length > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                throw DbfError(
                    QStringLiteral("Field %1: invalid width %2.%3").arg(f.name).arg(f.length).arg(f.decimals));
            break;
        case 'D':
            f.length = 8;
            f.decimals = 0;
            break;
        case 'L':
            f.length = 1;
            f.decimals = 0;
            break;
        case 'M':
            // A memo field holds its block number as 10 ASCII digits.
            f.length = 10;
            f.decimals = 0;
            break;
        default:
            throw DbfError(QStringLiteral("Field %1: unsupported type %2").arg(f.name).arg(QLatin1Char(f.type)));
        }
        // `recordLength` started at 1 for the deletion flag byte.
        recordLength += f.length;
    }
    // Duplicate names are compared without case, as fieldIndex() finds fields.
    for (int i = 0; i < fields.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (fields[i].name.compare(fields[j].name, Qt::CaseInsensitive) == 0)
                throw DbfError(QStringLiteral("Duplicate field name %1").arg(fields[i].name));
    // The record length must fit the 16-bit header field.
    if (recordLength > 65535) throw DbfError(QStringLiteral("Record too long"));

    const bool memo = hasMemo(fields);
    // 32 header bytes, 32 per field and the 0x0D terminator; three fields give 129.
    const int headerLength = HeaderSize + DescriptorSize * int(fields.size()) + 1;
    QByteArray out(headerLength, '\0');
    char* h = out.data();
    // Version byte for dBase III or IV, using that version's memo variant when any field is a
    // memo.
    h[0] = char(version == Version::DBase3 ? (memo ? 0x83 : 0x03) : (memo ? 0x8B : 0x04));
    stampDate(h, Clock::instance().today());
    // The record count starts at zero.
    put32(h + 4, 0);
    put16(h + 8, quint16(headerLength));
    put16(h + 10, quint16(recordLength));
    h[29] = char(0x7C);  // language driver: code page 874
    for (int i = 0; i < fields.size(); ++i) {
        char* d = h + HeaderSize + DescriptorSize * i;
        const QByteArray name = fields[i].name.toLatin1();
        std::memcpy(d, name.constData(), size_t(name.size()));
        d[11] = fields[i].type;
        d[16] = char(fields[i].length);
        d[17] = char(fields[i].decimals);
    }
    // The 0x1A after the header is the end-of-file mark. The first append overwrites it with
    // record 0 and writes a new mark after that record.
    out[headerLength - 1] = 0x0D;
    out.append(char(0x1A));

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
        throw DbfError(QStringLiteral("Cannot create %1: %2").arg(path, f.errorString()));
    f.close();
    if (memo) {
        // Block 0 is the memo file's header: the next free block, and for dBase IV the block size.
        QByteArray m(512, '\0');
        // Block 0 says block 1 is next free. dBase IV also stores the block size at offset 20,
        // which openMemo() reads back.
        put32(m.data(), 1);
        if (version == Version::DBase4) put16(m.data() + 20, 512);
        QFile mf(memoPath(path));
        if (!mf.open(QIODevice::WriteOnly | QIODevice::Truncate) || mf.write(m) != m.size())
            throw DbfError(QStringLiteral("Cannot create %1: %2").arg(mf.fileName(), mf.errorString()));
    }
}

void DbfTable::open(const QString& path, bool readOnly) { open(path, DbfFiles{}, readOnly); }

// The table is closed first. `m_files` may supply callbacks that hand out file descriptors, used
// in place of opening the path.
void DbfTable::open(const QString& path, const DbfFiles& files, bool readOnly)
{
    close();
    m_files = files;
    const QIODevice::OpenMode mode = readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (m_files.table) {
        const int fd = m_files.table(readOnly);
        if (fd < 0) throw DbfError(QStringLiteral("Cannot open table %1: no such file").arg(path));
        // After a successful open the QFile owns the descriptor. On failure it is closed here.
        if (!m_file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw DbfError(QStringLiteral("Cannot open table %1: %2").arg(path, m_file.errorString()));
        }
    } else {
        m_file.setFileName(path);
        if (!m_file.open(mode))
            throw DbfError(QStringLiteral("Cannot open table %1: %2").arg(path, m_file.errorString()));
    }
    // The file is closed before the error is returned. `m_state` becomes Browse only at the end,
    // so a rejected file leaves the table closed.
    auto damaged = [&](const QString& why) {
        m_file.close();
        return DbfError(QStringLiteral("%1 is not a valid dBase table: %2").arg(path, why));
    };
    const QByteArray head = m_file.read(HeaderSize);
    if (head.size() < HeaderSize) throw damaged(QStringLiteral("file too short"));
    const char* h = head.constData();
    const quint8 version = quint8(h[0]);
    // The low three bits 3, 4 or 5 accept the dBase variants; the other listed bytes are accepted
    // as they are.
    const int kind = version & 0x07;
    if (!(kind == 3 || kind == 4 || kind == 5 || version == 0x30 || version == 0x31 || version == 0x32 ||
          version == 0x02 || version == 0xF5 || version == 0xFB))
        throw damaged(QStringLiteral("unknown version byte %1").arg(version, 2, 16, QLatin1Char('0')));
    const int headerLength = u16(h + 8);
    const int recordLength = u16(h + 10);
    const qint64 size = m_file.size();
    // The header must hold at least the 32 bytes and the terminator, and must lie within the file.
    if (headerLength < HeaderSize + 1 || headerLength > size) throw damaged(QStringLiteral("bad header length"));
    if (recordLength < 1) throw damaged(QStringLiteral("bad record length"));
    const QByteArray descr = m_file.read(headerLength - HeaderSize);
    if (descr.size() != headerLength - HeaderSize) throw damaged(QStringLiteral("file too short"));

    QList<DbfField> fields;
    QList<int> offsets;
    int offset = 1;
    // Descriptors are read until the 0x0D terminator or the end of the header bytes; a partial
    // trailing descriptor is ignored.
    for (int at = 0; at + DescriptorSize <= descr.size() && descr[at] != 0x0D; at += DescriptorSize) {
        const char* d = descr.constData() + at;
        DbfField f;
        // The name stops at the first zero byte within 11 bytes.
        f.name = QString::fromLatin1(d, qsizetype(strnlen(d, 11))).trimmed();
        f.type = char(std::toupper(quint8(d[11])));
        f.length = quint8(d[16]);
        f.decimals = quint8(d[17]);
        // Visual FoxPro field flags: 0x02 = the field can hold NULL (a bit in _NullFlags).
        f.nullable = version == 0x30 || version == 0x31 || version == 0x32 ? (quint8(d[18]) & 0x02) != 0 : false;
        // Example: width byte 16 with decimals 2 gives 528, but only if the field still fits the
        // record. dBase III tables never use this form.
        if (f.type == 'C' && version != 0x03 && version != 0x83 &&
            offset + f.length + f.decimals * 256 <= recordLength && f.decimals > 0) {
            // Clipper/FoxPro keep widths above 255 in the decimals byte.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        // A zero width is rejected because it would give two fields the same offset.
        if (f.length == 0) throw damaged(QStringLiteral("field %1 has no width").arg(f.name));
        fields << f;
        offsets << offset;
        offset += f.length;
    }
    if (fields.isEmpty()) throw damaged(QStringLiteral("no fields"));
    // Fields may leave unused bytes at the end of the record but must not run past it.
    if (offset > recordLength) throw damaged(QStringLiteral("fields longer than the record"));

    m_path = path;
    m_readOnly = readOnly;
    m_version = version;
    {
        // dBase stores 126 for 2026, which gives 2026. FoxPro stores 26, which gives 1926 and then
        // 2026 after adding 100. A garbage month or day gives an invalid date.
        int y = quint8(h[1]) + 1900;
        if (y < 1980) y += 100;
        m_lastUpdate = QDate(y, quint8(h[2]), quint8(h[3]));
    }
    m_headerLength = headerLength;
    m_recordLength = recordLength;
    m_fields = fields;
    m_offsets = offsets;
    // _NullFlags: one bit per variable-length field (its "not full" mark) and then one per
    // nullable field, in field order, lowest bit of the first byte first.
    m_nullBits = QList<int>(fields.size(), -1);
    m_nullFlagsField = -1;
    {
        int bit = 0;
        // Example: NAME (C, nullable), NOTE (V), AGE (N, nullable). NAME gets bit 0. NOTE takes
        // bit 1 as its "not full" mark, and AGE gets bit 2.
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].type == '0' && fields[i].name.compare(u"_NullFlags", Qt::CaseInsensitive) == 0) {
                // The flags themselves never hold NULL, whatever a damaged descriptor says:
                // a null written there would wipe every other field's flag.
                m_nullFlagsField = i;
                m_fields[i].nullable = false;
                continue;
            }
            if (fields[i].type == 'V' || fields[i].type == 'Q') ++bit;
            if (fields[i].nullable) m_nullBits[i] = bit++;
        }
        // A _NullFlags field narrower than the bits needed makes the file damaged. With no such
        // field, every field is treated as unable to hold NULL.
        if (m_nullFlagsField < 0 || bit > m_fields[m_nullFlagsField].length * 8) {
            // Without (a wide enough) _NullFlags no field can hold NULL.
            if (bit > 0 && m_nullFlagsField >= 0) throw damaged(QStringLiteral("_NullFlags too short"));
            m_nullBits.fill(-1);
            for (DbfField& f : m_fields) f.nullable = false;
        }
    }
    // A file cut short keeps the records it still holds whole.
    const qint64 whole = (size - headerLength) / recordLength;
    // The header count is capped by the whole records in the file and by int's range. A header
    // saying 100 over 97.5 records' worth of bytes gives 97.
    m_count = int(qMin<qint64>(qMin<qint64>(u32(h + 4), whole), std::numeric_limits<int>::max()));
    m_state = State::Browse;
    // openMemo() needs the path, version and read-only flag stored above, and the callbacks still
    // in `m_files`.
    if (hasMemo(m_fields)) openMemo();
    m_files = {};  // asked only while opening
    // first() requires the Browse state set just above.
    first();
}

// If the memo file is missing or will not open, `m_memo` stays empty. Memo fields then read as
// null, and writing one throws.
void DbfTable::openMemo()
{
    m_memo.reset();
    m_memoFpt = foxProVersion(m_version);
    auto f = std::make_unique<QFile>();
    const QIODevice::OpenMode mode = m_readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (m_files.beside) {
        int fd = -1;
        // Asked by its plain name beside the table, whichever separator the table's name
        // uses ("tbl\memo.dbf" from a script written on Windows, "tbl/memo.dbf").
        const QString table = m_path.mid(qMax(m_path.lastIndexOf(u'/'), m_path.lastIndexOf(u'\\')) + 1);
        for (const QString& name : memoNames(table, m_memoFpt))
            if ((fd = m_files.beside(name, m_readOnly)) >= 0) break;
        if (fd < 0) return;  // memo values read as null; writing one is an error
        if (!f->open(fd, mode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return;
        }
    } else {
        const QString mp = memoPath(m_path, m_memoFpt);
        if (!QFileInfo::exists(mp)) return;  // memo values read as null; writing one is an error
        f->setFileName(mp);
        if (!f->open(mode)) return;
    }
    const QByteArray head = f->read(512);
    m_memoDb4 = (m_version == 0x8B || m_version == 0xCB || m_version == 0x7B);
    m_memoBlockSize = 512;
    if (m_memoFpt) {
        // FoxPro: next free block (bytes 0-3) and block size (bytes 6-7), both big-endian.
        const int bs = head.size() >= 8 ? (quint8(head[6]) << 8 | quint8(head[7])) : 0;
        m_memoBlockSize = bs > 0 ? bs : 64;
    } else if (m_memoDb4 && head.size() >= 22) {
        // dBase IV keeps the size little-endian at offset 20, as create() writes it. A size below
        // 64 keeps 512; dBase III always uses 512.
        const int bs = u16(head.constData() + 20);
        if (bs >= 64) m_memoBlockSize = bs;
    }
    m_memo = std::move(f);
}

void DbfTable::close()
{
    // Closing twice is harmless. The path, read-only flag and version are left as they were.
    if (m_state == State::Closed) return;
    m_state = State::Closed;
    m_file.close();
    m_memo.reset();
    m_fields.clear();
    m_offsets.clear();
    m_nullBits.clear();
    m_nullFlagsField = -1;
    m_count = 0;
    m_record.clear();
}

int DbfTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DbfTable::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw DbfError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

// Moving while editing would overwrite the unsaved buffer with another record's bytes.
void DbfTable::checkBrowse(const char* op) const
{
    if (m_state == State::Closed) throw DbfError(QStringLiteral("Table is not open"));
    if (m_state != State::Browse)
        throw DbfError(QStringLiteral("%1: the table is being edited (post or cancel first)").arg(QLatin1String(op)));
}

// Every byte is a space, including the deletion flag. Binary, 4-byte memo and _NullFlags fields
// are zeroed, so they read as 0, block 0 and "not null".
QByteArray DbfTable::blankRecord() const
{
    QByteArray rec(m_recordLength, ' ');
    for (int i = 0; i < m_fields.size(); ++i) {
        const char t = m_fields[i].type;
        if (t == 'I' || t == 'B' || t == 'Y' || t == 'T' || (t == 'M' && m_fields[i].length == 4) || t == '0')
            std::memset(rec.data() + m_offsets[i], 0, size_t(m_fields[i].length));
    }
    return rec;
}

void DbfTable::moveTo(int rec)
{
    m_rec = rec;
    readRecord();
}

QByteArray DbfTable::readAt(int rec)
{
    // Errors number records from 1.
    if (!m_file.seek(qint64(m_headerLength) + qint64(rec) * m_recordLength))
        throw DbfError(QStringLiteral("Cannot read record %1 of %2").arg(rec + 1).arg(m_path));
    QByteArray r = m_file.read(m_recordLength);
    if (r.size() != m_recordLength)
        throw DbfError(QStringLiteral("Cannot read record %1 of %2").arg(rec + 1).arg(m_path));
    return r;
}

// An empty table gets a blank record so value() still has bytes to decode.
void DbfTable::readRecord() { m_record = m_count == 0 ? blankRecord() : readAt(m_rec); }

// The nearest shown record from `from` in direction `step` (deleted ones are skipped unless
// shown); -1 when there is none.
int DbfTable::seekShown(int from, int step)
{
    // Each candidate is read in turn. `m_rec` and `m_record` change only when a shown record is
    // found.
    for (int r = from; r >= 0 && r < m_count; r += step) {
        QByteArray rec = readAt(r);
        if (m_showDeleted || rec[0] != DeletedFlag) {
            m_rec = r;
            m_record = std::move(rec);
            return r;
        }
    }
    return -1;
}

void DbfTable::first()
{
    checkBrowse("First");
    m_bof = true;
    // When nothing is shown, the cursor still loads record 0 (or a blank record on an empty
    // table), even if that record is deleted.
    m_eof = seekShown(0, 1) < 0;
    if (m_eof) moveTo(0);
}

void DbfTable::last()
{
    checkBrowse("Last");
    m_eof = true;
    m_bof = seekShown(m_count - 1, -1) < 0;
    // `qMax` keeps the index at 0 for an empty table, where readRecord() gives a blank record.
    if (m_bof) moveTo(qMax(0, m_count - 1));
}

void DbfTable::next()
{
    checkBrowse("Next");
    const int here = m_rec;
    if (seekShown(m_rec + 1, 1) >= 0) {
        m_bof = m_eof = false;
    } else {
        m_eof = true;
        // At the end the cursor stays on its record, reread from the file.
        moveTo(here);
    }
}

void DbfTable::prior()
{
    checkBrowse("Prior");
    const int here = m_rec;
    if (seekShown(m_rec - 1, -1) >= 0) {
        m_bof = m_eof = false;
    } else {
        m_bof = true;
        moveTo(here);
    }
}

void DbfTable::go(int recNo)
{
    checkBrowse("Go");
    // Record numbers start at 1. The target is loaded even when it is deleted and deleted records
    // are hidden.
    if (recNo < 1 || recNo > m_count)
        throw DbfError(QStringLiteral("Record %1 does not exist (the table has %2)").arg(recNo).arg(m_count));
    m_bof = m_eof = false;
    moveTo(recNo - 1);
}

QVariant DbfTable::value(const QString& field) const { return value(requireField(field)); }

QVariant DbfTable::value(int field) const
{
    if (m_state == State::Closed) throw DbfError(QStringLiteral("Table is not open"));
    if (field < 0 || field >= m_fields.size()) throw DbfError(QStringLiteral("Field index %1 out of range").arg(field));
    // Decodes from the buffer, so in Edit or Append it returns values already set but not posted.
    return decode(field, m_record);
}

QVariant DbfTable::decode(int i, const QByteArray& rec) const
{
    const DbfField& f = m_fields[i];
    const char* p = rec.constData() + m_offsets[i];
    const QByteArrayView raw(p, f.length);
    if (const int bit = nullBit(i); bit >= 0) {
        const char flags = rec[m_offsets[m_nullFlagsField] + bit / 8];
        if (flags & (1 << (bit % 8))) {
            static const QHash<char, QMetaType::Type> types = {
                {'C', QMetaType::QString}, {'M', QMetaType::QString},  {'D', QMetaType::QDate},
                {'L', QMetaType::Bool},    {'I', QMetaType::Int},      {'B', QMetaType::Double},
                {'Y', QMetaType::Double},  {'T', QMetaType::QDateTime}};
            // A null comes back typed. An 'N' field with 2 decimals gives a null Double, and with
            // 0 decimals a null LongLong.
            const auto t = types.value(f.type, f.decimals == 0 ? QMetaType::LongLong : QMetaType::Double);
            return QVariant(QMetaType(t));
        }
    }
    switch (f.type) {
    case 'C': {
        qsizetype n = raw.size();
        while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
        return Cp874::decode(raw.first(n));
    }
    case 'N':
    case 'F': {
        const QByteArray t = raw.toByteArray().trimmed();
        bool ok = false;
        // With no decimals an integer is tried first, so large values stay exact. Text such as
        // "1.5" still falls back to double, and blank text gives a typed null.
        if (f.decimals == 0) {
            const qlonglong v = t.toLongLong(&ok);
            if (ok) return v;
        }
        const double d = t.toDouble(&ok);
        if (ok) return d;
        return QVariant(QMetaType(f.decimals == 0 ? QMetaType::LongLong : QMetaType::Double));
    }
    case 'D': {
        const QDate d = QDate::fromString(QString::fromLatin1(raw.toByteArray()), u"yyyyMMdd");
        // A blank date ("        ") is invalid and reads as a null date.
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    case 'L': {
        // Any other mark, such as '?' or a space, reads as a null Boolean.
        const char c = raw.isEmpty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return false;
        return QVariant(QMetaType(QMetaType::Bool));
    }
    case 'M': {
        quint32 block = 0;
        // A 4-byte memo holds a binary block number; other widths hold ASCII digits. Block 0 means
        // no text.
        if (f.length == 4)
            block = u32(p);
        else
            block = raw.toByteArray().trimmed().toUInt();
        if (block == 0 || !m_memo) return QVariant(QMetaType(QMetaType::QString));
        return readMemo(block);
    }
    case 'I':
        // The 32-bit value is read as signed.
        if (f.length == 4) return qint32(u32(p));
        break;
    case 'B':
        if (f.length == 8) {
            double d;
            // The bytes are copied because the field may be unaligned within the record.
            std::memcpy(&d, p, 8);
            return d;
        }
        break;
    case 'Y':
        if (f.length == 8) {
            qint64 v;
            std::memcpy(&v, p, 8);
            // Currency is stored in units of 1/10000, so a stored 12345 reads as 1.2345.
            return double(v) / 10000.0;
        }
        break;
    case 'T':
        if (f.length == 8) {
            // A Julian day number and milliseconds since midnight. Day 0 reads as a null
            // date-time.
            const qint32 jd = qint32(u32(p));
            const qint32 ms = qint32(u32(p + 4));
            if (jd == 0) return QVariant(QMetaType(QMetaType::QDateTime));
            return QDateTime(QDate::fromJulianDay(jd), QTime(0, 0).addMSecs(ms));
        }
        break;
    default:
        break;
    }
    // Unknown types, and known binary types of an unexpected width, are returned as text.
    return Cp874::decode(raw);
}

QString DbfTable::readMemo(quint32 block) const
{
    QFile& m = *m_memo;
    const qint64 pos = qint64(block) * m_memoBlockSize;
    const qint64 size = m.size();
    // A block past the end gives an empty string, not a null.
    if (pos >= size || !m.seek(pos)) return {};
    QByteArray text;
    if (m_memoFpt) {
        // Block header: type (1 = text) and length, big-endian; then the bytes.
        const QByteArray head = m.read(8);
        if (head.size() != 8) return {};
        const qint64 len = be32(head.constData() + 4);
        // The length is clamped to what is left in the file.
        return Cp874::decode(m.read(qMin(len, size - pos - 8)));
    }
    if (m_memoDb4) {
        const QByteArray head = m.read(8);
        // A dBase IV block starts with FF FF and a length that counts its 8 header bytes. Without
        // that mark the block is reread from its start as dBase III text.
        if (head.size() == 8 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xFF) {
            const qint64 len = qint64(u32(head.constData() + 4)) - 8;
            if (len <= 0) return {};
            text = m.read(qMin(len, size - pos - 8));
            return Cp874::decode(text);
        }
        m.seek(pos);
    }
    // dBase III: text up to the 0x1A end mark.
    while (!m.atEnd()) {
        const QByteArray chunk = m.read(m_memoBlockSize);
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) {
            text += chunk.left(end);
            break;
        }
        text += chunk;
    }
    return Cp874::decode(text);
}

// Each write takes new blocks at the file's end. The blocks of the value being replaced stay in
// the file.
quint32 DbfTable::writeMemo(const QString& text)
{
    if (!m_memo) throw DbfError(QStringLiteral("The memo file of %1 is missing").arg(m_path));
    QFile& m = *m_memo;
    // The first block at or past the file's end: a 1000-byte file with 512-byte blocks gives 2.
    const qint64 minBlock = (m.size() + m_memoBlockSize - 1) / m_memoBlockSize;
    // The FoxPro header takes 512 bytes whatever the block size.
    const qint64 firstBlock = m_memoFpt ? (512 + m_memoBlockSize - 1) / m_memoBlockSize : 1;
    // A memo goes at the end of the file whatever the header's next free block says: one
    // before the end would overwrite memos, one past it (a damaged header) would make a
    // sparse file of up to terabytes.
    const quint32 next = quint32(qMax(firstBlock, minBlock));
    QByteArray data = Cp874::encode(text);
    if (m_memoFpt) {
        QByteArray h(8, '\0');
        putBe32(h.data(), 1);  // text
        putBe32(h.data() + 4, quint32(data.size()));
        data.prepend(h);
    } else if (m_memoDb4) {
        QByteArray h(8, '\0');
        h[0] = char(0xFF);
        h[1] = char(0xFF);
        h[2] = 0x08;
        put32(h.data() + 4, quint32(data.size() + 8));
        data.prepend(h);
    } else {
        // dBase III text ends with two 0x1A marks.
        data.append("\x1A\x1A");
    }
    const qint64 blocks = (data.size() + m_memoBlockSize - 1) / m_memoBlockSize;
    // Pads to whole blocks: 600 bytes in 512-byte blocks take 2 blocks and 424 zeros.
    data.append(QByteArray(blocks * m_memoBlockSize - data.size(), '\0'));
    if (!m.seek(qint64(next) * m_memoBlockSize) || m.write(data) != data.size())
        throw DbfError(QStringLiteral("Cannot write the memo file of %1").arg(m_path));
    // The header's next free block becomes the block after this memo, written in the file's byte
    // order.
    char nb[4];
    if (m_memoFpt)
        putBe32(nb, quint32(next + blocks));
    else
        put32(nb, quint32(next + blocks));
    m.seek(0);
    m.write(nb, 4);
    m.flush();
    return next;
}

// Writes into `rec`, the buffer, not the table. A non-empty memo, however, goes to the memo file
// at once.
void DbfTable::encode(int i, const QVariant& v, QByteArray& rec)
{
    const DbfField& f = m_fields[i];
    char* p = rec.data() + m_offsets[i];
    const bool null = !v.isValid() || v.isNull();
    // A nullable field sets or clears its flag. A null leaves its own bytes as spaces, or as zeros
    // for binary types.
    if (const int bit = nullBit(i); bit >= 0) {
        setNullBit(bit, null, rec);
        if (null) {
            // The flag says NULL; the field's own bytes are left empty.
            const bool zeros = binaryType(f.type) || f.type == 'T' || (f.type == 'M' && f.length == 4);
            std::memset(p, zeros ? 0 : ' ', size_t(f.length));
            return;
        }
    } else if (null && binaryType(f.type)) {
        throw DbfError(QStringLiteral("Field %1 cannot hold NULL: the table keeps no null flag for it").arg(f.name));
    }
    // Cuts the bytes to the width, then pads on the left (right-aligned) or on the right. Text
    // longer than a 'C' field is cut without error.
    auto fill = [&](const QByteArray& bytes, bool right) {
        QByteArray b = bytes.left(f.length);
        const QByteArray pad(f.length - b.size(), ' ');
        b = right ? pad + b : b + pad;
        std::memcpy(p, b.constData(), size_t(f.length));
    };
    auto tooWide = [&](const QString& shown) {
        return DbfError(QStringLiteral("Value %1 does not fit field %2 (%3 wide, %4 decimals)")
                            .arg(shown, f.name)
                            .arg(f.length)
                            .arg(f.decimals));
    };
    switch (f.type) {
    case 'C':
        fill(null ? QByteArray() : Cp874::encode(v.toString()), false);
        return;
    case 'N':
    case 'F': {
        // A null or blank string is stored as spaces, which reads back as null.
        if (null || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) {
            fill({}, true);
            return;
        }
        bool ok = false;
        QByteArray text;
        // Integers are written exactly. Anything else goes through double with the field's
        // decimals, so 3.14159 with 2 decimals becomes "3.14".
        if (f.decimals == 0 && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                                v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)) {
            text = QByteArray::number(v.toLongLong());
            ok = true;
        } else {
            const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (ok && std::isfinite(d))
                text = QByteArray::number(d, 'f', f.decimals);
            else
                ok = false;
        }
        if (!ok) throw DbfError(QStringLiteral("Field %1: \"%2\" is not a number").arg(f.name, v.toString()));
        // A number too wide is refused rather than cut: 12345 in a 4-wide field throws.
        if (text.size() > f.length) throw tooWide(QString::fromLatin1(text));
        fill(text, true);
        return;
    }
    case 'D': {
        // A date-time value gives its date part.
        const QDate d = null ? QDate() : (v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
        fill(d.isValid() ? d.toString(u"yyyyMMdd").toLatin1() : QByteArray(), false);
        return;
    }
    case 'L': {
        char c = ' ';
        if (!null) {
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString().trimmed().toUpper();
                // Text starting T or Y stores 'T', F or N stores 'F', and anything else stores a
                // blank that reads as null.
                c = s.startsWith('T') || s.startsWith('Y') ? 'T' : s.startsWith('F') || s.startsWith('N') ? 'F' : ' ';
            } else {
                c = v.toBool() ? 'T' : 'F';
            }
        }
        *p = c;
        return;
    }
    case 'M': {
        const QString text = null ? QString() : v.toString();
        // Empty text stores block 0, which reads back as null without using the memo file.
        if (text.isEmpty()) {
            if (f.length == 4)
                put32(p, 0);
            else
                fill({}, true);
            return;
        }
        const quint32 block = writeMemo(text);
        if (f.length == 4)
            put32(p, block);
        else
            fill(QByteArray::number(block), true);
        return;
    }
    case 'I':
        if (f.length == 4) {
            // The cast keeps the low 32 bits of the value.
            put32(p, null ? 0 : quint32(qint32(v.toLongLong())));
            return;
        }
        break;
    case 'B':
        if (f.length == 8) {
            const double d = null ? 0.0 : v.toDouble();
            std::memcpy(p, &d, 8);
            return;
        }
        break;
    case 'Y':
        if (f.length == 8) {
            // Rounded to whole 1/10000 units, as decode() scales them.
            const qint64 c = null ? 0 : qint64(std::llround(v.toDouble() * 10000.0));
            std::memcpy(p, &c, 8);
            return;
        }
        break;
    case 'T':
        if (f.length == 8) {
            const QDateTime dt = null ? QDateTime() : v.toDateTime();
            // An invalid date-time stores zeros, which read back as null.
            put32(p, dt.isValid() ? quint32(dt.date().toJulianDay()) : 0);
            put32(p + 4, dt.isValid() ? quint32(dt.time().msecsSinceStartOfDay()) : 0);
            return;
        }
        break;
    default:
        break;
    }
    // Any type and width pair not handled above cannot be written.
    throw DbfError(
        QStringLiteral("Field %1: values of type %2 cannot be written").arg(f.name).arg(QLatin1Char(f.type)));
}

void DbfTable::edit()
{
    checkBrowse("Edit");
    if (m_readOnly) throw DbfError(QStringLiteral("Table %1 is open read-only").arg(m_path));
    // An empty table has no record for the buffer to hold.
    if (m_count == 0) throw DbfError(QStringLiteral("Cannot edit: the table is empty"));
    m_state = State::Edit;
}

void DbfTable::append()
{
    checkBrowse("Append");
    if (m_readOnly) throw DbfError(QStringLiteral("Table %1 is open read-only").arg(m_path));
    // The buffer starts blank; `m_rec` keeps the old position until post().
    m_record = blankRecord();
    m_state = State::Append;
}

void DbfTable::setValue(const QString& field, const QVariant& v) { setValue(requireField(field), v); }

void DbfTable::setValue(int field, const QVariant& v)
{
    if (m_state != State::Edit && m_state != State::Append)
        throw DbfError(QStringLiteral("Table is not in edit or append mode"));
    if (field < 0 || field >= m_fields.size()) throw DbfError(QStringLiteral("Field index %1 out of range").arg(field));
    encode(field, v, m_record);
}

void DbfTable::post()
{
    if (m_state == State::Edit) {
        writeRecord(m_rec, m_record);
    } else if (m_state == State::Append) {
        // writeRecord() raises `m_count` when appending, so `m_count - 1` is the new record.
        writeRecord(m_count, m_record);
        m_rec = m_count - 1;
        m_bof = m_eof = false;
    } else {
        throw DbfError(QStringLiteral("Table is not in edit or append mode"));
    }
    m_state = State::Browse;
}

void DbfTable::cancel()
{
    // Outside editing there is nothing to drop. Otherwise the record at `m_rec` is reread, which
    // discards the buffer.
    if (m_state != State::Edit && m_state != State::Append) return;
    m_state = State::Browse;
    readRecord();
}

bool DbfTable::isDeleted() const
{
    if (m_state == State::Closed) throw DbfError(QStringLiteral("Table is not open"));
    return m_count > 0 && !m_record.isEmpty() && m_record[0] == DeletedFlag;
}

void DbfTable::setDeleted(bool deleted)
{
    if (m_state == State::Closed) throw DbfError(QStringLiteral("Table is not open"));
    if (m_readOnly) throw DbfError(QStringLiteral("Table %1 is open read-only").arg(m_path));
    // While editing the mark goes into the buffer and is written by post(). In Browse it is
    // written at once.
    m_record[0] = deleted ? DeletedFlag : ' ';
    if (m_state == State::Browse) {
        if (m_count == 0) throw DbfError(QStringLiteral("Cannot delete: the table is empty"));
        writeRecord(m_rec, m_record);
    }
}

void DbfTable::writeRecord(int recIndex, const QByteArray& rec)
{
    const qint64 pos = qint64(m_headerLength) + qint64(recIndex) * m_recordLength;
    // Appending writes a fresh 0x1A end mark after the new record. `m_count` changes only after
    // the write succeeds.
    const bool appending = recIndex >= m_count;
    QByteArray data = rec;
    if (appending) data.append(char(0x1A));  // end-of-file mark after the last record
    if (!m_file.seek(pos) || m_file.write(data) != data.size())
        throw DbfError(
            QStringLiteral("Cannot write record %1 of %2: %3").arg(recIndex + 1).arg(m_path, m_file.errorString()));
    if (appending) m_count = recIndex + 1;
    writeHeaderCount();
    m_file.flush();
}

// Writes only header bytes 1 to 7 (date and count), leaving the version byte alone. The year form
// follows the FoxPro check.
void DbfTable::writeHeaderCount()
{
    char h[8];
    const QDate today = Clock::instance().today();
    stampDate(h, today, isFoxPro());
    put32(h + 4, quint32(m_count));
    if (!m_file.seek(1) || m_file.write(h + 1, 7) != 7)
        throw DbfError(QStringLiteral("Cannot update the header of %1").arg(m_path));
    m_lastUpdate = today;
}

bool DbfTable::isFoxPro() const { return foxProVersion(m_version); }

void DbfTable::setNullBit(int bit, bool on, QByteArray& rec) const
{
    // Example: bit 10 falls in the flags' second byte with mask 0x04.
    char& flags = rec[m_offsets[m_nullFlagsField] + bit / 8];
    if (on)
        flags = char(flags | (1 << (bit % 8)));
    else
        flags = char(flags & ~(1 << (bit % 8)));
}
