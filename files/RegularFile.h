#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pekarun {

/// No score file is this big; anything bigger is not one, and reading it would cost
/// the memory of its size.
constexpr qint64 MaxScoreFileBytes = 64 * 1024 * 1024;

/// The absolute name of the file that path names, its symbolic links followed by the
/// kernel and so only as its rules allow (fs.protected_symlinks: in a sticky
/// world-writable folder, only a link of the follower's or of the folder's owner).
/// Nothing there gives path itself. Nothing is returned when the kernel refuses a link
/// or the path cannot be looked up. A dangling link gives the missing file it points at,
/// which the kernel names by making it through the link: the empty file is removed
/// again, so that a write creates it and the link stays a link.
std::optional<QString> linkTarget(const QString &path);

enum class ReadResult {
    Read,
    Missing, ///< nothing there yet: a write may create it
    Refused, ///< unreadable, or no regular file, or bigger than MaxScoreFileBytes
};

/// Reads a regular file whole into the caller's buffer, which a large file read
/// again and again then reuses. Never blocks and never opens anything but a regular
/// file: a FIFO, a device, a socket or a folder of that name is Refused at once.
ReadResult readRegularFile(const QString &path, QByteArray &bytes);

/// A regular file opened for reading as readRegularFile opens it, for a reader that
/// goes through it piece by piece instead of holding it whole.
class OpenedRegularFile
{
public:
    explicit OpenedRegularFile(const QString &path);
    ~OpenedRegularFile();
    OpenedRegularFile(const OpenedRegularFile &) = delete;
    OpenedRegularFile &operator=(const OpenedRegularFile &) = delete;

    /// Read when the file is open; Missing or Refused as readRegularFile tells them.
    ReadResult result() const { return m_result; }
    int descriptor() const { return m_fd; }
    /// The size it had when it was opened.
    qint64 size() const { return m_size; }

    /// The next bytes from where the last read ended, at most size of them: how many, 0
    /// at the end, -1 when they cannot be read or would take the file past MaxScoreFileBytes.
    qsizetype read(char *into, qsizetype size);
    /// The whole file from its start, as readRegularFile reads it.
    ReadResult readAll(QByteArray &bytes);
    /// Whether the path still names the file, with the size and times it had when
    /// opened: false once another program has written to it or put another file there.
    bool unchanged() const;

private:
    QByteArray m_path;
    int m_fd = -1;
    ReadResult m_result = ReadResult::Refused;
    qint64 m_offset = 0;
    qint64 m_size = 0;
    qint64 m_modified = 0;
    qint64 m_changed = 0;
};

} // namespace pekarun
