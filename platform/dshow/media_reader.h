// One stream of a media file read through FFmpeg: the demuxer, the stream's
// decoder, and decoded frames handed out in order with their times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dshow/movie_budget.h"
#include "dshow/movie_file_input.h"
#include "dshow/movie_index_check.h"
#include "dshow/movie_limits.h"
#include "platform/types.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct AVCodecParserContext;


enum class MediaKind { Video, Audio };

class MediaReader {
public:
    MediaReader() = default;
    ~MediaReader();
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Opens the file (a native path) and the best stream of the kind, at the
    // cost of the movie's budget. False when the file cannot be read, has no
    // such stream that decodes, or costs more than the budget holds.
    bool Open(const std::string& path, MediaKind kind, std::shared_ptr<MovieBudget> budget);
    // What the movie checker runs: the demuxer's open and the stream probe
    // as Open does them, then seeks to the start, the middle and the end of
    // the picture's stream, each followed by a packet read; nothing is
    // decoded but what the probe decodes. False when the open refuses the
    // file (the reason noted) or the budget ran out.
    bool Trial(const std::string& path, std::shared_ptr<MovieBudget> budget);
    // What every open sets up once in a process, done ahead (by a checker
    // waiting for its file).
    static void PrepareAhead();

    // The next decoded frame, owned by the reader until the next call; null
    // at the end of the stream, on an error that ends it, or when the
    // budget is spent. A frame timed beyond kMaxStreamTime is dropped.
    AVFrame* Next();
    // The time of the frame Next handed out last, in 100 ns of the movie's
    // clock; a frame without a time follows the previous one.
    LONGLONG FrameTime() const { return lastTime_; }
    // Moves to the last key frame at or before `time` (100 ns of the movie's
    // clock); the frames before `time` still come out of Next. False when
    // the file cannot seek.
    bool Seek(LONGLONG time);

    // The size of a picture stream: its first picture's, made at the open,
    // or, when it has none, the size its headers claim.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Where the stream starts on the movie's clock (100 ns, never below 0).
    // The movie's clock starts with the earliest of its picture and its
    // sound, so a stream that starts later is played later.
    LONGLONG StartTime() const { return startOffset_; }
    // Where the movie's clock starts, in 100 ns of the file's own clock; a
    // picture's reader knows its stream's start from its first picture, and
    // a sound's reader of the same file is put on the same clock with
    // SetOrigin.
    LONGLONG Origin() const { return origin_; }
    void SetOrigin(LONGLONG origin);
    // Where the stream ends on the movie's clock, 0 when unknown.
    LONGLONG Duration() const;

private:
    void Close();
    // Starts afresh on the file (a native path) through a new input, at the
    // cost of the budget; false, noted, when the file layer refuses it.
    bool OpenInput(const std::string& path, std::shared_ptr<MovieBudget> budget);
    // Opens the demuxer of the file (format_), true when one takes it.
    bool OpenDemuxer();
    // Whether a QuickTime or MP4 file's index may be built by its demuxer,
    // and whether its edit lists are followed; the reason noted if not.
    bool JudgeQuickTimeIndex(bool* followEdits);
    // Whether a Matroska file's attachments may be read by its demuxer.
    bool JudgeMatroska();
    // Learns what the headers leave open of the streams the movie plays.
    bool Probe(MediaKind kind);
    // Within 4096 a side.
    bool Fits(int width, int height) const;
    // Whether a frame size claimed by the file is within the limits, noted
    // when it is not.
    bool ClaimAllowed(int width, int height) const;
    // False, with a note on the debug output the first time, for a decoded
    // picture beyond the limits of a frame's size.
    bool WithinLimits(const AVFrame* frame);
    void NoteRefusedSize(const std::string& frame);
    // A packet of the video stream whose headers, as the codec's parser
    // reads them, set a frame size beyond the limits is never decoded.
    bool PacketWithinLimits(const AVPacket* packet);
    void OpenParser();
    // The stream's start as its headers tell it.
    void FindOwnStart();
    // The earliest start of this stream and the best of the other kind.
    LONGLONG OtherStreamsOrigin() const;
    // The time of a decoded frame on the movie's clock; false for a time no
    // real stream has.
    bool TimeOf(const AVFrame* frame, LONGLONG* time);

    std::shared_ptr<MovieBudget> budget_;
    std::unique_ptr<MovieFileInput> input_;  // what the demuxer reads
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVCodecParserContext* parser_ = nullptr;   // video only, when the codec has one
    AVCodecContext* parserContext_ = nullptr;  // what the parser may write into
    int stream_ = -1;
    bool draining_ = false;
    int width_ = 0, height_ = 0;
    bool peeked_ = false;           // frame_ holds the first picture, made at the open
    bool ended_ = false;
    LONGLONG lastTime_ = 0;
    LONGLONG lastStep_ = 0;
    std::int64_t streamStart_ = 0;  // in the stream's own time base
    bool startKnown_ = false;
    LONGLONG ownStart_ = 0;         // the stream's start on the file's clock
    bool ownStartKnown_ = false;
    LONGLONG origin_ = 0;           // the movie clock's start on the file's clock
    LONGLONG startOffset_ = 0;      // the stream's start on the movie's clock
    bool droppedTimes_ = false;     // said once on the debug output
    std::string path_;
    bool refusedSize_ = false;     // said once on the debug output
    // What the judge of the file's index counted, and, at the open, what
    // the library built; told to the index's observer.
    MovieIndexReport index_;
};
