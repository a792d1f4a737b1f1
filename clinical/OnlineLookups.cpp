/*
 * Text helpers for the online windows: this computer's adapter address and root file-system id as
 * display strings, display masks for names and citizen numbers, the shortened name and address
 * stored on shared lists, and lookups of this unit's area and hospital in the local database.
 */
#include "clinical/OnlineLookups.h"

#include "core/KevraDMU.h"

#include <QNetworkInterface>
#include <sys/statvfs.h>

QString FormatAdapterAddress(const QByteArray& bytes)
{
    if (bytes.size() != 6) return QStringLiteral("mac not found");
    QStringList parts;
    // The uchar cast keeps bytes at 0x80 and above from being sign-extended, so the byte 0xAB
    // prints as "AB".
    for (char b : bytes) parts << QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(u'-');
}

QString GetMACAddress()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) continue;
        // Qt gives "aa:bb:cc:dd:ee:ff"; dropping the colons and decoding the hex yields six bytes.
        // Interfaces with no such address give fewer bytes and are skipped.
        const QByteArray bytes = QByteArray::fromHex(i.hardwareAddress().remove(u':').toLatin1());
        if (bytes.size() == 6) return FormatAdapterAddress(bytes);
    }
    return QStringLiteral("mac not found");
}

QString FormatVolumeSerial(quint32 serial)
{
    // 0x1234ABCD becomes "1234ABCD" and then "1234-ABCD"; small serials are padded with leading
    // zeros.
    const QString hex = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
    return hex.left(4) + u'-' + hex.mid(4);
}

QString GetVolumeSerial(QChar)
{
    struct statvfs info {};
    if (statvfs("/", &info) != 0) return {};
    const quint64 id = quint64(info.f_fsid);
    // XOR of the high and low 32-bit halves keeps both halves of a 64-bit id in the result.
    return FormatVolumeSerial(quint32(id ^ (id >> 32)));
}

namespace {
QString maskTail(const QString& text, int hidden, const QString& stars)
{
    // For "ABCDEFGHIJ" and 7 hidden characters, keep is 3, giving "ABC*******". A text no longer
    // than the hidden count keeps nothing and shows only the stars.
    const int keep = qMax(0, int(text.trimmed().size()) - hidden);
    return text.left(keep) + stars;
}
}  // namespace

QString MaskPatientName(const QString& name) { return maskTail(name, 7, QStringLiteral("*******")); }
QString MaskCid(const QString& cid) { return maskTail(cid, 5, QStringLiteral("*****")); }

QString SharedListName(const QString& pname, const QString& fname, const QString& lname)
{
    // Title and first name are joined with no space between them; for last name "Jones" the result
    // ends in " JonXXX".
    return pname + fname + QLatin1Char(' ') + lname.left(3) + QStringLiteral("XXX");
}

QString SharedListAddress(const QString& address) { return address.left(25) + QStringLiteral("x"); }

QString AreaList()
{
    // Villages numbered moo "0" are left out of the area.
    return GetSQLSubQueryData(QStringLiteral("select address_id from village where village_moo<>\"0\""));
}

QString LocalHospitalCode()
{
    return GetSQLData(QStringLiteral("select hospitalcode from opdconfig ")).toString().trimmed();
}

QString LocalHospitalText()
{
    return GetSQLData(QStringLiteral("select concat(hospitalcode,\":\",hospitalname) from opdconfig")).toString();
}

bool IsHospitalType(const QString& hosptype)
{
    // Only the start of the type is tested, so any text beginning with these prefixes counts as a
    // hospital.
    return hosptype.startsWith(QStringLiteral("รพ")) || hosptype.startsWith(QStringLiteral("ร.พ")) ||
           hosptype.startsWith(QStringLiteral("โรง"));
}
