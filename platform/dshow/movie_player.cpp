#include "dshow/movie_player.h"

#include <algorithm>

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

}  // namespace

std::shared_ptr<MoviePlayer> MoviePlayer::Open(const std::string& nativePath, bool withSound) {
    std::shared_ptr<MoviePlayer> player(new MoviePlayer);
    player->budget_ = std::make_shared<MovieBudget>(nativePath);
    player->waitForPictures_ = PlatformIsHeadless();
    {
        const MovieBudget::Work work(*player->budget_);
        MediaReader& video = player->video_;
        if (!video.Open(nativePath, MediaKind::Video, player->budget_)) return nullptr;
        // The reader made the first picture at the open: its size is the movie's.
        player->width_ = video.Width();
        player->height_ = video.Height();
        player->writer_.SetSize(player->width_, player->height_);
        if (AVFrame* first = video.Next()) {
            if (!player->writer_.Prepare(first)) return nullptr;
            Picture picture{av_frame_alloc(), video.FrameTime()};
            if (picture.frame == nullptr) return nullptr;
            av_frame_move_ref(picture.frame, first);
            player->pictures_.push_back(picture);
        } else {
            player->picturesEnded_ = true;
        }
        player->handedOut_ = static_cast<std::size_t>(player->budget_->PicturesHandedOut());
        player->duration_ = video.Duration();
        if (withSound) {
            player->sound_ =
                MovieSound::Open(nativePath, player->budget_, video.Origin(), player->mutex_, player->changed_);
            if (player->sound_) player->duration_ = std::max(player->duration_, player->sound_->Duration());
        }
    }
    player->thread_ = std::thread(&MoviePlayer::Run, player.get());
    return player;
}

MoviePlayer::~MoviePlayer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (sound_) sound_->Stop();
        changed_.notify_all();
    }
    // The readers give up at their next look at the budget.
    budget_->Stop();
    if (thread_.joinable()) thread_.join();
    sound_.reset();
    for (Picture& picture : pictures_) Free(&picture);
}

void MoviePlayer::Free(Picture* picture) { av_frame_free(&picture->frame); }

void MoviePlayer::Run() {
    const MovieBudget::Work work(*budget_);
    std::unique_lock lock(mutex_);
    // When both want work they take turns, so a sound that is all dropped
    // damage cannot keep the pictures waiting (nor pictures the sound). A
    // sound that is short of a quarter second (at the start, after a seek)
    // keeps the turn for a few pieces first: a picture can take longer to
    // decode, or to find, than the sound ready to play.
    bool soundTurn = true;
    int soundPieces = 0;  // sound turns since the last picture's
    while (!stopping_) {
        const bool soundWants = sound_ && sound_->Wants();
        const bool picturesWant =
            readerGeneration_ != generation_ || (!picturesEnded_ && pictures_.size() + inUse_ < handedOut_);
        const bool soundFirst = soundWants && soundPieces < kShortSoundPieces && sound_->Short();
        if (soundWants && (soundTurn || !picturesWant || soundFirst)) {
            sound_->DecodeSome(lock);
            soundTurn = false;
            ++soundPieces;
        } else if (picturesWant) {
            DecodePicture(lock);
            soundTurn = true;
            soundPieces = 0;
        } else {
            changed_.wait(lock);
        }
    }
}

void MoviePlayer::DecodePicture(std::unique_lock<std::mutex>& lock) {
    if (readerGeneration_ != generation_) {
        readerGeneration_ = generation_;
        const STREAM_TIME target = seekTarget_;
        lock.unlock();
        // A file that cannot seek goes on from where it stands, its pictures
        // before the target dropped.
        if (!video_.Seek(target)) NoteMovie(budget_->Path(), ": a seek failed; the pictures go on from where they were");
        lock.lock();
        dropBefore_ = target;
        return;
    }
    const std::uint64_t generation = readerGeneration_;
    lock.unlock();
    Picture picture;
    if (AVFrame* decoded = video_.Next()) {
        picture.frame = av_frame_alloc();
        if (picture.frame != nullptr) av_frame_move_ref(picture.frame, decoded);
        picture.time = video_.FrameTime();
    }
    const bool ended = picture.frame == nullptr;
    lock.lock();
    if (generation != generation_) {
        Free(&picture);
        return;
    }
    if (ended) {
        picturesEnded_ = true;
    } else if (picture.time + 1 < dropBefore_) {
        Free(&picture);  // decoded on the way to a seek's target
    } else {
        pictures_.push_back(picture);
        dropBefore_ = 0;
    }
    changed_.notify_all();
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
    if (sound_) sound_->SetRunning(state == State::Running);
    Pump();
}

