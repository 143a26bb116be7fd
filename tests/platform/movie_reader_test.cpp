// The movie reader on files made to cost what no movie should: parameter
// sets claiming frames of 64 megapixels in a file of kilobytes, in the
// decoder configuration or in the stream itself, pictures whose references
// could not fit, edit lists of thousands of edits or of edits that each
// force a long decode, indexes and cues the demuxer would build beyond any
// movie's, attachments wherever the demuxer finds them. Each is read in a
// child process of its own, whose memory is measured and which is stopped
// if it runs on, and what the library built is held to what the judge of
// indexes counted; each is opened by the player too, with the movie
// checker, which holds the caller to the open's budget; and files the judge
// cannot foresee are refused by the checker. The ordinary edit lists of
// real files keep their timing.
#include <fcntl.h>
#include <time.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "dshow/matroska_index.h"
#include "dshow/media_reader.h"
#include "dshow/movie_index_check.h"
#include "dshow/movie_player.h"
#include "dshow/quicktime_index.h"
#include "hostile_movies.h"
#include "movie_boxes.h"
#include "movie_writer.h"
#include "platform/backend.h"
#include "platform/dshow.h"
#include "platform/kernel.h"
#include "platform/movie_checker.h"
#include "support/child_run.h"
#include "support/temp_dir.h"

namespace {

// A 2-second MP4 movie (H.264 and AAC) at 25 frames a second.
std::string SmallMp4(const TempDir& dir) {
    TestMovieSpec spec;
    spec.container = "mp4";
    spec.frames = 50;
    spec.framesPerSecond = 25;
    return WriteTestMovie(dir.str() + "/plain.mp4", spec) ? dir.Read("plain.mp4") : std::string();
}

using EditsOf = std::function<std::vector<Mp4Edit>(const Mp4Track&)>;

EditsOf Repeated(int count, const std::function<Mp4Edit(const Mp4Track&, int)>& edit) {
    return [=](const Mp4Track& track) {
        std::vector<Mp4Edit> edits;
        for (int i = 0; i < count; ++i) edits.push_back(edit(track, i));
        return edits;
    };
}

QuickTimeIndexFacts IndexFacts(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const QuickTimeIndexFacts facts = ReadQuickTimeIndexFacts(fd);
    ::close(fd);
    return facts;
}

// Whether the library built more than the judge of indexes counted, or the
// judge let through more than the limits, in any open or seek so far.
bool g_judgeDisagreed = false;

void HoldJudgeToLibrary(const MovieIndexReport& report) {
    const bool judged = report.judgedEntries != UINT64_MAX;
    if ((judged && report.builtEntries > report.judgedEntries + report.readingEntries) ||
        (judged && report.judgedEntries > std::max(kMaxIndexSamples, kMaxCuePositions)) ||
        (report.judgedWholeBytes != UINT64_MAX &&
         (report.keptAttachmentBytes > report.judgedWholeBytes || report.judgedWholeBytes > kMaxAttachmentBytes)))
        g_judgeDisagreed = true;
}

// The processor time, in seconds, that a child reading a file may use: far
// above what reading any of these files needs (under a second; some 8 s of
// an instrumented build's), where a demuxer following them took minutes.
constexpr int kReadingGuardSeconds = 60;

// The picture (or the sound) of `path` opened, its first frame decoded and
// a seek made (where a Matroska file's cues after its clusters are read):
// 1 when the frame came, 0 when the file was refused, -1 when no frame
// came, -2 when the library built more than the judge of indexes counted,
// 2 when a seek a second past `longest` (100 ns; 0: none) finds a frame
// after it.
// The open may take the guard's time: the work is judged by the guard, not
// by the movie's own half second at its open, which a slower processor (or
// an instrumented build) spends on a long index that a quick one reads in
// a hundredth of it.
int OpenAndTakeAFrame(const std::string& path, MediaKind kind = MediaKind::Video, LONGLONG longest = 0) {
    SetMovieIndexObserver(HoldJudgeToLibrary);
    g_judgeDisagreed = false;
    MovieBudget::Limits limits;
    limits.openNanoseconds = std::int64_t{kReadingGuardSeconds} * 1'000'000'000;
    const auto budget = std::make_shared<MovieBudget>(path, limits);
    const MovieBudget::Work work(*budget);
    MediaReader reader;
    if (!reader.Open(path, kind, budget)) return g_judgeDisagreed ? -2 : 0;
    const bool frame = reader.Next() != nullptr;
    reader.Seek(5000000);
    const bool tooLong =
        longest > 0 && reader.Seek(longest + 10'000'000) && reader.Next() != nullptr && reader.FrameTime() > longest;
    if (g_judgeDisagreed) return -2;
    if (tooLong) return 2;
    return frame ? 1 : -1;
}

// `path` opened by the player, with the movie checker, as a program opens
// a movie: 1 when it opened, 0 when it was refused with its reason in the
// movie notes, -3 when the caller and the checker together took more
// processor time than the open's budget (and a margin for the checker's
// look at its time), -4 when it was refused without a reason.
int OpenInPlayer(const std::string& path) {
    PlatformSelectBackend(PlatformBackend::Headless);
    const std::int64_t before = ThreadProcessorNanoseconds();
    const bool opened = MoviePlayer::Open(path, true) != nullptr;
    const std::int64_t caller = ThreadProcessorNanoseconds() - before;
    const MovieCheckStats check = PlatformLastMovieCheck();
    if (caller + check.checkNanoseconds > MovieBudgetLimits{}.openNanoseconds + 250'000'000) return -3;
    bool noted = false;
    for (std::string line; PlatformTakeMovieNote(&line);) noted = noted || line.find(path) != std::string::npos;
    return opened ? 1 : noted ? 0 : -4;
}

// A small movie of a container, with sound, as the movie maker writes it.
std::string SmallMovie(const TempDir& dir, const char* container) {
    TestMovieSpec spec;
    spec.container = container;
    const std::string name = std::string("small.") + container;
    return WriteTestMovie(dir.str() + "/" + name, spec) ? dir.Read(name) : std::string();
}

// Gives a sample table a count of `count` entries of `bits` bits each,
// followed by the entries its box holds (`held`).
std::string TableClaiming(std::uint32_t count, int bits, std::size_t held, bool sizes) {
    std::string table(sizes ? 8 : 4, '\0');
    if (sizes) table[7] = static_cast<char>(bits);
    for (int shift = 24; shift >= 0; shift -= 8) table.push_back(static_cast<char>(count >> shift));
    return table + std::string(held, '\0');
}

// Media data of this many bytes, after whatever the file holds.
void AppendMediaData(std::string* file, std::uint32_t bytes) {
    std::string header;
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(bytes >> shift));
    file->append(header + "mdat" + std::string(bytes - 8, '\0'));
}

