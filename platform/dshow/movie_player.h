// What one opened movie file does behind the stream interfaces: the stream
// clock, pictures rendered into a DirectDraw surface when their time has
// come, and the sound played by the mixer.
//
// The movie decodes on a thread of its own: its pictures a few ahead of
// what was shown, its sound a second ahead of what was played. The caller's
// calls take the newest picture that is due and convert it into the
// surface; they never wait for a picture to be decoded, and the sound plays
// to its end whatever the caller does. A player that goes away does not wait
// for the picture in decode either: its thread finishes that picture apart
// from the caller, then frees what the movie held. On the headless backend
// the clock is the virtual one, and a caller that looks for the picture that
// is due (or the mixer for its sound) waits for the decoding thread to reach
// it, so what a test sees depends on its script alone.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "dshow/media_reader.h"
#include "dshow/movie_picture.h"
#include "platform/dshow.h"

struct AVFrame;
class MovieSound;

class MoviePlayer {
public:
    // Null when the file has no video stream that decodes. The movie is held
    // to `limits` (tests ask for smaller ones).
    static std::shared_ptr<MoviePlayer> Open(const std::string& nativePath, bool withSound,
                                             const MovieBudgetLimits& limits = {});
    // Stops the decoding thread without waiting for it.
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
    // Moves picture and sound to `time` and returns at once; the decoding
    // thread finds the pictures from there on (those before it decoded and
    // dropped). A request still waiting is answered from the new place at
    // the next look at it.
    HRESULT Seek(STREAM_TIME time);

    // A request for the next picture into `surface` (within `rect`, or the
    // whole surface). Asynchronous: S_OK when the picture's time has come
    // and it was rendered, D_MS_S_PENDING when `event` will be set once it
    // is (or once the stream has ended). Synchronous: the next picture at
    // once. D_MS_S_ENDOFSTREAM when none is left, D_MS_E_BUSY while an
    // earlier request is pending (one a seek left waiting is answered first,
    // when its picture at the new place is there).
    HRESULT Update(D_IDirectDrawSurface7* surface, const RECT* rect, bool async, HANDLE event);
    bool Pending() const { return pending_.surface != nullptr; }
    // Drops a pending request of this surface (its sample is going away).
    void Forget(D_IDirectDrawSurface7* surface);

    void SetVolume(LONG volume);
    LONG Volume() const { return volume_; }

    // Renders a pending picture whose time has come.
    void Pump();

    // Movies' decoding threads still running: those of open movies and
    // those finishing a picture for a movie that went away.
    static int ThreadsRunning();

    // What the decoding thread works on, shared with it: the readers, the
    // sound and the pictures decoded and not yet shown.
    struct Decoding;

private:
    struct Request {
        D_IDirectDrawSurface7* surface = nullptr;
        RECT rect{};
        bool wholeSurface = true;
        HANDLE event = nullptr;
    };

    MoviePlayer() = default;
    // Shows in the request's surface the newest picture due at `now` (the
    // next picture when `any`), passing over those before it. Headless, or
    // when `any`, it waits for the decoding thread to tell what comes next.
    // False when no picture was due.
    bool ShowDue(STREAM_TIME now, bool any, const Request& request);
    // Answers a pending request: with a picture that has come due, or, at
    // the end of the stream, with none.
    void AnswerPending(STREAM_TIME now);

    std::shared_ptr<Decoding> decoding_;
    MoviePictureWriter writer_;  // the caller's
    int width_ = 0, height_ = 0;
    STREAM_TIME duration_ = 0;
    bool waitForPictures_ = false;  // headless

    // The caller's.
    State state_ = State::Stopped;
    STREAM_TIME base_ = 0;  // the stream time when the clock last started or stopped
    DWORD runStart_ = 0;    // the millisecond clock when it started
    Request pending_;
    bool answerAfterSeek_ = false;  // the pending request is answered at the next look, even paused
    LONG volume_ = 0;
};
