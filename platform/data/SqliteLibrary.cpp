// SQLite's functions this program calls, forwarded to the library opened at its first call
// (see platform/text/LazyLibrary.h): only the "sqlite…" protocols need it.
#include "platform/text/LazyLibrary.h"

#include <ravelle_sonames.h>

#include <sqlite3.h>

extern "C" {

// Each function below has the signature from sqlite3.h and forwards its arguments unchanged to the
// same-named function, which RAVELLE_LAZY resolves from the library named by
// RAVELLE_SONAME_SQLITE3. Calls from the driver therefore land on these definitions. The
// destructor argument passes through as it is, so SQLITE_TRANSIENT still makes the library copy
// the blob.
int sqlite3_bind_blob64(sqlite3_stmt * a0, int a1, const void * a2, sqlite3_uint64 a3, void (*a4) (void *))
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_blob64)(a0, a1, a2, a3, a4);
}

int sqlite3_bind_double(sqlite3_stmt * a0, int a1, double a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_double)(a0, a1, a2);
}

int sqlite3_bind_int(sqlite3_stmt * a0, int a1, int a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_int)(a0, a1, a2);
}

int sqlite3_bind_int64(sqlite3_stmt * a0, int a1, sqlite3_int64 a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_int64)(a0, a1, a2);
}

int sqlite3_bind_null(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_null)(a0, a1);
}

int sqlite3_bind_parameter_count(sqlite3_stmt * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_parameter_count)(a0);
}

// The encoding byte is forwarded as well; the driver always passes SQLITE_UTF8.
int sqlite3_bind_text64(sqlite3_stmt * a0, int a1, const char * a2, sqlite3_uint64 a3, void (*a4) (void *), unsigned char a5)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_bind_text64)(a0, a1, a2, a3, a4, a5);
}

int sqlite3_busy_timeout(sqlite3 * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_busy_timeout)(a0, a1);
}

// Reports the rows changed by the most recent statement on the connection; run and runBound read
// it after each statement without result columns.
int sqlite3_changes(sqlite3 * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_changes)(a0);
}

int sqlite3_close(sqlite3 * a0)
{
    // The driver calls this only to release the handle left by a failed open; close uses
    // sqlite3_close_v2.
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_close)(a0);
}

int sqlite3_close_v2(sqlite3 * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_close_v2)(a0);
}

const void * sqlite3_column_blob(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_blob)(a0, a1);
}

int sqlite3_column_bytes(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_bytes)(a0, a1);
}

int sqlite3_column_count(sqlite3_stmt * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_count)(a0);
}

const char * sqlite3_column_database_name(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_database_name)(a0, a1);
}

// Returns null for expression columns, which describe then types by the storage class of the
// value.
const char * sqlite3_column_decltype(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_decltype)(a0, a1);
}

double sqlite3_column_double(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_double)(a0, a1);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_int64)(a0, a1);
}

const char * sqlite3_column_name(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_name)(a0, a1);
}

const char * sqlite3_column_origin_name(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_origin_name)(a0, a1);
}

const char * sqlite3_column_table_name(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_table_name)(a0, a1);
}

const unsigned char * sqlite3_column_text(sqlite3_stmt * a0, int a1)
{
    // cellValue uses this together with sqlite3_column_bytes to get the text and its byte length.
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_text)(a0, a1);
}

int sqlite3_column_type(sqlite3_stmt * a0, int a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_column_type)(a0, a1);
}

const char * sqlite3_errmsg(sqlite3 * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_errmsg)(a0);
}

// fail prefers this code over the one the caller passes.
int sqlite3_extended_errcode(sqlite3 * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_extended_errcode)(a0);
}

int sqlite3_finalize(sqlite3_stmt * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_finalize)(a0);
}

int sqlite3_get_autocommit(sqlite3 * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_get_autocommit)(a0);
}

sqlite3_int64 sqlite3_last_insert_rowid(sqlite3 * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_last_insert_rowid)(a0);
}

const char * sqlite3_libversion(void)
{
    // Reached through serverVersion, which can run before any file is opened.
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_libversion)();
}

int sqlite3_open_v2(const char * a0, sqlite3 ** a1, int a2, const char * a3)
{
    // Called by open; when it is the first forwarded call, the library is loaded here.
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_open_v2)(a0, a1, a2, a3);
}

int sqlite3_prepare_v2(sqlite3 * a0, const char * a1, int a2, sqlite3_stmt ** a3, const char ** a4)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_prepare_v2)(a0, a1, a2, a3, a4);
}

int sqlite3_step(sqlite3_stmt * a0)
{
    // readRows steps once per row; statements without result columns are stepped once.
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_step)(a0);
}

int sqlite3_table_column_metadata(sqlite3 * a0, const char * a1, const char * a2, const char * a3, const char ** a4, const char ** a5, int * a6, int * a7, int * a8)
{
    // describe needs this for the key, not-null and auto-increment flags. SQLite provides it, like
    // the column origin functions, only when built with column metadata.
    return RAVELLE_LAZY(RAVELLE_SONAME_SQLITE3, sqlite3_table_column_metadata)(a0, a1, a2, a3, a4, a5, a6, a7, a8);
}

}  // extern "C"
