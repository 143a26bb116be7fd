// What a QuickTime or MP4 file's tables make the demuxer do: an edit that
// starts after a track's key frame makes it list, and the decoder decode and
// drop, every sample from that key frame to the edit's start; every sample a
// track or a fragment's run lists costs an entry of the demuxer's index
// (uncompressed sound: every 1,024 samples of each chunk), and each edit
// lists again the entries it spans. The demuxer reads a track's tables
// wherever they lie within it and keeps the last of each kind; the index
// is counted from the largest claim of any, the edits from the last list.
#pragma once

#include <cstdint>
#include <vector>

struct QuickTimeTables {
    std::uint64_t forcedSamples = 0;  // decoded only to be dropped, all edits of all tracks
    int editLists = 0;                // found in their place, a track's "edts"
    std::uint64_t indexSamples = 0;   // listed in the demuxer's index, all tracks
    std::uint64_t editedIndexSamples = 0;  // the same with every track's edits followed
    bool longEditList = false;        // a track's list holds more than kMaxEditListEntries edits
    bool tableOverrun = false;        // a sample table whose count claims more than its box holds
};

// Reads the edit lists, sample tables, sample times and key frames of each
// track of an index (its top-level boxes but the media data, whole).
QuickTimeTables ReadQuickTimeTables(const std::vector<unsigned char>& index);
// The samples the fragments' runs in an index list.
std::uint64_t QuickTimeFragmentSamples(const std::vector<unsigned char>& index);
