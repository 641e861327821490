#include "WholeFileSaving.h"

#include "RegularFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace pekarun {

namespace {

// The errno of the write that failed, or 0.
int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += written;
    }
    return 0;
}

} // namespace

std::optional<QString> saveWholeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile resolves a link by hand, past the kernel's protected_symlinks rule,
    // and renames over whatever is there, a FIFO or a device included.
    const std::optional<QString> target = linkTarget(path);
    if (!target)
        return qt_error_string(errno);
    struct stat info {};
    if (::stat(QFile::encodeName(*target).constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return QStringLiteral("ふつうのファイルではないため、置き換えません。");

    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Through QSaveFile a full disk reads "Unknown error", or a write takes fewer
    // bytes and commit() still succeeds; written through its descriptor, the
    // system's own reason is kept.
    if (const int error = writeAll(file.handle(), bytes)) {
        file.cancelWriting();
        return qt_error_string(error);
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace pekarun
