/*
 * Parses an INI file's bytes once into a table of lines and answers lookups and edits from that
 * table. The constructor settles the encoding, then splits the bytes into lines that parseLine
 * classifies; value and withValue both locate their line through find. Lines keep offsets into
 * m_bytes, so an edit can copy the bytes around the change as they are. withValue returns new
 * bytes and leaves the object alone, so the table keeps matching the bytes it was built from.
 */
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
    // Without the step through uchar, a byte such as 0x81 would become 0xFF81 where char is
    // signed.
    return isBlank(char16_t(uchar(byte)));
}

bool isLineBreak(char byte)
{
    return byte == '\r' || byte == '\n';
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

// Strips one matching pair, so 'a' gives a while 'a" stays whole. The size check keeps a lone
// quote from serving as both ends.
QByteArrayView withoutQuotes(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

} // namespace

IniText::IniText(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    // The mark is kept out of the first line, which would otherwise not start with '[', but stays
    // in m_bytes so that an edited file still has it.
    if (m_bytes.startsWith(Utf8ByteOrderMark)) {
        m_encoding = FileEncoding::Utf8;
        m_textBegin = Utf8ByteOrderMark.size();
    }
    qsizetype begin = m_textBegin;
    while (begin < m_bytes.size()) {
        // CR, LF and CR LF each end a line: "a\r\nb" gives begin 0, contentEnd 1, end 3. A last
        // line without a break has end equal to contentEnd, which withValue checks.
        qsizetype contentEnd = begin;
        while (contentEnd < m_bytes.size() && !isLineBreak(m_bytes[contentEnd]))
            ++contentEnd;
        qsizetype end = contentEnd;
        if (end < m_bytes.size()) {
            const bool crlf = m_bytes[end] == '\r' && end + 1 < m_bytes.size() && m_bytes[end + 1] == '\n';
            end += crlf ? 2 : 1;
        }
        m_lines.append(parseLine(begin, contentEnd, end));
        begin = end;
    }
}

IniText::Line IniText::parseLine(qsizetype begin, qsizetype contentEnd, qsizetype end) const
{
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;

    const QByteArrayView content = QByteArrayView(m_bytes).sliced(begin, contentEnd - begin);
    qsizetype first = 0;
    while (first < content.size() && isBlankByte(content[first]))
        ++first;
    if (first == content.size())
        return line;

    // The last ']' closes the name, so "[a]b]" names "a]b". Stepping by whole characters keeps a
    // later byte of a longer character from being compared with ']'. A '[' that is never closed
    // falls through and is taken as a key.
    if (content[first] == '[') {
        qsizetype closing = -1;
        for (qsizetype pos = first + 1; pos < content.size(); pos += characterLength(content, pos, m_encoding)) {
            if (content[pos] == ']')
                closing = pos;
        }
        if (closing >= 0) {
            line.kind = LineKind::Section;
            line.name = trimmed(content.sliced(first + 1, closing - first - 1)).toByteArray();
            return line;
        }
    }

    // Whatever is neither blank nor a section counts as a key, even without '='; rawValue then
    // stays unset, unlike the empty value of "k=".
    line.kind = LineKind::Key;
    qsizetype equals = first;
    while (equals < content.size() && content[equals] != '=')
        equals += characterLength(content, equals, m_encoding);
    const QByteArrayView key = trimmed(content.sliced(0, equals));
    line.name = key.toByteArray();
    // trimmed returns a view into content, so the pointer difference is the key's offset: " ab =
    // c" beginning at 10 gives 10 + 1 + 2 = 13.
    line.nameEnd = begin + (key.data() - content.data()) + key.size();
    if (equals < content.size())
        line.rawValue = trimmed(content.sliced(equals + 1)).toByteArray();
    return line;
}

// Lowers ASCII letters only. Longer characters are skipped whole, since changing a later byte that
// falls within A to Z would make another character.
QByteArray IniText::folded(QByteArrayView name) const
{
    QByteArray result = name.toByteArray();
    for (qsizetype pos = 0; pos < result.size();) {
        const qsizetype length = characterLength(result, pos, m_encoding);
        if (length == 1 && result[pos] >= 'A' && result[pos] <= 'Z')
            result[pos] = char(result[pos] - 'A' + 'a');
        pos += length;
    }
    return result;
}

QByteArray IniText::cutToWholeCharacters(QByteArrayView text, qsizetype maxBytes) const
{
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype length = characterLength(text, end, m_encoding);
        // With 2046 bytes taken, a two-byte character would reach 2048, so a limit of 2047 ends
        // the text at 2046.
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return text.first(end).toByteArray();
}

IniText::KeyLookup IniText::find(QByteArrayView section, QByteArrayView key) const
{
    KeyLookup lookup;
    const QByteArray wantedSection = folded(section);
    const QByteArray wantedKey = folded(key);
    for (qsizetype index = 0; index < m_lines.size(); ++index) {
        const Line &line = m_lines[index];
        if (lookup.sectionLine < 0) {
            if (line.kind == LineKind::Section && folded(line.name) == wantedSection) {
                lookup.sectionLine = index;
                lookup.lastLineOfSection = index;
            }
            continue;
        }
        // The search ends at the next header, so keys under a second section of the same name are
        // not found.
        if (line.kind == LineKind::Section)
            break;
        if (line.kind == LineKind::Blank)
            continue;
        lookup.lastLineOfSection = index;
        // The first of duplicate keys wins.
        if (lookup.keyLine < 0 && folded(line.name) == wantedKey)
            lookup.keyLine = index;
    }
    return lookup;
}

std::optional<QByteArray> IniText::value(QByteArrayView section, QByteArrayView key) const
{
    const KeyLookup lookup = find(section, key);
    if (lookup.keyLine < 0)
        return std::nullopt;
    const std::optional<QByteArray> &rawValue = m_lines[lookup.keyLine].rawValue;
    if (!rawValue)
        return std::nullopt;
    // Quotes come off before the cut, so they do not use up any of the 2047 bytes.
    QByteArray value = cutToWholeCharacters(withoutQuotes(*rawValue), MaxValueBytes);
    // The profile functions hand a value back as NUL-terminated text; the rest of the
    // line is lost to the caller, and a NUL moved down the table could not be written.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value.truncate(nul);
    return value;
}

QByteArray IniText::withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const
{
    const KeyLookup lookup = find(section, key);
    QByteArray result;

    if (lookup.keyLine >= 0) {
        const Line &line = m_lines[lookup.keyLine];
        // Compared with the quotes still on: setting 5 over a stored "5" in quotes rewrites the
        // line.
        if (line.rawValue && *line.rawValue == value)
            return m_bytes;
        // Replaces all from the key's end to the line break: "score = 5\r\n" set to 7 becomes
        // "score=7\r\n".
        result = m_bytes.first(line.nameEnd);
        result += '=';
        result += value;
        result += QByteArrayView(m_bytes).sliced(line.contentEnd);
        return result;
    }

    QByteArray newLines;
    if (lookup.sectionLine < 0) {
        newLines += '[';
        newLines += section;
        newLines += ']';
        newLines += LineBreak;
    }
    newLines += key;
    newLines += '=';
    newLines += value;
    newLines += LineBreak;

    // A new section goes to the end of the file, a new key after its section's last nonblank line:
    // in "[s]\r\nk=1\r\n\r\n" that is offset 10. An empty file gives -1, and the text then starts
    // at m_textBegin.
    const qsizetype insertAfter = lookup.sectionLine < 0 ? m_lines.size() - 1 : lookup.lastLineOfSection;
    const qsizetype insertAt = insertAfter < 0 ? m_textBegin : m_lines[insertAfter].end;
    result = m_bytes.first(insertAt);
    if (insertAfter >= 0 && m_lines[insertAfter].end == m_lines[insertAfter].contentEnd)
        result += LineBreak; // the last line had no line break of its own
    result += newLines;
    result += QByteArrayView(m_bytes).sliced(insertAt);
    return result;
}

} // namespace pekarun
