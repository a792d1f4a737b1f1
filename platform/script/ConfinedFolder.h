#pragma once
// A folder whose files are reached only beneath it: every name is opened relative to the
// folder's own descriptor, and no step may be a symbolic link or climb out ("..", an
// absolute name). The kernel checks this in one call (openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS); on a kernel without it each component is opened in turn with
// O_NOFOLLOW and "." / ".." refused. Only regular files are opened, read, written or
// removed; anything refused fails with errno set.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

class ConfinedFolder {
public:
    // The folder itself must be a directory, not a link to one.
    explicit ConfinedFolder(const QString& path);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    bool usable() const { return m_fd >= 0; }
    // A descriptor of the regular file `name` (flags as for open(2); O_CREAT creates it with
    // `mode`), owned by the caller; -1 when refused.
    int open(const QString& name, int flags, mode_t mode = 0600) const;
    bool isFile(const QString& name) const;
    // Removes the regular file `name` (a link in its place is refused, never followed).
    bool remove(const QString& name) const;
    // Creates or replaces the regular file `name` with `bytes`.
    bool write(const QString& name, const QByteArray& bytes) const;

private:
    int openDirectory(const QString& name) const;  // the folder holding `name`
    int m_fd = -1;
};
