#include "ScoreFile.h"

#include "FileReplacement.h"
#include "FileText.h"
#include "IniText.h"
#include "IntegerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace pekarun {

namespace {

// Missing and unreadable files are told apart: only a missing one may be created anew.
enum class FileState { Read, Missing, Unreadable };

struct FileContents {
    FileState state = FileState::Missing;
    QByteArray bytes;
};

FileContents readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QFileInfo::exists(path) ? FileState::Unreadable : FileState::Missing, {}};
    FileContents contents{FileState::Read, file.readAll()};
    if (file.error() != QFileDevice::NoError)
        return {FileState::Unreadable, {}};
    return contents;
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
    const FileContents contents = readWholeFile(m_dataFile);
    if (contents.state != FileState::Read)
        return def;
    const IniText ini(contents.bytes);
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
    const FileContents contents = readWholeFile(m_dataFile);
    if (contents.state == FileState::Unreadable)
        throw EIniFileException(m_dataFile);

    const IniText ini(contents.bytes);
    const FileEncoding encoding = ini.encoding();
    const QByteArray updated = ini.withValue(encodeFileText(section, encoding), encodeFileText(key, encoding),
                                             encodeFileText(withoutLeadingBlanks(value), encoding));
    if (contents.state == FileState::Read && updated == contents.bytes)
        return;
    if (!replaceFileContents(m_dataFile, updated))
        throw EIniFileException(m_dataFile);
}

void ScoreFile::WriteInteger(const QString &section, const QString &key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

} // namespace pekarun
