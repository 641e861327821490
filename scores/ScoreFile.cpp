#include "ScoreFile.h"

#include "FileReplacement.h"
#include "FileText.h"
#include "IniText.h"
#include "IntegerText.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace pekarun {

namespace {

// The reader trims them, so they could never be read back.
QStringView withoutLeadingBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front().unicode()))
        text = text.sliced(1);
    return text;
}

QString valueOf(const IniText &ini, const QString &section, const QString &key, const QString &def)
{
    const std::optional<QByteArray> value
        = ini.value(encodeFileText(section, ini.encoding()), encodeFileText(key, ini.encoding()));
    return value ? decodeFileText(*value, ini.encoding()) : def;
}

// The two places where the file's bytes cross to and from the disk.
ReadResult readStoredBytes(const QString &path, QByteArray &bytes)
{
    // The reader fills the buffer it is given when it is large enough.
    const qint64 size = QFileInfo(path).size();
    if (size > bytes.capacity() && size <= MaxScoreFileBytes) {
        bytes = QByteArray();
        reserveForLargeText(bytes, qsizetype(size));
    }
    return readRegularFile(path, bytes);
}

bool writeStoredBytes(const QString &target, const QByteArray &bytes)
{
    return replaceFileContents(target, bytes);
}

// The file's bytes of each key name; names holds them for the views.
std::vector<IniText::KeyName> encodedKeys(const std::vector<ScoreFile::KeyName> &keys, FileEncoding encoding,
                                          std::vector<QByteArray> &names)
{
    names.clear();
    names.reserve(2 * keys.size());
    std::vector<IniText::KeyName> encoded;
    for (const ScoreFile::KeyName &key : keys) {
        names.push_back(encodeFileText(key.section, encoding));
        names.push_back(encodeFileText(key.key, encoding));
        encoded.push_back(IniText::KeyName{names[names.size() - 2], names.back()});
    }
    return encoded;
}

// The file's bytes of each setting, its value without leading blanks; parts holds them.
std::vector<IniText::Setting> encodedSettings(const std::vector<ScoreFile::Setting> &settings, FileEncoding encoding,
                                              std::vector<QByteArray> &parts)
{
    parts.clear();
    parts.reserve(3 * settings.size());
    std::vector<IniText::Setting> encoded;
    for (const ScoreFile::Setting &setting : settings) {
        parts.push_back(encodeFileText(setting.section, encoding));
        parts.push_back(encodeFileText(setting.key, encoding));
        parts.push_back(encodeFileText(withoutLeadingBlanks(setting.value), encoding));
        encoded.push_back(IniText::Setting{parts[parts.size() - 3], parts[parts.size() - 2], parts.back()});
    }
    return encoded;
}

std::vector<std::optional<QString>> decodedValues(const std::vector<std::optional<QByteArray>> &read,
                                                  FileEncoding encoding)
{
    std::vector<std::optional<QString>> values(read.size());
    for (std::size_t index = 0; index < read.size(); ++index) {
        if (read[index])
            values[index] = decodeFileText(*read[index], encoding);
    }
    return values;
}

bool anyBreaksLines(const std::vector<ScoreFile::Setting> &settings)
{
    return std::any_of(settings.begin(), settings.end(), [](const ScoreFile::Setting &setting) {
        return breaksLines(setting.section) || breaksLines(setting.key) || breaksLines(setting.value);
    });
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
    if (m_copy)
        return m_copy->exists ? valueOf(m_copy->text, section, key, def) : def;
    const IniText *text = readText();
    return text ? valueOf(*text, section, key, def) : def;
}

const IniText *ScoreFile::readText() const
{
    if (readStoredBytes(m_dataFile, m_readBuffer) != ReadResult::Read)
        return nullptr;
    if (m_reading && m_reading->bytes == m_readBuffer)
        return &m_reading->text;
    // The old bytes become the next buffer once their text, which shares them, is gone.
    QByteArray spare = m_reading ? std::move(m_reading->bytes) : QByteArray();
    m_reading.reset();
    const QByteArray bytes = std::exchange(m_readBuffer, std::move(spare));
    m_reading.emplace(Reading{bytes, IniText(bytes)});
    return &m_reading->text;
}

