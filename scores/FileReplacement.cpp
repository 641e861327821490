#include "FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pekarun {

namespace {

constexpr QLatin1StringView TemporarySuffix(".tmp");
constexpr int RandomLength = 6;

// Held from before the temporary file is made until after it is renamed.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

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

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fdatasync(file.handle()) == 0;
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// The temporary file is made with the permissions a new file would get, then given
// those of the file it replaces.
bool writeTemporaryAndRename(const QString &path, const QByteArray &bytes, bool &folderRefused)
{
    struct stat existing {};
    const QByteArray nativePath = QFile::encodeName(path);
    const bool replacing = ::stat(nativePath.constData(), &existing) == 0;

    QByteArray temporary;
    int fd = -1;
    while (fd < 0) {
        temporary = QFile::encodeName(path + u'.' + randomPart() + TemporarySuffix);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) {
            folderRefused = errno == EACCES || errno == EPERM;
            return false;
        }
    }
    bool written = writeAll(fd, bytes) && (!replacing || ::fchmod(fd, existing.st_mode & 07777) == 0)
        && ::fdatasync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.constData(), nativePath.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

} // namespace

bool replaceFileContents(const QString &path, const QByteArray &bytes)
{
    QFileInfo target(path);
    if (target.isSymLink() && target.exists())
        target.setFile(target.canonicalFilePath());
    // Like QSaveFile: the folder's permission alone never lets a read-only file be replaced.
    if (target.exists() && !target.isWritable())
        return false;

    const FolderLock lock(target.absolutePath());
    if (lock.held())
        removeLeftovers(target);
    bool folderRefused = false;
    if (writeTemporaryAndRename(target.absoluteFilePath(), bytes, folderRefused))
        return true;
    return folderRefused && target.exists() && writeInPlace(target.absoluteFilePath(), bytes);
}

} // namespace pekarun
