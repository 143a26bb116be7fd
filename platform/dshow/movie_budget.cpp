/*
 * Keeps one movie within its processor time and picture bytes. Time is the working thread's
 * processor time, taken from a balance only while a Work is alive; the balance starts at the
 * open's allowance and grows as pictures and sound are played (PictureMade, SoundDecoded), and
 * Allows ends the movie once it is below zero or has worked too long without earning. An attached
 * decoder's buffers come through GetBuffer, which reserves their bytes before the library
 * allocates them and wraps each one so that its bytes return to held_ when the last reference to
 * it goes. Decoders that allocate their own pictures are judged instead by AllowsPicture.
 */
#include "dshow/movie_budget.h"

#include <time.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

#include "dshow/movie_notes.h"

namespace {

std::atomic<void (*)()> g_workHook{nullptr};

// Thread processor time, not wall time, so waiting or being preempted costs the movie nothing.
std::int64_t ThreadNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// What a picture's buffer keeps counted until the last reference to it goes.
struct MovieBudget::Hold {
    std::shared_ptr<MovieBudget> budget;
    AVBufferRef* buffer;  // the decoder's own
    std::int64_t bytes;
};

MovieBudget::Work::Work(MovieBudget& budget) : budget_(budget) {
    // Only the outermost Work sets the mark; nested ones share its charge.
    if (budget_.depth_++ > 0) return;
    budget_.mark_ = ThreadNanoseconds();
    // The first Work ever grants the open's allowance; later Works go on from what is left.
    if (!budget_.started_) {
        budget_.started_ = true;
        budget_.balance_ = budget_.limits_.openNanoseconds;
    }
}

MovieBudget::Work::~Work() {
    // Charge must run before the depth drops, since at depth 0 it does nothing.
    budget_.Charge();
    --budget_.depth_;
}

void MovieBudget::Charge() {
    if (depth_ == 0) return;
    const std::int64_t now = ThreadNanoseconds();
    balance_ -= now - mark_;
    // The open is bounded by its own time; what earns nothing counts from
    // the first thing the movie played.
    if (earnedOnce_) sinceEarned_ += now - mark_;
    mark_ = now;
}

std::int64_t MovieBudget::LargestShare() const {
    // The share of the largest picture seen, counting the pictures the decoder holds back: with
    // 1000 per picture, 2 per pixel, 100 pixels and heldBack_ 1, that is 1000 + 2*100*2 = 1400.
    return limits_.nanosecondsPerPicture + limits_.nanosecondsPerPixel * framePixels_ * (1 + heldBack_);
}

void MovieBudget::Earn(std::int64_t nanoseconds) {
    Charge();
    if (nanoseconds > 0) {
        sinceEarned_ = 0;
        earnedOnce_ = true;
    }
    const std::int64_t saved = limits_.openNanoseconds + limits_.savedPictures * LargestShare();
    // Earnings raise the balance at most to `saved`, yet never lower one already above it: with
    // balance 5, earning 3 and saved 6 it becomes 6; with balance 10 it stays 10.
    balance_ = std::min(balance_ + nanoseconds, std::max(saved, balance_));
}

void MovieBudget::PictureMade(std::int64_t pixels) {
    framePixels_ = std::max(framePixels_, pixels);
    Earn(limits_.nanosecondsPerPicture + limits_.nanosecondsPerPixel * pixels * (1 + heldBack_));
}

void MovieBudget::SoundDecoded(double seconds) {
    // Clamped so that a negative or huge duration neither takes from the balance nor overflows.
    Earn(static_cast<std::int64_t>(std::clamp(seconds, 0.0, 3600.0) *
                                   static_cast<double>(limits_.nanosecondsPerSoundSecond)));
}

void MovieBudget::ChargeElsewhere(std::int64_t nanoseconds) {
    Charge();
    balance_ -= std::max<std::int64_t>(nanoseconds, 0);
}

std::int64_t MovieBudget::Balance() {
    Charge();
    return balance_;
}

void SetMovieWorkHookForTests(void (*hook)()) { g_workHook = hook; }

bool MovieBudget::Allows() {
    if (void (*hook)() = g_workHook.load()) hook();
    if (spent_ || stopped_) return false;
    Charge();
    if (depth_ == 0) return true;
    // Never less than one picture's share, so a single slow picture does not end the movie.
    const std::int64_t mostWithoutPlay = std::max(limits_.workWithoutPlayNanoseconds, LargestShare());
    if (balance_ >= 0 && sinceEarned_ <= mostWithoutPlay) return true;
    spent_ = true;
    if (balance_ < 0) {
        NoteMovie(path_, " took more processor time than what it played earns; it ends here");
    } else {
        NoteMovie(path_, " worked " + std::to_string(sinceEarned_ / 1'000'000) +
                             " ms of processor time without a picture or sound to play; it ends here");
    }
    return false;
}

int MovieBudget::Interrupted(void* budget) { return static_cast<MovieBudget*>(budget)->Allows() ? 0 : 1; }

void MovieBudget::Attach(AVCodecContext* decoder) {
    decoder->opaque = this;
    decoder->get_buffer2 = GetBuffer;
}

bool MovieBudget::Reserve(std::int64_t bytes, std::int64_t pictures) {
    // Both the whole set of pictures the decoder may hold and the running total must fit the bytes
    // a movie's pictures may take.
    if (!spent_ && bytes * pictures <= limits_.pictureBytes && held_.load() + bytes <= limits_.pictureBytes) {
        held_ += bytes;
        return true;
    }
    NoteBeyondBytes(bytes, pictures);
    return false;
}

void MovieBudget::NoteBeyondBytes(std::int64_t bytes, std::int64_t pictures) {
    if (!refusedBytes_) {
        refusedBytes_ = true;
        NoteMovie(path_, ": pictures of " + std::to_string(bytes) + " bytes, " + std::to_string(pictures) +
                             " held at once, are beyond the bytes a movie's pictures may take (" +
                             std::to_string(limits_.pictureBytes) + "); it ends here");
    }
    spent_ = true;
}

void MovieBudget::ChooseHandedOut(std::int64_t bytes, int decoding) {
    if (bytes <= 0 || bytes == handedOutBytes_) return;
    handedOutBytes_ = bytes;
    // For example, a byte limit 12 times the picture's size, less 5 decoding, leaves 7, which is
    // then clamped to between 1 and kMostPicturesHandedOut.
    const std::int64_t fit = limits_.pictureBytes / bytes - decoding;
    handedOut_ = bytes > kLargePictureBytes ? 1
                                            : static_cast<int>(std::clamp<std::int64_t>(fit, 1, kMostPicturesHandedOut));
}

bool MovieBudget::AllowsPicture(const AVFrame* picture) {
    // A decoder that draws from GetBuffer is counted there; once spent, every picture is refused.
    if (countedPictures_ || spent_) return !spent_;
    const std::int64_t bytes =
        av_image_get_buffer_size(static_cast<AVPixelFormat>(picture->format), picture->width, picture->height, 1);
    // A picture the same size as the last one judged passes without a second reckoning.
    if (bytes == judgedBytes_) return true;
    judgedBytes_ = bytes;
    ChooseHandedOut(bytes, kUncountedDecoderPictures);
    const std::int64_t pictures = kUncountedDecoderPictures + PicturesHandedOut();
    if (bytes > 0 && bytes * pictures <= limits_.pictureBytes) return true;
    NoteBeyondBytes(bytes, pictures);
    return false;
}

int MovieBudget::GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags) {
    auto* budget = static_cast<MovieBudget*>(decoder->opaque);
    std::int64_t bytes = 0, pictures = 1;
    if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, 1);
        // A decoder holds the pictures it refers to, the one it decodes and
        // those it keeps back to hand them out in order, and the reader
        // those handed out and not yet shown; the first picture of a size
        // answers for all of them before any is made.
        const int decoding = std::max(decoder->refs, 1) + 1 + std::max(decoder->has_b_frames, 0);
        budget->ChooseHandedOut(bytes, decoding);
        budget->countedPictures_ = true;
        pictures = decoding + budget->PicturesHandedOut();
        // heldBack_ only ever grows, and never past 16.
        budget->heldBack_ = std::clamp(decoder->has_b_frames, budget->heldBack_, 16);
    } else {
        bytes = av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                           static_cast<AVSampleFormat>(frame->format), 1);
    }
    if (bytes < 0 || !budget->Reserve(bytes, pictures)) return AVERROR(ENOMEM);
    const int made = avcodec_default_get_buffer2(decoder, frame, flags);
    // The Hold keeps the budget alive through shared_from_this, so the budget must be owned by a
    // shared_ptr.
    Hold* hold = made < 0 ? nullptr : new Hold{budget->shared_from_this(), frame->buf[0], bytes};
    AVBufferRef* counted =
        hold == nullptr ? nullptr : av_buffer_create(hold->buffer->data, hold->buffer->size, ReleaseHold, hold, 0);
    // The reservation is undone and the frame emptied, so a failure leaves no bytes counted.
    if (counted == nullptr) {
        budget->held_ -= bytes;
        delete hold;
        av_frame_unref(frame);
        return made < 0 ? made : AVERROR(ENOMEM);
    }
    // The decoder's original reference now belongs to the Hold.
    frame->buf[0] = counted;
    return 0;
}

void MovieBudget::ReleaseHold(void* opaque, std::uint8_t*) {
    auto* hold = static_cast<Hold*>(opaque);
    // This can run on whatever thread drops the last reference, which is why held_ is atomic.
    hold->budget->held_ -= hold->bytes;
    av_buffer_unref(&hold->buffer);
    delete hold;
}
