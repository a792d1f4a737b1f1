// The TTM program's visit file: the dBase table as the visit import reads it, each value
// through the conversions the import stores it with.
#include "fuzz/FuzzFile.h"
#include "platform/office/DbfTable.h"
#include "registers/TTMVisitValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    if (!file.ok()) return 0;
    try {
        DbfTable t;
        t.open(file.path(), true);
        for (t.first(); !t.eof(); t.next()) {
            for (int i = 0; i < t.fields().size(); ++i) {
                const QVariant v = t.value(i);
                QVariant whole;
                (void)TTMVisitValues::toInteger(v, whole);
                (void)TTMVisitValues::toDate(v);
                (void)TTMVisitValues::toTime(v);
            }
        }
    } catch (const DbfError&) {
    }
    return 0;
}
