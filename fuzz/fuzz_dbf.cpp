// dBase/FoxPro tables: open, walk every record, read every field.
#include "fuzz/FuzzFile.h"
#include "platform/office/DbfTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // When the memory file cannot be made, the input is skipped; the entry point returns 0 either
    // way.
    FuzzFile file(data, size);
    if (!file.ok()) return 0;
    try {
        DbfTable t;
        t.open(file.path(), true);
        // Deleted records are walked as well, so their fields are read too.
        t.setShowDeleted(true);
        for (t.first(); !t.eof(); t.next())
            for (int i = 0; i < t.fields().size(); ++i) (void)t.value(i);
    } catch (const DbfError&) {
    }
    return 0;
}
