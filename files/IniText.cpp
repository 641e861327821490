#include "IniText.h"

#include <algorithm>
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

void IniText::locate(Places &places) const
{
    // The next carriage return and line feed are each searched for only once they are
    // passed, so that a long run of lines is split at the speed of memchr.
    const char *const bytes = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    auto nextOf = [&](char byte, qsizetype from) {
        const void *found = from < size ? std::memchr(bytes + from, byte, std::size_t(size - from)) : nullptr;
        return found ? qsizetype(static_cast<const char *>(found) - bytes) : size;
    };
    qsizetype nextReturn = nextOf('\r', m_textBegin);
    qsizetype nextFeed = nextOf('\n', m_textBegin);
    for (qsizetype begin = m_textBegin; begin < size;) {
        if (nextReturn < begin)
            nextReturn = nextOf('\r', begin);
        if (nextFeed < begin)
            nextFeed = nextOf('\n', begin);
        Line line;
        line.begin = begin;
        line.contentEnd = std::min(nextReturn, nextFeed);
        line.end = line.contentEnd;
        if (line.end < size)
            line.end += bytes[line.end] == '\r' && line.end + 1 < size && bytes[line.end + 1] == '\n' ? 2 : 1;
        begin = line.end;
        const QByteArrayView text = content(line);
        qsizetype first = 0;
        while (first < text.size() && isBlankByte(text[first]))
            ++first;
        const bool mayBeHeader = first < text.size() && text[first] == '[';
        if (const std::optional<QByteArrayView> name = mayBeHeader ? sectionName(text) : std::nullopt) {
            // Only a section's first header counts, as in find.
            for (SectionPlace &section : places.sections) {
                section.open = !section.header && sameName(*name, section.name);
                if (section.open) {
                    section.header = line;
                    section.lastLine = line;
                }
            }
            continue;
        }
        const bool inWanted = std::any_of(places.sections.begin(), places.sections.end(),
                                          [](const SectionPlace &section) { return section.open; });
        if (!inWanted || trimmed(text).isEmpty())
            continue;
        const Key candidate = keyOf(line);
        for (std::size_t index = 0; index < places.sections.size(); ++index) {
            if (!places.sections[index].open)
                continue;
            places.sections[index].lastLine = line;
            for (KeyPlace &key : places.keys) {
                if (key.section == index && !key.line && sameName(candidate.name, key.name)) {
                    key.line = line;
                    key.key = candidate;
                }
            }
        }
    }
}

std::optional<QByteArray> IniText::valueOf(const Key &key) const
{
    if (!key.rawValue)
        return std::nullopt;
    QByteArray value = cutToWholeCharacters(withoutQuotes(*key.rawValue), MaxValueBytes);
    // The profile functions hand a value back as NUL-terminated text; the rest of the
    // line is lost to the caller, and a NUL moved down the table could not be written.
    if (const qsizetype nul = value.indexOf('\0'); nul >= 0)
        value.truncate(nul);
    return value;
}

IniText::Places IniText::locatedKeys(const std::vector<KeyName> &keys) const
{
    // A place of its own for every key asked for: names that differ only in case
    // then match the same lines, as their separate look-ups would.
    Places places;
    for (const KeyName &wanted : keys) {
        places.keys.push_back(KeyPlace{places.sections.size(), trimmed(wanted.key), std::nullopt, Key()});
        places.sections.push_back(SectionPlace{trimmed(wanted.section), std::nullopt, Line(), false});
    }
    locate(places);
    return places;
}

std::vector<std::optional<QByteArray>> IniText::valuesAt(const Places &places) const
{
    std::vector<std::optional<QByteArray>> result;
    result.reserve(places.keys.size());
    for (const KeyPlace &key : places.keys)
        result.push_back(key.line ? valueOf(key.key) : std::nullopt);
    return result;
}

std::vector<std::optional<QByteArray>> IniText::values(const std::vector<KeyName> &keys) const
{
    return valuesAt(locatedKeys(keys));
}

IniText IniText::withValuesFrom(const std::vector<KeyName> &keys, const SettingsFor &settingsFor) const
{
    const Places read = locatedKeys(keys);
    return withLocatedValues(settingsFor(valuesAt(read)), &read);
}

IniText IniText::withValues(const std::vector<Setting> &settings) const
{
    return withLocatedValues(settings, nullptr);
}

IniText IniText::withLocatedValues(const std::vector<Setting> &settings, const Places *read) const
{
    const bool followable = std::all_of(settings.begin(), settings.end(), [](const Setting &setting) {
        return plainName(trimmed(setting.section)) && plainName(trimmed(setting.key)) && !breaksLine(setting.value);
    });
    if (!followable) {
        IniText result = *this;
        for (const Setting &setting : settings)
            result = result.withValue(setting.section, setting.key, setting.value);
        return result;
    }

    Places places;
    std::vector<std::size_t> keyOfSetting;
    for (const Setting &setting : settings) {
        const QByteArrayView sectionName = trimmed(setting.section);
        const QByteArrayView keyName = trimmed(setting.key);
        std::size_t section = 0;
        while (section < places.sections.size() && !sameName(places.sections[section].name, sectionName))
            ++section;
        if (section == places.sections.size())
            places.sections.push_back(SectionPlace{sectionName, std::nullopt, Line(), false});
        std::size_t key = 0;
        while (key < places.keys.size()
               && !(places.keys[key].section == section && sameName(places.keys[key].name, keyName)))
            ++key;
        if (key == places.keys.size())
            places.keys.push_back(KeyPlace{section, keyName, std::nullopt, Key()});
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
        key.key = same->key;
    }
    if (!located) {
        for (SectionPlace &section : places.sections) {
            section.header.reset();
            section.lastLine = Line();
        }
        for (KeyPlace &key : places.keys) {
            key.line.reset();
            key.key = Key();
        }
        locate(places);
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
        if (places.keys[key].line && places.keys[key].key.rawValue)
            states[key].current = places.keys[key].key.rawValue->toByteArray();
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
    struct Change {
        qsizetype begin;
        qsizetype end;
        int order;
        QByteArray bytes;
    };
    std::vector<Change> changes;
    for (std::size_t key = 0; key < places.keys.size(); ++key) {
        const KeyPlace &place = places.keys[key];
        if (place.line && states[key].changed)
            changes.push_back(Change{place.key.nameEnd, place.line->contentEnd, 0, '=' + states[key].value});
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
            changes.push_back(Change{place.lastLine.end, place.lastLine.end, 1, lines});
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
        changes.push_back(Change{m_bytes.size(), m_bytes.size(), 2, appended});
    if (changes.empty())
        return *this;
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });

    // Rewritten lines keep their line breaks, so only the file's last line, when it has
    // none, needs one before the first line added after it.
    bool breakTheLastLine = m_bytes.size() > m_textBegin && !isLineBreak(m_bytes.back());
    qsizetype extra = 2;
    for (const Change &change : changes)
        extra += change.bytes.size();
    QByteArray result;
    reserveForLargeText(result, m_bytes.size() + extra);
    qsizetype copied = 0;
    for (const Change &change : changes) {
        result += QByteArrayView(m_bytes).sliced(copied, change.begin - copied);
        if (change.order > 0 && change.begin == m_bytes.size() && breakTheLastLine) {
            result += LineBreak;
            breakTheLastLine = false;
        }
        result += change.bytes;
        copied = change.end;
    }
    result += QByteArrayView(m_bytes).sliced(copied);
    return IniText(m_utf16, result);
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
    return valueOf(lookup.key);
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
