#include "dshow/movie_player.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "dshow/movie_check.h"
#include "dshow/movie_notes.h"
#include "dshow/movie_sound.h"
#include "platform/backend.h"
#include "platform/kernel.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr STREAM_TIME kUnitsPerMillisecond = 10000;
// The sound pieces (a frame of its codec's, some 20 ms each) a short sound
// may decode before a picture's turn.
constexpr int kShortSoundPieces = 32;

struct Picture {
    AVFrame* frame = nullptr;  // a reference of the decoder's picture
    STREAM_TIME time = 0;
};

void Free(Picture* picture) { av_frame_free(&picture->frame); }

}  // namespace

struct MoviePlayer::Decoding {
    Decoding(const std::string& path, const MovieBudgetLimits& limits)
        : budget(std::make_shared<MovieBudget>(path, limits)) {}
    ~Decoding() {
        for (Picture& picture : pictures) Free(&picture);
    }

    // The decoding thread's loop, until it is stopped.
    void Run();
    void DecodePicture(std::unique_lock<std::mutex>& lock);
    // The thread stops at its next look: a picture in decode is finished
    // and dropped, and the readers give up at their next read.
    void Stop();
    std::size_t HandedOutAtMost() const { return static_cast<std::size_t>(budget->PicturesHandedOut()); }

    std::shared_ptr<MovieBudget> budget;  // shared by the picture's reader and the sound's
    MediaReader video;                    // the decoding thread's, once open
    // Shared with the caller (and, for the sound, the mixer).
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<MovieSound> sound;  // it waits on the mutex and the condition
    std::deque<Picture> pictures;       // decoded, in order, not yet shown
    std::size_t inUse = 0;              // taken by the caller, not yet let go
    bool picturesEnded = false;         // the reader has none left
    bool stopping = false;
    bool exiting = false;       // the process's exit stops the thread
    bool threadEnded = false;
    std::shared_ptr<Decoding> lastReference;  // the player's, handed over as it goes
    std::uint64_t generation = 0;  // one more for each seek
    std::uint64_t readerGeneration = 0;
    STREAM_TIME seekTarget = 0;
    STREAM_TIME dropBefore = 0;  // pictures before a seek's target are dropped
};

namespace {

// Every movie's decoding thread, so that the process's exit can stop them
// and wait for them before the objects they use go. It is never destroyed:
// a thread may end while the process exits.
class DecodingThreads {
public:
    void Start(const std::shared_ptr<MoviePlayer::Decoding>& decoding, void (*run)(std::shared_ptr<MoviePlayer::Decoding>)) {
        // Stopped with the other threads a program leaving without its end
        // leaves running: from the main thread's exit before any handler
        // (one registered at the first start runs after the statics made
        // since, a library's among them), and before the threads that play
        // the sound and show the pictures.
        PlatformStopBeforeExit([] { Threads().StopAllAndWait(); });
        {
            std::lock_guard lock(mutex_);
            std::erase_if(decodings_, [](const std::weak_ptr<MoviePlayer::Decoding>& d) { return d.expired(); });
            decodings_.push_back(decoding);
            ++running_;
        }
        std::thread(run, decoding).detach();
    }
    void Ended() {
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
    }
    int Running() {
        std::lock_guard lock(mutex_);
        return running_;
    }
    static DecodingThreads& Threads() {
        static auto* threads = new DecodingThreads;
        return *threads;
    }

private:
    void StopAllAndWait();

    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::weak_ptr<MoviePlayer::Decoding>> decodings_;
    int running_ = 0;
};

void DecodingThreads::StopAllAndWait() {
    std::unique_lock lock(mutex_);
    for (const auto& weak : decodings_)
        if (const auto decoding = weak.lock()) {
            {
                std::lock_guard decodingLock(decoding->mutex);
                decoding->exiting = true;
            }
            decoding->Stop();
        }
    ended_.wait(lock, [this] { return running_ == 0; });
}

// The thread itself: it holds the movie's objects while it works and, once
// the player has gone, frees them (the decoders, the pictures, the sound),
// never the caller.
void RunDecoding(std::shared_ptr<MoviePlayer::Decoding> decoding) {
    decoding->Run();
    std::shared_ptr<MoviePlayer::Decoding> last;
    {
        std::unique_lock lock(decoding->mutex);
        // The player's last reference comes as it goes (at the process's
        // exit, the thread ends without it).
        decoding->changed.wait(lock, [&] { return decoding->lastReference != nullptr || decoding->exiting; });
        last = std::move(decoding->lastReference);
        decoding->threadEnded = true;
    }
    last.reset();
    decoding.reset();
    DecodingThreads::Threads().Ended();
}

}  // namespace

