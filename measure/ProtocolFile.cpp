/*
 * Reads a protocol from a small INI-like text and writes one back in the same form. Reading goes
 * from readProtocolFile, which limits the size and kind of file, to parseProtocol, which decodes,
 * takes the lines one by one and hands each value to the setter its key has in a shared table.
 * Setters check only the form of a value; protocolError judges ranges once the last line is in.
 * Reading stops at the first error, and saving runs the same protocolError before it writes, so
 * both directions keep one set of rules.
 */
#include "ProtocolFile.h"

#include "RegularFile.h"
#include "WholeFileSaving.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <functional>

namespace pekarun {

namespace {

ProtocolReading refusal(const QString &error)
{
    return {std::nullopt, error};
}

// A mark starts a comment only at the start or after a blank: `96 ; note` gives `96 `, while `a;b`
// comes back whole. The blank left at the end is for the caller to trim.
QStringView withoutComment(QStringView value)
{
    for (qsizetype index = 0; index < value.size(); ++index) {
        if ((value[index] == u';' || value[index] == u'#') && (index == 0 || value[index - 1].isSpace()))
            return value.left(index);
    }
    return value;
}

/// Sets the key's member from value; why not, if it cannot.
using Setter = std::function<std::optional<QString>(Protocol &, const QString &key, QStringView value)>;

// The member pointer is captured, so one function serves every whole-number key. The member is
// left alone when the text is not an integer; a value such as -5 is accepted here and refused
// later by protocolError.
Setter integer(int Protocol::*member)
{
    return [member](Protocol &protocol, const QString &key, QStringView value) -> std::optional<QString> {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok)
            return QStringLiteral("%1 の値が整数ではありません").arg(key);
        protocol.*member = number;
        return std::nullopt;
    };
}

Setter share(double Protocol::*member)
{
    return [member](Protocol &protocol, const QString &key, QStringView value) -> std::optional<QString> {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return QStringLiteral("%1 の値が数ではありません").arg(key);
        protocol.*member = number;
        return std::nullopt;
    };
}

Setter text(QString Protocol::*member)
{
    return [member](Protocol &protocol, const QString &, QStringView value) -> std::optional<QString> {
        protocol.*member = value.toString();
        return std::nullopt;
    };
}

std::optional<QString> setWords(Protocol &protocol, const QString &key, QStringView value)
{
    const std::optional<WordScript> script = scriptNamed(value);
    if (!script)
        return QStringLiteral("%1 の値は hiragana, katakana, kanji, english のどれかです").arg(key);
    protocol.words = *script;
    return std::nullopt;
}

// Built on the first call and then shared. It is returned by reference because parseProtocol
// compares an iterator from one call with cend() from another, and both must belong to the same
// table. A new key needs its entry here and its line in protocolText.
const QHash<QString, Setter> &setters()
{
    static const QHash<QString, Setter> table{
        {QStringLiteral("name"), text(&Protocol::name)},
        {QStringLiteral("words"), setWords},
        {QStringLiteral("trials"), integer(&Protocol::trials)},
        {QStringLiteral("blocks"), integer(&Protocol::blocks)},
        {QStringLiteral("congruent"), share(&Protocol::congruentShare)},
        {QStringLiteral("neutral"), share(&Protocol::neutralShare)},
        {QStringLiteral("practice"), integer(&Protocol::practiceTrials)},
        {QStringLiteral("fixation_ms"), integer(&Protocol::fixationMs)},
        {QStringLiteral("blank_ms"), integer(&Protocol::blankMs)},
        {QStringLiteral("deadline_ms"), integer(&Protocol::deadlineMs)},
        {QStringLiteral("output"), text(&Protocol::outputFolder)},
    };
    return table;
}

QString lineError(int lineNumber, const QString &error)
{
    return QStringLiteral("%1 行目: %2").arg(lineNumber).arg(error);
}

} // namespace

