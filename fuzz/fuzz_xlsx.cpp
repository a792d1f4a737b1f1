// Salary workbooks (.xlsx): the sheet list and every sheet's rows. Inputs that are not a
// zip would go to the .xls reader child, which fuzz_xls covers; they are skipped.
#include "fuzz/FuzzFile.h"
#include "registers/SalaryWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 'P' || data[1] != 'K') return 0;
    FuzzFile file(data, size);
    if (!file.ok()) return 0;
    try {
        SalaryWorkbook book(file.path());
        for (int i = 0; i < book.sheetNames().size(); ++i) (void)book.rows(i);
    } catch (const SalaryWorkbookError&) {
    }
    return 0;
}
