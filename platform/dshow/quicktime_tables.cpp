#include "dshow/quicktime_tables.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dshow/movie_limits.h"
#include "dshow/quicktime_boxes.h"

namespace {

// The boxes the demuxer descends into within a track: the tables it reads
// from any of them.
bool TrackContainer(std::string_view kind) {
    return kind == "edts" || kind == "mdia" || kind == "minf" || kind == "stbl";
}

// Each box within a track that the demuxer reads, in its order, in
// whichever of the track's containers it lies.
void ForEachInTrack(BoxSpan track, const std::function<void(std::string_view, BoxSpan)>& visit) {
    ForEachBox(track, [&](std::string_view kind, BoxSpan inside) {
        if (TrackContainer(kind)) {
            ForEachInTrack(inside, visit);
        } else {
            visit(kind, inside);
        }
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

// The last box of a kind directly within a box.
BoxSpan LastChild(BoxSpan span, std::string_view type) {
    BoxSpan found;
    ForEachBox(span, [&](std::string_view kind, BoxSpan inside) {
        if (kind == type) found = inside;
    });
    return found;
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

// The entries the demuxer's index lists for a track: one for each sample,
// or, for sound timed a tick a sample (uncompressed), one for each chunk
// and for each 1024 samples of it.
std::uint64_t TrackIndexSamples(BoxSpan track) {
    BoxSpan sizes = LastInTrack(track, "stsz");
    if (sizes.data == nullptr) sizes = LastInTrack(track, "stz2");
    const std::uint64_t samples = sizes.size >= 12 ? ReadBigEndian32(sizes.data + 8) : 0;
    // The media's handler (a QuickTime file's "minf" has a data handler too).
    const BoxSpan handler = LastChild(LastChild(track, "mdia"), "hdlr"), stts = LastInTrack(track, "stts");
    const bool sound = handler.size >= 12 && std::memcmp(handler.data + 8, "soun", 4) == 0;
    if (!sound || TimeRuns(stts) != 1 || ReadBigEndian32(stts.data + 12) != 1) return samples;
    BoxSpan chunks = LastInTrack(track, "stco");
    if (chunks.data == nullptr) chunks = LastInTrack(track, "co64");
    const std::uint64_t chunkCount = chunks.size >= 8 ? ReadBigEndian32(chunks.data + 4) : 0;
    return ReadBigEndian32(stts.data + 8) / 1024 + chunkCount;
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

QuickTimeTables ReadQuickTimeTables(const std::vector<unsigned char>& movie) {
    QuickTimeTables tables;
    ForEachBox(BoxSpan{movie.data(), movie.size()}, [&](std::string_view kind, BoxSpan track) {
        if (kind != "trak") return;
        tables.indexSamples += TrackIndexSamples(track);
        ForEachInTrack(track, [&](std::string_view inner, BoxSpan box) {
            if (TableOverrunsItsBox(inner, box)) tables.tableOverrun = true;
        });
        const BoxSpan elst = LastInTrack(track, "elst");
        if (elst.data == nullptr) return;
        ++tables.editLists;
        const BoxSpan stts = LastInTrack(track, "stts"), stss = LastInTrack(track, "stss");
        if (elst.size < 8) return;
        const bool wide = elst.data[0] == 1;  // 64-bit durations and times
        const std::size_t entrySize = wide ? 20 : 12;
        // A longer list is not followed at all.
        const std::uint64_t entries = std::min<std::uint64_t>(
            {ReadBigEndian32(elst.data + 4), (elst.size - 8) / entrySize, std::uint64_t{kMaxEditListEntries}});
        for (std::uint64_t i = 0; i < entries; ++i) {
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

std::uint64_t QuickTimeFragmentSamples(const std::vector<unsigned char>& fragment) {
    // A fragment's track runs ("trun" in "traf"): version and flags, then
    // the count of the samples they list.
    std::uint64_t samples = 0;
    ForEachBox(BoxSpan{fragment.data(), fragment.size()}, [&](std::string_view kind, BoxSpan trackFragment) {
        if (kind != "traf") return;
        ForEachBox(trackFragment, [&](std::string_view inner, BoxSpan run) {
            if (inner == "trun" && run.size >= 8) samples += ReadBigEndian32(run.data + 4);
        });
    });
    return samples;
}
