#pragma once

#include "WordSet.h"

#include <QString>

#include <optional>

namespace pekarun {

/// How a measurement runs, as a teacher or student writes it in a protocol
/// file. Every member starts at its default, which a file leaving the key out
/// keeps.
struct Protocol {
    QString name = QStringLiteral("stroop-kanji");
    WordScript words = WordScript::Kanji;
    /// Analysed trials; practice trials come on top.
    int trials = 96;
    /// A pause screen stands between two blocks.
    int blocks = 2;
    /// Shares of the analysed trials whose word names the ink and whose word
    /// names no colour; the rest are incongruent.
    double congruentShare = 0.5;
    double neutralShare = 0.25;
    /// Trials before the analysed ones, with right/wrong feedback, not analysed.
    int practiceTrials = 8;
    int fixationMs = 500;
    int blankMs = 500;
    /// A trial without an answer by then is recorded as a time-out.
    int deadlineMs = 3000;
    /// Where the files go; empty: the folder pekarun in the player's documents.
    QString outputFolder;

    bool operator==(const Protocol &) const = default;
};

/// The first rule the protocol breaks, in plain Japanese naming the key as a
/// protocol file spells it; nothing when it keeps them all.
std::optional<QString> protocolError(const Protocol &protocol);

/// The folder the files go to: the protocol's own, taken from protocolFolder
/// when relative, or the default one.
QString outputFolder(const Protocol &protocol, const QString &protocolFolder);

} // namespace pekarun