HRESULT MoviePlayer::Seek(STREAM_TIME time) {
    time = std::clamp<STREAM_TIME>(time, 0, kMaxStreamTime);
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        seekTarget_ = time;
        for (Picture& picture : pictures_) Free(&picture);
        pictures_.clear();
        picturesEnded_ = false;
        changed_.notify_all();
    }
    base_ = time;
    runStart_ = timeGetTime();
    if (sound_) sound_->Seek(time);
    // A request still waiting is answered from the new place.
    if (Pending()) AnswerPending(base_);
    return S_OK;
}

bool MoviePlayer::ShowDue(STREAM_TIME now, bool any, const Request& request) {
    std::unique_lock lock(mutex_);
    Picture taken;  // due, not yet shown
    bool shown = false;
    const auto show = [&] {
        inUse_ = 1;
        lock.unlock();
        writer_.Write(taken.frame, request.surface, request.wholeSurface ? nullptr : &request.rect);
        Free(&taken);
        lock.lock();
        inUse_ = 0;
        shown = true;
        changed_.notify_all();
    };
    for (;;) {
        if (pictures_.empty()) {
            // Headless, what comes next is waited for (the picture due so
            // far shown first when the decoding thread may not make another
            // while it is held); a synchronous request waits for its picture.
            const bool wait = waitForPictures_ || (any && !shown && taken.frame == nullptr);
            if (picturesEnded_ || stopping_ || !wait) break;
            if (taken.frame != nullptr && pictures_.size() + inUse_ >= handedOut_) {
                show();
            } else {
                changed_.wait(lock);
            }
            continue;
        }
        Picture& next = pictures_.front();
        if (!any && next.time > now) break;
        // A late reader gets the newest picture that is due; those before it
        // are passed over, as a renderer that keeps to its clock drops them.
        Free(&taken);
        taken = next;
        pictures_.pop_front();
        inUse_ = 1;
        changed_.notify_all();
        if (any) break;
    }
    if (taken.frame != nullptr) show();
    return shown;
}

HRESULT MoviePlayer::Update(D_IDirectDrawSurface7* surface, const RECT* rect, bool async, HANDLE event) {
    if (surface == nullptr) return E_POINTER;
    if (Pending()) return D_MS_E_BUSY;
    Request request;
    request.surface = surface;
    request.wholeSurface = rect == nullptr;
    if (rect != nullptr) request.rect = *rect;
    request.event = event;
    if (ShowDue(async ? Time() : 0, !async, request)) return S_OK;
    {
        std::lock_guard lock(mutex_);
        if (!async || (pictures_.empty() && picturesEnded_)) return D_MS_S_ENDOFSTREAM;
    }
    pending_ = request;
    return D_MS_S_PENDING;
}

void MoviePlayer::AnswerPending(STREAM_TIME now) {
    if (!ShowDue(now, false, pending_)) {
        // At the end of the stream the request is answered without one, so
        // its caller hears of the end at its next request.
        std::lock_guard lock(mutex_);
        if (!pictures_.empty() || !picturesEnded_) return;
    }
    const HANDLE event = pending_.event;
    pending_ = Request{};
    if (event != nullptr) SetEvent(event);
}

void MoviePlayer::Forget(D_IDirectDrawSurface7* surface) {
    if (pending_.surface == surface) pending_ = Request{};
}

void MoviePlayer::Pump() {
    if (sound_) sound_->KeepUp();
    if (Pending() && state_ == State::Running) AnswerPending(Time());
}

void MoviePlayer::SetVolume(LONG volume) {
    volume_ = volume;
    if (sound_) sound_->SetVolume(volume);
}
