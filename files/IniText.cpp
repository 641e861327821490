#include "IniText.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace pekarun {

namespace {

constexpr QByteArrayView Utf8ByteOrderMark("\xEF\xBB\xBF");
constexpr QByteArrayView LineBreak("\r\n");
constexpr qsizetype MaxValueBytes = 2047; // the 2048-byte buffer of the profile reader, less its NUL
constexpr qsizetype StreamPieceBytes = 64 * 1024;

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

// An ASCII byte is a character of its own in every encoding.
qsizetype lengthAt(QByteArrayView text, qsizetype pos, FileEncoding encoding)
{
    return uchar(text[pos]) < 0x80 ? 1 : characterLength(text, pos, encoding);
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

// A name the batch edit can follow through its own writes: a written line is then read
// back as exactly that name, and two names are the same only when the profile
// functions would take them as the same.
bool plainName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_';
    });
}

bool breaksLine(QByteArrayView value)
{
    return std::any_of(value.begin(), value.end(), isLineBreak);
}

// The start of the first line from begin, itself a line's start, whose first byte past
// its blanks is '[' and whose next byte past blanks may start a name, folded, that
// firstBytes holds: a header of one of those sections, or a line that only looks like one.
qsizetype nextBracketLine(QByteArrayView bytes, qsizetype begin, const std::bitset<256> &firstBytes)
{
    for (qsizetype from = begin; from < bytes.size();) {
        const void *found = std::memchr(bytes.data() + from, '[', std::size_t(bytes.size() - from));
        if (!found)
            break;
        const qsizetype bracket = static_cast<const char *>(found) - bytes.data();
        from = bracket + 1;
        qsizetype start = bracket;
        while (start > begin && isBlankByte(bytes[start - 1]))
            --start;
        // No line break, blank or '[' is the second byte of a character.
        if (start != begin && !isLineBreak(bytes[start - 1]))
            continue;
        qsizetype name = bracket + 1;
        while (name < bytes.size() && isBlankByte(bytes[name]))
            ++name;
        if (name < bytes.size() && firstBytes[uchar(foldedAscii(bytes[name]))])
            return start;
    }
    return bytes.size();
}

// Where the last whole line of bytes ends, looking no further back than from; -1 when
// none does. A carriage return at the very end may be the first half of a CR LF.
qsizetype wholeLinesEnd(QByteArrayView bytes, qsizetype from)
{
    for (qsizetype pos = bytes.size() - 1; pos >= from; --pos) {
        if (bytes[pos] == '\n' || (bytes[pos] == '\r' && pos + 1 < bytes.size()))
            return pos + 1;
    }
    return -1;
}

} // namespace

