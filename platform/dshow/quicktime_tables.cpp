#include "dshow/quicktime_tables.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "dshow/movie_limits.h"
#include "dshow/quicktime_boxes.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The boxes the demuxer descends into within a track, reading every table
// it finds in any of them as the track's own (user data and the like too).
bool TrackContainer(std::string_view kind) {
    for (const std::string_view container : {"edts", "mdia", "minf", "stbl", "dinf", "udta", "tref", "sinf", "schi", "mvex", "ilst"})
        if (kind == container) return true;
    return false;
}

// Boxes whose contents the demuxer reads as fields before boxes of its
// own (sample descriptions, metadata, sound settings): their boxes may lie
// at any place within, so every place is tried.
bool FieldsThenBoxes(std::string_view kind) { return kind == "stsd" || kind == "meta" || kind == "wave"; }

// The kinds of box whose contents count for the track's index.
bool TableKind(std::string_view kind) {
    for (const std::string_view table : {"stts", "ctts", "stss", "stps", "stsc", "stco", "co64", "stsz", "stz2", "sbgp",
                                         "elst", "hdlr", "stsd"})
        if (kind == table) return true;
    return false;
}

void ForEachInTrack(BoxSpan track, const std::function<void(std::string_view, BoxSpan)>& visit);

// Every box of a table's kind that starts anywhere within `span` and fits in it.
void ForEachBoxAnywhere(BoxSpan span, const std::function<void(std::string_view, BoxSpan)>& visit) {
    for (std::size_t at = 0; at + 8 <= span.size; ++at) {
        const std::string_view kind(reinterpret_cast<const char*>(span.data + at + 4), 4);
        if (!TableKind(kind)) continue;
        const std::uint64_t size = ReadBigEndian32(span.data + at);
        if (size < 8 || size > span.size - at) continue;
        visit(kind, BoxSpan{span.data + at + 8, static_cast<std::size_t>(size - 8)});
    }
}

// Each box within a track that the demuxer reads, in its order, in
// whichever of the track's containers it lies.
void ForEachInTrack(BoxSpan track, const std::function<void(std::string_view, BoxSpan)>& visit) {
    ForEachBox(track, [&](std::string_view kind, BoxSpan inside) {
        if (TrackContainer(kind)) {
            ForEachInTrack(inside, visit);
            return;
        }
        visit(kind, inside);
        if (FieldsThenBoxes(kind)) ForEachBoxAnywhere(inside, visit);
    });
}

// The last box of a kind within a track (the demuxer keeps the last of each
// table it reads).
BoxSpan LastInTrack(BoxSpan track, std::string_view type) {
    BoxSpan found;
    ForEachInTrack(track, [&](std::string_view kind, BoxSpan inside) {
        if (kind == type) found = inside;
    });
    return found;
}

// Whether a sample table's entry count claims more than its box holds. The
// demuxer sizes the table by the count and reads that many entries, past
// the box's end into whatever follows, to the end of the file; a real
// file's tables fit in their boxes.
bool TableOverrunsItsBox(std::string_view kind, BoxSpan box) {
    // A sample description's entries are read each to its own end, boxes
    // and all (sample tables too), whatever the description's end: an entry
    // that runs past it has the demuxer read on into what follows. Past
    // 1,024 entries, or more than the box holds, the demuxer reads none.
    if (kind == "stsd") {
        const std::uint64_t entries = box.size < 8 ? 0 : ReadBigEndian32(box.data + 4);
        if (entries == 0 || entries > box.size / 8 || entries > 1024) return false;
        std::uint64_t at = 8;
        for (std::uint64_t entry = 0; entry < entries; ++entry) {
            if (at + 8 > box.size) return true;
            const std::uint64_t size = ReadBigEndian32(box.data + at);
            if (size < 8) return false;  // the demuxer refuses the description
            if (size > box.size - at) return true;
            at += size;
        }
        return false;
    }
    struct Table {
        std::string_view kind;
        std::size_t countAt;      // after the version and flags, and any fields before the count
        std::uint64_t entryBits;  // 0: the entries' width is the box's own field
    };
    static constexpr Table kTables[] = {{"stts", 4, 64}, {"ctts", 4, 64}, {"stss", 4, 32}, {"stps", 4, 32},
                                        {"stsc", 4, 96}, {"stco", 4, 32}, {"co64", 4, 64}, {"stsz", 8, 32},
                                        {"stz2", 8, 0},  {"sbgp", 8, 64}};
    for (const Table& table : kTables) {
        if (kind != table.kind) continue;
        // A grouping of version 1 has one field more before its count.
        const std::size_t countAt = table.countAt + (kind == "sbgp" && box.size > 0 && box.data[0] == 1 ? 4 : 0);
        if (box.size < countAt + 4) return true;
        std::uint64_t bits = table.entryBits;
        if (kind == "stz2") bits = box.data[7];
        if (kind == "stsz" && ReadBigEndian32(box.data + 4) != 0) bits = 0;  // one size for all: no entries
        const std::uint64_t entries = ReadBigEndian32(box.data + countAt);
        return (entries * bits + 7) / 8 > box.size - countAt - 4;
    }
    return false;
}

