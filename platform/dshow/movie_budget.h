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

#include "dshow/movie_limits.h"

struct AVCodecContext;
struct AVFrame;

// Tests only: called at every look a movie's work takes at its budget
// (between the packets it reads, on whatever thread works), so that a test
// can hold a decoding thread in the middle of its work. Null: none.
void SetMovieWorkHookForTests(void (*hook)());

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
    // Processor time the movie's work took in another process (the movie
    // checker's open of it), charged as if the working thread had spent it.
    void ChargeElsewhere(std::int64_t nanoseconds);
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
    // Whether a decoded picture may be handed out: a decoder that makes its
    // pictures itself, not from this budget (AV1's), is judged at its first
    // picture of a size by the most pictures it may hold; one beyond the
    // bytes ends the movie (said once in its notes).
    bool AllowsPicture(const AVFrame* picture);
    // Decoded pictures a picture's reader may have handed out and not yet
    // let go (the one being shown and those waiting), beside those its
    // decoder holds; chosen anew for each size of picture the decoder makes:
    // up to 4 of small ones, so that one that takes longer than most to
    // decode is not seen, as many as the bytes allow of large ones, one of
    // the largest. 1 until the first.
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
    // Chooses, for pictures of `bytes`, how many may be handed out beside
    // the `decoding` the decoder may hold.
    void ChooseHandedOut(std::int64_t bytes, int decoding);
    void NoteBeyondBytes(std::int64_t bytes, std::int64_t pictures);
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
    std::int64_t handedOutBytes_ = 0;  // the picture size it was chosen for
    bool refusedBytes_ = false;  // said once

    // The working thread's state: touched only by the thread that works.
    int depth_ = 0;
    std::int64_t mark_ = 0;  // its processor time at the last charge
    std::int64_t balance_ = 0;
    std::int64_t sinceEarned_ = 0;  // work since the movie last earned
    bool earnedOnce_ = false;
    bool started_ = false;
    std::int64_t framePixels_ = 0;  // of the largest picture made
    int heldBack_ = 0;              // the most pictures its decoder holds back to reorder
    bool countedPictures_ = false;  // the picture's decoder makes them from this budget
    std::int64_t judgedBytes_ = 0;  // of the last picture of a decoder that makes its own
};
