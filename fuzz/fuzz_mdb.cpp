// Access files through libmdb, in-process: every table's columns and rows.
#include "fuzz/FuzzFile.h"
#include "platform/office/MdbReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    if (!file.ok()) return 0;
    // An AccessError from opening the file or listing its tables ends this input quietly.
    try {
        MdbReader db;
        db.open(file.path());
        for (const QString& table : db.tables()) {
            // Each table has its own try, so one broken table does not stop the others from being
            // read.
            try {
                (void)db.read(table);
            } catch (const AccessError&) {
            }
        }
    } catch (const AccessError&) {
    }
    return 0;
}