// The runs of a time-to-sample table (count, duration) its size holds.
std::uint64_t TimeRuns(BoxSpan stts) {
    return stts.size < 8 ? 0 : std::min<std::uint64_t>(ReadBigEndian32(stts.data + 4), (stts.size - 8) / 8);
}

// The samples of a track timed before `time` (in its own ticks), from its
// time-to-sample runs (count, duration).
std::uint64_t SamplesBefore(BoxSpan stts, std::uint64_t time) {
    const std::uint64_t runs = TimeRuns(stts);
    std::uint64_t samples = 0, at = 0;
    for (std::uint64_t run = 0; run < runs && at < time; ++run) {
        const std::uint64_t count = ReadBigEndian32(stts.data + 8 + run * 8), duration = ReadBigEndian32(stts.data + 12 + run * 8);
        std::uint64_t end = 0;
        if (duration != 0 && (__builtin_add_overflow(at, count * duration, &end) || end >= time))
            return samples + (time - at + duration - 1) / duration;
        at = end > at ? end : at;
        samples += count;
    }
    return samples;
}

// The samples from the last key frame at or before `sample` (numbered from
// 0) to it. The demuxer walks the key frame table in step with the samples,
// so it stops at an entry out of order; a track without the table has only
// key frames.
std::uint64_t SamplesFromKeyFrame(BoxSpan stss, std::uint64_t sample) {
    if (stss.data == nullptr) return 0;
    const std::uint64_t entries = stss.size < 8 ? 0 : std::min<std::uint64_t>(ReadBigEndian32(stss.data + 4), (stss.size - 8) / 4);
    std::uint64_t last = 0;  // no key frame before it: the track's start
    for (std::uint64_t i = 0, previous = 0; i < entries; ++i) {
        const std::uint64_t key = ReadBigEndian32(stss.data + 8 + i * 4);
        if (key <= previous || key - 1 > sample) break;
        last = key - 1;
        previous = key;
    }
    return sample - last;
}

// A sample description's format that the demuxer takes for sound whatever
// the track's handler says (it makes the track a sound track).
bool SoundFormat(std::string_view format) {
    static const AVCodecTag* const tags[] = {avformat_get_mov_audio_tags(), nullptr};
    const unsigned tag = static_cast<unsigned char>(format[0]) | static_cast<unsigned char>(format[1]) << 8 |
                         static_cast<unsigned char>(format[2]) << 16 | static_cast<unsigned>(static_cast<unsigned char>(format[3])) << 24;
    return av_codec_get_id(tags, tag) != AV_CODEC_ID_NONE || format.substr(0, 2) == "ms" || format.substr(0, 2) == "TS";
}

// The fewest samples of a chunk that one entry of the chunk road holds, for
// a sound whose frames are of `frameSamples` (0: none said): 1,024 samples
// or a whole number of frames up to it, or, for frames of 160 samples and
// more, one frame.
std::uint64_t SamplesPerChunkEntry(std::uint64_t frameSamples) {
    if (frameSamples >= 160) return frameSamples;
    if (frameSamples > 1) return 1024 / frameSamples * frameSamples;
    return 1024;
}

// What a track's tables claim, every table of a kind counted, wherever the
// demuxer reads it in the track: it keeps the last of each kind it reads
// (and of the two kinds of sample-size table), so the largest claim of any
// is what it may build from.
struct TrackClaims {
    std::uint64_t samples = 0;          // the size tables' counts
    std::uint64_t chunks = 0;           // the chunk-offset tables' counts
    std::uint64_t samplesPerChunk = 1;  // the sample-to-chunk runs' counts
    std::uint64_t samplesPerEntry = 1024;
    bool soundHandler = false, otherHandler = false, soundFormat = false;
    bool tickTimes = false;   // a time table of one run of a tick a sample
    bool otherTimes = false;  // a time table of another kind
    std::uint64_t followedEdits = 0;  // the edits that list samples (not empty ones), of the longest list
};

