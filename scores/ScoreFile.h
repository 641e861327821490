#pragma once

#include "IniText.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pekarun {

class OpenedRegularFile;

/// The one error of the score file: a write that could not be made.
class EIniFileException : public std::runtime_error
{
public:
    /// what() is the UTF-8 text "<path> に書き込めません".
    explicit EIniFileException(const QString &dataFile);
};

/// Access to the INI-format score file, read and written as the Windows
/// profile functions do. Every call goes to the file, or, in the ScoreFile that
/// Edit hands out, to the copy of it that Edit writes back. Only the work of
/// understanding the bytes is kept: a look-up that reads the same bytes again does
/// not convert a UTF-16 file again.
class ScoreFile
{
public:
    explicit ScoreFile(const QString &dataFile);

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    qint32 ReadInteger(const QString &section, const QString &key, qint32 def) const;
    /// Throws EIniFileException when the file cannot be written.
    void WriteString(const QString &section, const QString &key, const QString &value);
    /// Throws EIniFileException when the file cannot be written.
    void WriteInteger(const QString &section, const QString &key, qint32 value);

    struct KeyName {
        QString section;
        QString key;
    };

    struct Setting {
        QString section;
        QString key;
        QString value;
    };

    /// What ReadString gives for each key, or nothing where it would give its default,
    /// from one reading of the text.
    std::vector<std::optional<QString>> ReadStrings(const std::vector<KeyName> &keys) const;
    /// The file as WriteString would leave it, called for each setting in turn, made
    /// in one reading of the text. Throws EIniFileException when the file cannot be
    /// written; none of the settings is then made.
    void WriteStrings(const std::vector<Setting> &settings);

    using SettingsFor = std::function<std::vector<Setting>(const std::vector<std::optional<QString>> &values)>;
    /// WriteStrings of what settingsFor makes of ReadStrings of keys, in one reading of
    /// the text when every key written is one of those read. Outside Edit, the file is
    /// then never held in memory: it is read up to where no later line can matter, and
    /// the bytes the writes leave are copied by the kernel. Throws as WriteStrings does.
    void ReadAndWriteStrings(const std::vector<KeyName> &keys, const SettingsFor &settingsFor);

    /// Makes the reads and writes of edit one change of the file. In the folder's
    /// writer turn, the file is read once into a copy in memory that edit reads and
    /// writes through the ScoreFile it is given, and the copy is written back at once,
    /// unless it is the same. Throws EIniFileException when the file cannot be read
    /// or written, when another writer's turn does not end within three seconds, or
    /// when another program changes the file before it is written; the file then
    /// keeps its bytes (or the other program's), as it does when edit throws.
    void Edit(const std::function<void(ScoreFile &copy)> &edit);

    /// The file as one reading of it: every look-up on the result reads that
    /// reading, never the file again, for work that reads several keys and
    /// writes none (the end-of-game checks, the ranking window). A file that
    /// cannot be read reads as empty.
    static const ScoreFile Snapshot(const QString &dataFile);

private:
    // Parsed once: the look-ups of a registration then cost no new reading of the
    // bytes (for a UTF-16 file, no new conversion of the whole file).
    struct Copy {
        IniText text;
        bool exists;
    };

    struct Reading {
        QByteArray bytes;
        IniText text;
    };

    const IniText *readText() const;
    // The file at target in its folder's writer turn, the link already followed.
    void inWriterTurn(const std::function<void(const QString &target)> &work) const;
    void editInMemory(OpenedRegularFile &file, const QString &target,
                      const std::function<void(ScoreFile &copy)> &edit) const;
    // An existing file edited as it is read, never held in memory: the bytes the edit
    // leaves are copied by the kernel. False, asking nothing of settingsFor, for a
    // UTF-16 file, which only the whole text converts.
    bool editAsRead(OpenedRegularFile &file, const QString &target, const std::vector<KeyName> &keys,
                    const SettingsFor &settingsFor) const;

    QString m_dataFile;
    std::optional<Copy> m_copy;              // only in the ScoreFile that Edit hands out
    mutable QByteArray m_readBuffer;         // never shared, so that a large file read again reuses it
    mutable std::optional<Reading> m_reading; // the latest bytes read that differed from those before
};

} // namespace pekarun
