#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace pekarun {

/// A file that starts with a UTF-16 byte-order mark, which the Windows profile functions
/// read and write as UTF-16 text. Its text is handed out as UTF-8, after the UTF-8 mark,
/// so that the byte-wise INI reader works on it, and turned back into the file's form.
/// Nothing is lost either way: a lone surrogate becomes a three-byte sequence of its own,
/// and an odd last byte is kept for the end of the file.
class Utf16File
{
public:
    /// Whether the bytes start with a UTF-16 byte-order mark (either byte order).
    static bool startsWithMark(QByteArrayView fileBytes);
    /// Nothing unless the bytes start with a UTF-16 byte-order mark.
    static std::optional<Utf16File> of(QByteArrayView fileBytes);

    /// Text as the file holds it: UTF-8 in which a lone surrogate is a three-byte
    /// sequence of its own, so that it comes back as the unit it was.
    static QString decodeText(QByteArrayView utf8Text);
    static QByteArray encodeText(QStringView text);

    /// How many files this process has converted: lets a test see that look-ups share one conversion.
    static quint64 conversions();

    /// The file's text as UTF-8, starting with the UTF-8 byte-order mark.
    const QByteArray &utf8Text() const { return m_utf8Text; }

    /// The file's bytes for a UTF-8 text that starts with the UTF-8 mark: this file's
    /// mark and byte order, and its odd last byte if it had one.
    QByteArray fileBytes(QByteArrayView utf8Text) const;

private:
    Utf16File(QByteArrayView fileBytes, bool bigEndian);

    bool m_bigEndian = false;
    QByteArray m_utf8Text;
    QByteArray m_oddLastByte;
};

} // namespace pekarun
