#pragma once
// Where the program keeps its files. None of these return a trailing separator except
// tempDir(), which ends in "/" because callers append file names to it directly.
#include <QString>

namespace AppPaths {
// Writable data: $RAVELLE_DATA_DIR, else ~/.local/share/ravelle; created when missing.
QString dataDir();
// A private folder of this user (mode 0700) under the system temporary folder, with a
// trailing "/". A folder of that name owned by someone else, or a link, is never used.
QString tempDir();
// Shipped read-only data: $RAVELLE_SHARE_DIR, else <program>/../share/ravelle when it
// exists (an installation), else the source tree's share/ (a build tree).
QString shareDir();
// The folder of the running program.
QString programDir();
}  // namespace AppPaths
