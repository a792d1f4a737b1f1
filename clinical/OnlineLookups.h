#pragma once
// What the online look-up windows share: this computer's identity texts, the masks of
// personal data on DW lists, the unit's area and the hospital test. No widget.
#include <QByteArray>
#include <QString>

// Six bytes as upper-case hex pairs joined by "-", or "mac not found" unless six bytes.
QString FormatAdapterAddress(const QByteArray& bytes);
// The adapter address of the first interface that is up, not loopback and has a six-byte
// hardware address; "mac not found" when there is none.
QString GetMACAddress();
// A 32-bit serial as eight hex digits with "-" after the fourth.
QString FormatVolumeSerial(quint32 serial);
// The id of the file system at the root (statvfs's f_fsid, folded to 32 bits). Linux has no
// drive letters and no volume serial: this is the root file system's id, not a disk serial.
// Empty when it cannot be read. The drive letter is accepted for the callers' sake only.
QString GetVolumeSerial(QChar drive = u'C');

// Display masks: a name loses its last seven characters to "*******", a citizen number its
// last five to "*****" (the kept part: the trimmed length less 7 or 5, counted from the start
// of the untrimmed text).
QString MaskPatientName(const QString& name);
QString MaskCid(const QString& cid);
// What rows written to shared DW lists carry: title, first name and the first three letters
// of the last name followed by "XXX"; an address cut to 25 characters followed by "x".
QString SharedListName(const QString& pname, const QString& fname, const QString& lname);
QString SharedListAddress(const QString& address);

// The unit's area as an IN list of the tambon codes of its villages (quoted, escaped);
// the data module's no-row value when it has none.
QString AreaList();
// This hospital's code from `opdconfig` ("" when none).
QString LocalHospitalCode();
// "code:name" of this hospital, for the windows' headers.
QString LocalHospitalText();
// Whether a `hosptype` names a hospital ("รพ", "ร.พ" or "โรง" at its start).
bool IsHospitalType(const QString& hosptype);
