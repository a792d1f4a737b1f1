#pragma once
// Packet files (".cds"): the XML data-packet form, as client datasets write and read it.
//
//   <?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>
//   <FIELD attrname="hn" fieldtype="string" required="true" WIDTH="9"/>
//   <FIELD attrname="id" fieldtype="i4" SUBTYPE="Autoinc"><PARAM Name="ORIGIN" Value="patient.id"
//    Roundtrip="True"/></FIELD>...</FIELDS><PARAMS CHANGE_LOG="3 0 4 4 1 8" PRIMARY_KEY="2"/>
//   </METADATA><ROWDATA><ROW hn="0000001" id="1"/>...</ROWDATA></DATAPACKET>
//
// (one line; the two blanks after the prolog are part of the form). Files without an
// encoding declaration (the "ANSI" form) hold their bytes in the code page of the site,
// ansiCodePage(); files declaring UTF-8 are UTF-8.
//
// Fields: "string" (WIDTH), "bin.hex" with SUBTYPE "Text" (memo), "Binary" (blob) or none
// (fixed-size bytes, WIDTH), "i2", "i4", "i8", "r8", "fixed" (DECIMALS, WIDTH), "boolean",
// "date", "time", "dateTime". Other spellings read as the nearest of our types and are
// written back as they were (FieldDef::fileType/fileSubtype): "string.uni", "i1", "ui1",
// "ui2", "ui4", "ui8", "r4", "fixedFMT", "SQLdateTime", SUBTYPE "Money", "Graphics",
// "TypedBinary", "WideText"... SUBTYPE "Autoinc" is the auto-increment flag; key fields
// are listed in PARAMS PRIMARY_KEY (1-based field numbers); a field's origin table and
// column travel in its ORIGIN field parameter. A "nested" field (a detail dataset) is not
// opened: its definition and each row's detail element are kept as XML text and written
// back unchanged (the read info says so).
//
// Values: no attribute = NULL; dates "yyyymmdd", times "hh:mm:sszzz", date-times
// "yyyymmddThh:mm:sszzz", binary values base64, booleans "TRUE"/"FALSE", numbers in C
// locale; "fixed" values keep every digit (a value a double cannot hold exactly reads as
// its text). Texts that XML cannot carry (control characters) go as base64 of their UTF-8,
// their fields listed in the row's "RowB64" attribute.
//
// The change log: every row has a number (1-based, file order) and a RowState made of
// bits: 1 original version of a changed record, 2 deleted, 4 inserted, 8 modified version.
// PARAMS CHANGE_LOG lists triples "row original-row state" in the order of the changes;
// a modified version is appended after the rows and names the row it replaces (5 then 12
// is an insert edited later). A modified version holds only the fields that changed; a
// field changed to NULL is listed in the row's "RowNull" attribute.
//
// A file in the binary client-dataset form (it starts with 96 19 E0 BD) is read by
// BinaryPacketFile: every read here takes either form. Anything else (another file, broken
// XML) is refused with a DataError naming the file; a packet whose bytes cannot be decoded
// "cannot be read".
//
// A parameter whose name is not a plain XML name (letters, digits, "_", "-", "." in ASCII)
// is written as <PARAM Name="..." Value="..."/> inside PARAMS, so any name reads back.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace PacketFile {
// UTF-8 with its declaration, or the ANSI form: no declaration, bytes in ansiCodePage()
// (characters the code page lacks written as character references).
enum class Encoding { Utf8, Ansi };

// The code page of files that declare no encoding: the one set here, else the site's
// PACKET_CODE_PAGE, else 874. Setting 0 goes back to the site's.
int ansiCodePage();
void setAnsiCodePage(int codePage);

// The two forms of a packet file: the XML data packet and the binary client-dataset file
// (BinaryPacketFile). Every read takes either, told apart by the content.
enum class Form { Xml, Binary };

// What a read found besides the data.
struct ReadInfo {
    Form form = Form::Xml;
    Encoding encoding = Encoding::Utf8;
    QStringList notes;  // parts kept without being understood (nested datasets)
};

// Packets without a change log (a file with one gives its current records).
QByteArray toXml(const DataPacket& packet, Encoding encoding = Encoding::Utf8);
DataPacket fromXml(const QByteArray& xml, const QString& sourceName = QStringLiteral("data"), ReadInfo* info = nullptr);
void save(const DataPacket& packet, const QString& path, Encoding encoding = Encoding::Utf8);
DataPacket load(const QString& path, ReadInfo* info = nullptr);

// A client dataset with its change log (as SaveToFile/LoadFromFile of the dataset).
QByteArray toXml(const ClientDataSet& ds, Encoding encoding = Encoding::Utf8);
void saveDataSet(const ClientDataSet& ds, const QString& path, Encoding encoding = Encoding::Utf8);
void loadDataSet(ClientDataSet& ds, const QString& path, ReadInfo* info = nullptr);
void loadDataSetXml(ClientDataSet& ds, const QByteArray& xml, const QString& sourceName = QStringLiteral("data"),
                    ReadInfo* info = nullptr);

// True when the bytes look like a data packet of the XML form.
bool isXmlPacket(const QByteArray& head);

namespace detail {
// How the XML form spells a field's type: "i4", "string.uni", "bin.hex" + "Text"... The
// file's own spelling (FieldDef::fileType/fileSubtype) when it still names the field's type.
struct Spelling {
    QString type;
    QString subtype;
};
Spelling spellingOf(const FieldDef& field);
// Sets fileType/fileSubtype of a field read with this spelling where it says more than the
// field's type, as a read of the XML form does.
void keepSpelling(FieldDef& field, const QString& type, const QString& subtype);

// A row of a file as stored, before the change log joins its versions into records.
struct VersionRow {
    int state = 0;
    Row values;           // fields the row does not carry read as NULL
    QList<bool> present;  // which fields the row carries
};
// The records the rows and CHANGE_LOG triples (flat, 1-based row numbers) describe: a
// modified version takes the fields it does not carry from the row it replaces. Without a
// log (`logGiven` false) a modified version follows its original. Problems go to `fail`,
// which must throw.
QList<ClientDataSet::StoredRecord> recordsFromVersions(QList<VersionRow>& rows, const QList<qint64>& changeLog,
                                                       bool logGiven, int fieldCount,
                                                       const std::function<void(const QString&)>& fail);
}  // namespace detail
}  // namespace PacketFile
