// Every limit a movie is held to, whatever its file claims, in one place:
// what its frames, times, sound and index may be, what it may cost in
// processor time and memory, and how much of the library's work stands
// behind each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// ---- pictures ----------------------------------------------------------------
// A frame larger than this a side is damage: no surface could hold it.
inline constexpr int kMaxFrameSide = 4096;

// ---- times --------------------------------------------------------------------
// The furthest a frame of a real stream lies from the movie's start, in
// 100 ns (a year); a frame timed beyond it is damage, and every sum of two
// such times, or of one and a clock's reading, fits in 64 bits.
inline constexpr LONGLONG kMaxStreamTime = 10000000LL * 60 * 60 * 24 * 366;

// ---- sound --------------------------------------------------------------------
// What a movie's sound may be; a frame claiming more channels, a rate
// outside these or more samples is taken for damage (resampled from a rate
// of a few hertz, one frame would fill gigabytes). A decoder whose header
// allows frames of more samples is not opened.
inline constexpr int kMaxSoundChannels = 8;
inline constexpr int kMinSoundRate = 4000;
inline constexpr int kMaxSoundRate = 384000;
inline constexpr int kMaxSoundFrameSamples = 1 << 18;

// The decoders a movie's sound is played with (and every "pcm_" and
// "adpcm_" one): those whose memory the frames they make bound. A sound of
// another kind is not played.
inline constexpr const char* kMovieSoundDecoders[] = {
    "aac",   "aac_fixed", "aac_latm", "ac3",  "ac3_fixed", "eac3",  "mp1",   "mp1float", "mp2",
    "mp2float", "mp3", "mp3float", "mp3adu", "mp3adufloat", "vorbis", "opus", "flac",   "alac",
    "wmav1", "wmav2",  "gsm",      "gsm_ms", "amrnb",     "amrwb", "dca"};

// ---- containers ----------------------------------------------------------------
// The containers a movie is played from: AVI (what the movie maker writes),
// MPEG-1 and MPEG-2 programme streams and bare MPEG video, Windows Media
// (ASF), and the self-contained files of today: MP4 and QuickTime (with 3GP
// and M4V, the same demuxer), Matroska and WebM, and Ogg. Only these
// demuxers may even open a file, so a playlist (HLS, DASH, concat), an image
// sequence or a text file is refused before any of it is followed or read
// as a picture.
inline constexpr const char* kMovieFormats = "avi,mpeg,mpegvideo,asf,mov,matroska,ogg";

// ---- the index of a QuickTime or MP4 file ---------------------------------------
// Real files carry one or two edits a track (a start delay, the encoder's
// priming); a list of more than this many is taken for damage.
inline constexpr unsigned kMaxEditListEntries = 16;
// An edit that starts after a track's key frame has the decoder decode and
// drop each sample from the key frame on (and the demuxer list them, at a
// cost that grows with their square): real files cut within a group of
// pictures force at most a group's length (a few hundred samples).
inline constexpr unsigned kMaxForcedSamples = 3000;
// The index is read whole before the demuxer is let at it; more than this
// is not read, and a file with more is not played: a real file's index is
// a few megabytes even for hours of film.
inline constexpr std::uint64_t kMaxIndexBytes = std::uint64_t{32} << 20;
inline constexpr int kMaxTopLevelBoxes = 100000;
// The samples the demuxer lists, all tracks and fragments together, each in
// some 28 bytes of its index and tables: some 7 hours of a 30-frame picture
// with its sound. Each is at least a byte of the file, too.
inline constexpr std::uint64_t kMaxIndexSamples = std::uint64_t{1} << 21;

// ---- the top level of a Matroska file -------------------------------------------------
// The library keeps several copies of what a Matroska file's demuxer reads
// whole as it opens it (attachments such as fonts and cover pictures, codec
// data, tags) for each demuxer that opens the file: a file whose elements
// read whole come to more than this is not played.
inline constexpr std::uint64_t kMaxAttachmentBytes = std::uint64_t{16} << 20;
// A file's seek heads list a few dozen places; the places they point at,
// seek heads there included, are judged up to this many.
inline constexpr std::size_t kMaxSeekTargets = 1024;
// The cue points' track positions the demuxer lists in its index, read at
// the open or at the first seek, each some hundred bytes with its parse:
// a cue a second for three days. Real files list their cues in time
// order; one listed before the times of those already listed moves them
// in the index, and the entries so moved are held to this (some 50 ms).
inline constexpr std::uint64_t kMaxCuePositions = std::uint64_t{1} << 18;
inline constexpr std::uint64_t kMaxCueMoves = std::uint64_t{1} << 22;

// ---- reading ------------------------------------------------------------------
// What the demuxers read through at a time.
inline constexpr int kMovieReadBytes = 1 << 16;

// ---- the library ------------------------------------------------------------------
// The largest block the library may allocate at once, under every other
// limit: four times a picture plane of 4096 x 4096 at 16 bits, and the
// index of the most samples a movie may list.
inline constexpr std::size_t kMaxLibraryAllocation = std::size_t{128} << 20;

// ---- processor time and memory ------------------------------------------------------
// What a movie may spend. It starts with the open's time; each picture it
// hands out earns a base and a share for each of its pixels and of the
// pictures its decoder holds back to reorder (each of those is decoded
// before it can be handed out); each second of sound it decodes earns a
// share. What it has not spent is saved, up to the open's time and a few
// pictures' shares: a long movie never saves enough to spend minutes at
// once, and a stretch of work that plays nothing (frames decoded only to be
// dropped) ends when the savings do.
struct MovieBudgetLimits {
    // The open: its demuxers, their probes and its first picture.
    std::int64_t openNanoseconds = 500'000'000;
    // A picture of 4096 x 4096 in 4:2:0 with 8 bits takes some 0.1-1.3 s to
    // decode on one thread.
    std::int64_t nanosecondsPerPixel = 100;
    std::int64_t nanosecondsPerPicture = 50'000'000;
    // Sound decodes at hundreds of times its own speed: a second of it earns
    // far more than it costs.
    std::int64_t nanosecondsPerSoundSecond = 100'000'000;
    // The savings hold the open's time and this many of the largest
    // picture's shares.
    int savedPictures = 8;
    // Work that earns nothing (frames decoded only to be dropped as damage)
    // may run this long, or as long as one of the largest picture's shares,
    // before the movie ends: whatever it has saved, a movie that plays
    // nothing stops working at once.
    std::int64_t workWithoutPlayNanoseconds = 1'000'000'000;
    // The pictures all the movie's decoders hold at once, with those handed
    // out and not yet let go. A picture of 4096 x 4096 in 4:2:0 with 8 bits
    // is 24 MiB: seven of them (three references, the one decoded, two held
    // for reordering as an encoder's usual settings make them at that size,
    // and the one handed out) fit, and so do the 20 of 3840 x 2160 that 16
    // references take; two of 4:4:4 with 10 bits (96 MiB each) do not.
    std::int64_t pictureBytes = std::int64_t{240} << 20;
};

// Pictures of more bytes than this (beyond 3840 x 2160 in 4:2:0) are handed
// out one at a time: the next is decoded once the last was shown. Up to four
// smaller ones wait, as the picture bytes allow.
inline constexpr std::int64_t kLargePictureBytes = std::int64_t{16} << 20;
inline constexpr int kMostPicturesHandedOut = 4;

// A decoder that makes its pictures itself, not through the budget's
// allocator (AV1's), is judged by the most pictures it may hold: AV1's eight
// references and the one it decodes.
inline constexpr int kUncountedDecoderPictures = 9;
