#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace pekarun {

/// Appends row to the file at path, made if missing, led by header when the
/// file is empty. The file is held under an exclusive flock for the append, so
/// that many machines writing into one shared folder each add their row whole;
/// the lock is tried without waiting until patience runs out, never longer. A
/// write that fails part-way is cut back off. Only a regular file is written;
/// opening never waits. The reason, in plain Japanese, when nothing was added.
std::optional<QString> appendUnderLock(const QString &path, const QByteArray &header, const QByteArray &row,
                                       std::chrono::milliseconds patience = std::chrono::seconds(5));

} // namespace pekarun
