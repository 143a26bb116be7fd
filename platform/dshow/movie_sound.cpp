#include "dshow/movie_sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "dshow/movie_notes.h"
#include "platform/backend.h"
#include "platform/kernel.h"

namespace {

// A decoded frame of a sound that can be played, with all its planes there
// for its own shape.
bool FrameComplete(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (frame->nb_samples <= 0 || frame->nb_samples > kMaxSoundFrameSamples || channels < 1 ||
        channels > kMaxSoundChannels || frame->sample_rate < kMinSoundRate || frame->sample_rate > kMaxSoundRate ||
        frame->extended_data == nullptr)
        return false;
    const int planes = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) ? channels : 1;
    for (int i = 0; i < planes; ++i)
        if (frame->extended_data[i] == nullptr) return false;
    return av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format)) > 0;
}

std::atomic<bool> g_realTimeForTests{false};

}  // namespace

void SetMovieSoundInRealTimeForTests(bool realTime) { g_realTimeForTests = realTime; }

std::unique_ptr<MovieSound> MovieSound::Open(const std::string& nativePath, std::shared_ptr<MovieBudget> budget,
                                             LONGLONG origin, std::mutex& mutex, std::condition_variable& changed) {
    std::unique_ptr<MovieSound> sound(new MovieSound(mutex, changed));
    sound->budget_ = budget;
    if (!sound->reader_.Open(nativePath, MediaKind::Audio, std::move(budget))) return nullptr;
    sound->reader_.SetOrigin(origin);
    sound->duration_ = sound->reader_.Duration();
    sound->output_ = AcquireAudioOutput();
    if (!sound->output_) return nullptr;
    sound->waitForSound_ = PlatformIsHeadless() && !g_realTimeForTests;
    std::lock_guard lock(sound->output_->Mixer().Mutex());
    sound->rate_ = sound->output_->Mixer().DeviceRate();
    // A sound that starts after the picture starts after silence.
    sound->queueStart_ = sound->FramesIn(sound->reader_.StartTime());
    sound->output_->Mixer().AddSource(sound.get());
    return sound;
}

MovieSound::~MovieSound() {
    if (output_) {
        std::lock_guard lock(output_->Mixer().Mutex());
        output_->Mixer().RemoveSource(this);
    }
    swr_free(&resampler_);
}

void MovieSound::SetRunning(bool running) {
    AudioOutputLock lock(*output_);
    std::lock_guard guard(mutex_);
    running_ = running;
}

void MovieSound::SetVolume(LONG volume) {
    const double decibels = std::clamp(volume, -10000, 0) / 100.0;
    AudioOutputLock lock(*output_);
    std::lock_guard guard(mutex_);
    gain_ = volume <= -10000 ? 0 : static_cast<std::int32_t>(std::lround(32768.0 * std::pow(10.0, decibels / 20.0)));
}

void MovieSound::Seek(STREAM_TIME time) {
    if (waitForSound_) {
        std::unique_lock mixerLock(output_->Mixer().Mutex());
        {
            std::lock_guard guard(mutex_);
            const std::int64_t at = played_ + static_cast<std::int64_t>(running_ ? output_->FramesOwed() : 0);
            if (at == played_) return MoveTo(time);
            if (cut_.at < 0 || cut_.at == at) {
                cut_ = Cut{at, time};
                return;
            }
        }
        // A second seek before the output came to the first one's moment:
        // the output is brought up to the clock first (this waits).
        output_->CatchUp();
        std::lock_guard guard(mutex_);
        return MoveTo(time);
    }
    AudioOutputLock lock(*output_);
    std::lock_guard guard(mutex_);
    MoveTo(time);
}

void MovieSound::MoveTo(STREAM_TIME time) {
    queue_.clear();
    queueStart_ = played_ = 0;
    ++generation_;
    seekTarget_ = time;
    ended_ = false;
    cut_ = Cut{};
    changed_.notify_all();
}

void MovieSound::KeepUp() {
    if (waitForSound_ && output_) AudioOutputLock lock(*output_);
}

void MovieSound::Skip(std::uint64_t frames, int) {
    std::lock_guard guard(mutex_);
    if (!running_ || frames == 0) return;
    if (cut_.at >= 0 && static_cast<std::uint64_t>(cut_.at - played_) <= frames) {
        // A seek within the stretch: the rest of it goes by at its target.
        frames -= static_cast<std::uint64_t>(cut_.at - played_);
        MoveTo(cut_.target);
        if (frames == 0) return;
    }
    if (ended_ && queue_.empty()) {
        played_ += static_cast<std::int64_t>(std::min<std::uint64_t>(frames, INT64_MAX / 4));
        return;
    }
    // Where the output stands once the stretch is over, on the movie's clock.
    const std::uint64_t at = static_cast<std::uint64_t>(std::max<std::int64_t>(played_, 0)) + frames;
    const STREAM_TIME time = seekTarget_ + av_rescale_rnd(static_cast<std::int64_t>(std::min<std::uint64_t>(at, INT64_MAX / 2)),
                                                          10000000, rate_, AV_ROUND_ZERO);
    MoveTo(std::min<STREAM_TIME>(time, kMaxStreamTime));
}

