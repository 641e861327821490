#include "FileReplacement.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <optional>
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
constexpr qint64 CopyBufferBytes = 64 * 1024;
constexpr qint64 ShortRunBytes = 64 * 1024;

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

bool writeAllAt(int fd, const char *bytes, qint64 size, qint64 at)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(fd, bytes + done, size_t(size - done), off_t(at + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes, qsizetype from = 0)
{
    return writeAllAt(fd, bytes.constData() + from, bytes.size() - from, from);
}

bool readAllAt(int fd, char *into, qint64 size, qint64 at)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size_t(size - done), off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // the source ended before the run did
        done += got;
    }
    return true;
}

bool copyThroughMemory(int from, qint64 begin, qint64 end, int to, qint64 at)
{
    QByteArray buffer(qsizetype(std::min(end - begin, CopyBufferBytes)), Qt::Uninitialized);
    for (; begin < end; at += buffer.size(), begin += buffer.size()) {
        buffer.truncate(qsizetype(std::min(end - begin, qint64(buffer.size()))));
        if (!readAllAt(from, buffer.data(), buffer.size(), begin)
            || !writeAllAt(to, buffer.constData(), buffer.size(), at))
            return false;
    }
    return true;
}

// Where the kernel cannot copy between these two files (an older kernel, another file
// system in between), the bytes pass through memory instead.
bool copyRange(int from, qint64 begin, qint64 end, int to, qint64 at)
{
    loff_t in = begin;
    loff_t out = at;
    while (in < end) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(end - in), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return copyThroughMemory(from, in, end, to, out);
        if (copied <= 0)
            return false;
    }
    return true;
}

bool isRefusal(int error)
{
    return error == EACCES || error == EPERM;
}

enum class Replacement { Done, Failed, WouldChangeTheFile };

// existing is null when there is no file yet.
Replacement writeTemporaryAndRename(const QByteArray &target, const FileContents &contents, const struct stat *existing)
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
    if (!contents.writeTo(fd) || !contents.sourceUnchanged() || ::fdatasync(fd) != 0)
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

FileContents::FileContents(const OpenedRegularFile *source)
    : m_source(source)
{
}

FileContents::FileContents(QByteArray bytes, const OpenedRegularFile *source)
    : m_source(source)
{
    add(std::move(bytes));
}

void FileContents::add(QByteArray bytes)
{
    m_size += bytes.size();
    if (!bytes.isEmpty())
        m_runs.push_back(Run{std::move(bytes), 0, 0});
}

void FileContents::addFromSource(qint64 begin, qint64 end)
{
    if (end <= begin)
        return;
    m_size += end - begin;
    m_runs.push_back(Run{QByteArray(), begin, end});
}

// Short runs of the source go through memory with the new bytes around them, read
// together and written in one go: for a few hundred bytes a system call costs more than
// the copy.
bool FileContents::writeTo(int fd) const
{
    QByteArray pending;
    qint64 at = 0;
    const auto flush = [&] {
        const bool written = writeAllAt(fd, pending.constData(), pending.size(), at);
        at += pending.size();
        pending.clear();
        return written;
    };
    QByteArray ahead; // the source's bytes from aheadBegin on, read for short runs
    qint64 aheadBegin = 0;
    for (std::size_t index = 0; index < m_runs.size(); ++index) {
        const Run &run = m_runs[index];
        const qint64 length = run.sourceEnd - run.sourceBegin;
        if (length <= 0) {
            pending += run.bytes;
            continue;
        }
        if (!m_source)
            return false;
        if (length > ShortRunBytes) {
            if (!flush() || !copyRange(m_source->descriptor(), run.sourceBegin, run.sourceEnd, fd, at))
                return false;
            at += length;
            continue;
        }
        if (run.sourceBegin < aheadBegin || run.sourceEnd > aheadBegin + ahead.size()) {
            qint64 aheadEnd = run.sourceEnd;
            for (std::size_t next = index + 1; next < m_runs.size(); ++next) {
                const Run &later = m_runs[next];
                if (later.sourceEnd <= later.sourceBegin)
                    continue;
                if (later.sourceEnd - later.sourceBegin > ShortRunBytes || later.sourceBegin < aheadEnd
                    || later.sourceEnd - run.sourceBegin > ShortRunBytes)
                    break;
                aheadEnd = later.sourceEnd;
            }
            aheadBegin = run.sourceBegin;
            ahead.resize(qsizetype(aheadEnd - aheadBegin));
            if (!readAllAt(m_source->descriptor(), ahead.data(), ahead.size(), aheadBegin))
                return false;
        }
        pending += QByteArrayView(ahead).sliced(qsizetype(run.sourceBegin - aheadBegin), qsizetype(length));
    }
    return flush();
}

std::optional<QByteArray> FileContents::joined() const
{
    QByteArray bytes;
    bytes.reserve(qsizetype(m_size));
    for (const Run &run : m_runs) {
        if (run.sourceEnd <= run.sourceBegin) {
            bytes += run.bytes;
            continue;
        }
        const qsizetype at = bytes.size();
        const qint64 length = run.sourceEnd - run.sourceBegin;
        bytes.resize(at + qsizetype(length));
        if (!m_source || !readAllAt(m_source->descriptor(), bytes.data() + at, length, run.sourceBegin))
            return std::nullopt;
    }
    return bytes;
}

bool FileContents::sourceUnchanged() const
{
    return !m_source || m_source->unchanged();
}

bool replaceFileContents(const QString &target, const QByteArray &bytes)
{
    return replaceFileContents(target, FileContents(bytes));
}

bool replaceFileContents(const QString &target, const FileContents &contents)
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
    switch (writeTemporaryAndRename(native, contents, exists ? &existing : nullptr)) {
    case Replacement::Done:
        return true;
    case Replacement::Failed:
        return false;
    case Replacement::WouldChangeTheFile:
        break;
    }
    if (!exists)
        return false;
    // Whole in memory first: the runs of the source may be the very bytes written over.
    const std::optional<QByteArray> bytes = contents.joined();
    return bytes && contents.sourceUnchanged() && writeInPlace(native, *bytes, existing);
}

} // namespace pekarun