// The demuxer clips a time-table duration beyond this to one tick.
constexpr std::uint64_t kMostTickDuration = 0xFFFFFFFFu - 48000 * 10;

TrackClaims ClaimsOf(BoxSpan track) {
    TrackClaims claims;
    bool timed = false;
    ForEachInTrack(track, [&](std::string_view kind, BoxSpan box) {
        if ((kind == "stsz" || kind == "stz2") && box.size >= 12) {
            claims.samples = std::max<std::uint64_t>(claims.samples, ReadBigEndian32(box.data + 8));
        } else if ((kind == "stco" || kind == "co64") && box.size >= 8) {
            claims.chunks = std::max<std::uint64_t>(claims.chunks, ReadBigEndian32(box.data + 4));
        } else if (kind == "stsc" && box.size >= 8) {
            const std::uint64_t runs = std::min<std::uint64_t>(ReadBigEndian32(box.data + 4), (box.size - 8) / 12);
            for (std::uint64_t run = 0; run < runs; ++run)
                claims.samplesPerChunk = std::max<std::uint64_t>(claims.samplesPerChunk, ReadBigEndian32(box.data + 12 + run * 12));
        } else if (kind == "stts") {
            timed = true;
            const bool oneTick = TimeRuns(box) == 1 && ReadBigEndian32(box.data + 4) == 1 &&
                                 (ReadBigEndian32(box.data + 12) == 1 || ReadBigEndian32(box.data + 12) > kMostTickDuration);
            (oneTick ? claims.tickTimes : claims.otherTimes) = true;
        } else if (kind == "hdlr" && box.size >= 12) {
            const std::string_view type(reinterpret_cast<const char*>(box.data + 8), 4);
            if (type == "soun") claims.soundHandler = true;
            if (type == "vide" || type == "subp" || type == "clcp") claims.otherHandler = true;
        } else if (kind == "stsd" && box.size >= 8) {
            // The entries: a sound description's frames are of a count its
            // version 1 or 2 fields say, or that its format implies (every
            // entry is looked at: the track's kind may be settled later).
            ForEachBox(BoxSpan{box.data + 8, box.size - 8}, [&](std::string_view format, BoxSpan entry) {
                claims.soundFormat = claims.soundFormat || SoundFormat(format);
                std::vector<std::uint64_t> frameSamples;
                if (format == "MAC3" || format == "MAC6") frameSamples.push_back(6);
                if (format == "ima4") frameSamples.push_back(64);
                if (format == "agsm" || format == "Qclp" || format == "sqcp") frameSamples.push_back(160);
                const unsigned version = entry.size >= 10 ? ReadBigEndian32(entry.data + 6) & 0xFFFF : 0;
                if (version == 1 && entry.size >= 32) frameSamples.push_back(ReadBigEndian32(entry.data + 28));
                if (version == 2 && entry.size >= 64) frameSamples.push_back(ReadBigEndian32(entry.data + 60));
                for (const std::uint64_t samples : frameSamples)
                    claims.samplesPerEntry = std::min(claims.samplesPerEntry, SamplesPerChunkEntry(samples));
            });
        } else if (kind == "elst" && box.size >= 8) {
            // The demuxer takes as many edits as the box holds, whatever
            // its count says.
            const bool wide = box.data[0] == 1;
            const std::size_t entrySize = wide ? 20 : 12;
            const std::uint64_t entries = (box.size - 8) / entrySize;
            std::uint64_t followed = 0;
            for (std::uint64_t i = 0; i < entries && i <= kMaxEditListEntries; ++i) {
                const unsigned char* entry = box.data + 8 + i * entrySize;
                const std::int64_t mediaTime = wide ? static_cast<std::int64_t>(ReadBigEndian64(entry + 8))
                                                    : static_cast<std::int32_t>(ReadBigEndian32(entry + 4));
                followed += mediaTime != -1;
            }
            claims.followedEdits = std::max(claims.followedEdits, followed);
        }
    });
    if (!timed) claims.otherTimes = true;
    return claims;
}

// The entries the demuxer's index lists for a track: one for each sample;
// or, for sound timed a tick a sample (uncompressed), the chunk road: for
// each chunk, one for each 1,024 of the samples its run claims (or each
// frame). Where the tables leave the road open, the larger counts.
std::uint64_t TrackIndexEntries(const TrackClaims& claims) {
    const bool sound = claims.soundHandler || claims.soundFormat;
    const bool onlySound = sound && !claims.otherHandler;
    const std::uint64_t perChunk = (claims.samplesPerChunk + claims.samplesPerEntry - 1) / claims.samplesPerEntry;
    const std::uint64_t chunkRoad = sound && claims.tickTimes ? claims.chunks * perChunk : 0;
    const std::uint64_t sampleRoad = !onlySound || claims.otherTimes ? claims.samples : 0;
    return std::max(chunkRoad, sampleRoad);
}

}  // namespace

