#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace pekarun {

/// How long a writer waits for its turn: long enough for a writer on a slow disk, short
/// enough that a player whose other copy of the game is stopped in its turn soon hears of it.
inline constexpr std::chrono::milliseconds WriterPatience(3000);

/// The turn of one writer of a folder's files: an exclusive lock on the folder,
/// held for the whole read, change and write of a file in it. Waiting for another
/// writer's turn to end gives up after patience, polling, so that a writer stopped
/// in its turn never stops the others for good.
class WriterLock
{
public:
    WriterLock(const QString &folder, std::chrono::milliseconds patience);
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    /// False when the wait ran out, or the folder cannot be opened to be locked:
    /// then nothing may be written in it.
    bool held() const { return m_fd >= 0; }

    /// Whether the folder can be opened to be locked, whoever holds its lock now.
    static bool canBeTaken(const QString &folder);

private:
    int m_fd = -1;
};

class OpenedRegularFile;

/// The new bytes of a file, in runs: new bytes, or bytes of a file opened for reading
/// (the source), which the kernel copies without their passing through the program's
/// memory. A source must stay unchanged until the contents are written: a write fails,
/// before it replaces anything, once another program has written to the source.
class FileContents
{
public:
    explicit FileContents(const OpenedRegularFile *source = nullptr);
    explicit FileContents(QByteArray bytes, const OpenedRegularFile *source = nullptr);

    void add(QByteArray bytes);
    /// The source's bytes from begin to end.
    void addFromSource(qint64 begin, qint64 end);
    qint64 size() const { return m_size; }

    /// Writes the contents from the start of the empty file fd.
    bool writeTo(int fd) const;
    /// The contents in memory; nothing when the source cannot be read.
    std::optional<QByteArray> joined() const;
    bool sourceUnchanged() const;

private:
    struct Run {
        QByteArray bytes;
        qint64 sourceBegin = 0;
        qint64 sourceEnd = 0; // a run of the source when past sourceBegin
    };

    const OpenedRegularFile *m_source = nullptr;
    std::vector<Run> m_runs;
    qint64 m_size = 0;
};

/// Gives the regular file at target (no link: see linkTarget) the new bytes, or
/// creates it; the caller holds the WriterLock of its folder. Returns false when
/// nothing could be written, and the file is then as it was.
///
/// Where the file stays the same file, the bytes go to a temporary file beside it,
/// "<name>.XXXXXX.tmp", which is flushed to the disk, given the file's mode, owner
/// and group, and renamed over it: a crash leaves either the old or the new file.
/// Where a rename would make it another file (a second hard link, an owner or group
/// the writer cannot give, a folder that refuses the rename), the file is written
/// in place after its new size is reserved, so that a full disk fails before the
/// first byte changes. A file the writer may not write is never replaced.
///
/// Before writing, the temporary files of writers killed before their rename are
/// removed: a temporary file exists only during its writer's turn, so one found in
/// the holder's turn is a leftover, never a live writer's.
bool replaceFileContents(const QString &target, const FileContents &contents);
bool replaceFileContents(const QString &target, const QByteArray &bytes);

} // namespace pekarun
