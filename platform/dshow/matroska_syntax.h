// The elements of a Matroska file that its demuxer reads as it opens the
// file, each as the demuxer takes it where it lies: what an element is
// depends on its parent, and an element its parent does not list is
// skipped. Their ids and kinds are the format's.
#pragma once

#include <cstdint>

enum class EbmlKind : std::uint8_t {
    Skipped,  // known, not read (its size must be known)
    Number,   // an integer of up to 8 bytes
    Float,    // 0, 4 or 8 bytes
    Text,     // read whole, up to 16 MiB
    Binary,   // read whole, up to 256 MiB
    Master,   // holds the elements of its list
    Stop,     // a cluster: the demuxer's look at the top level ends
};

struct EbmlChild {
    std::uint32_t id = 0;  // 0 ends a list
    EbmlKind kind = EbmlKind::Skipped;
    int children = -1;  // a master's list
};

struct EbmlList {
    int parent = -1;  // the list of the master this list's master lies in
    EbmlChild children[32];
};

// The segment's top level is list 0.
const EbmlList& MatroskaSyntax(int list);
