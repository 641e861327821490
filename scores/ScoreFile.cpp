/*
 * Reads and writes the settings of an INI score file, either on the disk or on a copy in memory.
 * m_copy decides which: Snapshot and editInMemory fill it, and calls on such an object stay in
 * memory. Without it, reads load the file again, and writes pass through inWriterTurn, which
 * follows links and takes the folder's lock. A single write becomes WriteStrings and then
 * ReadAndWriteStrings, which tries editAsRead on the open file and falls back on editInMemory.
 * Both hand the result to replaceFileContents, and a failed write is thrown as EIniFileException.
 */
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

// Names are encoded as the file is, so that the lookup compares like bytes. def stands in for a
// missing value only; an empty one is returned as empty.
QString valueOf(const IniText &ini, const QString &section, const QString &key, const QString &def)
{
    const std::optional<QByteArray> value
        = ini.value(encodeFileText(section, ini.encoding()), encodeFileText(key, ini.encoding()));
    return value ? decodeFileText(*value, ini.encoding()) : def;
}

ReadResult readStoredBytes(OpenedRegularFile &file, QByteArray &bytes)
{
    // The reader fills the buffer it is given when it is large enough.
    if (file.result() == ReadResult::Read && file.size() > bytes.capacity()) {
        // The old buffer is let go before the larger one is reserved, so its stale contents are
        // not carried over.
        bytes = QByteArray();
        reserveForLargeText(bytes, qsizetype(file.size()));
    }
    return file.readAll(bytes);
}

ReadResult readStoredBytes(const QString &path, QByteArray &bytes)
{
    OpenedRegularFile file(path);
    return readStoredBytes(file, bytes);
}

// The file's bytes of each key name; names holds them for the views.
std::vector<IniText::KeyName> encodedKeys(const std::vector<ScoreFile::KeyName> &keys, FileEncoding encoding,
                                          std::vector<QByteArray> &names)
{
    // The result is only good while names is alive and unchanged; a second call with the same
    // vector ends the views of the first.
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
    // Cleared first, so afterwards parts is empty exactly when settings is. ReadAndWriteStrings
    // uses that to tell that there is nothing to write.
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

// Keeps positions: the value at an index belongs to the key at that index, and a missing one stays
// unset rather than becoming an empty string.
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

// A setting takes one line of the file. A break inside it would be read back as further lines: the
// value "1\n[x]" would start a section.
bool anyBreaksLines(const std::vector<ScoreFile::Setting> &settings)
{
    return std::any_of(settings.begin(), settings.end(), [](const ScoreFile::Setting &setting) {
        return breaksLines(setting.section) || breaksLines(setting.key) || breaksLines(setting.value);
    });
}

} // namespace

// toStdString gives UTF-8, so what() has to be decoded as UTF-8 for the path and the Japanese text
// to show.
EIniFileException::EIniFileException(const QString &dataFile)
    : std::runtime_error(QString(QDir::toNativeSeparators(dataFile) + QStringLiteral(" に書き込めません")).toStdString())
{
}

ScoreFile::ScoreFile(const QString &dataFile)
    : m_dataFile(dataFile)
{
}

// A missing or unreadable file gives def just as a missing key does; nothing is thrown.
QString ScoreFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    if (m_copy)
        return m_copy->exists ? valueOf(m_copy->text, section, key, def) : def;
    const IniText *text = readText();
    return text ? valueOf(*text, section, key, def) : def;
}

// Reads the file on each call but parses it only when its bytes differ from those parsed last. The
// pointer leads into m_reading, so it must not be kept across another call, which may replace that
// text.
const IniText *ScoreFile::readText() const
{
    if (readStoredBytes(m_dataFile, m_readBuffer) != ReadResult::Read)
        return nullptr;
    if (m_reading && m_reading->bytes == m_readBuffer)
        return &m_reading->text;
    // The old bytes become the next buffer once their text, which shares them, is gone.
    QByteArray spare = m_reading ? std::move(m_reading->bytes) : QByteArray();
    m_reading.reset();
    // The two buffers change roles: the bytes just read stay with their parsed text, and the
    // former ones wait in m_readBuffer for the next read.
    const QByteArray bytes = std::exchange(m_readBuffer, std::move(spare));
    m_reading.emplace(Reading{bytes, IniText(bytes)});
    return &m_reading->text;
}

