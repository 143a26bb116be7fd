// What a QuickTime or MP4 file's tables make the demuxer do: an edit that
// starts after a track's key frame makes it list, and the decoder decode and
// drop, every sample from that key frame to the edit's start; every sample a
// track or a fragment's run lists costs an entry of the demuxer's index.
// Where a track holds a table twice, the demuxer keeps the last it reads,
// and so do these.
#pragma once

#include <cstdint>
#include <vector>

struct QuickTimeTables {
    std::uint64_t forcedSamples = 0;  // decoded only to be dropped, all edits of all tracks
    int editLists = 0;                // found in their place, a track's "edts"
    std::uint64_t indexSamples = 0;   // listed in the demuxer's index, all tracks
    bool tableOverrun = false;        // a sample table whose count claims more than its box holds
};

// Reads the edit lists, sample tables, sample times and key frames of each
// track of a "moov" box's contents.
QuickTimeTables ReadQuickTimeTables(const std::vector<unsigned char>& movie);
// The samples the runs of a fragment (a "moof" box's contents) list.
std::uint64_t QuickTimeFragmentSamples(const std::vector<unsigned char>& fragment);
