#pragma once
// A folder whose files are reached only beneath it: every name is opened relative to the
// folder's own descriptor, and no step may be a symbolic link or climb out ("..", an
// absolute name). The kernel checks this in one call (openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS); on a kernel without it each component is opened in turn with
// O_NOFOLLOW and "." / ".." refused. Only regular files are opened, read, written or
// removed, and only when they have one link: a hard link planted in the folder names a
// file elsewhere, which the path checks cannot see. Anything refused fails with errno set:
// ELOOP a symbolic link, EXDEV out of the folder, EMLINK a hard-linked file, EISDIR /
// ENODEV a folder or a device, EACCES a name that is absolute or climbs out.
//
// script::FileGate is the one way scripts reach files: every routine that opens, creates,
// lists or deletes a file for a script asks the gate of the running interpreter.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <sys/stat.h>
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
    // `mode`; O_TRUNC empties it only once it passed the checks), owned by the caller; -1
    // when refused or missing.
    int open(const QString& name, int flags, mode_t mode = 0600) const;
    // The kind of what `name` is (S_IFREG, S_IFDIR, ...), 0 with errno set when it is not
    // there or refused; a regular file with more than one link is refused.
    mode_t kind(const QString& name) const;
    bool isFile(const QString& name) const { return kind(name) == S_IFREG; }
    // Removes the regular file `name` (a link in its place is refused, never followed).
    bool remove(const QString& name) const;
    // Creates or replaces the regular file `name` with `bytes`.
    bool write(const QString& name, const QByteArray& bytes) const;
    // Creates the folder `name` and the folders on its way (0700); true when it is there.
    bool makeDirectories(const QString& name) const;

    // The same rules for a file outside any folder, named by an absolute path without
    // links on the way (the caller resolved it): no link followed, one link, regular.
    static int openPath(const QString& absolutePath, int flags);

private:
    int openDirectory(const QString& name) const;  // the folder holding `name`
    int m_fd = -1;
};

namespace script {

// The files a script reaches: those beneath one folder (`folder`, asked at each use; ""
// when there is none) and, for the run that picked them, the files the user chose in a
// dialog (grant()).
//
// A name is taken as a script writes it: "\" and "/" both separate; a Windows drive path
// ("C:\Kevra\visits.txt") names its base name in the folder, and its folders the folder
// itself; an absolute path names a file only when it lies beneath the folder; empty and "."
// steps are dropped. Refused, with a script error that names the path and the reason: any
// ".." step, any other absolute path, a symbolic link on the way, a hard-linked file,
// anything but a regular file, a picked file opened for writing. A name that is simply
// not there is no refusal: the caller answers as for a missing file.
class FileGate {
public:
    explicit FileGate(std::function<QString()> folder);

    // The gate of the innermost script run on this thread; null when none runs or the
    // running interpreter has no gate.
    static FileGate* current();
    static FileGate* setCurrent(FileGate* gate);  // returns the one before

    // A run (an outermost call into the interpreter) or a modal form holds the picks; they
    // are dropped when the last one ends.
    void beginRun() { ++m_runs; }
    void endRun();

    // The user picked this file (an absolute path from a file dialog) in this run.
    void grant(const QString& path);
    bool picked(const QString& name) const { return m_picks.contains(name); }

    // A descriptor (owned by the caller) of the file `name`; -1 with errno ENOENT when it is
    // not there. Picked files open for reading only unless `pickedWritable`.
    int open(const QString& name, int flags, bool pickedWritable = false) const;
    // A file beside `name` (its memo file, say): the same folder, the same rules.
    int openBeside(const QString& name, const QString& sibling, int flags) const;
    bool fileExists(const QString& name) const;
    bool directoryExists(const QString& name) const;
    bool forceDirectories(const QString& name) const;
    bool deleteFile(const QString& name) const;
    QByteArray readFile(const QString& name) const;  // a script error when missing
    void writeFile(const QString& name, const QByteArray& bytes, bool pickedWritable = false) const;

    // Whether `name` names a file the gate lets through by its spelling alone (inside the
    // folder or picked); what lies on the way is checked when it is opened.
    bool accepts(const QString& name) const;
    // The absolute path `name` stands for (for telling the user), "" when refused.
    QString location(const QString& name) const;

    [[noreturn]] static void refuse(const QString& name, const QString& reason);

private:
    struct Target {
        enum Kind { Inside, Picked, Refused } kind = Refused;
        QString relative;  // Inside: the name beneath the folder ("" = the folder itself)
        QString path;      // Picked: the resolved absolute path
        QString reason;    // Refused
        bool windows = false;
    };
    Target resolve(const QString& name) const;
    Target checked(const QString& name) const;  // resolve(), raising when refused
    QString folderPath() const;

    std::function<QString()> m_folder;
    QHash<QString, QString> m_picks;  // as the dialog gave it -> resolved path
    int m_runs = 0;
};

}  // namespace script
