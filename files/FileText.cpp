#include "FileText.h"

#include "Utf16File.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <optional>

namespace pekarun {

namespace {

constexpr auto AnsiCodecName = "windows-31j";
constexpr char16_t InvalidAnsiCharacter = u'\u30FB'; // what Windows makes of a broken code page 932 sequence

/// Code page 932 lead byte: it takes the following trail byte, if there is one.
bool isAnsiLeadByte(char byte)
{
    const uchar value = uchar(byte);
    return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
}

bool isAnsiTrailByte(uchar byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Single bytes that Qt's tables (ICU's IBM-943) read differently from Windows: IBM swaps
// three control codes, and Windows gives the unassigned bytes private-use characters of
// their own, so a name read and written back keeps its bytes.
struct SingleByteMapping {
    uchar byte;
    char16_t character;
};
constexpr std::array<SingleByteMapping, 5> WindowsOnlyBytes{{
    {0x80, u'\u0080'},
    {0xA0, u'\uF8F0'},
    {0xFD, u'\uF8F1'},
    {0xFE, u'\uF8F2'},
    {0xFF, u'\uF8F3'},
}};

std::optional<char16_t> windowsOnlyCharacter(uchar byte)
{
    for (const SingleByteMapping &mapping : WindowsOnlyBytes) {
        if (mapping.byte == byte)
            return mapping.character;
    }
    return std::nullopt;
}

std::optional<uchar> windowsOnlyByte(char16_t character)
{
    for (const SingleByteMapping &mapping : WindowsOnlyBytes) {
        if (mapping.character == character)
            return mapping.byte;
    }
    return std::nullopt;
}

// Japanese input on Linux gives the JIS standard's forms of these characters, where the
// same keys on Windows give the ones code page 932 holds (0x8160 is 〜 in JIS and ～ here);
// a name typed on either keeps its characters. Windows' best-fit table maps ¢ £ ¬ alike.
struct JisForm {
    char16_t jis;
    char16_t codePage932;
};
constexpr std::array<JisForm, 7> JisForms{{
    {u'\u301C', u'\uFF5E'}, // 〜
    {u'\u2212', u'\uFF0D'}, // −
    {u'\u2014', u'\u2015'}, // —
    {u'\u2016', u'\u2225'}, // ‖
    {u'\u00A2', u'\uFFE0'}, // ¢
    {u'\u00A3', u'\uFFE1'}, // £
    {u'\u00AC', u'\uFFE2'}, // ¬
}};

QChar codePage932Form(QChar character)
{
    for (const JisForm &form : JisForms) {
        if (form.jis == character.unicode())
            return QChar(form.codePage932);
    }
    return character;
}

qsizetype utf8CharacterLength(QByteArrayView text, qsizetype pos)
{
    const uchar first = uchar(text[pos]);
    qsizetype expected = 1;
    if (first >= 0xF0)
        expected = 4;
    else if (first >= 0xE0)
        expected = 3;
    else if (first >= 0xC0)
        expected = 2;
    qsizetype length = 1;
    while (length < expected && pos + length < text.size() && (uchar(text[pos + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// A converter per character: with ICU behind it, Qt 6.4 keeps reporting an error once
// one was seen, even after resetState().
QString decodeAnsi(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype length = characterLength(bytes, pos, FileEncoding::Ansi);
        const QByteArrayView character = bytes.sliced(pos, length);
        const uchar first = uchar(character.front());
        pos += length;
        if (first < 0x80) {
            text += QChar(first);
        } else if (const auto windowsCharacter = windowsOnlyCharacter(first)) {
            text += QChar(*windowsCharacter);
        } else if (length == 1 && isAnsiLeadByte(char(first))) {
            text += QChar(InvalidAnsiCharacter);
        } else {
            QStringDecoder decoder(AnsiCodecName);
            const QString decoded = decoder(character);
            text += (decoder.hasError() || decoded.size() != 1) ? QString(QChar(InvalidAnsiCharacter)) : decoded;
        }
    }
    return text;
}

// Windows converts UTF-16 code unit by code unit, so a character outside the basic
// plane becomes two '?'. Qt would write FC FC, or nothing for a lone surrogate. A
// converter per character for the reason given above.
QByteArray encodeAnsi(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit < 0x80) {
            bytes += char(unit);
        } else if (const auto windowsByte = windowsOnlyByte(unit)) {
            bytes += char(*windowsByte);
        } else if (character.isSurrogate()) {
            bytes += '?';
        } else {
            QStringEncoder encoder(AnsiCodecName);
            const QChar stored = codePage932Form(character);
            const QByteArray encoded = encoder(QStringView(&stored, 1));
            const bool substituted = encoder.hasError() || encoded.isEmpty() || encoded == "\xFC\xFC";
            bytes += substituted ? QByteArray("?") : encoded;
        }
    }
    return bytes;
}

} // namespace

bool breaksLines(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

qsizetype characterLength(QByteArrayView text, qsizetype pos, FileEncoding encoding)
{
    if (encoding != FileEncoding::Ansi)
        return utf8CharacterLength(text, pos);
    if (isAnsiLeadByte(text[pos]) && pos + 1 < text.size() && isAnsiTrailByte(uchar(text[pos + 1])))
        return 2;
    return 1;
}

QString decodeFileText(QByteArrayView bytes, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case FileEncoding::Utf16:
        return Utf16File::decodeText(bytes);
    case FileEncoding::Ansi:
        break;
    }
    return decodeAnsi(bytes);
}

QByteArray encodeFileText(QStringView text, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        return text.toUtf8();
    case FileEncoding::Utf16:
        return Utf16File::encodeText(text);
    case FileEncoding::Ansi:
        break;
    }
    return encodeAnsi(text);
}

} // namespace pekarun
