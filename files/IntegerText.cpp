/*
 * Turns a text into a 32-bit integer, or into nothing. integerFromText drops leading blanks, picks
 * a base from the prefix and hands the rest to hexadecimal or decimal. Both accept digits to the
 * very end, so a trailing blank gives nothing.
 */
#include "IntegerText.h"

#include "FileText.h"

#include <limits>

namespace pekarun {

namespace {

int hexDigitValue(QChar character)
{
    const char16_t unit = character.unicode();
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

std::optional<qint32> hexadecimal(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint32 pattern = 0;
    for (const QChar digit : digits) {
        const int value = hexDigitValue(digit);
        // Tested before the shift: above 0x0FFFFFFF the top four bits are in use, and one more
        // digit would push them out. Leading zeros cost nothing, so "000000001F" is still 31.
        if (value < 0 || pattern > 0x0FFFFFFFu)
            return std::nullopt;
        pattern = pattern << 4 | quint32(value);
    }
    // The bits are kept and the sign follows from them: "FFFFFFFF" gives -1.
    return qint32(pattern);
}

std::optional<qint32> decimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // 64 bits, because the negative limit 2147483648 is one more than qint32 holds.
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    qint64 magnitude = 0;
    for (const QChar digit : text) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (digit.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<qint32> integerFromText(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front().unicode()))
        text = text.sliced(1);
    // A sign before a prefix is not skipped: "-$10" reaches decimal, which fails at the '$'.
    if (text.startsWith(u'$') || text.startsWith(u'x', Qt::CaseInsensitive))
        return hexadecimal(text.sliced(1));
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        return hexadecimal(text.sliced(2));
    return decimal(text);
}

} // namespace pekarun
