#include "FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pekarun {

namespace {

constexpr QLatin1StringView TemporarySuffix(".tmp");
constexpr int RandomLength = 6;
constexpr std::chrono::milliseconds LockPoll(2);

QString randomPart()
{
    static constexpr char Characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int n = 0; n < RandomLength; ++n)
        part += QLatin1Char(Characters[QRandomGenerator::global()->bounded(int(sizeof Characters) - 1)]);
    return part;
}

// Only names of exactly this form are removed: a user's "Data.dat.backup" stays.
bool isLeftoverName(QStringView name, QStringView prefix)
{
    if (name.size() != prefix.size() + RandomLength + TemporarySuffix.size() || !name.startsWith(prefix)
        || !name.endsWith(TemporarySuffix))
        return false;
    const QStringView random = name.sliced(prefix.size(), RandomLength);
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

// Plain comparisons over the folder's entries: QDir's name filters and patterns
// are compiled on every write and its listing asks about every file, which
// took most of a registration's processor time.
void removeLeftovers(const QFileInfo &target)
{
    const QString prefix = target.fileName() + u'.';
    QDir folder = target.absoluteDir();
    DIR *entries = ::opendir(QFile::encodeName(folder.path()).constData());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (isLeftoverName(name, prefix))
            folder.remove(name);
    }
    ::closedir(entries);
}

bool writeAll(int fd, const QByteArray &bytes, qsizetype from = 0)
{
    qsizetype done = from;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool isRefusal(int error)
{
    return error == EACCES || error == EPERM;
}

enum class Replacement { Done, Failed, WouldChangeTheFile };

// existing is null when there is no file yet.
Replacement writeTemporaryAndRename(const QByteArray &target, const QByteArray &bytes, const struct stat *existing)
{
    if (existing && existing->st_nlink != 1)
        return Replacement::WouldChangeTheFile; // the other names would keep the old bytes
    QByteArray temporary;
    int fd = -1;
    while (fd < 0) {
        temporary = target + QFile::encodeName(u'.' + randomPart()) + TemporarySuffix.data();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return isRefusal(errno) ? Replacement::WouldChangeTheFile : Replacement::Failed;
    }
    const auto abandon = [&](Replacement outcome) {
        ::close(fd);
        ::unlink(temporary.constData());
        return outcome;
    };
    if (existing) {
        struct stat made {};
        if (::fstat(fd, &made) != 0)
            return abandon(Replacement::Failed);
        // The owner first: a change of owner may clear mode bits.
        if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid)
            && ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
            return abandon(isRefusal(errno) ? Replacement::WouldChangeTheFile : Replacement::Failed);
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            return abandon(Replacement::Failed);
    }
    if (!writeAll(fd, bytes) || ::fdatasync(fd) != 0)
        return abandon(Replacement::Failed);
    if (::close(fd) != 0) {
        ::unlink(temporary.constData());
        return Replacement::Failed;
    }
    if (::rename(temporary.constData(), target.constData()) == 0)
        return Replacement::Done;
    const int error = errno; // in a sticky folder, only the file's owner may rename over it
    ::unlink(temporary.constData());
    return isRefusal(error) ? Replacement::WouldChangeTheFile : Replacement::Failed;
}

// Room for the new size, so that a full disk fails before the first byte changes. Where
// the file system has no fallocate (network and FUSE ones often), the bytes past the old
// end are written first instead: glibc's emulation of posix_fallocate reads the file, which
// a write-only descriptor refuses.
bool reserveRoom(int fd, const QByteArray &bytes, off_t oldSize)
{
    int reserved = -1;
    do
        reserved = ::fallocate(fd, 0, 0, off_t(bytes.size()));
    while (reserved != 0 && errno == EINTR);
    if (reserved == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    if (bytes.size() <= oldSize || writeAll(fd, bytes, qsizetype(oldSize)))
        return true;
    (void)::ftruncate(fd, oldSize);
    return false;
}

bool writeInPlace(const QByteArray &target, const QByteArray &bytes, const struct stat &existing)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool sameFile = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == existing.st_dev
        && opened.st_ino == existing.st_ino;
    const bool written = sameFile && (bytes.isEmpty() || reserveRoom(fd, bytes, opened.st_size))
        && writeAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && written;
}

} // namespace

WriterLock::WriterLock(const QString &folder, std::chrono::milliseconds patience)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            m_fd = -1;
        } else {
            std::this_thread::sleep_for(LockPoll);
        }
    }
}

bool WriterLock::canBeTaken(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 && ::close(fd) == 0;
}

WriterLock::~WriterLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool replaceFileContents(const QString &target, const QByteArray &bytes)
{
    const QFileInfo info(target);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    struct stat existing {};
    const bool exists = ::lstat(native.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return false;
    // Like QSaveFile: the folder's permission alone never lets a read-only file be replaced.
    if (exists && ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0)
        return false;

    removeLeftovers(info);
    switch (writeTemporaryAndRename(native, bytes, exists ? &existing : nullptr)) {
    case Replacement::Done:
        return true;
    case Replacement::Failed:
        return false;
    case Replacement::WouldChangeTheFile:
        break;
    }
    return exists && writeInPlace(native, bytes, existing);
}

} // namespace pekarun
