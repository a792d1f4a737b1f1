#pragma once
// Packet files (".cds"): the XML data-packet form.
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0">
//     <METADATA>
//       <FIELDS>
//         <FIELD attrname="hn" fieldtype="string" WIDTH="9" required="true" key="true"
//                origintable="patient" origincolumn="hn"/>
//         ...
//       </FIELDS>
//       <PARAMS .../>
//     </METADATA>
//     <ROWDATA>
//       <ROW hn="0000001" name="..."/>            (no attribute = NULL)
//       <ROW RowState="4" .../>                   (change log: 4 inserted, 2 deleted,
//       <ROW RowState="1" .../><ROW RowState="8" .../>  1 original + 8 modified)
//     </ROWDATA>
//   </DATAPACKET>
//
// Field types (fieldTypeName()): "string", "bin.hex" SUBTYPE="Text" (memo) / "Binary" (blob), "bytes", "i2", "i4", "i8", "r8", "fixed"
// (DECIMALS), "boolean", "date", "time", "datetime". Values: dates "yyyymmdd", times
// "hh:mm:ss[.zzz]", date-times "yyyymmddThh:mm:ss[.zzz]", bytes and blobs base64,
// booleans "TRUE"/"FALSE", numbers in C locale. Names that are not XML names keep their
// real name in a "fieldname" attribute.
//
// Anything else — the binary client-dataset form, another file, broken XML — is refused
// with a DataError that names the file and what was found.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QString>

namespace PacketFile {
// Packets without a change log.
QByteArray toXml(const DataPacket& packet);
DataPacket fromXml(const QByteArray& xml, const QString& sourceName = QStringLiteral("data"));
void save(const DataPacket& packet, const QString& path);
DataPacket load(const QString& path);

// A client dataset with its change log (as SaveToFile/LoadFromFile of the dataset).
QByteArray toXml(const ClientDataSet& ds);
void saveDataSet(const ClientDataSet& ds, const QString& path);
void loadDataSet(ClientDataSet& ds, const QString& path);
void loadDataSetXml(ClientDataSet& ds, const QByteArray& xml, const QString& sourceName = QStringLiteral("data"));

// True when the bytes look like a data packet of the XML form.
bool isXmlPacket(const QByteArray& head);
}  // namespace PacketFile