ProtocolReading parseProtocol(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result as a QString is what runs the decoding, so hasError() has to come after
    // it.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return refusal(QStringLiteral("UTF-8 で書かれていません"));

    Protocol protocol;
    QSet<QString> seen;
    bool inSection = false;
    int lineNumber = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Counted before blank and comment lines are skipped, so that the number in a message
        // matches the one an editor shows.
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Dropping the comment first lets `[protocol] ; note` pass as the heading.
            const QStringView section = withoutComment(line).trimmed();
            if (section != u"[protocol]")
                return refusal(lineError(lineNumber, QStringLiteral("[protocol] のほかの見出しは書けません")));
            if (inSection)
                return refusal(lineError(lineNumber, QStringLiteral("[protocol] が二度あります")));
            inSection = true;
            continue;
        }
        // The first = splits the line, so a value may hold more of them: `output=a=b` sets `a=b`.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return refusal(lineError(lineNumber, QStringLiteral("「キー=値」の形ではありません")));
        if (!inSection)
            return refusal(lineError(lineNumber, QStringLiteral("[protocol] の見出しより前に書かれています")));
        const QString key = line.left(equals).trimmed().toString();
        const auto setter = setters().constFind(key);
        if (setter == setters().cend())
            return refusal(lineError(lineNumber, QStringLiteral("%1 というキーはありません").arg(key)));
        if (seen.contains(key))
            return refusal(lineError(lineNumber, QStringLiteral("%1 が二度書かれています").arg(key)));
        seen.insert(key);
        if (const std::optional<QString> error = (*setter)(protocol, key, withoutComment(line.mid(equals + 1)).trimmed()))
            return refusal(lineError(lineNumber, *error));
    }
    if (!inSection)
        return refusal(QStringLiteral("[protocol] の見出しがありません"));
    // Ranges wait until here because blocks is limited by trials, and the two may come in either
    // order. Defaults count too: a file with `trials=1` alone is refused, as blocks stays 2 and
    // its limit becomes 1.
    if (const std::optional<QString> error = protocolError(protocol))
        return refusal(*error);
    return {protocol, QString()};
}

ProtocolReading readProtocolFile(const QString &path)
{
    const QString tooBig = QStringLiteral("%1 は大きすぎて手順のファイルではありません").arg(path);
    // Looking at the size opens nothing; a file of gigabytes is refused unread.
    const QFileInfo info(path);
    if (info.isFile() && info.size() > MaxProtocolFileBytes)
        return refusal(tooBig);
    QByteArray bytes;
    switch (readRegularFile(path, bytes)) {
    case ReadResult::Missing:
        return refusal(QStringLiteral("%1 がありません").arg(path));
    case ReadResult::Refused:
        return refusal(QStringLiteral("%1 を読めません（ふつうのファイルでないか、読む許可がありません）").arg(path));
    case ReadResult::Read:
        break;
    }
    // The size is taken again from the bytes read, as the file may have grown since the first
    // look.
    if (bytes.size() > MaxProtocolFileBytes)
        return refusal(tooBig);
    return parseProtocol(bytes);
}

QByteArray protocolText(const Protocol &protocol)
{
    // Gives the shortest digits that read back as the same double, so 0.25 is written as `0.25`.
    const auto number = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("name=") + protocol.name, QString()},
        {QStringLiteral("words=") + scriptName(protocol.words), QStringLiteral("hiragana | katakana | kanji | english")},
        {QStringLiteral("trials=%1").arg(protocol.trials), QStringLiteral("analysed trials (practice not counted)")},
        {QStringLiteral("blocks=%1").arg(protocol.blocks), QStringLiteral("a pause screen between blocks")},
        {QStringLiteral("congruent=") + number(protocol.congruentShare),
         QStringLiteral("share of the analysed trials whose word names the ink")},
        {QStringLiteral("neutral=") + number(protocol.neutralShare),
         QStringLiteral("share whose word names no colour (0: none)")},
        {QStringLiteral("practice=%1").arg(protocol.practiceTrials),
         QStringLiteral("practice trials with ○/× feedback, not analysed")},
        {QStringLiteral("fixation_ms=%1").arg(protocol.fixationMs), QStringLiteral("a \"＋\" before each word")},
        {QStringLiteral("blank_ms=%1").arg(protocol.blankMs), QStringLiteral("an empty panel after each answer")},
        {QStringLiteral("deadline_ms=%1").arg(protocol.deadlineMs),
         QStringLiteral("no answer by then: recorded as a time-out, next trial")},
        {QStringLiteral("output=") + protocol.outputFolder,
         QStringLiteral("folder for the files; empty: the player's documents folder, pekarun/")},
    };
    QString text = QStringLiteral("[protocol]\n");
    for (const auto &[setting, comment] : lines) {
        // leftJustified() pads but does not cut: `trials=96` gets 11 blanks, a setting of 20
        // characters or more none. The blank before the ; is what lets withoutComment find the
        // comment again.
        text += comment.isEmpty() ? setting : setting.leftJustified(20) + QStringLiteral(" ; ") + comment;
        text += u'\n';
    }
    return text.toUtf8();
}

std::optional<QString> saveProtocolFile(const QString &path, const Protocol &protocol)
{
    // Checking first also keeps out an output folder whose text would be read back as a comment or
    // a second line.
    if (const std::optional<QString> error = protocolError(protocol))
        return error;
    return saveWholeFile(path, protocolText(protocol));
}

} // namespace pekarun
