// The spreadsheet and Access libraries' functions this program calls, each forwarded to its
// library opened at its first call (see platform/text/LazyLibrary.h).
#include "platform/text/LazyLibrary.h"

#include <ravelle_sonames.h>

#include <freexl.h>
#include <mdbtools.h>
#include <xlsxwriter.h>

extern "C" {

void format_set_num_format(lxw_format * a0, const char * a1)
{
    // Returning a void call is legal C++ and keeps this wrapper the same shape as the ones that
    // return a value.
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, format_set_num_format)(a0, a1);
}

// XlsxExport turns the library's error codes into message text through this call, so it must
// accept every lxw_error the other calls can return.
char * lxw_strerror(lxw_error a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, lxw_strerror)(a0);
}

lxw_format * workbook_add_format(lxw_workbook * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, workbook_add_format)(a0);
}

lxw_worksheet * workbook_add_worksheet(lxw_workbook * a0, const char * a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, workbook_add_worksheet)(a0, a1);
}

// Closing both writes the file and frees the workbook; XlsxExport calls it even after a failed
// write so the handle is not left open.
lxw_error workbook_close(lxw_workbook * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, workbook_close)(a0);
}

lxw_workbook * workbook_new(const char * a0)
{
    // XlsxExport treats a null result as a workbook it cannot create and makes no further calls
    // with it.
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, workbook_new)(a0);
}

lxw_error workbook_validate_sheet_name(lxw_workbook * a0, const char * a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, workbook_validate_sheet_name)(a0, a1);
}

lxw_error worksheet_write_boolean(lxw_worksheet * a0, lxw_row_t a1, lxw_col_t a2, int a3, lxw_format * a4)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, worksheet_write_boolean)(a0, a1, a2, a3, a4);
}

lxw_error worksheet_write_datetime(lxw_worksheet * a0, lxw_row_t a1, lxw_col_t a2, lxw_datetime * a3, lxw_format * a4)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, worksheet_write_datetime)(a0, a1, a2, a3, a4);
}

lxw_error worksheet_write_number(lxw_worksheet * a0, lxw_row_t a1, lxw_col_t a2, double a3, lxw_format * a4)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, worksheet_write_number)(a0, a1, a2, a3, a4);
}

lxw_error worksheet_write_string(lxw_worksheet * a0, lxw_row_t a1, lxw_col_t a2, const char * a3, lxw_format * a4)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_XLSXWRITER, worksheet_write_string)(a0, a1, a2, a3, a4);
}

// The freexl entries take the workbook handle as const void *, the type freexl_open fills in
// through its second argument, and each returns a freexl status code.
int freexl_close(const void * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_close)(a0);
}

// The row index is an unsigned int and the column an unsigned short, wide enough for the 65 536
// rows and 256 columns that XlsReader accepts.
int freexl_get_cell_value(const void * a0, unsigned int a1, short unsigned int a2, FreeXL_CellValue * a3)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_get_cell_value)(a0, a1, a2, a3);
}

int freexl_get_info(const void * a0, short unsigned int a1, unsigned int * a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_get_info)(a0, a1, a2);
}

int freexl_get_worksheet_name(const void * a0, short unsigned int a1, const char ** a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_get_worksheet_name)(a0, a1, a2);
}

int freexl_open(const char * a0, const void ** a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_open)(a0, a1);
}

int freexl_select_active_worksheet(const void * a0, short unsigned int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_select_active_worksheet)(a0, a1);
}

int freexl_worksheet_dimensions(const void * a0, unsigned int * a1, short unsigned int * a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_FREEXL, freexl_worksheet_dimensions)(a0, a1, a2);
}

// The libmdb entries pass MdbHandle, MdbTableDef and MdbCatalogEntry pointers through unchanged;
// catalog and column lists come back as GLib pointer arrays.
int mdb_bind_column(MdbTableDef * a0, int a1, void * a2, int * a3)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_bind_column)(a0, a1, a2, a3);
}

void mdb_close(MdbHandle * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_close)(a0);
}

int mdb_fetch_row(MdbTableDef * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_fetch_row)(a0);
}

void mdb_free_tabledef(MdbTableDef * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_free_tabledef)(a0);
}

int mdb_is_system_table(MdbCatalogEntry * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_is_system_table)(a0);
}

MdbHandle * mdb_open(const char * a0, MdbFileFlags a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_open)(a0, a1);
}

GPtrArray * mdb_read_catalog(MdbHandle * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_read_catalog)(a0, a1);
}

GPtrArray * mdb_read_columns(MdbTableDef * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_read_columns)(a0);
}

MdbTableDef * mdb_read_table(MdbCatalogEntry * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_read_table)(a0);
}

int mdb_rewind_table(MdbTableDef * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_rewind_table)(a0);
}

void mdb_set_bind_size(MdbHandle * a0, size_t a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBMDB, mdb_set_bind_size)(a0, a1);
}

}  // extern "C"
