// What the index of a QuickTime or MP4 file holds, judged before the
// demuxer is let at it: the demuxer builds everything the index claims
// (tables, edit lists, compressed headers, other files) as it opens the
// file, at a cost that only the claims bound.
#pragma once

#include <cstdint>

#include "dshow/movie_limits.h"

struct QuickTimeIndexFacts {
    // An index too large to judge within a bounded read: more than
    // kMaxIndexBytes of it, or more than kMaxTopLevelBoxes boxes.
    bool unreadable = false;
    // A compressed header, which the demuxer would inflate to any size.
    bool compressedHeader = false;
    // A data reference to another file (an alias or a named location).
    bool otherFile = false;
    // An edit list of more than kMaxEditListEntries edits.
    bool longEditList = false;
    // Edit lists whose edits force more than kMaxForcedSamples samples, or
    // that lie elsewhere than in their tracks.
    bool editsFarFromKeyFrames = false;
    // A sample table claiming more entries than its box holds, which the
    // demuxer would size by the claim and fill from what follows the box.
    bool tableOverrun = false;
    // The entries the demuxer's index would list, for the tracks and the
    // fragments' runs together, with the edit lists left out and followed.
    std::uint64_t indexSamples = 0;
    std::uint64_t editedIndexSamples = 0;
};

// Reads the index of the QuickTime or MP4 file open at `fd` (every
// top-level box but the media data, up to a bound), from its first byte and
// without moving the descriptor's position.
QuickTimeIndexFacts ReadQuickTimeIndexFacts(int fd);
