#include "IniText.h"

namespace pekarun {

namespace {

constexpr QByteArrayView Utf8ByteOrderMark("\xEF\xBB\xBF");
constexpr QByteArrayView LineBreak("\r\n");
constexpr qsizetype MaxValueBytes = 2047; // the 2048-byte buffer of the profile reader, less its NUL

// No blank can be the second byte of a double-byte character, so trimming may go byte
// by byte.
bool isBlankByte(char byte)
{
    return isBlank(char16_t(uchar(byte)));
}

bool isLineBreak(char byte)
{
    return byte == '\r' || byte == '\n';
}

// Names match case-insensitively for ASCII letters only.
char foldedAscii(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankByte(text[begin]))
        ++begin;
    while (end > begin && isBlankByte(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView withoutQuotes(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

} // namespace

IniText::IniText(QByteArray bytes)
    : m_utf16(Utf16File::of(bytes))
    , m_bytes(m_utf16 ? m_utf16->utf8Text() : std::move(bytes))
{
    takeByteOrderMark();
}

IniText::IniText(std::optional<Utf16File> utf16, QByteArray text)
    : m_utf16(std::move(utf16))
    , m_bytes(std::move(text))
{
    takeByteOrderMark();
}

void IniText::takeByteOrderMark()
{
    if (m_bytes.startsWith(Utf8ByteOrderMark)) {
        m_encoding = m_utf16 ? FileEncoding::Utf16 : FileEncoding::Utf8;
        m_textBegin = Utf8ByteOrderMark.size();
    }
}

IniText::Line IniText::lineAt(qsizetype begin) const
{
    const char *const bytes = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    qsizetype contentEnd = begin;
    while (contentEnd < size && !isLineBreak(bytes[contentEnd]))
        ++contentEnd;
    qsizetype end = contentEnd;
    if (end < size) {
        const bool crlf = bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n';
        end += crlf ? 2 : 1;
    }
    return Line{begin, contentEnd, end};
}

QByteArrayView IniText::content(const Line &line) const
{
    return QByteArrayView(m_bytes).sliced(line.begin, line.contentEnd - line.begin);
}

std::optional<QByteArrayView> IniText::sectionName(QByteArrayView text) const
{
    qsizetype first = 0;
    while (first < text.size() && isBlankByte(text[first]))
        ++first;
    if (first == text.size() || text[first] != '[')
        return std::nullopt;
    qsizetype closing = -1;
    for (qsizetype pos = first + 1; pos < text.size(); pos += characterLength(text, pos, m_encoding)) {
        if (text[pos] == ']')
            closing = pos;
    }
    if (closing < 0)
        return std::nullopt;
    return trimmed(text.sliced(first + 1, closing - first - 1));
}

IniText::Key IniText::keyOf(const Line &line) const
{
    const QByteArrayView text = content(line);
    qsizetype equals = 0;
    while (equals < text.size() && text[equals] != '=')
        equals += characterLength(text, equals, m_encoding);
    Key key;
    key.name = trimmed(text.first(equals));
    key.nameEnd = line.begin + (key.name.data() - text.data()) + key.name.size();
    if (equals < text.size())
        key.rawValue = trimmed(text.sliced(equals + 1));
    return key;
}

// Character by character, so that no byte of a double-byte character is folded: the
// two names split into the same characters as long as their bytes so far are the same.
bool IniText::sameName(QByteArrayView name, QByteArrayView wanted) const
{
    if (name.size() != wanted.size())
        return false;
    for (qsizetype pos = 0; pos < name.size();) {
        const qsizetype length = characterLength(name, pos, m_encoding);
        for (qsizetype at = pos; at < pos + length; ++at) {
            const bool differ = length == 1 ? foldedAscii(name[at]) != foldedAscii(wanted[at]) : name[at] != wanted[at];
            if (differ)
                return false;
        }
        pos += length;
    }
    return true;
}

QByteArray IniText::cutToWholeCharacters(QByteArrayView text, qsizetype maxBytes) const
{
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype length = characterLength(text, end, m_encoding);
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return text.first(end).toByteArray();
}

IniText::KeyLookup IniText::find(QByteArrayView section, QByteArrayView key) const
{
    KeyLookup lookup;
    for (qsizetype begin = m_textBegin; begin < m_bytes.size();) {
        const Line line = lineAt(begin);
        begin = line.end;
        const QByteArrayView text = content(line);
        const std::optional<QByteArrayView> name = sectionName(text);
        if (!lookup.sectionLine) {
            if (name && sameName(*name, section)) {
                lookup.sectionLine = line;
                lookup.lastLineOfSection = line;
            }
            continue;
        }
        if (name)
            break;
        if (trimmed(text).isEmpty())
            continue;
        lookup.lastLineOfSection = line;
        const Key candidate = keyOf(line);
        if (sameName(candidate.name, key)) {
            lookup.keyLine = line;
            lookup.key = candidate;
            break;
        }
    }
    return lookup;
}

QByteArray IniText::bytes() const
{
    return m_utf16 ? m_utf16->fileBytes(m_bytes) : m_bytes;
}

std::optional<QByteArray> IniText::value(QByteArrayView section, QByteArrayView key) const
{
    const KeyLookup lookup = find(trimmed(section), trimmed(key));
    if (!lookup.keyLine || !lookup.key.rawValue)
        return std::nullopt;
    QByteArray value = cutToWholeCharacters(withoutQuotes(*lookup.key.rawValue), MaxValueBytes);
    // The profile functions hand a value back as NUL-terminated text; the rest of the
    // line is lost to the caller, and a NUL moved down the table could not be written.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value.truncate(nul);
    return value;
}

IniText IniText::withValue(QByteArrayView paddedSection, QByteArrayView paddedKey, QByteArrayView value) const
{
    const QByteArrayView section = trimmed(paddedSection);
    const QByteArrayView key = trimmed(paddedKey);
    const KeyLookup lookup = find(section, key);
    QByteArray result;

    if (lookup.keyLine) {
        if (lookup.key.rawValue && *lookup.key.rawValue == value)
            return *this;
        result = m_bytes.first(lookup.key.nameEnd);
        result += '=';
        result += value;
        result += QByteArrayView(m_bytes).sliced(lookup.keyLine->contentEnd);
        return IniText(m_utf16, result);
    }

    QByteArray newLines;
    if (!lookup.sectionLine) {
        newLines += '[';
        newLines += section;
        newLines += ']';
        newLines += LineBreak;
    }
    newLines += key;
    newLines += '=';
    newLines += value;
    newLines += LineBreak;

    // A new section goes after the last line, a new key after the last line of its section.
    const bool atTheEnd = !lookup.sectionLine;
    const qsizetype insertAt = atTheEnd ? m_bytes.size() : lookup.lastLineOfSection.end;
    const bool lastLineUnbroken = atTheEnd ? m_bytes.size() > m_textBegin && !isLineBreak(m_bytes.back())
                                           : lookup.lastLineOfSection.end == lookup.lastLineOfSection.contentEnd;
    result = m_bytes.first(insertAt);
    if (lastLineUnbroken)
        result += LineBreak; // the last line had no line break of its own
    result += newLines;
    result += QByteArrayView(m_bytes).sliced(insertAt);
    return IniText(m_utf16, result);
}

} // namespace pekarun