// The same picture (H.264 with its parameter sets in the stream) in an MPEG
// programme stream, whose demuxer finds its streams only as it reads, or in
// an AVI file.
std::string InBandH264(const TempDir& dir, const char* container) {
    TestMovieSpec spec;
    spec.container = container;
    spec.videoEncoder = "libx264";
    spec.framesPerSecond = 25;
    spec.frames = 10;
    spec.soundRate = 0;
    const std::string name = std::string("in-band.") + (std::string(container) == "mpeg" ? "mpg" : container);
    return WriteTestMovie(dir.str() + "/" + name, spec) ? dir.Read(name) : std::string();
}

// Matroska elements: 100,000 cue points in falling time order, before the
// clusters or after them; 20 MiB of attachments; a seek head's entries.
MatroskaAddition FallingCues(bool beforeClusters) {
    MatroskaAddition cues;
    cues.id = kMatroskaCues;
    cues.cuePoints = 100000;
    cues.falling = true;
    cues.beforeClusters = beforeClusters;
    return cues;
}

MatroskaAddition Attachments() {
    MatroskaAddition attachments;
    attachments.id = kMatroskaAttachments;
    attachments.contents = MatroskaAttachmentContents(20 << 20);
    return attachments;
}

MatroskaAddition SeekHead(std::vector<std::pair<std::uint32_t, int>> seeks, bool beforeClusters) {
    MatroskaAddition head;
    head.id = kMatroskaSeekHead;
    head.seeks = std::move(seeks);
    head.beforeClusters = beforeClusters;
    return head;
}

