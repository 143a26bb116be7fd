// The sound of a movie: decoded from the file's audio stream on the movie's
// decoding thread, converted to 16-bit stereo at the mixer's rate and played
// by the mixer while the movie's clock runs, to its end, whatever the caller
// does with the picture.
//
// Three threads touch it: the caller (running, seeking, volume), the movie's
// decoding thread (decoding a second ahead of what was played) and the
// mixer. What they share is guarded by the player's mutex, taken after the
// mixer's; `changed` is told of every change. On the headless backend the
// mixer waits for the sound it is to play, so what a run hears depends on
// its script alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dshow/media_reader.h"
#include "dsound/audio_output.h"
#include "platform/dshow.h"

struct SwrContext;
struct AVFrame;

// Tests only: headless movies' sound is mixed as a device mixes it, without
// waiting for the decoding thread (true), or waited for (false, the default).
void SetMovieSoundInRealTimeForTests(bool realTime);

class MovieSound final : public MixSource {
public:
    // Null when the file has no audio stream or no output can be opened. The
    // sound is put on the movie's clock, which starts at `origin` (100 ns of
    // the file's clock).
    static std::unique_ptr<MovieSound> Open(const std::string& nativePath, std::shared_ptr<MovieBudget> budget,
                                            LONGLONG origin, std::mutex& mutex, std::condition_variable& changed);
    ~MovieSound() override;

    // ---- the caller's side
    // Starts or stops playing at this moment of the output.
    void SetRunning(bool running);
    // Starts again from `time`: what was decoded is dropped, and the
    // decoding thread goes on from there. Headless, the output has yet to
    // mix the stretch up to this moment: that stretch plays what was there,
    // and the output moves to `time` at its end, so the seek waits for no
    // decoding.
    void Seek(STREAM_TIME time);
    // Hundredths of a decibel, as the basic-audio interface takes them.
    void SetVolume(LONG volume);
    // Where the sound ends on the movie's clock, 0 when unknown.
    LONGLONG Duration() const { return duration_; }
    // Headless, the output mixes only when it is looked at: the caller's
    // calls bring it up to the clock, as a device would have played it.
    void KeepUp();

    // ---- the decoding thread's side, with the mutex held
    // Whether there is work: a seek to carry out, or less than a second
    // decoded beyond what was played.
    bool Wants() const { return Below(rate_); }
    // Whether less than a quarter of a second is decoded beyond what was
    // played (or a seek waits), so that a picture decoded first could leave
    // the output without sound: at the start, and after a seek.
    bool Short() const { return Below(rate_ / 4); }
    // Decodes the next piece (carrying out a seek first), releasing the
    // mutex while it works.
    void DecodeSome(std::unique_lock<std::mutex>& lock);
    // The movie is going away: the mixer waits for nothing more.
    void Stop();
    // The caller's last word, once stopped: the mixer lets go of the sound
    // and the sound of the output, so that whichever thread frees it later
    // touches neither.
    void Detach();

    void RenderInto(std::int32_t* accumulator, int frames, int rate) override;
    // A stretch the output did not mix (a headless output that fell far
    // behind the clock): the sound goes on from where the stretch ends, as
    // a seek there, rather than decode its way through it.
    void Skip(std::uint64_t frames, int rate) override;

private:
    MovieSound(std::mutex& mutex, std::condition_variable& changed) : mutex_(mutex), changed_(changed) {}
    // The resampler set up for frames like this one (its channels, sample
    // format and rate); false when it cannot convert them.
    bool ResamplerFits(const AVFrame* frame, std::vector<std::int16_t>* drained);
    // The samples the resampler still holds (its filter's delay: some 1-2 ms
    // of sound), added to `samples`.
    void Drain(std::vector<std::int16_t>* samples);
    // Decoded stereo frames join the queue, unless a seek came meanwhile.
    void Queue(const std::vector<std::int16_t>& samples, std::size_t from, std::uint64_t generation);
    // Whether a seek waits, or fewer than `ahead` output frames are decoded
    // beyond what was played (none once the stream has ended).
    bool Below(std::int64_t ahead) const;
    // Output frames in a time of 100 ns.
    std::int64_t FramesIn(STREAM_TIME time) const;
    // What a render could not play for lack of decoded sound (0: it played
    // all it should), and how far the decoded sound stood behind; a hole is
    // said once a render plays whole again. With the mutex held.
    void NoteHole(std::int64_t missing, std::int64_t behind);
    // Drops what was decoded and has the decoding thread start again at
    // `time`; with the mutex held.
    void MoveTo(STREAM_TIME time);
    // Renders `frames` from the queue, waiting for them headless; with the
    // mutex held by `lock`.
    void RenderPiece(std::int32_t* accumulator, int frames, std::unique_lock<std::mutex>& lock);

    std::mutex& mutex_;
    std::condition_variable& changed_;
    std::shared_ptr<AudioOutput> output_;
    std::shared_ptr<MovieBudget> budget_;
    int rate_ = 0;
    LONGLONG duration_ = 0;
    bool waitForSound_ = false;  // headless: the mixer waits for what it plays

    // The decoding thread's own.
    MediaReader reader_;
    SwrContext* resampler_ = nullptr;
    // What the resampler takes: a decoder may change these between frames
    // (damaged headers do), and a frame of another shape is never handed to
    // a resampler set up for the old one.
    int inChannels_ = 0;
    int inOrder_ = -1;
    std::uint64_t inMask_ = 0;
    int inFormat_ = -1;
    int inRate_ = 0;
    bool droppedDamage_ = false;  // said once on the debug output
    bool refusedShape_ = false;   // a sound the resampler refused, said once
    STREAM_TIME trimTarget_ = 0;
    bool trimming_ = false;       // the first frames after a seek start before it
    std::uint64_t readerGeneration_ = 0;

    // Shared, under the mutex. Positions count frames of the output rate
    // from the last seek; the queue holds the frames from queueStart_ on,
    // and may start behind what was played.
    std::deque<std::int16_t> queue_;
    std::int64_t queueStart_ = 0;
    std::int64_t played_ = 0;
    bool running_ = false;
    bool ended_ = false;          // the stream has no more sound (since the last seek)
    bool stopping_ = false;
    std::uint64_t generation_ = 0;  // one more for each seek
    STREAM_TIME seekTarget_ = 0;
    // A headless seek the output carries out once it has played up to `at`
    // (a position like played_); none when `at` is -1.
    struct Cut {
        std::int64_t at = -1;
        STREAM_TIME target = 0;
    } cut_;
    std::int32_t gain_ = 32768;   // 1.0 in 15 bits
    // A hole the output played for lack of decoded sound, said once it ends:
    // its frames, and the most the decoded sound stood behind the output.
    std::int64_t holeFrames_ = 0;
    std::int64_t holeBehind_ = 0;
};