void MovieSound::Stop() {
    stopping_ = true;
    changed_.notify_all();
}

void MovieSound::Detach() {
    if (!output_) return;
    {
        std::lock_guard lock(output_->Mixer().Mutex());
        output_->Mixer().RemoveSource(this);
    }
    output_.reset();
}

bool MovieSound::Below(std::int64_t ahead) const {
    return generation_ != readerGeneration_ ||
           (!ended_ && queueStart_ + static_cast<std::int64_t>(queue_.size() / 2) < played_ + ahead);
}

bool MovieSound::ResamplerFits(const AVFrame* frame, std::vector<std::int16_t>* drained) {
    if (!FrameComplete(frame)) {
        if (!droppedDamage_) OutputDebugStringA("movie sound: damaged frames are dropped\n");
        droppedDamage_ = true;
        return false;
    }
    const AVChannelLayout& layout = frame->ch_layout;
    const std::uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    // Frames of the shape last seen: the resampler set up for them, or none
    // when it refused them (they are dropped without asking again).
    if (inChannels_ != 0 && layout.nb_channels == inChannels_ && layout.order == inOrder_ && mask == inMask_ &&
        frame->format == inFormat_ && frame->sample_rate == inRate_)
        return resampler_ != nullptr;
    // A first frame, or one of another shape than the last: the resampler is
    // set up for it, once what the old one still held is played.
    if (resampler_ != nullptr) {
        Drain(drained);
        const std::string note = "movie sound: the decoder changed to " + std::to_string(layout.nb_channels) +
                                 " channels at " + std::to_string(frame->sample_rate) + " Hz; resampling anew\n";
        OutputDebugStringA(note.c_str());
    }
    inChannels_ = layout.nb_channels;
    inOrder_ = layout.order;
    inMask_ = mask;
    inFormat_ = frame->format;
    inRate_ = frame->sample_rate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The library takes the input layout by a non-const pointer but only reads it.
    if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, rate_, const_cast<AVChannelLayout*>(&layout),
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        // Said once: a sound the resampler cannot take is all of one shape.
        if (!refusedShape_) {
            char described[64] = "";
            av_channel_layout_describe(&layout, described, sizeof described);
            NoteMovie(budget_->Path(), ": its sound (" + std::to_string(layout.nb_channels) + " channels, " + described +
                                           ", at " + std::to_string(frame->sample_rate) +
                                           " Hz) cannot be mixed into stereo; it plays silent");
        }
        refusedShape_ = true;
        return false;
    }
    return true;
}

void MovieSound::DecodeSome(std::unique_lock<std::mutex>& lock) {
    if (generation_ != readerGeneration_) {
        // A seek: the reader moves, and the resampler forgets what it held.
        readerGeneration_ = generation_;
        trimTarget_ = seekTarget_;
        lock.unlock();
        reader_.Seek(trimTarget_);
        if (resampler_ != nullptr) swr_init(resampler_);
        trimming_ = true;
        lock.lock();
        return;
    }
    if (ended_) return;
    const std::uint64_t generation = readerGeneration_;
    lock.unlock();
    std::vector<std::int16_t> samples;
    AVFrame* frame = reader_.Next();
    if (frame == nullptr) {
        Drain(&samples);
        Queue(samples, 0, generation);
        std::lock_guard relock(mutex_);
        if (generation == generation_) ended_ = true;
    } else if (ResamplerFits(frame, &samples)) {
        std::vector<std::int16_t> converted;
        const int room = swr_get_out_samples(resampler_, frame->nb_samples);
        int made = 0;
        if (room > 0) {
            converted.resize(static_cast<std::size_t>(room) * 2);
            std::uint8_t* out = reinterpret_cast<std::uint8_t*>(converted.data());
            made = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                               frame->nb_samples);
        }
        std::int64_t skip = 0;
        if (made > 0 && trimming_) {
            // After a seek the decoder starts at a key frame before the
            // target, whose sound before the target is cut; a sound that
            // starts after the target starts after silence.
            const std::int64_t early = FramesIn(trimTarget_ - reader_.FrameTime());
            if (early >= made) {
                made = 0;
            } else {
                trimming_ = false;
                if (early > 0) {
                    skip = early;
                } else {
                    std::lock_guard relock(mutex_);
                    if (generation == generation_ && queue_.empty()) queueStart_ = -early;
                }
            }
        }
        if (made > skip)
            samples.insert(samples.end(), converted.begin() + skip * 2, converted.begin() + std::int64_t{made} * 2);
        Queue(samples, 0, generation);
    } else {
        Queue(samples, 0, generation);
    }
    budget_->SoundDecoded(static_cast<double>(samples.size() / 2) / rate_);
    lock.lock();
    changed_.notify_all();
}

