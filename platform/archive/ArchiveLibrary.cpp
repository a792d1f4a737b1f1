// libarchive's functions this program calls, each forwarded to the library opened at its
// first call (see platform/text/LazyLibrary.h).
#include "platform/text/LazyLibrary.h"

#include <ravelle_sonames.h>

#include <archive.h>
#include <archive_entry.h>

#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" {

// The library takes a format; the text is formatted here and handed over as one "%s".
void archive_set_error(struct archive* a0, int a1, const char* format, ...)
{
    // A va_list cannot be handed on to the loaded variadic function, which is why the text has to
    // be built in this function before forwarding.
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf consumes the va_list it is given, so the measuring pass uses a copy and args stays
    // untouched for the real formatting.
    va_copy(measure, args);
    // With a null buffer and size 0, vsnprintf only returns the length the text needs, not
    // counting the terminator: "%s" with "disk full" gives 9.
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative count, from a bad format, leaves the text empty, and an empty message is still
    // forwarded.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size given is one more than the text, so vsnprintf's terminator lands on the string's
    // own terminating character.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    // The fixed "%s" keeps any percent signs in the formatted text from being read as a format a
    // second time.
    RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_set_error)(a0, a1, "%s", text.c_str());
}

mode_t archive_entry_filetype(struct archive_entry * a0)
{
    // ArchiveReader::next compares the result with AE_IFDIR and AE_IFLNK to tell folders and
    // symbolic links from files.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_filetype)(a0);
}

void archive_entry_free(struct archive_entry * a0)
{
    // addFile frees its entry right after writing the header, before checking whether the write
    // succeeded.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_free)(a0);
}

const char * archive_entry_hardlink(struct archive_entry * a0)
{
    // A non-null target marks a hard link, which next() reports as a link and so as unsafe.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_hardlink)(a0);
}

time_t archive_entry_mtime(struct archive_entry * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_mtime)(a0);
}

int archive_entry_mtime_is_set(struct archive_entry * a0)
{
    // next() reads the time only when this reports that one is stored; otherwise modified stays
    // invalid.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_mtime_is_set)(a0);
}

struct archive_entry * archive_entry_new(void)
{
    // addFile makes one entry per added file.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_new)();
}

const char * archive_entry_pathname(struct archive_entry * a0)
{
    // The fallback name, used only when the UTF-8 form is null.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_pathname)(a0);
}

const char * archive_entry_pathname_utf8(struct archive_entry * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_pathname_utf8)(a0);
}

void archive_entry_set_filetype(struct archive_entry * a0, unsigned int a1)
{
    // addFile marks every entry as a regular file.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_set_filetype)(a0, a1);
}

void archive_entry_set_mtime(struct archive_entry * a0, time_t a1, long int a2)
{
    // The second argument is seconds and the third nanoseconds; addFile passes 0 nanoseconds.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_set_mtime)(a0, a1, a2);
}

void archive_entry_set_pathname_utf8(struct archive_entry * a0, const char * a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_set_pathname_utf8)(a0, a1);
}

void archive_entry_set_perm(struct archive_entry * a0, mode_t a1)
{
    // addFile gives every entry the permissions 0644.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_set_perm)(a0, a1);
}

void archive_entry_set_size(struct archive_entry * a0, la_int64_t a1)
{
    // addFile sets the size before writing the header and then writes exactly that many bytes.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_set_size)(a0, a1);
}

la_int64_t archive_entry_size(struct archive_entry * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_size)(a0);
}

int archive_entry_size_is_set(struct archive_entry * a0)
{
    // When the size is not set, next() reports -1 instead of reading it.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_entry_size_is_set)(a0);
}

const char * archive_error_string(struct archive * a0)
{
    // Can return null; message() in Archive.cpp replaces a null result with a fixed text.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_error_string)(a0);
}

const char * archive_format_name(struct archive * a0)
{
    // A null result becomes an empty name in ArchiveReader::formatName.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_format_name)(a0);
}

la_ssize_t archive_read_data(struct archive * a0, void * a1, size_t a2)
{
    // Returns a byte count, 0 at the entry's end, or a negative value, which ArchiveReader::read
    // turns into an ArchiveError.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_data)(a0, a1, a2);
}

int archive_read_free(struct archive * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_free)(a0);
}

struct archive * archive_read_new(void)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_new)();
}

int archive_read_next_header(struct archive * a0, struct archive_entry ** a1)
{
    // ARCHIVE_EOF ends the walk in next(); a result below ARCHIVE_WARN is treated as a broken
    // archive.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_next_header)(a0, a1);
}

int archive_read_open_filename(struct archive * a0, const char * a1, size_t a2)
{
    // The last argument is the block size; ArchiveReader passes 64 KiB.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_open_filename)(a0, a1, a2);
}

int archive_read_support_format_7zip(struct archive * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_support_format_7zip)(a0);
}

int archive_read_support_format_zip(struct archive * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_read_support_format_zip)(a0);
}

int archive_write_close(struct archive * a0)
{
    // Called by close() and, with discard set, by the destructor; the file is complete only after
    // a successful call.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_close)(a0);
}

la_ssize_t archive_write_data(struct archive * a0, const void * a1, size_t a2)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_data)(a0, a1, a2);
}

int archive_write_finish_entry(struct archive * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_finish_entry)(a0);
}

int archive_write_free(struct archive * a0)
{
    // On an opened archive this also runs closeOut, which the constructor's failure path counts on
    // to close the file.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_free)(a0);
}

int archive_write_header(struct archive * a0, struct archive_entry * a1)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_header)(a0, a1);
}

struct archive * archive_write_new(void)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_new)();
}

int archive_write_open2(struct archive * a0, void * a1, archive_open_callback (*a2), archive_write_callback (*a3), archive_close_callback (*a4), archive_free_callback (*a5))
{
    // The callbacks are passed on as given; ArchiveWriter supplies only the write and close
    // callbacks and passes null for the others.
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_open2)(a0, a1, a2, a3, a4, a5);
}

int archive_write_set_format_7zip(struct archive * a0)
{
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_set_format_7zip)(a0);
}

int archive_write_set_format_option(struct archive * a0, const char * a1, const char * a2, const char * a3)
{
    // Options are set by format name; ArchiveWriter sets "compression" and "compression-level" for
    // "7zip".
    return RAVELLE_LAZY(RAVELLE_SONAME_LIBARCHIVE, archive_write_set_format_option)(a0, a1, a2, a3);
}

}  // extern "C"