// Each file is read within the time a movie takes to open (here: far
// within the guard's processor time, where the demuxer following them took
// minutes) and 80 MB of memory over the reader's own,
// where following them took hundreds of megabytes. Parameter sets claiming
// more than the limits, wherever they lie, and pictures whose references
// could not fit in the bytes a movie's pictures may take are refused before
// a picture of them is made; long edit lists are not followed (of either
// version), and the movie plays. Indexes that claim more samples than the
// file could hold (counted as the demuxer builds its index: the chunk
// road of uncompressed sound, the last size table of either kind),
// compressed ones, ones too large to judge and tables that claim more
// entries than their boxes hold are refused before the demuxer builds from
// them; edits that would list more than that are not followed. Matroska
// files whose cue points out of order would move millions of entries, or
// that have more than 16 MiB read whole wherever the demuxer finds it, or a
// damaged top level the demuxer would search, are refused. Whatever opens,
// the library builds no more than the judge counted.
TEST(MovieReader, HostileFilesAreReadWithBoundedWorkAndMemory) {
    TempDir dir;
    const std::string plain = SmallMp4(dir);
    ASSERT_FALSE(plain.empty());
    const std::string programme = InBandH264(dir, "mpeg"), avi = InBandH264(dir, "avi");
    TestMovieSpec alacSpec;
    alacSpec.container = "mp4";
    alacSpec.soundEncoder = "alac";
    ASSERT_TRUE(WriteTestMovie(dir.str() + "/alac.mp4", alacSpec));
    const std::string alac = dir.Read("alac.mp4");
    TestMovieSpec fragmentedSpec;
    fragmentedSpec.container = "mp4";
    fragmentedSpec.fragmented = true;
    ASSERT_TRUE(WriteTestMovie(dir.str() + "/fragmented.mp4", fragmentedSpec));
    const std::string fragmented = dir.Read("fragmented.mp4");
    const auto AlacFrames = [](std::string* file) {
        const std::size_t config = file->find(std::string("\0\0\0\x24" "alac", 8));
        if (config == std::string::npos) return false;
        file->replace(config + 12, 4, std::string("\x01\0\0\0", 4));
        return true;
    };
    const std::string raw = SmallMovie(dir, "mov"), webm = SmallMovie(dir, "webm");
    // A minute of MPEG-4 pictures with 44.1 kHz PCM sound: 2,646,000 samples
    // of sound, listed chunk by chunk.
    TestMovieSpec minuteSpec;
    minuteSpec.container = "mov";
    minuteSpec.videoEncoder = "mpeg4";
    minuteSpec.frames = 600;
    minuteSpec.soundRate = 44100;
    ASSERT_TRUE(WriteTestMovie(dir.str() + "/minute.mov", minuteSpec));
    const std::string minute = dir.Read("minute.mov");
    // Renames a track's handler (the first that is `from`), or a sample
    // description's format.
    const auto Rename = [](std::string* file, const std::string& box, const std::string& from, const char* to) {
        for (std::size_t at = file->find(box); at != std::string::npos; at = file->find(box, at + 4)) {
            const std::size_t name = box == "hdlr" ? at + 12 : at;
            if (file->compare(name, 4, from) == 0) return file->replace(name, 4, to), true;
        }
        return false;
    };
    ASSERT_FALSE(programme.empty());
    ASSERT_FALSE(avi.empty());
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(webm.empty());
    struct Case {
        const char* name;
        std::function<bool(std::string*)> edit;
        int expected;
        const std::string* base = nullptr;  // the MP4 movie when null
        MediaKind kind = MediaKind::Video;
        LONGLONG longest = 0;  // where the stream ends at the latest, had its edits been followed
    };
    const std::string claim = H264SequenceParameterSet(8192, 8192, 3, 10);
    const Case cases[] = {
        {"an MPEG programme stream whose parameter sets claim 8192 x 8192",
         [&](std::string* file) { return SetInBandH264Sps(file, claim); }, 0, &programme},
        {"an AVI file whose parameter sets claim 8192 x 8192",
         [&](std::string* file) { return SetInBandH264Sps(file, claim); }, 0, &avi},
        {"claims 4096 x 4096 4:4:4 10-bit with 16 references in 64 KB",
         [](std::string* file) {
             // Padded so that the size is not beyond what the file could code.
             const bool set = SetMp4H264Sps(file, H264SequenceParameterSet(4096, 4096, 3, 10, 16));
             file->append(std::string("\0\1\0\0free", 8) + std::string(65536 - 8, '\0'));
             return set;
         },
         0},
        {"claims 8192 x 8192 4:4:4 10-bit",
         [](std::string* file) { return SetMp4H264Sps(file, H264SequenceParameterSet(8192, 8192, 3, 10)); }, 0},
        {"claims 15360 x 15360 4:4:4 10-bit",
         [](std::string* file) { return SetMp4H264Sps(file, H264SequenceParameterSet(15360, 15360, 3, 10)); }, 0},
        {"10,000 one-tick edits",
         [](std::string* file) {
             return SetMp4EditLists(file, Repeated(10000, [](const Mp4Track&, int i) {
                                        return Mp4Edit{1, i % 1000};
                                    }));
         },
         1},
        {"50,000 edits of the whole track",
         [](std::string* file) {
             return SetMp4EditLists(file, Repeated(50000, [](const Mp4Track& track, int) {
                                        return Mp4Edit{track.duration, 0};
                                    }));
         },
         1},
        {"50,000 edits of the whole track in lists of 64-bit entries",
         [](std::string* file) {
             return SetMp4EditLists(
                 file, Repeated(50000, [](const Mp4Track& track, int) { return Mp4Edit{track.duration, 0}; }), 1);
         },
         1},
        // Indexes the demuxer would build before anything looked at them.
        {"a compressed index that inflates to 100 MB",
         [](std::string* file) { return SetMp4CompressedIndex(file, 100 << 20); }, 0},
        {"a sound track of 40 million one-byte samples in kilobytes",
         [](std::string* file) { return SetMp4SampleCount(file, 40000000); }, 0},
        {"a text track of 40 million one-byte samples in kilobytes",
         [&](std::string* file) {
             return SetMp4SampleCount(file, 40000000) && Rename(file, "hdlr", "soun", "text") &&
                    Rename(file, "mp4a", "mp4a", "text");
         },
         0},
        {"a minute of MPEG-4 pictures and PCM sound", [](std::string*) { return true; }, 1, &minute},
        {"a minute of MPEG-4 pictures and PCM sound whose handler is named meta",
         [&](std::string* file) { return Rename(file, "hdlr", "soun", "meta"); }, 1, &minute},
        {"a fragment whose run claims 4 million samples of the default size",
         [](std::string* file) {
             const std::size_t run = file->find("trun");
             if (run == std::string::npos) return false;
             // No fields for each sample: where its data starts, then none.
             file->replace(run + 4, 8, std::string("\0\0\0\x01\0\x3D\x09\0", 8));
             return true;
         },
         0, &fragmented},
        {"a fragmented movie whose movie box runs over its fragments to the end of the file",
         [](std::string* file) {
             // The demuxer reads the fragments' runs inside the movie box.
             const std::size_t movie = file->find("moov");
             if (movie == std::string::npos || movie < 4) return false;
             const std::uint32_t size = static_cast<std::uint32_t>(file->size() - (movie - 4));
             for (int i = 0; i < 4; ++i) (*file)[movie - 4 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
             return true;
         },
         1, &fragmented},
        {"a chunk table claiming a million entries, what follows it read as them",
         [](std::string* file) {
             const std::size_t table = file->find("stco");
             if (table == std::string::npos) return false;
             file->replace(table + 8, 4, std::string("\0\x0F\x42\x40", 4));
             file->append(std::string("\0\x40\0\0" "mdat", 8) + std::string((4 << 20) - 8, '\0'));
             return true;
         },
         0},
        {"a key-frame table (stps) claiming a million entries, what follows read as them",
         [](std::string* file) {
             if (!AddMp4SampleTableBox(file, true, "stps", TableClaiming(1000000, 32, 4, false))) return false;
             AppendMediaData(file, 4 << 20);
             return true;
         },
         0},
        {"a compact size table (stz2) claiming a million entries, what follows read as them",
         [](std::string* file) {
             if (!AddMp4SampleTableBox(file, false, "stz2", TableClaiming(1000000, 16, 2, true))) return false;
             AppendMediaData(file, 4 << 20);
             return true;
         },
         0},
        // The demuxer's index as it builds it: uncompressed sound lists
        // each chunk's run in pieces of 1,024 samples (one run may claim
        // 2^31 - 1), the last size table of either kind counts, each edit
        // lists the samples it spans again.
        {"40 uncompressed sound tracks whose chunk's run claims 2^31 - 1 samples",
         [](std::string* file) { return SetMp4SoundTables(file, 1024, 1, 2147483647u) && AddMp4SoundTrackCopies(file, 39); },
         0, &raw},
        {"a size table of one sample, then a compact one of 3,000,000",
         [](std::string* file) {
             std::string compact = TableClaiming(3000000, 4, 1500000, true);
             return SetMp4SoundTables(file, 1, 1024, 1) && AddMp4SampleTableBox(file, false, "stz2", compact);
         },
         0},
        {"4 sound tracks of 262,000 samples with 16 edits of the whole track (not followed)",
         [](std::string* file) {
             const bool made = SetMp4SoundTables(file, 262000, 1024, 262000) && AddMp4SoundTrackCopies(file, 3) &&
                               SetMp4EditLists(file, [](const Mp4Track& track) {
                                   return std::vector<Mp4Edit>(16, Mp4Edit{track.duration, 0});
                               });
             file->append(std::string("\0\x20\0\0" "free", 8) + std::string((2 << 20) - 8, '\0'));
             return made;
         },
         1, nullptr, MediaKind::Video, 30'000'000},  // the 2 s picture listed 16 times lasts 32 s
        // What a Matroska file's demuxer reads: cue points (out of time
        // order each is inserted before those listed, moving them), and
        // what its seek entries point at, whatever they name.
        {"a Matroska file cut inside its first cluster's id",
         [](std::string* file) {
             const std::size_t cluster = file->find("\x1F\x43\xB6\x75");
             if (cluster == std::string::npos) return false;
             file->resize(cluster + 2);
             return true;
         },
         0, &webm},
        {"100,000 cue points in falling time order before the clusters",
         [](std::string* file) { return AddMatroskaElements(file, {FallingCues(true)}); }, 0, &webm},
        {"100,000 cue points in falling time order after the clusters",
         [](std::string* file) { return AddMatroskaElements(file, {FallingCues(false), SeekHead({{kMatroskaCues, 0}}, true)}); },
         0, &webm},
        {"100,000 cue points in time order after the clusters",
         [](std::string* file) {
             MatroskaAddition cues = FallingCues(false);
             cues.falling = false;
             return AddMatroskaElements(file, {cues, SeekHead({{kMatroskaCues, 0}}, true)});
         },
         1, &webm},
        {"20 MiB of attachments at the top level",
         [](std::string* file) {
             MatroskaAddition walked = Attachments();
             walked.beforeClusters = true;
             return AddMatroskaElements(file, {walked});
         },
         0, &webm},
        {"20 MiB of attachments named by a seek entry",
         [](std::string* file) { return AddMatroskaElements(file, {Attachments(), SeekHead({{kMatroskaAttachments, 0}}, true)}); },
         0, &webm},
        {"20 MiB of attachments behind a seek entry naming tags",
         [](std::string* file) { return AddMatroskaElements(file, {Attachments(), SeekHead({{kMatroskaTags, 0}}, true)}); }, 0,
         &webm},
        {"20 MiB of attachments behind a seek head a seek head points at",
         [](std::string* file) {
             return AddMatroskaElements(
                 file, {Attachments(), SeekHead({{kMatroskaAttachments, 0}}, false), SeekHead({{kMatroskaSeekHead, 1}}, true)});
         },
         0, &webm},
        {"20 MiB of attachments within tags whose first tag overruns them",
         [](std::string* file) {
             // The demuxer fails on the tag and searches on byte by byte.
             MatroskaAddition tags;
             tags.id = kMatroskaTags;
             tags.beforeClusters = true;
             const std::string hidden = MatroskaAttachmentContents(20 << 20);
             tags.contents = std::string("\x73\x73\x10\0\x10\0", 6) + "\x19\x41\xA4\x69\x01";
             for (int shift = 48; shift >= 0; shift -= 8) tags.contents.push_back(static_cast<char>(hidden.size() >> shift));
             tags.contents += hidden;
             return AddMatroskaElements(file, {tags});
         },
         0, &webm},
        // Indexes too large to judge: more boxes, or more bytes, than the
        // look at the index reads.
        {"100,001 boxes after the index",
         [](std::string* file) {
             for (int i = 0; i < 100001; ++i) file->append("\0\0\0\x08" "free", 8);
             return true;
         },
         0},
        {"33 MiB of index",
         [](std::string* file) {
             file->append(std::string("\x02\x10\0\x08" "free", 8) + std::string((33 << 20) - 8, '\0'));
             return true;
         },
         0},
        // A sound whose frames could be of 16 million samples (its decoder's
        // buffers would take hundreds of megabytes) is not decoded, not even
        // to probe it: the picture plays, the sound is refused.
        {"an ALAC sound allowing frames of 16 million samples", AlacFrames, 1, &alac},
        {"an ALAC sound allowing frames of 16 million samples, its sound", AlacFrames, 0, &alac, MediaKind::Audio},
    };
    // The reader's own cost, on the file as it was written.
    const std::string path = dir.str() + "/movie.mp4";
    dir.Write("movie.mp4", plain);
    const ChildRun ordinary = RunInChild(kReadingGuardSeconds, [&] { return OpenAndTakeAFrame(path); });
    ASSERT_TRUE(ordinary.finished);
    ASSERT_EQ(ordinary.result, 1);
    const ChildRun ordinaryPlayer = RunInChild(kReadingGuardSeconds, [&] { return OpenInPlayer(path); });
    ASSERT_EQ(ordinaryPlayer.result, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.base != nullptr ? *c.base : plain;
        ASSERT_TRUE(c.edit(&bytes));
        dir.Write("movie.mp4", bytes);
        const ChildRun run = RunInChild(kReadingGuardSeconds, [&] { return OpenAndTakeAFrame(path, c.kind); });
        ASSERT_TRUE(run.finished) << "still reading after " << kReadingGuardSeconds << " s of processor time";
        EXPECT_EQ(run.result, c.expected);
        EXPECT_LT(run.growthKb, ordinary.growthKb + 80 * 1024);
        // The player, with the movie checker, holds its caller within the
        // open's budget however the file ends.
        const ChildRun played = RunInChild(kReadingGuardSeconds, [&] { return OpenInPlayer(path); });
        EXPECT_TRUE(played.result == 0 || played.result == 1) << played.result;
        EXPECT_LT(played.growthKb, ordinaryPlayer.growthKb + 80 * 1024);
        // Apart, as reading on past a seek there may take an instrumented
        // build's memory beyond the bound.
        if (c.longest > 0) {
            EXPECT_EQ(RunInChild(kReadingGuardSeconds, [&] { return OpenAndTakeAFrame(path, c.kind, c.longest); }).result, 1);
        }
    }
    // A sample description whose entry runs past its box: the demuxer reads
    // that entry's boxes on into whatever follows, sample tables too.
    std::string overrun = plain;
    overrun[overrun.find("stsd") + 14] += 1;  // its first entry 256 bytes longer
    dir.Write("movie.mp4", overrun);
    EXPECT_TRUE(IndexFacts(path).tableOverrun);
    // A decoder that makes its pictures itself (AV1's) is judged by the
    // most it may hold, nine, and those handed out: a budget with bytes for
    // ten of its pictures plays it, one with bytes for nine refuses it.
    TestMovieSpec av1;
    av1.container = "matroska";
    av1.videoEncoder = "libaom-av1";
    av1.width = av1.height = 64;
    av1.frames = 2;
    av1.soundRate = 0;
    const std::string av1Path = dir.str() + "/av1.mkv";
    ASSERT_TRUE(WriteTestMovie(av1Path, av1));
    for (const int pictures : {10, 9}) {
        MovieBudget::Limits limits;
        limits.pictureBytes = pictures * 64 * 64 * 3 / 2;
        const auto budget = std::make_shared<MovieBudget>(av1Path, limits);
        const MovieBudget::Work work(*budget);
        MediaReader reader;
        EXPECT_EQ(reader.Open(av1Path, MediaKind::Video, budget), pictures == 10) << pictures << " pictures' bytes";
    }
    // Files whose demuxer runs on with no read reaching the file, or builds
    // or inflates what no judge of indexes predicted: the movie checker
    // refuses each within the open's budget, its reason in the notes, and
    // the caller's memory stays as an ordinary movie's.
    const std::string mp4 = SmallMovie(dir, "mp4");
    const struct {
        HostileMovie kind;
        int count, tracks;
    } hostile[] = {
        {HostileMovie::FragmentIndexOfSizeZero, 0, 0}, {HostileMovie::EmptyRunsAgainstReferences, 12000, 40},
        {HostileMovie::ManyChapters, 100000, 0},       {HostileMovie::ManyTags, 50000, 0},
        {HostileMovie::EncryptionRecords, 4000000, 0}, {HostileMovie::SizeTableInsideTrack, 5000000, 10},
        {HostileMovie::EmptyEditsAfterWhole, 262000, 8}, {HostileMovie::CompressedCodecData, 18, 40},
        {HostileMovie::ManyEmptyFragments, 20000, 1000}, {HostileMovie::TagsAimedAtChapters, 150000, 0},
        {HostileMovie::CompressedCodecData, 13, 16},     {HostileMovie::ManyFragmentReferences, 65535, 1000},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE("hostile kind " + std::to_string(static_cast<int>(h.kind)));
        std::string bytes;
        ASSERT_TRUE(MakeHostileMovie(h.kind, h.count, h.tracks, mp4, webm, &bytes));
        dir.Write("movie.mp4", bytes);
        const ChildRun run = RunInChild(kReadingGuardSeconds, [&] { return OpenInPlayer(path); });
        EXPECT_EQ(run.result, 0);
        EXPECT_LT(run.growthKb, ordinaryPlayer.growthKb + 80 * 1024);
    }
}

// Cue points are counted as the demuxer lists them: each position, and for
// each point before the times already listed, the entries it may move.
// Falling points (100,000 of them, where the demuxer's open or first seek
// took seconds) pass the limit wherever they lie; 2,000 falling and
// 262,144 rising ones do not, and the library lists them all at the first
// seek, no more than the judge counted.
TEST(MovieReader, CuePointsAreCountedAsTheDemuxerInsertsThem) {
    TempDir dir;
    const std::string webm = SmallMovie(dir, "webm");
    ASSERT_FALSE(webm.empty());
    const std::string path = dir.str() + "/cues.webm";
    struct Case {
        int points;
        bool falling, beforeClusters, passes;
    };
    for (const Case c : {Case{100000, true, true, true}, Case{100000, true, false, true}, Case{2000, true, true, false},
                         Case{262144, false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.points << (c.falling ? " falling" : " rising") << " cue points "
                                          << (c.beforeClusters ? "before" : "after") << " the clusters");
        MatroskaAddition cues;
        cues.id = kMatroskaCues;
        cues.cuePoints = c.points;
        cues.falling = c.falling;
        cues.beforeClusters = c.beforeClusters;
        MatroskaAddition head;
        head.id = kMatroskaSeekHead;
        head.seeks = {{kMatroskaCues, 0}};
        head.beforeClusters = true;
        std::string bytes = webm;
        ASSERT_TRUE(AddMatroskaElements(&bytes, {cues, head}));
        dir.Write("cues.webm", bytes);
        const int fd = ::open(path.c_str(), O_RDONLY);
        const MatroskaFacts facts = ReadMatroskaFacts(fd);
        ::close(fd);
        EXPECT_EQ(facts.cuePositions, static_cast<std::uint64_t>(c.points));
        EXPECT_EQ(facts.cueMoves > kMaxCueMoves, c.passes);
        if (c.passes) continue;
        static std::uint64_t listed = 0;
        listed = 0;
        SetMovieIndexObserver([](const MovieIndexReport& report) {
            if (report.seek) listed = report.builtEntries;
        });
        {
            // Judged by the guard's time, not the movie's budget, which a
            // loaded machine's instrumented build may spend on the points.
            MovieBudget::Limits limits;
            limits.openNanoseconds = limits.workWithoutPlayNanoseconds = std::int64_t{kReadingGuardSeconds} * 1'000'000'000;
            const auto budget = std::make_shared<MovieBudget>(path, limits);
            const MovieBudget::Work work(*budget);
            MediaReader reader;
            ASSERT_TRUE(reader.Open(path, MediaKind::Video, budget));
            ASSERT_NE(reader.Next(), nullptr);
            reader.Seek(5000000);
        }
        SetMovieIndexObserver(nullptr);
        EXPECT_GE(listed, static_cast<std::uint64_t>(c.points));
        EXPECT_LE(listed, static_cast<std::uint64_t>(c.points) + 64) << "the points and the key frames read";
    }
    // A point cut short by damage (a child running past its end) still
    // lists the positions read of it, as the demuxer keeps them.
    const auto point = [](int time, const std::string& tail) {
        return EbmlElement(0xBB, EbmlUnsigned(0xB3, static_cast<std::uint64_t>(time)) +
                                     EbmlElement(0xB7, EbmlUnsigned(0xF7, 1) + EbmlUnsigned(0xF1, 0)) + tail);
    };
    dir.Write("cut.webm", EbmlElement(0x1A45DFA3, "") +
                              EbmlElement(0x18538067, EbmlElement(kMatroskaCues, point(0, "") + point(1, "\xEC\x85?"))));
    const int fd = ::open((dir.str() + "/cut.webm").c_str(), O_RDONLY);
    EXPECT_EQ(ReadMatroskaFacts(fd).cuePositions, 2u);
    ::close(fd);
}

// The edit lists of real files are followed to the tick: an empty edit
// before the picture delays it, as far as the list says, however many
// empty edits make up the delay up to the most a list may have. A list of
// one edit more is not followed at all: the picture starts with the movie.
// The file's index tells which (and a chance "elst" in other data with an
// entry count its box could not hold counts for nothing).
TEST(MovieReader, OrdinaryEditListsAreFollowedAndLongOnesAreNot) {
    TempDir dir;
    const std::string plain = SmallMp4(dir);
    ASSERT_FALSE(plain.empty());
    const std::string path = dir.str() + "/movie.mp4";
    for (const auto& [edits, version] : {std::pair{2, 0}, std::pair{16, 0}, std::pair{17, 0}, std::pair{16, 1}, std::pair{17, 1}}) {
        SCOPED_TRACE(::testing::Message() << edits << " edits in a list of version " << version);
        std::string bytes = plain;
        // Empty edits of 0.1 s before the picture's own list (its start
        // past the encoder's reordering delay); the sound keeps its own.
        ASSERT_TRUE(SetMp4EditLists(&bytes, [&](const Mp4Track& track) {
            std::vector<Mp4Edit> list = track.original;
            if (!track.picture) return list;
            while (list.size() < static_cast<std::size_t>(edits)) list.insert(list.begin(), {track.movieScale / 10, -1});
            return list;
        }, version));
        dir.Write("movie.mp4", bytes);
        const bool followed = edits <= static_cast<int>(kMaxEditListEntries);
        EXPECT_EQ(IndexFacts(path).longEditList, !followed);
        const auto budget = std::make_shared<MovieBudget>(path);
        const MovieBudget::Work work(*budget);
        MediaReader reader;
        ASSERT_TRUE(reader.Open(path, MediaKind::Video, budget));
        ASSERT_NE(reader.Next(), nullptr);
        const LONGLONG first = reader.FrameTime();
        if (followed) {
            EXPECT_EQ(first, (edits - 1) * LONGLONG{1000000});
        } else {
            EXPECT_LT(first, 2000000) << "no delay";
        }
        for (int n = 1; n < 50; ++n) {
            ASSERT_NE(reader.Next(), nullptr) << "frame " << n;
            EXPECT_EQ(reader.FrameTime(), first + n * 400000) << "frame " << n;
        }
        EXPECT_EQ(reader.Next(), nullptr);
    }
    // An edit that starts far from the key frame before it forces every
    // sample between through the decoder: one that starts 3,001 samples
    // after it is not followed, one that starts 100 after it is, and so is
    // one 3,060 samples in, 10 after the second key frame.
    {
        TestMovieSpec spec;
        spec.container = "mp4";
        spec.width = 16;
        spec.height = 16;
        spec.frames = 3100;
        spec.framesPerSecond = 25;
        spec.keyFrameEvery = 3050;
        spec.soundRate = 0;
        const std::string longGroup = dir.str() + "/group.mp4";
        ASSERT_TRUE(WriteTestMovie(longGroup, spec));
        const std::string group = dir.Read("group.mp4");
        for (const auto& [start, version] :
             {std::pair{100, 0}, std::pair{3001, 0}, std::pair{3060, 0}, std::pair{100, 1}, std::pair{3001, 1}}) {
            SCOPED_TRACE(::testing::Message() << "an edit from sample " << start << " in a list of version " << version);
            std::string bytes = group;
            ASSERT_TRUE(SetMp4EditLists(&bytes, [&](const Mp4Track& track) {
                const std::int32_t frame = static_cast<std::int32_t>(track.mediaScale / 25);
                return std::vector<Mp4Edit>{{track.movieScale, start * frame}};
            }, version));
            dir.Write("group.mp4", bytes);
            const QuickTimeIndexFacts facts = IndexFacts(longGroup);
            EXPECT_FALSE(facts.longEditList);
            EXPECT_EQ(facts.editsFarFromKeyFrames, start == 3001);
            // A second key-frame table after the first, listing the first
            // sample alone: the demuxer keeps the last it reads, and so the
            // edit 3,060 samples in forces them all.
            if (start != 3060) continue;
            ASSERT_TRUE(AddMp4SyncSampleTable(&bytes, {1}));
            dir.Write("group.mp4", bytes);
            EXPECT_TRUE(IndexFacts(longGroup).editsFarFromKeyFrames) << "the last key-frame table";
        }
        // A picture of variable rate (a time-to-sample table after the
        // first, which the demuxer keeps: 3,000 samples of 10 ticks, then
        // 100 of 5,120): an edit is costed from the sample its media time
        // falls in, run by run. 60 samples into the second run lies 10 after
        // the second key frame; 10 into it, 3,010 after the first.
        std::string runs("\0\0\0\0\0\0\0\x02", 8);
        for (const std::uint32_t value : {3000u, 10u, 100u, 5120u})
            for (int shift = 24; shift >= 0; shift -= 8) runs += static_cast<char>((value >> shift) & 0xFF);
        for (const auto& [into, far] : {std::pair{60, false}, std::pair{10, true}}) {
            SCOPED_TRACE(::testing::Message() << "an edit " << into << " samples into the second run");
            std::string bytes = group;
            ASSERT_TRUE(AddMp4SampleTableBox(&bytes, true, "stts", runs));
            ASSERT_TRUE(SetMp4EditLists(&bytes, [&](const Mp4Track& track) {
                return std::vector<Mp4Edit>{{track.movieScale, 3000 * 10 + into * 5120}};
            }));
            dir.Write("group.mp4", bytes);
            EXPECT_EQ(IndexFacts(longGroup).editsFarFromKeyFrames, far);
        }
    }
    // An "elst" of 4,096 entries inside the media data, and one in the
    // index with more entries than its box holds: neither is an edit list.
    std::string bytes = plain;
    const std::string media("\0\0\xC0\x10" "elst\0\0\0\0\0\0\x10\0", 16);
    bytes.replace(bytes.find("mdat") + 100, media.size(), media);
    const std::string index("\0\0\0\x20" "elst\0\0\0\0\0\0\x10\0", 16);
    bytes.replace(bytes.find("udta") + 8, index.size(), index);
    dir.Write("movie.mp4", bytes);
    EXPECT_FALSE(IndexFacts(path).longEditList);
}

// Work that hands out no picture: 2,000 frames whose times jump beyond any
// real stream's from the third (the reader decodes each and drops it).
std::string PicturesTimedBeyondAnyStream(const TempDir& dir) {
    TestMovieSpec spec;
    spec.container = "webm";
    spec.width = 160;
    spec.height = 120;
    spec.frames = 2000;
    spec.framesPerSecond = 25;
    spec.soundRate = 0;
    spec.jumpFromFrame = 2;
    spec.jumpSeconds = 1000000000000;
    const std::string path = dir.str() + "/jump.webm";
    return WriteTestMovie(path, spec) ? path : std::string();
}

struct ReadToTheEnd {
    int frames = 0;
    bool spent = false;           // the budget ended the reading
    double threadSeconds = 1e9;   // the reading's processor time, after the open
};

// Reads a movie's pictures under `limits` until the reader gives none.
ReadToTheEnd ReadPicturesUnder(const std::string& path, const MovieBudgetLimits& limits) {
    const auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    };
    const auto budget = std::make_shared<MovieBudget>(path, limits);
    MediaReader reader;
    const MovieBudget::Work work(*budget);
    ReadToTheEnd read;
    EXPECT_TRUE(reader.Open(path, MediaKind::Video, budget));
    const double start = threadSeconds();
    while (reader.Next() != nullptr) ++read.frames;
    read.threadSeconds = threadSeconds() - start;
    read.spent = budget->Spent();
    return read;
}

// The movie has the open's time and what its pictures earn (here 30 ms and
// 1 ms each), its savings kept to a few pictures' worth: it ends where it
// stands when they run out, at a cost not far past them, and what it played
// stays played. A picture earns for each of its pixels, and a second of
// sound for itself.
TEST(MovieReader, AMovieEndsWhenItsWorkRunsPastWhatItPlayedEarned) {
    TempDir dir;
    const std::string path = PicturesTimedBeyondAnyStream(dir);
    ASSERT_FALSE(path.empty());
    MovieBudget::Limits limits;
    limits.openNanoseconds = 30'000'000;
    limits.nanosecondsPerPicture = 1'000'000;
    limits.nanosecondsPerPixel = 0;
    const ReadToTheEnd read = ReadPicturesUnder(path, limits);
    EXPECT_EQ(read.frames, 2) << "the frames before the jump play";
    EXPECT_TRUE(read.spent);
    EXPECT_LT(read.threadSeconds, 0.2);

    // Earnings: 50 ms and 100 ns a pixel for a picture of 1000 x 1000 (no
    // decoder held any back), 100 ms for a second of sound; saved up to the
    // open's time and eight of the largest picture's shares.
    const auto earner = std::make_shared<MovieBudget>(path);
    const MovieBudget::Work earning(*earner);
    const std::int64_t before = earner->Balance();
    earner->PictureMade(1000 * 1000);
    EXPECT_NEAR(static_cast<double>(earner->Balance() - before), 150e6, 5e6);
    earner->SoundDecoded(1.0);
    EXPECT_NEAR(static_cast<double>(earner->Balance() - before), 250e6, 5e6);
    for (int i = 0; i < 40; ++i) earner->PictureMade(1000 * 1000);
    EXPECT_NEAR(static_cast<double>(earner->Balance()), 500e6 + 8 * 150e6, 5e6);
}

// Work that plays nothing ends however much the movie saved: the frames
// after the jump end the movie once they have taken 20 ms of processor time
// since the last picture (the savings here would pay for all of them).
TEST(MovieReader, WorkThatPlaysNothingEndsWhateverWasSaved) {
    TempDir dir;
    const std::string path = PicturesTimedBeyondAnyStream(dir);
    ASSERT_FALSE(path.empty());
    MovieBudgetLimits limits;
    limits.openNanoseconds = 100'000'000'000;
    limits.nanosecondsPerPicture = 1'000'000;
    limits.nanosecondsPerPixel = 0;
    limits.workWithoutPlayNanoseconds = 20'000'000;
    PlatformClearDebugOutput();
    const ReadToTheEnd read = ReadPicturesUnder(path, limits);
    EXPECT_EQ(read.frames, 2);
    EXPECT_TRUE(read.spent) << "ended, not read to the file's end";
    EXPECT_NE(PlatformDebugOutput().find("without a picture or sound to play; it ends here"), std::string::npos);
}

}  // namespace
