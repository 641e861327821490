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

} // namespace pekarun
