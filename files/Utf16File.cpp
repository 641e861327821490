/*
 * Converts text between UTF-16 and UTF-8 in both directions, keeping lone surrogates. Constructing
 * an object cuts off the mark, sets an odd last byte aside and builds the UTF-8 text; fileBytes
 * goes back with the byte order and odd byte remembered then. encodeText and decodeText run the
 * same two loops over strings, which is why the loops take a callable that fetches or stores one
 * unit.
 */
#include "Utf16File.h"

#include <atomic>
#include <utility>

namespace pekarun {

namespace {

constexpr QByteArrayView LittleEndianMark("\xFF\xFE");
constexpr QByteArrayView BigEndianMark("\xFE\xFF");
constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");
constexpr char32_t ReplacementCharacter = 0xFFFD;

// Shared by the whole process, and atomic so that conversions on several threads are all counted.
std::atomic<quint64> conversionCount{0};

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char32_t unitAt(QByteArrayView units, qsizetype pos, bool bigEndian)
{
    // Through uchar, since a plain char of 0x80 or more may be negative and would fill the upper
    // bits. The caller makes sure that pos + 1 is inside.
    const char32_t first = uchar(units[pos]);
    const char32_t second = uchar(units[pos + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
}

void appendUnit(QByteArray &bytes, char32_t unit, bool bigEndian)
{
    const char high = char(unit >> 8);
    const char low = char(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
}

// Written out by hand because Qt's converters turn a lone surrogate into U+FFFD, which
// would change lines of the file that the program never touched.
void appendUtf8(QByteArray &text, char32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | code >> 6);
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | code >> 12);
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | code >> 18);
        text += char(0x80 | (code >> 12 & 0x3F));
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

// The code of the UTF-8 sequence at pos and its length; U+FFFD for a byte that starts none.
std::pair<char32_t, qsizetype> utf8CodeAt(QByteArrayView text, qsizetype pos)
{
    // Indexed by sequence length, to turn down codes written longer than needed: C0 80 decodes to
    // 0, below the 0x80 that two bytes start at.
    static constexpr char32_t SmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const uchar first = uchar(text[pos]);
    if (first < 0x80)
        return {first, 1};
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    // A sequence cut off by the end of the text counts as one bad byte, so the caller moves on by
    // one and reads the next byte afresh.
    if (length == 0 || pos + length > text.size())
        return {ReplacementCharacter, 1};
    // The mask drops the length bits: for E3, length 3, 0x7F >> 3 is 0x0F and leaves 3.
    char32_t code = first & (0x7F >> length);
    for (qsizetype next = pos + 1; next < pos + length; ++next) {
        if ((uchar(text[next]) & 0xC0) != 0x80)
            return {ReplacementCharacter, 1};
        code = code << 6 | (uchar(text[next]) & 0x3F);
    }
    // Codes D800 to DFFF must pass here: ED A0 80 is how appendUtf8 writes the lone unit D800, and
    // it has to come back as that.
    if (code < SmallestOfLength[length] || code > 0x10FFFF)
        return {ReplacementCharacter, 1};
    return {code, length};
}

// A pair of surrogates is one character; a lone one becomes a sequence of its own.
template <typename UnitAt>
void appendUtf8OfUnits(QByteArray &text, qsizetype count, UnitAt unitAt)
{
    for (qsizetype n = 0; n < count; ++n) {
        const char32_t unit = unitAt(n);
        // Zero is no low surrogate, so a high one at the very end counts as lone.
        const char32_t next = n + 1 < count ? unitAt(n + 1) : 0;
        if (isHighSurrogate(unit) && isLowSurrogate(next)) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++n;
        } else {
            appendUtf8(text, unit);
        }
    }
}

template <typename AppendUnit>
void appendUnitsOf(QByteArrayView utf8Text, AppendUnit appendUnit)
{
    for (qsizetype pos = 0; pos < utf8Text.size();) {
        const auto [code, length] = utf8CodeAt(utf8Text, pos);
        pos += length;
        if (code >= 0x10000) {
            // The way back for 0x1F600: 0xF600 is left, whose upper part 0x3D gives D83D and lower
            // ten bits 0x200 give DE00.
            appendUnit(0xD800 + ((code - 0x10000) >> 10));
            appendUnit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            appendUnit(code);
        }
    }
}

} // namespace

bool Utf16File::startsWithMark(QByteArrayView fileBytes)
{
    return fileBytes.startsWith(LittleEndianMark) || fileBytes.startsWith(BigEndianMark);
}

std::optional<Utf16File> Utf16File::of(QByteArrayView fileBytes)
{
    // The private constructor is called only from here, after a mark was found, so it can cut the
    // mark off unchecked.
    if (fileBytes.startsWith(LittleEndianMark))
        return Utf16File(fileBytes, false);
    if (fileBytes.startsWith(BigEndianMark))
        return Utf16File(fileBytes, true);
    return std::nullopt;
}

quint64 Utf16File::conversions()
{
    return conversionCount;
}

QString Utf16File::decodeText(QByteArrayView utf8Text)
{
    QString text;
    text.reserve(utf8Text.size());
    appendUnitsOf(utf8Text, [&text](char32_t unit) { text += QChar(char16_t(unit)); });
    return text;
}

QByteArray Utf16File::encodeText(QStringView text)
{
    QByteArray utf8Text;
    // Three bytes are the most one unit takes; a surrogate pair needs four for its two units.
    utf8Text.reserve(text.size() * 3);
    appendUtf8OfUnits(utf8Text, text.size(), [text](qsizetype n) { return char32_t(text[n].unicode()); });
    return utf8Text;
}

Utf16File::Utf16File(QByteArrayView fileBytes, bool bigEndian)
    : m_bigEndian(bigEndian)
{
    ++conversionCount;
    // Both marks are two bytes long, so one size serves either byte order.
    QByteArrayView units = fileBytes.sliced(LittleEndianMark.size());
    if (units.size() % 2 != 0) {
        // Set aside before the loop, because unitAt reads two bytes at a time and would run past
        // the end.
        m_oddLastByte = units.last(1).toByteArray();
        units.chop(1);
    }
    m_utf8Text.reserve(Utf8Mark.size() + units.size() * 3 / 2);
    m_utf8Text += Utf8Mark;
    appendUtf8OfUnits(m_utf8Text, units.size() / 2, [units, bigEndian](qsizetype n) { return unitAt(units, 2 * n, bigEndian); });
}

QByteArray Utf16File::fileBytes(QByteArrayView utf8Text) const
{
    // Left in, the mark would be converted too and the file would begin with two of them.
    if (utf8Text.startsWith(Utf8Mark))
        utf8Text = utf8Text.sliced(Utf8Mark.size());
    QByteArray bytes;
    bytes.reserve(LittleEndianMark.size() + utf8Text.size() * 2 + m_oddLastByte.size());
    bytes += m_bigEndian ? BigEndianMark : LittleEndianMark;
    appendUnitsOf(utf8Text, [this, &bytes](char32_t unit) { appendUnit(bytes, unit, m_bigEndian); });
    bytes += m_oddLastByte;
    return bytes;
}

} // namespace pekarun
