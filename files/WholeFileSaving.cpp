#include "WholeFileSaving.h"

#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace pekarun {

WholeFileWriter::WholeFileWriter(const QString &path)
    : m_path(path)
{
}

std::optional<QString> WholeFileWriter::open()
{
    // QSaveFile resolves a link by hand, past the kernel's protected_symlinks rule,
    // and renames over whatever is there, a FIFO or a device included.
    const std::optional<QString> target = linkTarget(m_path);
    if (!target)
        return qt_error_string(errno);
    struct stat info {};
    if (::stat(QFile::encodeName(*target).constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return QStringLiteral("ふつうのファイルではないため、置き換えません。");
    m_file.setFileName(*target);
    if (!m_file.open(QIODevice::WriteOnly))
        return m_file.errorString();
    return std::nullopt;
}

// Through QSaveFile a full disk reads "Unknown error", or a write takes fewer bytes
// and commit() still succeeds; written through its descriptor, the system's own
// reason is kept.
std::optional<QString> WholeFileWriter::write(const QByteArray &piece)
{
    qsizetype done = 0;
    while (done < piece.size()) {
        const ssize_t written = ::write(m_file.handle(), piece.constData() + done, size_t(piece.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return qt_error_string(written < 0 ? errno : ENOSPC);
        done += written;
    }
    return std::nullopt;
}

std::optional<QString> WholeFileWriter::commit()
{
    if (!m_file.commit())
        return m_file.errorString();
    return std::nullopt;
}

void WholeFileWriter::cancel()
{
    m_file.cancelWriting();
}

std::optional<QString> saveWholeFile(const QString &path, const QByteArray &bytes)
{
    WholeFileWriter writer(path);
    std::optional<QString> failure = writer.open();
    if (!failure)
        failure = writer.write(bytes);
    if (failure) {
        writer.cancel();
        return failure;
    }
    return writer.commit();
}

} // namespace pekarun
