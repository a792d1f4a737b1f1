// Excel 97-2003 workbooks through freexl, in-process: every sheet's cells.
#include "fuzz/FuzzFile.h"
#include "platform/office/FreexlBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile file(data, size);
    if (!file.ok()) return 0;
    try {
        FreexlBook book;
        book.open(file.path());
        // The sheet list is a packet with one row per sheet, and cells() takes that row's index.
        const DataPacket sheets = book.sheets();
        for (int i = 0; i < sheets.rowCount(); ++i) {
            // Each sheet has its own try, so an XlsError in one sheet still lets the remaining
            // sheets be read.
            try {
                (void)book.cells(i);
            } catch (const XlsError&) {
            }
        }
    } catch (const XlsError&) {
    }
    return 0;
}