std::shared_ptr<MoviePlayer> MoviePlayer::Open(const std::string& nativePath, bool withSound,
                                               const MovieBudgetLimits& limits) {
    // The next movie's checker loads once this open is done, whatever its
    // end, after it rather than beside it.
    struct NextChecker {
        ~NextChecker() { PlatformPrepareMovieChecker(); }
    } next;
    std::shared_ptr<MoviePlayer> player(new MoviePlayer);
    const auto decoding = std::make_shared<Decoding>(nativePath, limits);
    player->waitForPictures_ = PlatformIsHeadless();
    {
        const MovieBudget::Work work(*decoding->budget);
        // The open runs first in the movie checker, held by the system to its
        // share of the open's budget; only a file that passed is opened here,
        // by the picture's reader and the sound's, each doing again what the
        // checker did: its share is what leaves them as much.
        const int opens = withSound ? 3 : 2;
        const MovieCheckResult check = CheckMovieFile(nativePath, decoding->budget->Balance() / opens);
        decoding->budget->ChargeElsewhere(check.nanoseconds);
        if (check.verdict == MovieCheckVerdict::Refused) return nullptr;
        MediaReader& video = decoding->video;
        if (!video.Open(nativePath, MediaKind::Video, decoding->budget)) return nullptr;
        // The reader made the first picture at the open: its size is the movie's.
        player->width_ = video.Width();
        player->height_ = video.Height();
        player->writer_.SetSize(player->width_, player->height_);
        if (AVFrame* first = video.Next()) {
            if (!player->writer_.Prepare(first)) return nullptr;
            Picture picture{av_frame_alloc(), video.FrameTime()};
            if (picture.frame == nullptr) return nullptr;
            av_frame_move_ref(picture.frame, first);
            decoding->pictures.push_back(picture);
        } else {
            decoding->picturesEnded = true;
        }
        player->duration_ = video.Duration();
        if (withSound) {
            decoding->sound = MovieSound::Open(nativePath, decoding->budget, video.Origin(), decoding->mutex,
                                               decoding->changed);
            if (decoding->sound) player->duration_ = std::max(player->duration_, decoding->sound->Duration());
        }
    }
    try {
        DecodingThreads::Threads().Start(decoding, &RunDecoding);
    } catch (const std::system_error&) {
        DecodingThreads::Threads().Ended();
        NoteMovie(nativePath, ": no thread could be started to decode it; it is not played");
        return nullptr;
    }
    player->decoding_ = decoding;
    return player;
}

MoviePlayer::~MoviePlayer() {
    if (!decoding_) return;
    Decoding& d = *decoding_;
    // Headless, what played up to this moment is heard first.
    if (d.sound) d.sound->KeepUp();
    d.Stop();
    // The mixer lets go of the sound now; the thread frees it with the rest
    // once the picture it may be decoding is done.
    if (d.sound) d.sound->Detach();
    // The thread is handed the last reference, whether it is at work or
    // idle (paused, at the end): freeing a large movie's decoders takes
    // time the caller never waits for. One that has ended (at the process's
    // exit) left the movie to its owner.
    std::lock_guard lock(d.mutex);
    if (!d.threadEnded) {
        d.lastReference = std::move(decoding_);
        d.changed.notify_all();
    }
}

