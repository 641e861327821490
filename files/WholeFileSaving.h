#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pekarun {

/// Writes bytes as the whole new content of the file at path, a file the player
/// chose: through a temporary file renamed over it, so that a failure leaves what
/// was there. Links are followed as the kernel follows them; anything there that is
/// not a regular file (a FIFO, a device) is never replaced. Gives the reason, in
/// the player's words, when nothing was saved.
std::optional<QString> saveWholeFile(const QString &path, const QByteArray &bytes);

} // namespace pekarun