std::int64_t MovieSound::FramesIn(STREAM_TIME time) const {
    // Both lie within a few years of 100 ns at a few hundred kilohertz: the
    // product could pass 64 bits, the library's rescaling does not.
    return av_rescale_rnd(time, rate_, 10000000, AV_ROUND_ZERO);
}

void MovieSound::Queue(const std::vector<std::int16_t>& samples, std::size_t from, std::uint64_t generation) {
    if (samples.size() <= from * 2) return;
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    queue_.insert(queue_.end(), samples.begin() + static_cast<std::ptrdiff_t>(from * 2), samples.end());
}

void MovieSound::Drain(std::vector<std::int16_t>* samples) {
    // Every sound was dropped: no resampler was ever set up.
    if (resampler_ == nullptr) return;
    for (;;) {
        const int room = swr_get_out_samples(resampler_, 0);
        if (room <= 0) return;
        const std::size_t at = samples->size();
        samples->resize(at + static_cast<std::size_t>(room) * 2);
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(samples->data() + at);
        const int made = swr_convert(resampler_, &out, room, nullptr, 0);
        samples->resize(at + static_cast<std::size_t>(std::max(made, 0)) * 2);
        if (made <= 0) return;
    }
}

void MovieSound::RenderInto(std::int32_t* accumulator, int frames, int) {
    std::unique_lock lock(mutex_);
    if (!running_) return;
    if (cut_.at >= 0 && cut_.at < played_ + frames) {
        // A seek falls within these frames: those before it play what was
        // there, the rest the seek's target.
        const int before = static_cast<int>(std::max<std::int64_t>(cut_.at - played_, 0));
        RenderPiece(accumulator, before, lock);
        MoveTo(cut_.target);
        accumulator += before * 2;
        frames -= before;
    }
    RenderPiece(accumulator, frames, lock);
}

void MovieSound::RenderPiece(std::int32_t* accumulator, int frames, std::unique_lock<std::mutex>& lock) {
    if (frames == 0) return;
    // Headless, the sound to play is waited for: the decoding thread is told
    // and answers with sound, the stream's end, or the movie's.
    const auto have = [&] { return queueStart_ + static_cast<std::int64_t>(queue_.size() / 2); };
    while (waitForSound_ && !ended_ && !stopping_ && have() < played_ + frames) {
        changed_.notify_all();
        changed_.wait(lock);
    }
    // Frames decoded too late for their time are dropped, so the sound keeps
    // to the clock.
    if (played_ > queueStart_) {
        const std::int64_t behind = std::min<std::int64_t>(played_ - queueStart_, queue_.size() / 2);
        queue_.erase(queue_.begin(), queue_.begin() + behind * 2);
        queueStart_ += behind;
    }
    const std::int64_t gap = std::clamp<std::int64_t>(queueStart_ - played_, 0, frames);
    const int take = static_cast<int>(std::min<std::int64_t>(frames - gap, queue_.size() / 2));
    NoteHole(ended_ || stopping_ ? 0 : frames - gap - take, played_ + frames - have());
    std::int32_t* out = accumulator + gap * 2;
    for (int i = 0; i < take * 2; ++i) out[i] += (queue_[static_cast<std::size_t>(i)] * gain_) >> 15;
    queue_.erase(queue_.begin(), queue_.begin() + take * 2);
    queueStart_ += take;
    played_ += frames;
    if (!ended_ && have() < played_ + rate_) changed_.notify_all();
}

void MovieSound::NoteHole(std::int64_t missing, std::int64_t behind) {
    if (missing > 0) {
        holeFrames_ += missing;
        holeBehind_ = std::max(holeBehind_, behind);
        return;
    }
    if (holeFrames_ == 0) return;
    NoteMovie(budget_->Path(), ": its sound ran dry for " + std::to_string(holeFrames_ * 1000 / rate_) +
                                   " ms, the decoded sound up to " + std::to_string(holeBehind_ * 1000 / rate_) +
                                   " ms behind what was played");
    holeFrames_ = holeBehind_ = 0;
}
