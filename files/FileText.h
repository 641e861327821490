#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace pekarun {

/// How the bytes of a score file are to be understood. Utf16 is a UTF-16 file's text,
/// worked on as UTF-8 whose lone surrogates are kept (see Utf16File).
enum class FileEncoding { Ansi, Utf8, Utf16 };

/// The blanks that the profile reader trims around names and values; the full-width
/// space is not one of them.
constexpr bool isBlank(char16_t character)
{
    return character == u' ' || character == u'\t' || character == u'\v' || character == u'\f'
        || character == u'\x1A';
}

/// Text that would end a line of the file (CR, LF) or its text (NUL), and so could
/// change the file's structure; it is never written.
bool breaksLines(QStringView text);

/// Byte length of the character that starts at pos (at least 1).
qsizetype characterLength(QByteArrayView text, qsizetype pos, FileEncoding encoding);

/// Text of file bytes, as the Windows code page 932 tables read it.
QString decodeFileText(QByteArrayView bytes, FileEncoding encoding);

/// File bytes of a text. In code page 932 the JIS forms of 〜 − — ‖ ¢ £ ¬ are stored as
/// the characters it holds for them, and what it cannot hold at all becomes '?'.
QByteArray encodeFileText(QStringView text, FileEncoding encoding);

} // namespace pekarun