// All values come from one reading of the file, so they belong together. The result has one entry
// per key in the same order, all unset when the file cannot be read.
std::vector<std::optional<QString>> ScoreFile::ReadStrings(const std::vector<KeyName> &keys) const
{
    std::vector<std::optional<QString>> result(keys.size());
    const IniText *text = m_copy ? (m_copy->exists ? &m_copy->text : nullptr) : readText();
    if (!text)
        return result;
    // Declared here so that the encoded names outlive the lookup that views them.
    std::vector<QByteArray> names;
    return decodedValues(text->values(encodedKeys(keys, text->encoding(), names)), text->encoding());
}

qint32 ScoreFile::ReadInteger(const QString &section, const QString &key, qint32 def) const
{
    // A missing key is passed on as empty text; def is the answer whenever integerFromText gives
    // nothing.
    return integerFromText(ReadString(section, key, QString())).value_or(def);
}

void ScoreFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (breaksLines(section) || breaksLines(key) || breaksLines(value))
        throw EIniFileException(m_dataFile);
    // Without a copy, the single setting takes the same locked path as a whole list.
    if (!m_copy)
        return WriteStrings({Setting{section, key, value}});

    const IniText &ini = m_copy->text;
    const FileEncoding encoding = ini.encoding();
    m_copy->text = ini.withValue(encodeFileText(section, encoding), encodeFileText(key, encoding),
                                 encodeFileText(withoutLeadingBlanks(value), encoding));
    // A copy of a missing file counts as existing from its first write on; editInMemory goes by
    // this when deciding whether to create the file.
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
    // Returning here means that an empty list takes no lock and creates no file.
    if (settings.empty())
        return;
    if (!m_copy) {
        // The callback ignores the values read and returns the settings given; the keys asked for
        // are the very ones to be written.
        std::vector<KeyName> keys;
        for (const Setting &setting : settings)
            keys.push_back(KeyName{setting.section, setting.key});
        return ReadAndWriteStrings(keys, [&](const std::vector<std::optional<QString>> &) { return settings; });
    }

    std::vector<QByteArray> parts;
    m_copy->text = m_copy->text.withValues(encodedSettings(settings, m_copy->text.encoding(), parts));
    m_copy->exists = true;
}

// Passes the values of keys, in their order, to settingsFor and writes the settings it returns.
// Without a copy, both happen within one writer turn, so another writer that takes its turn cannot
// change the file in between.
void ScoreFile::ReadAndWriteStrings(const std::vector<KeyName> &keys, const SettingsFor &settingsFor)
{
    if (!m_copy) {
        return inWriterTurn([&](const QString &target) {
            OpenedRegularFile file(target);
            // editAsRead gives false before it has called settingsFor, so the fallback does not
            // run the callback a second time. The copy passed to the fallback has m_copy set, so
            // the nested call works in memory and asks for no second lock.
            if (file.result() != ReadResult::Read || !editAsRead(file, target, keys, settingsFor))
                editInMemory(file, target, [&](ScoreFile &copy) { copy.ReadAndWriteStrings(keys, settingsFor); });
        });
    }
    if (!m_copy->exists) {
        // Nothing to read: every key reads as missing.
        WriteStrings(settingsFor(std::vector<std::optional<QString>>(keys.size())));
        return;
    }

    const FileEncoding encoding = m_copy->text.encoding();
    // Both vectors live outside the callback because the views it returns are still used after it
    // has ended.
    std::vector<QByteArray> names;
    std::vector<QByteArray> parts;
    const auto wanted = encodedKeys(keys, encoding, names);
    const IniText edited = m_copy->text.withValuesFrom(wanted, [&](const std::vector<std::optional<QByteArray>> &read) {
        const std::vector<Setting> settings = settingsFor(decodedValues(read, encoding));
        // These settings are known only now, so they could not be checked earlier. Throwing here
        // leaves m_copy as it was, since the edited text is assigned later.
        if (anyBreaksLines(settings))
            throw EIniFileException(m_dataFile);
        return encodedSettings(settings, encoding, parts);
    });
    if (!parts.empty()) {
        m_copy->text = edited;
        m_copy->exists = true;
    }
}

// Reads the file once, without the writers' lock; later reads are answered from that copy, even if
// the file changes. A missing or unreadable file gives a copy in which every key is missing. It is
// returned const because a write would change the copy and not the file.
const ScoreFile ScoreFile::Snapshot(const QString &dataFile)
{
    ScoreFile file(dataFile);
    QByteArray bytes;
    const bool read = readStoredBytes(dataFile, bytes) == ReadResult::Read;
    file.m_copy.emplace(Copy{IniText(read ? bytes : QByteArray()), read});
    return file;
}

