#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace pekarun {

/// A file the player chose, written as its whole new content: through a temporary
/// file renamed over it at commit(), so that a failure or a cancel leaves what was
/// there. Links are followed as the kernel follows them; anything there that is not
/// a regular file (a FIFO, a device) is never replaced. Each step gives the reason,
/// in the player's words, when it failed; after a failure, cancel().
class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString &path);

    std::optional<QString> open();
    std::optional<QString> write(const QByteArray &piece);
    std::optional<QString> commit();
    /// Removes the temporary file; the file chosen stays as it was.
    void cancel();

private:
    QString m_path;
    QSaveFile m_file;
};

/// The whole of bytes written with a WholeFileWriter.
std::optional<QString> saveWholeFile(const QString &path, const QByteArray &bytes);

} // namespace pekarun
