#pragma once

#include "FileText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace pekarun {

/// The bytes of an INI file, looked up and edited as the Windows profile functions
/// do, without ever decoding the lines it does not touch.
class IniText
{
public:
    explicit IniText(QByteArray bytes);

    FileEncoding encoding() const { return m_encoding; }

    /// The value bytes as read (trimmed, unquoted, cut to 2047 bytes, then at a NUL), or nothing when
    /// the section or key is missing or the key has no '='.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    /// The whole file with the key set to value; the same bytes when it already holds it.
    QByteArray withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const;

private:
    enum class LineKind { Blank, Section, Key };

    struct Line {
        qsizetype begin = 0;
        qsizetype contentEnd = 0; // where the line break starts
        qsizetype end = 0;        // after the line break
        LineKind kind = LineKind::Blank;
        QByteArray name;          // section name or key, trimmed
        qsizetype nameEnd = 0;    // after the key's last byte in the file
        std::optional<QByteArray> rawValue; // trimmed text after the first '='
    };

    // Indexes into m_lines; -1 when not found.
    struct KeyLookup {
        qsizetype sectionLine = -1;
        qsizetype keyLine = -1;
        qsizetype lastLineOfSection = -1; // blank lines after it stay after it
    };

    Line parseLine(qsizetype begin, qsizetype contentEnd, qsizetype end) const;
    KeyLookup find(QByteArrayView section, QByteArrayView key) const;
    QByteArray folded(QByteArrayView name) const;
    QByteArray cutToWholeCharacters(QByteArrayView text, qsizetype maxBytes) const;

    QByteArray m_bytes;
    FileEncoding m_encoding = FileEncoding::Ansi;
    qsizetype m_textBegin = 0;
    QList<Line> m_lines;
};

} // namespace pekarun
