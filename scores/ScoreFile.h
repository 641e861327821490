#pragma once

#include "IniText.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pekarun {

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
    /// the text when every key written is one of those read. Throws as WriteStrings does.
    void ReadAndWriteStrings(const std::vector<KeyName> &keys, const SettingsFor &settingsFor);

    /// Makes the reads and writes of edit one change of the file. In the folder's
    /// writer turn, the file is read once into a copy in memory that edit reads and
    /// writes through the ScoreFile it is given, and the copy is written back at once,
    /// unless it is the same. Throws EIniFileException when the file cannot be read
    /// or written, or when another writer's turn does not end within three seconds;
    /// the file then keeps its bytes, as it does when edit throws.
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

    QString m_dataFile;
    std::optional<Copy> m_copy;              // only in the ScoreFile that Edit hands out
    mutable QByteArray m_readBuffer;         // never shared, so that a large file read again reuses it
    mutable std::optional<Reading> m_reading; // the latest bytes read that differed from those before
};

} // namespace pekarun