std::vector<std::optional<QString>> ScoreFile::ReadStrings(const std::vector<KeyName> &keys) const
{
    std::vector<std::optional<QString>> result(keys.size());
    const IniText *text = m_copy ? (m_copy->exists ? &m_copy->text : nullptr) : readText();
    if (!text)
        return result;
    std::vector<QByteArray> names;
    return decodedValues(text->values(encodedKeys(keys, text->encoding(), names)), text->encoding());
}

qint32 ScoreFile::ReadInteger(const QString &section, const QString &key, qint32 def) const
{
    return integerFromText(ReadString(section, key, QString())).value_or(def);
}

void ScoreFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (breaksLines(section) || breaksLines(key) || breaksLines(value))
        throw EIniFileException(m_dataFile);
    if (!m_copy)
        return Edit([&](ScoreFile &copy) { copy.WriteString(section, key, value); });

    const IniText &ini = m_copy->text;
    const FileEncoding encoding = ini.encoding();
    m_copy->text = ini.withValue(encodeFileText(section, encoding), encodeFileText(key, encoding),
                                 encodeFileText(withoutLeadingBlanks(value), encoding));
    m_copy->exists = true;
}

void ScoreFile::WriteInteger(const QString &section, const QString &key, qint32 value)
{
    WriteString(section, key, QString::number(value));
}

void ScoreFile::WriteStrings(const std::vector<Setting> &settings)
{
    if (anyBreaksLines(settings))
        throw EIniFileException(m_dataFile);
    if (settings.empty())
        return;
    if (!m_copy)
        return Edit([&](ScoreFile &copy) { copy.WriteStrings(settings); });

    std::vector<QByteArray> parts;
    m_copy->text = m_copy->text.withValues(encodedSettings(settings, m_copy->text.encoding(), parts));
    m_copy->exists = true;
}

void ScoreFile::ReadAndWriteStrings(const std::vector<KeyName> &keys, const SettingsFor &settingsFor)
{
    if (!m_copy)
        return Edit([&](ScoreFile &copy) { copy.ReadAndWriteStrings(keys, settingsFor); });
    if (!m_copy->exists) {
        // Nothing to read: every key reads as missing.
        WriteStrings(settingsFor(std::vector<std::optional<QString>>(keys.size())));
        return;
    }

    const FileEncoding encoding = m_copy->text.encoding();
    std::vector<QByteArray> names;
    std::vector<QByteArray> parts;
    const auto wanted = encodedKeys(keys, encoding, names);
    const IniText edited = m_copy->text.withValuesFrom(wanted, [&](const std::vector<std::optional<QByteArray>> &read) {
        const std::vector<Setting> settings = settingsFor(decodedValues(read, encoding));
        if (anyBreaksLines(settings))
            throw EIniFileException(m_dataFile);
        return encodedSettings(settings, encoding, parts);
    });
    if (!parts.empty()) {
        m_copy->text = edited;
        m_copy->exists = true;
    }
}

const ScoreFile ScoreFile::Snapshot(const QString &dataFile)
{
    ScoreFile file(dataFile);
    QByteArray bytes;
    const bool read = readStoredBytes(dataFile, bytes) == ReadResult::Read;
    file.m_copy.emplace(Copy{IniText(read ? bytes : QByteArray()), read});
    return file;
}

void ScoreFile::Edit(const std::function<void(ScoreFile &copy)> &edit)
{
    if (m_copy)
        return edit(*this);

    const std::optional<QString> found = linkTarget(m_dataFile);
    if (!found)
        throw EIniFileException(m_dataFile);
    const QString &target = *found;
    const WriterLock lock(QFileInfo(target).path(), WriterPatience);
    if (!lock.held())
        throw EIniFileException(m_dataFile);
    QByteArray bytes;
    bool exists = false;
    switch (readStoredBytes(target, bytes)) {
    case ReadResult::Read:
        exists = true;
        break;
    case ReadResult::Missing:
        bytes.clear();
        break;
    case ReadResult::Refused:
        throw EIniFileException(m_dataFile);
    }
    ScoreFile copy(m_dataFile);
    copy.m_copy.emplace(Copy{IniText(bytes), exists});

    edit(copy);
    if (!copy.m_copy->exists)
        return;
    const QByteArray edited = copy.m_copy->text.bytes();
    if (exists && edited == bytes)
        return;
    // The reader would refuse the file, and both tables would be lost with it.
    if (edited.size() > MaxScoreFileBytes || !writeStoredBytes(target, edited))
        throw EIniFileException(m_dataFile);
}

} // namespace pekarun
