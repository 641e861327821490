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

constexpr int MaxLinkHops = 40; // as the kernel allows

bool isRegularAndSmall(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_size <= MaxScoreFileBytes;
}

} // namespace

QString linkTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        const QByteArray native = QFile::encodeName(current);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native.constData(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            return current;
        const QString next = QFile::decodeName(QByteArray(target, length));
        // Not cleaned up: ".." after a linked folder is the kernel's to resolve.
        current = next.startsWith(u'/') ? next : QFileInfo(current).path() + u'/' + next;
    }
    return current; // a loop of links, which reading then refuses
}

ReadResult readRegularFile(const QString &path, QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening
    // a device may do something.
    if (::stat(native.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Refused;
    if (!isRegularAndSmall(info))
        return ReadResult::Refused;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Refused;
    // It may have been swapped between the look and the opening.
    if (::fstat(fd, &info) != 0 || !isRegularAndSmall(info)) {
        ::close(fd);
        return ReadResult::Refused;
    }

    bytes.resize(qsizetype(info.st_size));
    qsizetype size = 0;
    ReadResult result = ReadResult::Read;
    for (;;) {
        // Past the size it told, the file grew or tells no size: a small buffer finds the end
        // without taking memory for what is not there.
        char beyond[4096];
        const bool withinSize = size < bytes.size();
        char *const into = withinSize ? bytes.data() + size : beyond;
        const ssize_t got = ::read(fd, into, withinSize ? size_t(bytes.size() - size) : sizeof beyond);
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
    ::close(fd);
    bytes.resize(result == ReadResult::Read ? size : 0);
    return result;
}

} // namespace pekarun
