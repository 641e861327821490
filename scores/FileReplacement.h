#pragma once

#include <QByteArray>
#include <QString>

namespace pekarun {

/// Replaces the file's bytes whole: the new bytes go to a temporary file beside it,
/// "<name>.XXXXXX.tmp", which is flushed to the disk and renamed over it, so that a
/// crash leaves either the old or the new file. A file that cannot be written is
/// never replaced; a folder that cannot be written while the file can gets the file
/// written in place. Returns false when nothing could be written.
///
/// Writers of one folder take turns under a lock on the folder; the turn starts by
/// removing the temporary files of writers killed before their rename. A temporary
/// file exists only while its writer holds the lock, so one that is found by the
/// holder is a leftover, never a live writer's.
bool replaceFileContents(const QString &path, const QByteArray &bytes);

} // namespace pekarun
