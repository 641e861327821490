#pragma once

#include "FileText.h"
#include "Utf16File.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

namespace pekarun {

/// Makes room in buffer for capacity bytes, in memory that a large file is quick to
/// be read or copied into.
void reserveForLargeText(QByteArray &buffer, qsizetype capacity);

/// The bytes of an INI file, looked up and edited as the Windows profile functions
/// do, without ever decoding the lines it does not touch. A UTF-16 file is worked on as
/// UTF-8 and handed back in its own form. Blanks around the section and key names asked
/// for are ignored, and a new section or key is written without them.
class IniText
{
public:
    explicit IniText(QByteArray bytes);

    /// How the names and values given and returned are encoded.
    FileEncoding encoding() const { return m_encoding; }

    /// The value bytes as read (trimmed, unquoted, cut to 2047 bytes, then at a NUL), or nothing when
    /// the section or key is missing or the key has no '='.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    /// The file with the key set to value; the same bytes when it already holds it.
    IniText withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const;

    struct KeyName {
        QByteArrayView section;
        QByteArrayView key;
    };

    struct Setting {
        QByteArrayView section;
        QByteArrayView key;
        QByteArrayView value;
    };

    /// What value gives for each key, from one reading of the text.
    std::vector<std::optional<QByteArray>> values(const std::vector<KeyName> &keys) const;

    /// The file as withValue would leave it, called for each setting in turn, made in
    /// one reading of the text and one copy of it.
    IniText withValues(const std::vector<Setting> &settings) const;

    using SettingsFor = std::function<std::vector<Setting>(const std::vector<std::optional<QByteArray>> &values)>;

    /// withValues of what settingsFor makes of the values of keys, both from the one
    /// reading of the text when every key written is one of those read. The views in
    /// the settings must outlive the call.
    IniText withValuesFrom(const std::vector<KeyName> &keys, const SettingsFor &settingsFor) const;

    /// The file's bytes: as given, unless edited.
    QByteArray bytes() const;

    /// One change of a text: its bytes from begin to end replaced with bytes.
    struct Change {
        qsizetype begin = 0;
        qsizetype end = 0;
        QByteArray bytes;
    };

    /// Fills into with the next bytes of a text, at most size of them: how many, 0 at its end.
    using PieceReader = std::function<qsizetype(char *into, qsizetype size)>;

    class Stream;

private:
    // An edit of a UTF-16 file stays UTF-8 text until its bytes are asked for.
    IniText(std::optional<Utf16File> utf16, QByteArray text);
    void takeByteOrderMark();

    struct Line {
        qsizetype begin = 0;
        qsizetype contentEnd = 0; // where the line break starts
        qsizetype end = 0;        // after the line break
    };

    struct Key {
        QByteArrayView name;                  // trimmed
        qsizetype nameEnd = 0;                // after the name's last byte in the file
        std::optional<QByteArrayView> rawValue; // trimmed text after the first '='
        QByteArrayView afterName;             // the rest of the line, which a new value replaces
    };

    struct KeyLookup {
        std::optional<Line> sectionLine;
        std::optional<Line> keyLine;
        Key key;
        Line lastLineOfSection; // blank lines after it stay after it
    };

    // What one reading of the text keeps: the lines of the sections and keys asked for,
    // never a line of any other.
    struct SectionPlace {
        QByteArrayView name;
        std::optional<Line> header;
        Line lastLine;
        bool open = false;
    };

    // Its own copies of the key's bytes: a text read in pieces is gone once read.
    struct KeyPlace {
        std::size_t section = 0;
        QByteArrayView name;
        std::optional<Line> line;
        qsizetype nameEnd = 0;
        std::optional<QByteArray> rawValue;
        QByteArray afterName;
    };

    struct Places {
        std::vector<SectionPlace> sections;
        std::vector<KeyPlace> keys;
    };

    // What withLocatedValues needs to know of the text beyond the places of its keys.
    struct TextEnd {
        qsizetype size = 0;
        bool lastLineUnbroken = false;
    };

    // Lines are parsed as a look-up passes them, and never kept: a look-up in a
    // large file full of other sections allocates nothing for them.
    Line lineAt(qsizetype begin) const;
    QByteArrayView content(const Line &line) const;
    static std::optional<QByteArrayView> sectionName(QByteArrayView content, FileEncoding encoding);
    static Key keyOf(QByteArrayView content, qsizetype begin, FileEncoding encoding);
    KeyLookup find(QByteArrayView section, QByteArrayView key) const;
    // False once no later line can matter: every section has its first header, and none is open.
    static bool locate(Places &places, QByteArrayView window, qsizetype offset, FileEncoding encoding);
    static Places placesOf(const std::vector<KeyName> &keys);
    Places locatedKeys(const std::vector<KeyName> &keys) const;
    static std::vector<std::optional<QByteArray>> valuesAt(const Places &places, FileEncoding encoding);
    IniText withLocatedValues(const std::vector<Setting> &settings, const Places *read) const;
    static std::optional<std::vector<Change>> changesOf(const std::vector<Setting> &settings, const Places *read,
                                                        const std::function<bool(Places &)> &locateAgain,
                                                        TextEnd end, FileEncoding encoding);
    static std::optional<QByteArray> valueOf(std::optional<QByteArrayView> rawValue, FileEncoding encoding);
    static bool sameName(QByteArrayView name, QByteArrayView wanted, FileEncoding encoding);
    static QByteArray cutToWholeCharacters(QByteArrayView text, qsizetype maxBytes, FileEncoding encoding);

    std::optional<Utf16File> m_utf16;
    QByteArray m_bytes; // the text worked on: the file's bytes, or a UTF-16 file's text as UTF-8
    FileEncoding m_encoding = FileEncoding::Ansi;
    qsizetype m_textBegin = 0;
};

/// A text read once from its start, in pieces, and never held whole: what
/// IniText::withValuesFrom would change in a file too large to be copied in memory.
class IniText::Stream
{
public:
    /// Reads the first bytes, which tell the encoding.
    explicit Stream(PieceReader read);

    /// How the names and values given and returned are encoded; nothing for a UTF-16
    /// file, whose text only IniText converts.
    std::optional<FileEncoding> encoding() const;

    /// IniText::withValuesFrom as the changes it makes, in the order of their places,
    /// found in one pass over the rest of the text, which stops where no later line can
    /// matter. Nothing when the settings need the text whole: names the one pass cannot
    /// follow, or a key written that was not read.
    std::optional<std::vector<Change>> changesFrom(const std::vector<KeyName> &keys, const SettingsFor &settingsFor);

private:
    bool readMore();

    PieceReader m_reader;
    QByteArray m_buffer;
    qsizetype m_filled = 0;   // bytes of the buffer that hold text
    qsizetype m_bufferAt = 0; // where the buffer's first byte is in the text
    qsizetype m_read = 0;
    char m_lastByte = 0;
    bool m_ended = false;
    bool m_utf16 = false;
    FileEncoding m_encoding = FileEncoding::Ansi;
    qsizetype m_textBegin = 0;
};

} // namespace pekarun