int MoviePlayer::ThreadsRunning() { return DecodingThreads::Threads().Running(); }

void MoviePlayer::Decoding::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (sound) sound->Stop();
        changed.notify_all();
    }
    // The readers give up at their next look at the budget.
    budget->Stop();
}

void MoviePlayer::Decoding::Run() {
    const MovieBudget::Work work(*budget);
    std::unique_lock lock(mutex);
    // When both want work they take turns, so a sound that is all dropped
    // damage cannot keep the pictures waiting (nor pictures the sound). A
    // sound that is short of a quarter second (at the start, after a seek)
    // keeps the turn for a few pieces first: a picture can take longer to
    // decode, or to find, than the sound ready to play.
    bool soundTurn = true;
    int soundPieces = 0;  // sound turns since the last picture's
    while (!stopping) {
        const bool soundWants = sound && sound->Wants();
        const bool picturesWant =
            readerGeneration != generation || (!picturesEnded && pictures.size() + inUse < HandedOutAtMost());
        const bool soundFirst = soundWants && soundPieces < kShortSoundPieces && sound->Short();
        if (soundWants && (soundTurn || !picturesWant || soundFirst)) {
            sound->DecodeSome(lock);
            soundTurn = false;
            ++soundPieces;
        } else if (picturesWant) {
            DecodePicture(lock);
            soundTurn = true;
            soundPieces = 0;
        } else {
            changed.wait(lock);
        }
    }
}

void MoviePlayer::Decoding::DecodePicture(std::unique_lock<std::mutex>& lock) {
    if (readerGeneration != generation) {
        readerGeneration = generation;
        const STREAM_TIME target = seekTarget;
        lock.unlock();
        // A file that cannot seek goes on from where it stands, its pictures
        // before the target dropped.
        if (!video.Seek(target) && !budget->Spent() && !stopping)
            NoteMovie(budget->Path(), ": a seek failed; the pictures go on from where they were");
        lock.lock();
        dropBefore = target;
        return;
    }
    const std::uint64_t decodingGeneration = readerGeneration;
    lock.unlock();
    Picture picture;
    if (AVFrame* decoded = video.Next()) {
        picture.frame = av_frame_alloc();
        if (picture.frame != nullptr) av_frame_move_ref(picture.frame, decoded);
        picture.time = video.FrameTime();
    }
    const bool ended = picture.frame == nullptr;
    lock.lock();
    if (decodingGeneration != generation) {
        Free(&picture);
        return;
    }
    if (ended) {
        picturesEnded = true;
    } else if (picture.time + 1 < dropBefore) {
        Free(&picture);  // decoded on the way to a seek's target
    } else {
        pictures.push_back(picture);
        dropBefore = 0;
    }
    changed.notify_all();
}

MoviePlayer::State MoviePlayer::CurrentState() {
    Pump();
    return state_;
}

STREAM_TIME MoviePlayer::Time() {
    if (state_ != State::Running) return base_;
    return base_ + static_cast<STREAM_TIME>(timeGetTime() - runStart_) * kUnitsPerMillisecond;
}

void MoviePlayer::SetState(State state) {
    if (state == state_) return;
    base_ = Time();
    runStart_ = timeGetTime();
    state_ = state;
    if (decoding_->sound) decoding_->sound->SetRunning(state == State::Running);
    Pump();
}

