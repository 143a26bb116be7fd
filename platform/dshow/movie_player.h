// What one opened movie file does behind the stream interfaces: the stream
// clock, pictures rendered into a DirectDraw surface when their time has
// come, and the sound played by the mixer.
//
// The movie decodes on a thread of its own: its pictures a few ahead of
// what was shown, its sound a second ahead of what was played. The caller's
// calls take the newest picture that is due and convert it into the
// surface; they never wait for a picture to be decoded, and the sound plays
// to its end whatever the caller does. On the headless backend the clock is
// the virtual one, and a caller that looks for the picture that is due (or
// the mixer for its sound) waits for the decoding thread to reach it, so
// what a test sees depends on its script alone.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dshow/media_reader.h"
#include "dshow/movie_picture.h"
#include "platform/dshow.h"

struct AVFrame;
class MovieSound;

class MoviePlayer {
public:
    // Null when the file has no video stream that decodes.
    static std::shared_ptr<MoviePlayer> Open(const std::string& nativePath, bool withSound);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The longer of the picture and the sound.
    STREAM_TIME Duration() const { return duration_; }

    // The stream clock: running, paused (by the media control) or stopped.
    enum class State { Stopped, Paused, Running };
    State CurrentState();
    void SetState(State state);
    STREAM_TIME Time();
    // Moves picture and sound to `time`; the decoding thread finds the
    // pictures from there on (those before it decoded and dropped).
    HRESULT Seek(STREAM_TIME time);

    // A request for the next picture into `surface` (within `rect`, or the
    // whole surface). Asynchronous: S_OK when the picture's time has come
    // and it was rendered, D_MS_S_PENDING when `event` will be set once it
    // is (or once the stream has ended). Synchronous: the next picture at
    // once. D_MS_S_ENDOFSTREAM when none is left, D_MS_E_BUSY while an
    // earlier request is pending.
    HRESULT Update(D_IDirectDrawSurface7* surface, const RECT* rect, bool async, HANDLE event);
    bool Pending() const { return pending_.surface != nullptr; }
    // Drops a pending request of this surface (its sample is going away).
    void Forget(D_IDirectDrawSurface7* surface);

    void SetVolume(LONG volume);
    LONG Volume() const { return volume_; }

    // Renders a pending picture whose time has come.
    void Pump();

    // The program leaves without releasing its movies: every player's
    // decoding thread stops before the process's statics go.
    static void StopAllAtExit();

private:
    struct Picture {
        AVFrame* frame = nullptr;  // a reference of the decoder's picture
        STREAM_TIME time = 0;
    };
    struct Request {
        D_IDirectDrawSurface7* surface = nullptr;
        RECT rect{};
        bool wholeSurface = true;
        HANDLE event = nullptr;
    };

    MoviePlayer() = default;
    // The decoding thread, and its end (once; again it does nothing).
    void Run();
    void StopThread();
    void DecodePicture(std::unique_lock<std::mutex>& lock);
    // Shows in the request's surface the newest picture due at `now` (the
    // next picture when `any`), passing over those before it. Headless, or
    // when `any`, it waits for the decoding thread to tell what comes next.
    // False when no picture was due.
    bool ShowDue(STREAM_TIME now, bool any, const Request& request);
    // Answers a pending request: with a picture that has come due, or, at
    // the end of the stream, with none.
    void AnswerPending(STREAM_TIME now);
    static void Free(Picture* picture);

    std::shared_ptr<MovieBudget> budget_;  // shared by the picture's reader and the sound's
    MediaReader video_;                    // the decoding thread's, once open
    std::unique_ptr<MovieSound> sound_;
    MoviePictureWriter writer_;            // the caller's
    int width_ = 0, height_ = 0;
    STREAM_TIME duration_ = 0;
    std::size_t handedOut_ = 1;            // decoded pictures the reader may have handed out
    bool waitForPictures_ = false;         // headless

    // The caller's.
    State state_ = State::Stopped;
    STREAM_TIME base_ = 0;   // the stream time when the clock last started or stopped
    DWORD runStart_ = 0;     // the millisecond clock when it started
    Request pending_;
    LONG volume_ = 0;

    // Shared with the decoding thread (and, for the sound, the mixer).
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Picture> pictures_;  // decoded, in order, not yet shown
    std::size_t inUse_ = 0;         // taken by the caller, not yet let go
    bool picturesEnded_ = false;    // the reader has none left
    bool stopping_ = false;
    std::uint64_t generation_ = 0;  // one more for each seek
    std::uint64_t readerGeneration_ = 0;
    STREAM_TIME seekTarget_ = 0;
    STREAM_TIME dropBefore_ = 0;    // pictures before a seek's target are dropped
    std::thread thread_;
};
