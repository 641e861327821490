#pragma once

#include <QByteArray>
#include <QString>

namespace pekarun {

/// No score file is this big; anything bigger is not one, and reading it would cost
/// the memory of its size.
constexpr qint64 MaxScoreFileBytes = 64 * 1024 * 1024;

/// The file that path names once its symbolic links are followed: a dangling link
/// gives the missing file it points at, so that a write creates that file and the
/// link stays a link.
QString linkTarget(const QString &path);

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