HRESULT MoviePlayer::Seek(STREAM_TIME time) {
    time = std::clamp<STREAM_TIME>(time, 0, kMaxStreamTime);
    Decoding& d = *decoding_;
    {
        std::lock_guard lock(d.mutex);
        ++d.generation;
        d.seekTarget = time;
        for (Picture& picture : d.pictures) Free(&picture);
        d.pictures.clear();
        d.picturesEnded = false;
        d.changed.notify_all();
    }
    base_ = time;
    runStart_ = timeGetTime();
    if (d.sound) d.sound->Seek(time);
    // A request still waiting is answered from the new place by the next
    // look at it, clock running or not; the seek itself waits for nothing.
    answerAfterSeek_ = Pending();
    return S_OK;
}

bool MoviePlayer::ShowDue(STREAM_TIME now, bool any, const Request& request) {
    Decoding& d = *decoding_;
    std::unique_lock lock(d.mutex);
    Picture taken;  // due, not yet shown
    bool shown = false;
    const auto show = [&] {
        d.inUse = 1;
        lock.unlock();
        writer_.Write(taken.frame, request.surface, request.wholeSurface ? nullptr : &request.rect);
        Free(&taken);
        lock.lock();
        d.inUse = 0;
        shown = true;
        d.changed.notify_all();
    };
    for (;;) {
        if (d.pictures.empty()) {
            // Headless, what comes next is waited for (the picture due so
            // far shown first when the decoding thread may not make another
            // while it is held); a synchronous request waits for its picture.
            const bool wait = waitForPictures_ || (any && !shown && taken.frame == nullptr);
            if (d.picturesEnded || d.stopping || !wait) break;
            if (taken.frame != nullptr && d.pictures.size() + d.inUse >= d.HandedOutAtMost()) {
                show();
            } else {
                d.changed.wait(lock);
            }
            continue;
        }
        Picture& next = d.pictures.front();
        if (!any && next.time > now) break;
        // A late reader gets the newest picture that is due; those before it
        // are passed over, as a renderer that keeps to its clock drops them.
        Free(&taken);
        taken = next;
        d.pictures.pop_front();
        d.inUse = 1;
        d.changed.notify_all();
        if (any) break;
    }
    if (taken.frame != nullptr) show();
    return shown;
}

HRESULT MoviePlayer::Update(D_IDirectDrawSurface7* surface, const RECT* rect, bool async, HANDLE event) {
    if (surface == nullptr) return E_POINTER;
    // A request left waiting by a seek is answered from the new place first.
    if (Pending() && answerAfterSeek_) AnswerPending(Time());
    if (Pending()) return D_MS_E_BUSY;
    Request request;
    request.surface = surface;
    request.wholeSurface = rect == nullptr;
    if (rect != nullptr) request.rect = *rect;
    request.event = event;
    if (ShowDue(async ? Time() : 0, !async, request)) return S_OK;
    {
        std::lock_guard lock(decoding_->mutex);
        if (!async || (decoding_->pictures.empty() && decoding_->picturesEnded)) return D_MS_S_ENDOFSTREAM;
    }
    pending_ = request;
    return D_MS_S_PENDING;
}

void MoviePlayer::AnswerPending(STREAM_TIME now) {
    if (!ShowDue(now, false, pending_)) {
        // At the end of the stream the request is answered without one, so
        // its caller hears of the end at its next request.
        std::lock_guard lock(decoding_->mutex);
        if (!decoding_->pictures.empty() || !decoding_->picturesEnded) return;
    }
    const HANDLE event = pending_.event;
    pending_ = Request{};
    answerAfterSeek_ = false;
    if (event != nullptr) SetEvent(event);
}

void MoviePlayer::Forget(D_IDirectDrawSurface7* surface) {
    if (pending_.surface != surface) return;
    pending_ = Request{};
    answerAfterSeek_ = false;
}

void MoviePlayer::Pump() {
    if (decoding_->sound) decoding_->sound->KeepUp();
    if (Pending() && (state_ == State::Running || answerAfterSeek_)) AnswerPending(Time());
}

void MoviePlayer::SetVolume(LONG volume) {
    volume_ = volume;
    if (decoding_->sound) decoding_->sound->SetVolume(volume);
}
