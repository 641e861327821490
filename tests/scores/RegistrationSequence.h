#pragma once

#include "Ranking.h"

#include <QRandomGenerator>
#include <QString>

namespace pekarun::test {

struct Registration {
    AnswerStyle style;
    QString name;
    qint32 score;
    qint32 time;
};

// The index-th registration of a run, the same in the process that makes it and in
// the test that works out what it may have written.
inline Registration registrationOf(quint32 seed, int index)
{
    static const char16_t *const Names[] = {u"ソ表", u"ﾍﾟｶﾙﾝ", u"abcdefghijkl", u"", u"ぺかるんぺか", u"ゾ"};
    QRandomGenerator random(seed * 100003u + quint32(index));
    const QString name = QString::fromUtf16(Names[random.bounded(int(std::size(Names)))]);
    const AnswerStyle style = random.bounded(2) == 0 ? AnswerStyle::Words : AnswerStyle::Swatches;
    return {style, name, random.bounded(-5000, 6001), random.bounded(0, 6000)};
}

} // namespace pekarun::test
