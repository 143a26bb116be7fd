// What one movie may cost, whatever its file claims: processor time earned
// by what it plays, and bytes for the pictures its decoders hold. A movie
// whose work runs past what it has earned is spent for good: an open is
// refused, a movie in play ends where it stands. A picture that would take
// the movie past its bytes is never made.
//
// The time is the working thread's processor time, not the clock's, so a
// busy machine never refuses a good movie. A movie's demuxers and decoders
// run on one thread at a time (one decoding thread each): the caller's while
// it opens, then the movie's own decoding thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFrame;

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
    // The pictures all the movie's decoders hold at once, with those handed
    // out and not yet let go. A picture of 4096 x 4096 in 4:2:0 with 8 bits
    // is 24 MiB: seven of them (three references, the one decoded, two held
    // for reordering as an encoder's usual settings make them at that size,
    // and the one handed out) fit, and so do the 20 of 3840 x 2160 that 16
    // references take; two of 4:4:4 with 10 bits (96 MiB each) do not.
    std::int64_t pictureBytes = std::int64_t{240} << 20;
};

class MovieBudget : public std::enable_shared_from_this<MovieBudget> {
public:
    using Limits = MovieBudgetLimits;

    explicit MovieBudget(std::string path, Limits limits = {}) : path_(std::move(path)), limits_(limits) {}

    // The calling thread's processor time counts against the movie while a
    // Work is alive on it. One thread works at a time; Works on the same
    // thread nest.
    class Work {
    public:
        explicit Work(MovieBudget& budget);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        MovieBudget& budget_;
    };

    // Whether the movie may go on: false once its work has run past what it
    // earned (said once in the movie's notes), or once it is stopped.
    bool Allows();
    // The movie is going away: its readers give up at their next look.
    void Stop() { stopped_ = true; }
    const std::string& Path() const { return path_; }
    // A picture of this many pixels was handed out: it earns its share.
    void PictureMade(std::int64_t pixels);
    // This many seconds of sound were decoded to be played.
    void SoundDecoded(double seconds);
    bool Spent() const { return spent_.load(); }
    // What the movie may still spend, in nanoseconds (for tests).
    std::int64_t Balance();

    // The decoder's pictures (and sound frames) come from this budget: each
    // is counted while the decoder or a reader holds it, and those handed
    // out too.
    void Attach(AVCodecContext* decoder);
    // Decoded pictures a picture's reader may have handed out and not yet
    // let go (the one being shown and those waiting), beside those its
    // decoder holds; chosen at the first picture: up to 4 of small ones, so
    // that one that takes longer than most to decode is not seen, as many
    // as the bytes allow of large ones, one of the largest. 1 until then.
    int PicturesHandedOut() const { return std::max(handedOut_.load(), 1); }

    // The interrupt callback of the library's demuxers: non-zero ends what
    // the demuxer is doing.
    static int Interrupted(void* budget);

private:
    struct Hold;
    static int GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);
    static void ReleaseHold(void* hold, std::uint8_t* data);
    // Whether a picture (or sound frame) of `bytes` may be made for a decoder
    // that may come to hold `pictures` of its size; counted if so.
    bool Reserve(std::int64_t bytes, std::int64_t pictures);
    // The working thread's processor time since the last charge, taken from
    // the balance.
    void Charge();
    void Earn(std::int64_t nanoseconds);
    std::int64_t LargestShare() const;

    std::string path_;
    Limits limits_;
    std::atomic<std::int64_t> held_{0};
    std::atomic<bool> spent_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> handedOut_{0};
    bool refusedBytes_ = false;  // said once

    // The working thread's state: touched only by the thread that works.
    int depth_ = 0;
    std::int64_t mark_ = 0;  // its processor time at the last charge
    std::int64_t balance_ = 0;
    bool started_ = false;
    std::int64_t framePixels_ = 0;  // of the largest picture made
    int heldBack_ = 0;              // the most pictures its decoder holds back to reorder
};
