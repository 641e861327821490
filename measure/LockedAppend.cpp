#include "LockedAppend.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pekarun {

namespace {

QString systemReason(const QString &path, int error)
{
    return QStringLiteral("%1 に書けません（%2）").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

/// Closes the file, and so lets go of its lock, on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

} // namespace

std::optional<QString> appendUnderLock(const QString &path, const QByteArray &header, const QByteArray &row,
                                       std::chrono::milliseconds patience)
{
    // O_NONBLOCK: opening a FIFO for writing would wait for a reader.
    const Descriptor file(::open(QFile::encodeName(path).constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.fd() < 0)
        return systemReason(path, errno);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return QStringLiteral("%1 はふつうのファイルではありません").arg(path);

    const QDeadlineTimer deadline(patience);
    while (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return systemReason(path, errno);
        if (deadline.hasExpired())
            return QStringLiteral("%1 はほかのコンピューターが書いている最中で、待っても空きませんでした").arg(path);
        // Drawn waits keep machines that found the lock taken at once from asking again together.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(15));
    }
    // Only the size under the lock says whether another writer put the header first.
    if (::fstat(file.fd(), &info) != 0)
        return systemReason(path, errno);
    const QByteArray bytes = info.st_size == 0 ? header + row : row;
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0) {
        const int error = errno;
        // A row cut short would later read as a whole one with empty fields.
        [[maybe_unused]] const int cut = ::ftruncate(file.fd(), info.st_size);
        return systemReason(path, error);
    }
    return std::nullopt;
}

} // namespace pekarun