void reserveForLargeText(QByteArray &buffer, qsizetype capacity)
{
    buffer.reserve(capacity);
#ifdef Q_OS_LINUX
    // Fresh memory is mapped page by page as it is first written, and on a virtual
    // machine each of those faults is dear: in huge pages a large file takes one fault
    // for each huge page instead of one for each small page. Only a hint; nothing else changes.
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t begin = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(buffer.capacity())) & ~(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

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

std::optional<QByteArrayView> IniText::sectionName(QByteArrayView text, FileEncoding encoding)
{
    qsizetype first = 0;
    while (first < text.size() && isBlankByte(text[first]))
        ++first;
    if (first == text.size() || text[first] != '[')
        return std::nullopt;
    qsizetype closing = -1;
    for (qsizetype pos = first + 1; pos < text.size(); pos += lengthAt(text, pos, encoding)) {
        if (text[pos] == ']')
            closing = pos;
    }
    if (closing < 0)
        return std::nullopt;
    return trimmed(text.sliced(first + 1, closing - first - 1));
}

IniText::Key IniText::keyOf(QByteArrayView text, qsizetype begin, FileEncoding encoding)
{
    qsizetype equals = 0;
    while (equals < text.size() && text[equals] != '=')
        equals += lengthAt(text, equals, encoding);
    Key key;
    key.name = trimmed(text.first(equals));
    const qsizetype nameEnd = (key.name.data() - text.data()) + key.name.size();
    key.nameEnd = begin + nameEnd;
    key.afterName = text.sliced(nameEnd);
    if (equals < text.size())
        key.rawValue = trimmed(text.sliced(equals + 1));
    return key;
}

// Character by character, so that no byte of a double-byte character is folded: the
// two names split into the same characters as long as their bytes so far are the same.
bool IniText::sameName(QByteArrayView name, QByteArrayView wanted, FileEncoding encoding)
{
    if (name.size() != wanted.size())
        return false;
    for (qsizetype pos = 0; pos < name.size();) {
        const qsizetype length = lengthAt(name, pos, encoding);
        for (qsizetype at = pos; at < pos + length; ++at) {
            const bool differ = length == 1 ? foldedAscii(name[at]) != foldedAscii(wanted[at]) : name[at] != wanted[at];
            if (differ)
                return false;
        }
        pos += length;
    }
    return true;
}

QByteArray IniText::cutToWholeCharacters(QByteArrayView text, qsizetype maxBytes, FileEncoding encoding)
{
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype length = lengthAt(text, end, encoding);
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
        const std::optional<QByteArrayView> name = sectionName(text, m_encoding);
        if (!lookup.sectionLine) {
            if (name && sameName(*name, section, m_encoding)) {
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
        const Key candidate = keyOf(text, line.begin, m_encoding);
        if (sameName(candidate.name, key, m_encoding)) {
            lookup.keyLine = line;
            lookup.key = candidate;
            break;
        }
    }
    return lookup;
}

bool IniText::locate(Places &places, QByteArrayView window, qsizetype offset, FileEncoding encoding)
{
    // In a long line the next carriage return and line feed are each searched for only
    // once they are passed, so that a long run of long lines is split at memchr's speed.
    const char *const bytes = window.data();
    const qsizetype size = window.size();
    auto nextOf = [&](char byte, qsizetype from) {
        const void *found = from < size ? std::memchr(bytes + from, byte, std::size_t(size - from)) : nullptr;
        return found ? qsizetype(static_cast<const char *>(found) - bytes) : size;
    };
    qsizetype nextReturn = -1;
    qsizetype nextFeed = -1;
    bool inWanted = std::any_of(places.sections.begin(), places.sections.end(),
                                [](const SectionPlace &section) { return section.open; });
    // The first bytes of the names of the sections not found yet; an empty name may be
    // followed by any byte.
    std::bitset<256> firstBytes;
    const auto findFirstBytes = [&] {
        firstBytes.reset();
        for (const SectionPlace &section : places.sections) {
            if (section.header)
                continue;
            if (section.name.isEmpty())
                firstBytes.set();
            else
                firstBytes.set(uchar(foldedAscii(section.name.front())));
        }
    };
    findFirstBytes();
    for (qsizetype begin = 0; begin < size;) {
        // Outside the sections looked for, only the header of one not found yet can matter.
        if (!inWanted) {
            begin = nextBracketLine(window, begin, firstBytes);
            if (begin == size)
                break;
        }
        // Most lines are short, and end before a call of memchr would have started.
        qsizetype contentEnd = begin;
        const qsizetype shortLine = std::min(size, begin + 64);
        while (contentEnd < shortLine && !isLineBreak(bytes[contentEnd]))
            ++contentEnd;
        if (contentEnd == shortLine && shortLine < size) {
            if (nextReturn < begin)
                nextReturn = nextOf('\r', begin);
            if (nextFeed < begin)
                nextFeed = nextOf('\n', begin);
            contentEnd = std::min(nextReturn, nextFeed);
        }
        qsizetype end = contentEnd;
        if (end < size)
            end += bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n' ? 2 : 1;
        const Line line{offset + begin, offset + contentEnd, offset + end};
        const QByteArrayView text = window.sliced(begin, contentEnd - begin);
        begin = end;
        qsizetype first = 0;
        while (first < text.size() && isBlankByte(text[first]))
            ++first;
        const bool mayBeHeader = first < text.size() && text[first] == '[';
        if (const std::optional<QByteArrayView> name = mayBeHeader ? sectionName(text, encoding) : std::nullopt) {
            // Only a section's first header counts, as in find.
            inWanted = false;
            bool allFound = true;
            for (SectionPlace &section : places.sections) {
                section.open = !section.header && name->size() == section.name.size()
                    && sameName(*name, section.name, encoding);
                if (section.open) {
                    section.header = line;
                    section.lastLine = line;
                    inWanted = true;
                }
                allFound = allFound && section.header;
            }
            if (allFound && !inWanted)
                return false;
            if (inWanted)
                findFirstBytes();
            continue;
        }
        if (!inWanted || trimmed(text).isEmpty())
            continue;
        const Key candidate = keyOf(text, line.begin, encoding);
        for (std::size_t index = 0; index < places.sections.size(); ++index) {
            if (!places.sections[index].open)
                continue;
            places.sections[index].lastLine = line;
            for (KeyPlace &key : places.keys) {
                if (key.section == index && !key.line && sameName(candidate.name, key.name, encoding)) {
                    key.line = line;
                    key.nameEnd = candidate.nameEnd;
                    key.rawValue.reset();
                    if (candidate.rawValue)
                        key.rawValue = candidate.rawValue->toByteArray();
                    key.afterName = candidate.afterName.toByteArray();
                }
            }
        }
    }
    return true;
}

std::optional<QByteArray> IniText::valueOf(std::optional<QByteArrayView> rawValue, FileEncoding encoding)
{
    if (!rawValue)
        return std::nullopt;
    QByteArray value = cutToWholeCharacters(withoutQuotes(*rawValue), MaxValueBytes, encoding);
    // The profile functions hand a value back as NUL-terminated text; the rest of the
    // line is lost to the caller, and a NUL moved down the table could not be written.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value.truncate(nul);
    return value;
}

IniText::Places IniText::placesOf(const std::vector<KeyName> &keys)
{
    // A place of its own for every key asked for: names that differ only in case
    // then match the same lines, as their separate look-ups would.
    Places places;
    for (const KeyName &wanted : keys) {
        places.keys.push_back(KeyPlace{places.sections.size(), trimmed(wanted.key), std::nullopt, 0, std::nullopt, {}});
        places.sections.push_back(SectionPlace{trimmed(wanted.section), std::nullopt, Line(), false});
    }
    return places;
}

IniText::Places IniText::locatedKeys(const std::vector<KeyName> &keys) const
{
    Places places = placesOf(keys);
    locate(places, QByteArrayView(m_bytes).sliced(m_textBegin), m_textBegin, m_encoding);
    return places;
}

std::vector<std::optional<QByteArray>> IniText::valuesAt(const Places &places, FileEncoding encoding)
{
    std::vector<std::optional<QByteArray>> result;
    result.reserve(places.keys.size());
    for (const KeyPlace &key : places.keys) {
        std::optional<QByteArrayView> rawValue;
        if (key.line && key.rawValue)
            rawValue = *key.rawValue;
        result.push_back(valueOf(rawValue, encoding));
    }
    return result;
}

std::vector<std::optional<QByteArray>> IniText::values(const std::vector<KeyName> &keys) const
{
    return valuesAt(locatedKeys(keys), m_encoding);
}

IniText IniText::withValuesFrom(const std::vector<KeyName> &keys, const SettingsFor &settingsFor) const
{
    const Places read = locatedKeys(keys);
    return withLocatedValues(settingsFor(valuesAt(read, m_encoding)), &read);
}

IniText IniText::withValues(const std::vector<Setting> &settings) const
{
    return withLocatedValues(settings, nullptr);
}

IniText IniText::withLocatedValues(const std::vector<Setting> &settings, const Places *read) const
{
    const TextEnd end{m_bytes.size(), m_bytes.size() > m_textBegin && !isLineBreak(m_bytes.back())};
    const auto locateAgain = [this](Places &places) {
        locate(places, QByteArrayView(m_bytes).sliced(m_textBegin), m_textBegin, m_encoding);
        return true;
    };
    const std::optional<std::vector<Change>> changes = changesOf(settings, read, locateAgain, end, m_encoding);
    if (!changes) {
        IniText result = *this;
        for (const Setting &setting : settings)
            result = result.withValue(setting.section, setting.key, setting.value);
        return result;
    }
    if (changes->empty())
        return *this;

    qsizetype extra = 0;
    for (const Change &change : *changes)
        extra += change.bytes.size();
    QByteArray result;
    reserveForLargeText(result, m_bytes.size() + extra);
    qsizetype copied = 0;
    for (const Change &change : *changes) {
        result += QByteArrayView(m_bytes).sliced(copied, change.begin - copied);
        result += change.bytes;
        copied = change.end;
    }
    result += QByteArrayView(m_bytes).sliced(copied);
    return IniText(m_utf16, result);
}

std::optional<std::vector<IniText::Change>> IniText::changesOf(const std::vector<Setting> &settings, const Places *read,
                                                               const std::function<bool(Places &)> &locateAgain,
                                                               TextEnd end, FileEncoding encoding)
{
    const bool followable = std::all_of(settings.begin(), settings.end(), [](const Setting &setting) {
        return plainName(trimmed(setting.section)) && plainName(trimmed(setting.key)) && !breaksLine(setting.value);
    });
    if (!followable)
        return std::nullopt;
    Places places;
    std::vector<std::size_t> keyOfSetting;
    for (const Setting &setting : settings) {
        const QByteArrayView sectionName = trimmed(setting.section);
        const QByteArrayView keyName = trimmed(setting.key);
        std::size_t section = 0;
        while (section < places.sections.size() && !sameName(places.sections[section].name, sectionName, encoding))
            ++section;
        if (section == places.sections.size())
            places.sections.push_back(SectionPlace{sectionName, std::nullopt, Line(), false});
        std::size_t key = 0;
        while (key < places.keys.size()
               && !(places.keys[key].section == section && sameName(places.keys[key].name, keyName, encoding)))
            ++key;
        if (key == places.keys.size())
            places.keys.push_back(KeyPlace{section, keyName, std::nullopt, 0, std::nullopt, {}});
        keyOfSetting.push_back(key);
    }
    // The lines found by the reading that came before serve when they are those of
    // every key written: a section's lines do not depend on the other keys looked for.
    bool located = read != nullptr;
    for (KeyPlace &key : places.keys) {
        if (!located)
            break;
        SectionPlace &section = places.sections[key.section];
        const auto same = std::find_if(read->keys.begin(), read->keys.end(), [&](const KeyPlace &readKey) {
            return readKey.name == key.name && read->sections[readKey.section].name == section.name;
        });
        if (same == read->keys.end()) {
            located = false;
            break;
        }
        section.header = read->sections[same->section].header;
        section.lastLine = read->sections[same->section].lastLine;
        key.line = same->line;
        key.nameEnd = same->nameEnd;
        key.rawValue = same->rawValue;
        key.afterName = same->afterName;
    }
    if (!located) {
        for (SectionPlace &section : places.sections) {
            section.header.reset();
            section.lastLine = Line();
        }
        for (KeyPlace &key : places.keys)
            key = KeyPlace{key.section, key.name, std::nullopt, 0, std::nullopt, {}};
        if (!locateAgain(places))
            return std::nullopt;
    }

    // Each key's line as the writes leave it; a key or section the file lacks gets its
    // line, or its header, at its first write, in the order of those first writes.
    struct KeyState {
        bool changed = false; // an existing line rewritten, or a line added
        QByteArray value;     // the value written, when changed
        std::optional<QByteArray> current; // the trimmed value a look-up would now see
    };
    std::vector<KeyState> states(places.keys.size());
    for (std::size_t key = 0; key < places.keys.size(); ++key) {
        if (places.keys[key].line)
            states[key].current = places.keys[key].rawValue;
    }
    std::vector<std::size_t> addedKeys;     // in the order of their first writes
    std::vector<std::size_t> addedSections; // likewise
    for (std::size_t index = 0; index < settings.size(); ++index) {
        const std::size_t key = keyOfSetting[index];
        const QByteArrayView value = settings[index].value;
        KeyState &state = states[key];
        const bool exists = places.keys[key].line || state.changed;
        if (exists && state.current && *state.current == value)
            continue;
        if (!exists) {
            addedKeys.push_back(key);
            const std::size_t section = places.keys[key].section;
            const bool sectionAdded
                = std::find(addedSections.begin(), addedSections.end(), section) != addedSections.end();
            if (!places.sections[section].header && !sectionAdded)
                addedSections.push_back(section);
        }
        state.changed = true;
        state.value = value.toByteArray();
        state.current = trimmed(value).toByteArray();
    }

    auto keyLine = [&](std::size_t key) {
        QByteArray line = places.keys[key].name.toByteArray();
        line += '=';
        line += states[key].value;
        line += LineBreak;
        return line;
    };

    // The changes in the order of their places in the text: a rewritten value, then the
    // lines added after a section's last line, then the sections added at the end.
    struct OrderedChange {
        qsizetype begin;
        qsizetype end;
        int order;
        QByteArray bytes;
    };
    std::vector<OrderedChange> changes;
    for (std::size_t key = 0; key < places.keys.size(); ++key) {
        const KeyPlace &place = places.keys[key];
        if (!place.line || !states[key].changed)
            continue;
        QByteArray rest = '=' + states[key].value;
        if (rest != place.afterName)
            changes.push_back(OrderedChange{place.nameEnd, place.line->contentEnd, 0, rest});
    }
    for (std::size_t section = 0; section < places.sections.size(); ++section) {
        const SectionPlace &place = places.sections[section];
        if (!place.header)
            continue;
        QByteArray lines;
        for (const std::size_t key : addedKeys) {
            if (places.keys[key].section == section)
                lines += keyLine(key);
        }
        if (!lines.isEmpty())
            changes.push_back(OrderedChange{place.lastLine.end, place.lastLine.end, 1, lines});
    }
    QByteArray appended;
    for (const std::size_t section : addedSections) {
        appended += '[';
        appended += places.sections[section].name;
        appended += ']';
        appended += LineBreak;
        for (const std::size_t key : addedKeys) {
            if (places.keys[key].section == section)
                appended += keyLine(key);
        }
    }
    if (!appended.isEmpty())
        changes.push_back(OrderedChange{end.size, end.size, 2, appended});
    std::sort(changes.begin(), changes.end(), [](const OrderedChange &a, const OrderedChange &b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });

    // Rewritten lines keep their line breaks, so only the text's last line, when it has
    // none, needs one before the first line added after it.
    bool breakTheLastLine = end.lastLineUnbroken;
    std::vector<Change> ordered;
    for (OrderedChange &change : changes) {
        if (change.order > 0 && change.begin == end.size && breakTheLastLine) {
            change.bytes.prepend(LineBreak);
            breakTheLastLine = false;
        }
        ordered.push_back(Change{change.begin, change.end, std::move(change.bytes)});
    }
    return ordered;
}

QByteArray IniText::bytes() const
{
    return m_utf16 ? m_utf16->fileBytes(m_bytes) : m_bytes;
}

std::optional<QByteArray> IniText::value(QByteArrayView section, QByteArrayView key) const
{
    const KeyLookup lookup = find(trimmed(section), trimmed(key));
    if (!lookup.keyLine)
        return std::nullopt;
    return valueOf(lookup.key.rawValue, m_encoding);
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

IniText::Stream::Stream(PieceReader read)
    : m_reader(std::move(read))
    , m_buffer(StreamPieceBytes, Qt::Uninitialized)
{
    while (m_filled < Utf8ByteOrderMark.size() && readMore()) {
    }
    const QByteArrayView head(m_buffer.constData(), m_filled);
    m_utf16 = Utf16File::startsWithMark(head);
    if (head.startsWith(Utf8ByteOrderMark)) {
        m_encoding = FileEncoding::Utf8;
        m_textBegin = Utf8ByteOrderMark.size();
    }
}

std::optional<FileEncoding> IniText::Stream::encoding() const
{
    return m_utf16 ? std::nullopt : std::optional(m_encoding);
}

// False at the end of the text.
bool IniText::Stream::readMore()
{
    if (m_ended)
        return false;
    if (m_filled == m_buffer.size())
        m_buffer.resize(2 * m_buffer.size()); // a line longer than the buffer
    const qsizetype got = m_reader(m_buffer.data() + m_filled, m_buffer.size() - m_filled);
    if (got <= 0) {
        m_ended = true;
        return false;
    }
    m_filled += got;
    m_read += got;
    m_lastByte = m_buffer[m_filled - 1];
    return true;
}

std::optional<std::vector<IniText::Change>> IniText::Stream::changesFrom(const std::vector<KeyName> &keys,
                                                                         const SettingsFor &settingsFor)
{
    if (m_utf16)
        return std::nullopt;
    Places read = placesOf(keys);
    // The buffer holds whole lines from begin on, and the start of the next one; the
    // bytes before searched hold no line break that ends a whole line.
    qsizetype begin = m_textBegin - m_bufferAt;
    qsizetype searched = begin;
    for (bool more = true; more;) {
        more = readMore();
        qsizetype end = m_filled;
        if (more) {
            end = wholeLinesEnd(QByteArrayView(m_buffer.constData(), m_filled), searched);
            searched = std::max(begin, m_filled - 1);
            if (end < 0)
                continue;
        }
        if (!locate(read, QByteArrayView(m_buffer.constData() + begin, end - begin), m_bufferAt + begin, m_encoding))
            break;
        std::memmove(m_buffer.data(), m_buffer.constData() + end, std::size_t(m_filled - end));
        m_bufferAt += end;
        m_filled -= end;
        begin = 0;
        searched = std::max<qsizetype>(0, m_filled - 1);
    }
    // Where the pass stopped early, every section looked for ends before the bytes read,
    // so no change reaches the text's end.
    const TextEnd end{m_read, m_read > m_textBegin && !isLineBreak(m_lastByte)};
    return changesOf(settingsFor(valuesAt(read, m_encoding)), &read, [](Places &) { return false; }, end, m_encoding);
}

} // namespace pekarun
