// What a Matroska or WebM file makes its demuxer read and build as it opens
// the file and at its first seek, judged before the demuxer is let at it:
// the elements it reads whole (attachments, codec data, tags), which the
// library keeps copies of, and the cue points it lists in its index, each
// inserted where its time belongs (cues out of order move the entries after
// them, again and again). The demuxer reads the segment's top level up to
// its first cluster, then whatever lies where its seek heads point, seek
// heads among them, whatever each entry says lies there, and the cues the
// entries name at the first seek.
#pragma once

#include <cstdint>

struct MatroskaFacts {
    // The top level could not be judged: more elements than
    // kMaxTopLevelBoxes or seek entries than kMaxSeekTargets, or a top
    // level up to the first cluster of more than kMaxIndexBytes.
    bool unreadable = false;
    // The top level up to the first cluster is damaged, or has no cluster:
    // the demuxer would search the file byte by byte for elements (parsing
    // again those it had read), which nothing here judges.
    bool damaged = false;
    // The bytes of the elements read whole (attachments, codec data, tags),
    // wherever they lie.
    std::uint64_t wholeBytes = 0;
    // The positions of the cue points the demuxer lists, all cues together,
    // and an upper bound of the entries moved to insert the points that come
    // before the times of points already listed.
    std::uint64_t cuePositions = 0;
    std::uint64_t cueMoves = 0;
};

// Reads the top level of the Matroska file open at `fd`, from its first byte
// and without moving the descriptor's position.
MatroskaFacts ReadMatroskaFacts(int fd);