void ForEachBox(BoxSpan span, const std::function<void(std::string_view, BoxSpan)>& visit) {
    for (std::size_t at = 0; at + 8 <= span.size;) {
        std::uint64_t size = ReadBigEndian32(span.data + at);
        std::size_t header = 8;
        if (size == 1) {
            if (at + 16 > span.size) return;
            size = ReadBigEndian64(span.data + at + 8);
            header = 16;
        } else if (size == 0) {
            size = span.size - at;
        }
        if (size < header) return;
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(span.size - at, size));
        visit(std::string_view(reinterpret_cast<const char*>(span.data + at + 4), 4),
              BoxSpan{span.data + at + header, end - header});
        at += end;
    }
}

namespace {

// Each box of a kind that starts anywhere in the index, cut to the index's
// end as the demuxer cuts a box to its parent's.
void ForEachBoxOfKind(const std::vector<unsigned char>& index, std::string_view type,
                      const std::function<void(BoxSpan)>& visit) {
    for (std::size_t at = 0; at + 8 <= index.size(); ++at) {
        if (std::memcmp(index.data() + at + 4, type.data(), 4) != 0) continue;
        std::uint64_t size = ReadBigEndian32(index.data() + at);
        std::size_t header = 8;
        if (size == 1) {
            if (at + 16 > index.size()) continue;
            size = ReadBigEndian64(index.data() + at + 8);
            header = 16;
        } else if (size == 0) {
            size = index.size() - at;
        }
        if (size < header) continue;
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(index.size() - at, size));
        visit(BoxSpan{index.data() + at + header, end - header});
    }
}

}  // namespace

QuickTimeTables ReadQuickTimeTables(const std::vector<unsigned char>& index) {
    QuickTimeTables tables;
    // The demuxer reads a track at the top level or within a movie's box,
    // and a movie's box within others: every track wherever it lies counts.
    ForEachBoxOfKind(index, "trak", [&](BoxSpan track) {
        const TrackClaims claims = ClaimsOf(track);
        const std::uint64_t entries = TrackIndexEntries(claims);
        tables.indexSamples += entries;
        // Each edit that is not empty has the demuxer list again the
        // entries it spans, at most all of them.
        tables.editedIndexSamples += entries * std::max<std::uint64_t>(claims.followedEdits, 1);
        ForEachInTrack(track, [&](std::string_view inner, BoxSpan box) {
            if (TableOverrunsItsBox(inner, box)) tables.tableOverrun = true;
            if (inner == "elst" && box.size >= 8 && (box.size - 8) / (box.data[0] == 1 ? 20 : 12) > kMaxEditListEntries)
                tables.longEditList = true;
        });
        const BoxSpan elst = LastInTrack(track, "elst");
        if (elst.data == nullptr) return;
        ++tables.editLists;
        const BoxSpan stts = LastInTrack(track, "stts"), stss = LastInTrack(track, "stss");
        if (elst.size < 8) return;
        const bool wide = elst.data[0] == 1;  // 64-bit durations and times
        const std::size_t entrySize = wide ? 20 : 12;
        // A longer list is not followed at all.
        const std::uint64_t edits = std::min<std::uint64_t>((elst.size - 8) / entrySize, kMaxEditListEntries);
        for (std::uint64_t i = 0; i < edits; ++i) {
            const unsigned char* entry = elst.data + 8 + i * entrySize;
            const std::int64_t mediaTime = wide ? static_cast<std::int64_t>(ReadBigEndian64(entry + 8))
                                                : static_cast<std::int32_t>(ReadBigEndian32(entry + 4));
            if (mediaTime < 0) continue;  // an empty edit decodes nothing
            const std::uint64_t sample = SamplesBefore(stts, static_cast<std::uint64_t>(mediaTime));
            tables.forcedSamples += SamplesFromKeyFrame(stss, sample);
        }
    });
    return tables;
}

std::uint64_t QuickTimeFragmentSamples(const std::vector<unsigned char>& index) {
    // A fragment's track runs: version and flags, then the count of the
    // samples they list, wherever the demuxer may meet them.
    std::uint64_t samples = 0;
    ForEachBoxOfKind(index, "trun", [&](BoxSpan run) {
        if (run.size >= 8) samples += ReadBigEndian32(run.data + 4);
    });
    return samples;
}