// Runs several reads and writes as one change of the file. On an object that already is a copy,
// edit runs directly, so nested calls take no second turn.
void ScoreFile::Edit(const std::function<void(ScoreFile &copy)> &edit)
{
    if (m_copy)
        return edit(*this);
    inWriterTurn([&](const QString &target) {
        OpenedRegularFile file(target);
        editInMemory(file, target, edit);
    });
}

void ScoreFile::inWriterTurn(const std::function<void(const QString &target)> &work) const
{
    // Links are followed before locking, so the lock is on the folder of the real file, and
    // writers that come through different links still wait for each other.
    const std::optional<QString> target = linkTarget(m_dataFile);
    if (!target)
        throw EIniFileException(m_dataFile);
    // Held until work returns or throws, which covers the reading, the edit and the replacement.
    const WriterLock lock(QFileInfo(*target).path(), WriterPatience);
    if (!lock.held())
        throw EIniFileException(m_dataFile);
    work(*target);
}

void ScoreFile::editInMemory(OpenedRegularFile &file, const QString &target,
                             const std::function<void(ScoreFile &copy)> &edit) const
{
    const bool exists = file.result() == ReadResult::Read;
    QByteArray bytes;
    // A missing file starts as empty text, but a refused one must stop here: edited as if it were
    // empty, it would be replaced and its contents lost.
    if (file.result() == ReadResult::Refused || (exists && readStoredBytes(file, bytes) != ReadResult::Read))
        throw EIniFileException(m_dataFile);
    ScoreFile copy(m_dataFile);
    copy.m_copy.emplace(Copy{IniText(bytes), exists});

    edit(copy);
    // Still false when the file was missing and edit wrote nothing, so no empty file is made. An
    // exception from edit also leaves before anything is written.
    if (!copy.m_copy->exists)
        return;
    const QByteArray edited = copy.m_copy->text.bytes();
    // Settings that already hold the wanted values cost no rewrite.
    if (exists && edited == bytes)
        return;
    // The reader would refuse the file, and both tables would be lost with it.
    const FileContents contents(edited, exists ? &file : nullptr);
    if (edited.size() > MaxScoreFileBytes || !replaceFileContents(target, contents))
        throw EIniFileException(m_dataFile);
}

// Edits the file while reading it, without building a copy of the whole text. False means that the
// encoding could not be told and nothing was done; true means that the edit is finished, by either
// way below.
bool ScoreFile::editAsRead(OpenedRegularFile &file, const QString &target, const std::vector<KeyName> &keys,
                           const SettingsFor &settingsFor) const
{
    IniText::Stream text([&](char *into, qsizetype size) {
        const qsizetype got = file.read(into, size);
        // Thrown from inside the stream, so a failed read is never taken for the end of the file.
        if (got < 0)
            throw EIniFileException(m_dataFile);
        return got;
    });
    if (!text.encoding())
        return false;
    const FileEncoding encoding = *text.encoding();
    std::vector<QByteArray> names;
    std::vector<QByteArray> parts;
    // Kept outside the callback for the fallback below.
    std::vector<Setting> settings;
    const std::optional<std::vector<IniText::Change>> changes
        = text.changesFrom(encodedKeys(keys, encoding, names), [&](const std::vector<std::optional<QByteArray>> &read) {
              settings = settingsFor(decodedValues(read, encoding));
              if (anyBreaksLines(settings))
                  throw EIniFileException(m_dataFile);
              return encodedSettings(settings, encoding, parts);
          });
    if (!changes) {
        // The settings were worked out already, so they are written as they stand instead of
        // calling settingsFor again.
        editInMemory(file, target, [&](ScoreFile &copy) { copy.WriteStrings(settings); });
        return true;
    }
    if (changes->empty())
        return true;
    FileContents contents(&file);
    qint64 copied = 0;
    // Joins unchanged ranges of the old file with the new bytes. In a file of 100 bytes, a change
    // from 40 to 45 with 3 new bytes gives 0 to 40, the 3 bytes, then 45 to 100: 98 in all. The
    // changes must come in file order without overlap, because copied only moves forward.
    for (const IniText::Change &change : *changes) {
        contents.addFromSource(copied, change.begin);
        contents.add(change.bytes);
        copied = change.end;
    }
    contents.addFromSource(copied, file.size());
    // The reader would refuse the file, and both tables would be lost with it.
    if (contents.size() > MaxScoreFileBytes || !replaceFileContents(target, contents))
        throw EIniFileException(m_dataFile);
    return true;
}

} // namespace pekarun
