// Edits of the MP4 files the movie maker writes (their index, the "moov"
// box, lies after the media data, so it can be rewritten without moving a
// byte of the media): the tracks' edit lists and sample tables, the
// picture's H.264 sequence parameter set, the data references; and
// elements put into the Matroska files it writes. For making damaged and
// unusual movies for the tests and the fuzzer's seeds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One edit: `duration` in the movie's time scale, from `mediaTime` in the
// track's own (-1: an empty edit, a stretch of nothing).
struct Mp4Edit {
    std::uint32_t duration = 0;
    std::int32_t mediaTime = 0;
};

// What a track's edit list is made from.
struct Mp4Track {
    bool picture = false;          // else sound
    std::uint32_t movieScale = 0;  // ticks a second of the movie's clock
    std::uint32_t mediaScale = 0;  // ticks a second of the track's
    std::uint32_t duration = 0;    // the track's length in the movie's ticks
    std::vector<Mp4Edit> original; // the edit list the muxer wrote
};

// Gives every track the edit list `edits` returns for it (an empty one:
// none), in a list of version 0 (32-bit entries) or 1 (64-bit). False when
// the file is not such an MP4 file.
bool SetMp4EditLists(std::string* file, const std::function<std::vector<Mp4Edit>(const Mp4Track&)>& edits,
                     int version = 0);

// Replaces the picture's sequence parameter set (in its decoder
// configuration) by `sps`, a NAL unit without a start code. False when the
// file has no H.264 picture.
bool SetMp4H264Sps(std::string* file, const std::string& sps);

// A sequence parameter set of a picture of this many pixels, this chroma
// format (1 4:2:0, 2 4:2:2, 3 4:4:4) and bit depth, referring to up to this
// many frames; width and height are rounded up to whole macroblocks.
std::string H264SequenceParameterSet(int width, int height, int chromaFormat, int bitDepth, int referenceFrames = 1);

// Replaces each sequence parameter set in an H.264 stream kept after start
// codes (in an MPEG programme stream or an AVI file), from the `first` on
// (counted from 0) and `count` of them (-1: all), by `sps` followed by zero
// bytes up to the next start code, so nothing around it moves. False when
// there is none, or one too short to hold `sps`.
bool SetInBandH264Sps(std::string* file, const std::string& sps, int first = 0, int count = -1);

// Compresses the index (as QuickTime's "cmov" box holds it, with zlib),
// with this many bytes of padding inside, which the compressed index does
// not show. False when the file is not such an MP4 file.
bool SetMp4CompressedIndex(std::string* file, std::size_t padding);

// Gives the sound track a table of `count` samples of a byte each (with no
// sizes listed: all of one size). False when the file has no sound.
bool SetMp4SampleCount(std::string* file, std::uint32_t count);

// Gives the picture's track a second key-frame table after its own, listing
// these samples (counted from 1). False when the file has no picture.
bool AddMp4SyncSampleTable(std::string* file, const std::vector<std::uint32_t>& keys);

// Makes the picture's media data lie in another file (an alias data
// reference, as QuickTime writes for a reference movie). False when the
// file has no picture track.
bool SetMp4AliasReference(std::string* file);

// Gives the sound track `samples` samples of a byte each, each lasting
// `duration` ticks of its clock (1: uncompressed sound's timing), all in
// its first chunk, whose run claims `samplesPerChunk` samples. False when
// the file has no sound.
bool SetMp4SoundTables(std::string* file, std::uint32_t samples, std::uint32_t duration, std::uint32_t samplesPerChunk);

// Adds `copies` copies of the sound track, each a track of its own. False
// when the file has no sound.
bool AddMp4SoundTrackCopies(std::string* file, int copies);

// Adds `count` tracks of a track header alone (numbered from
// kMp4BareTrackNumbers on), the least a track may be. False when the file
// is not such an MP4 file.
inline constexpr std::uint32_t kMp4BareTrackNumbers = 1000;
bool AddMp4BareTracks(std::string* file, int count);

// Adds a box of this type and contents (after the size and type) to the
// movie box, after the boxes there; or to the picture's or the sound's
// track box. False when the file has no such track.
bool AddMp4MovieBox(std::string* file, const std::string& type, const std::string& contents);
bool AddMp4TrackBox(std::string* file, bool picture, const std::string& type, const std::string& contents);

// Adds a box of this type and contents (after the size and type) to the
// sample tables of the picture's track or the sound's, after those there.
// False when the file has no such track.
bool AddMp4SampleTableBox(std::string* file, bool picture, const std::string& type, const std::string& contents);

// An element put into a Matroska file's segment, before its elements (and
// so before its first cluster) or after its last. A seek head's contents
// are made from `seeks`: for each, the id its entry names and the element
// of the list it points at. Cues are made of `cuePoints` points (times in
// milliseconds, one apart, rising or falling), each pointing at the first
// cluster.
struct MatroskaAddition {
    std::uint32_t id = 0;
    std::string contents;
    bool beforeClusters = false;
    std::vector<std::pair<std::uint32_t, int>> seeks;
    int cuePoints = 0;
    bool falling = false;
};

inline constexpr std::uint32_t kMatroskaSeekHead = 0x114D9B74;
inline constexpr std::uint32_t kMatroskaAttachments = 0x1941A469;
inline constexpr std::uint32_t kMatroskaCues = 0x1C53BB6B;
inline constexpr std::uint32_t kMatroskaTags = 0x1254C367;

// A Matroska element: its id's bytes, its size in `sizeBytes` bytes (1 to
// 8; eight lets it be made before its contents are known), its contents;
// one of an unsigned number in `bytes` bytes.
std::string EbmlElement(std::uint32_t id, const std::string& contents, int sizeBytes = 8);
std::string EbmlUnsigned(std::uint32_t id, std::uint64_t value, int bytes = 8, int sizeBytes = 8);

// The contents of an attachments element holding one file of this many
// bytes.
std::string MatroskaAttachmentContents(std::size_t bytes);

// Puts the elements into the file's segment; its seek head is moved to the
// segment's start, before them, with its places moved with them. False
// when the file is not such a Matroska file.
bool AddMatroskaElements(std::string* file, const std::vector<MatroskaAddition>& additions);
