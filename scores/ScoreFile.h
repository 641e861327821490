#pragma once

#include <QString>
#include <stdexcept>

namespace pekarun {

/// The one error of the score file: a write that could not be made.
class EIniFileException : public std::runtime_error
{
public:
    /// what() is the UTF-8 text "<path> に書き込めません".
    explicit EIniFileException(const QString &dataFile);
};

/// Access to the INI-format score file, read and written as the Windows
/// profile functions do. Nothing is cached: every call goes to the file.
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

private:
    QString m_dataFile;
    mutable QByteArray m_readBuffer; // memory only: every call reads the file again
};

} // namespace pekarun
