#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pekarun {

namespace {

constexpr int NamingAttempts = 100;

// The kernel's own name for the file it opened, checked to name that file still.
std::optional<QString> openedFileName(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    char name[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), name, sizeof name);
    if (length <= 0 || length == ssize_t(sizeof name) || name[0] != '/')
        return std::nullopt;
    const QByteArray native(name, length);
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(native.constData(), &named) != 0 || opened.st_dev != named.st_dev
        || opened.st_ino != named.st_ino)
        return std::nullopt;
    return QFile::decodeName(native);
}

bool isRegularAndSmall(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_size <= MaxScoreFileBytes;
}

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<QString> linkTarget(const QString &path)
{
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // Another writer may rename a new file over the one opened before it is named.
    for (int attempt = 0; attempt < NamingAttempts; ++attempt) {
        struct stat link {};
        if (::lstat(native.constData(), &link) != 0)
            return errno == ENOENT ? std::optional(QFile::decodeName(native)) : std::nullopt;
        // O_PATH opens nothing: a FIFO or a device is only looked up, never opened.
        int fd = ::open(native.constData(), O_PATH | O_CLOEXEC);
        bool made = false;
        if (fd < 0 && errno == ENOENT && S_ISLNK(link.st_mode)) {
            fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
            made = fd >= 0;
        }
        if (fd < 0)
            return std::nullopt;
        const std::optional<QString> name = openedFileName(fd);
        struct stat opened {};
        if (made && name && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0)
            ::unlink(QFile::encodeName(*name).constData());
        ::close(fd);
        if (name)
            return name;
    }
    return std::nullopt;
}

ReadResult readRegularFile(const QString &path, QByteArray &bytes)
{
    OpenedRegularFile file(path);
    return file.result() == ReadResult::Read ? file.readAll(bytes) : file.result();
}

OpenedRegularFile::OpenedRegularFile(const QString &path)
    : m_path(QFile::encodeName(path))
{
    const QByteArray &native = m_path;
    struct stat info {};
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening
    // a device may do something.
    if (::stat(native.constData(), &info) != 0) {
        m_result = errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Refused;
        return;
    }
    if (!isRegularAndSmall(info))
        return;
    m_fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        m_result = errno == ENOENT ? ReadResult::Missing : ReadResult::Refused;
        return;
    }
    // It may have been swapped between the look and the opening.
    if (::fstat(m_fd, &info) != 0 || !isRegularAndSmall(info)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_result = ReadResult::Read;
    m_size = info.st_size;
    m_modified = nanoseconds(info.st_mtim);
    m_changed = nanoseconds(info.st_ctim);
}

OpenedRegularFile::~OpenedRegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qsizetype OpenedRegularFile::read(char *into, qsizetype size)
{
    for (;;) {
        const ssize_t got = m_fd < 0 ? -1 : ::pread(m_fd, into, size_t(size), off_t(m_offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || m_offset + got > MaxScoreFileBytes)
            return -1;
        m_offset += got;
        return qsizetype(got);
    }
}

ReadResult OpenedRegularFile::readAll(QByteArray &bytes)
{
    if (m_result != ReadResult::Read)
        return m_result;
    bytes.resize(qsizetype(m_size));
    qsizetype size = 0;
    ReadResult result = ReadResult::Read;
    for (;;) {
        // Past the size it told, the file grew or tells no size: a small buffer finds the end
        // without taking memory for what is not there.
        char beyond[4096];
        const bool withinSize = size < bytes.size();
        char *const into = withinSize ? bytes.data() + size : beyond;
        const ssize_t got = ::pread(m_fd, into, withinSize ? size_t(bytes.size() - size) : sizeof beyond, off_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || size + got > MaxScoreFileBytes) {
            result = ReadResult::Refused;
            break;
        }
        if (got == 0)
            break;
        if (!withinSize)
            bytes.append(beyond, got);
        size += got;
    }
    bytes.resize(result == ReadResult::Read ? size : 0);
    return result;
}

bool OpenedRegularFile::unchanged() const
{
    struct stat now {};
    struct stat named {};
    return m_fd >= 0 && ::fstat(m_fd, &now) == 0 && now.st_size == m_size && nanoseconds(now.st_mtim) == m_modified
        && nanoseconds(now.st_ctim) == m_changed && ::stat(m_path.constData(), &named) == 0
        && named.st_dev == now.st_dev && named.st_ino == now.st_ino;
}

} // namespace pekarun
