// What a Matroska or WebM file holds that its demuxer reads whole as it
// opens, judged before the demuxer is let at it: its attachments (fonts,
// cover pictures), which the library keeps several copies of in memory for
// each demuxer that opens the file.
#pragma once

#include <cstdint>

struct MatroskaFacts {
    // The segment's elements could not be walked within a bounded count.
    bool unreadable = false;
    // The attachments' bytes, wherever they lie: in the segment's elements
    // as they come, and where its seek heads point.
    std::uint64_t attachmentBytes = 0;
};

// Reads the top level of the Matroska file open at `fd`, from its first byte
// and without moving the descriptor's position.
MatroskaFacts ReadMatroskaFacts(int fd);
