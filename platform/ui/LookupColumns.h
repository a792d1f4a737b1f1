#pragma once
// The system's look-up column list as grid columns. Each entry is
// "caption:width:align:visible" and applies to the result field at the same position (not
// by name); a missing part reads as one blank, as the system's field splitter gives it.
//   caption  the column title, as written
//   width    display width in characters (not a number: automatic)
//   align    first letter C, L or R: centred, left, right; anything else: left
//   visible  first letter N hides the column; anything else shows it
// Fields past the end of the list keep their own name and show. An empty list gives no
// columns, so the grid shows every field under its own name.
//
//   grid->setColumns(LookupColumns({"รหัส:5:L:Y", "ชื่อ ตึกผู้ป่วย:65:L:Y"}, ds.fields()));
#include "platform/data/DataPacket.h"
#include "platform/data/DataSetModel.h"

#include <QStringList>

QList<ColumnSpec> LookupColumns(const QStringList& entries, const FieldList& fields);
