#include "ScoreFile.h"

#include "FileReplacement.h"
#include "FileText.h"
#include "IniText.h"
#include "IntegerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace pekarun {

namespace {

// Missing and unreadable files are told apart: only a missing one may be created anew.
enum class FileState { Read, Missing, Unreadable };

// Read into the caller's buffer: a large file read again for each of the ranking
// window's look-ups then reuses the same memory instead of paying for fresh pages.
FileState readWholeFile(const QString &path, QByteArray &bytes)
{
    constexpr qsizetype Step = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? FileState::Unreadable : FileState::Missing;
    bytes.resize(qsizetype(std::max<qint64>(file.size(), 0)));
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(size + Step); // the file grew, or tells no size
        const qint64 got = file.read(bytes.data() + size, bytes.size() - size);
        if (got < 0)
            return FileState::Unreadable;
        if (got == 0)
            break;
        size += qsizetype(got);
    }
    bytes.resize(size);
    return FileState::Read;
}

// The reader trims them, so they could never be read back.
QStringView withoutLeadingBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front().unicode()))
        text = text.sliced(1);
    return text;
}

} // namespace

EIniFileException::EIniFileException(const QString &dataFile)
    : std::runtime_error(QString(QDir::toNativeSeparators(dataFile) + QStringLiteral(" に書き込めません")).toStdString())
{
}

ScoreFile::ScoreFile(const QString &dataFile)
    : m_dataFile(dataFile)
{
}

QString ScoreFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (readWholeFile(m_dataFile, m_readBuffer) != FileState::Read)
        return def;
    const IniText ini(m_readBuffer);
    const std::optional<QByteArray> value
        = ini.value(encodeFileText(section, ini.encoding()), encodeFileText(key, ini.encoding()));
    if (!value)
        return def;
    return decodeFileText(*value, ini.encoding());
}

qint32 ScoreFile::ReadInteger(const QString &section, const QString &key, qint32 def) const
{
    return integerFromText(ReadString(section, key, QString())).value_or(def);
}

void ScoreFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (breaksLines(section) || breaksLines(key) || breaksLines(value))
        throw EIniFileException(m_dataFile);
    const FileState state = readWholeFile(m_dataFile, m_readBuffer);
    if (state == FileState::Unreadable)
        throw EIniFileException(m_dataFile);
    if (state == FileState::Missing)
        m_readBuffer.clear();

    const IniText ini(m_readBuffer);
    const FileEncoding encoding = ini.encoding();
    const QByteArray updated = ini.withValue(encodeFileText(section, encoding), encodeFileText(key, encoding),
                                             encodeFileText(withoutLeadingBlanks(value), encoding));
    if (state == FileState::Read && updated == m_readBuffer)
        return;
    if (!replaceFileContents(m_dataFile, updated))
        throw EIniFileException(m_dataFile);
}

void ScoreFile::WriteInteger(const QString &section, const QString &key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

} // namespace pekarun
