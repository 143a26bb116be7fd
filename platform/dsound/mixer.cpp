/*
 * Sums voices and sources into a 32-bit stereo accumulator at the device rate, then clamps the
 * result to 16 bits. Each voice goes through a template instance for its bit depth and channel
 * count. Its position advances each device frame by voice rate over device rate, kept as a whole
 * step plus a remainder in device-rate units, so the integer arithmetic never drifts. SkipVoice
 * reaches the same position and remainder in one calculation.
 */
#include "dsound/mixer.h"

#include <algorithm>
#include <cstring>

namespace {

template <int Bits, int Channels>
inline void ReadFrame(const std::uint8_t* p, std::int32_t& left, std::int32_t& right) {
    if constexpr (Bits == 8) {
        // Unsigned 8-bit samples are centred on 128 and scaled by 256, so 0 becomes -32768 and 255
        // becomes 32512, the 16-bit range.
        left = (static_cast<std::int32_t>(p[0]) - 128) * 256;
        right = Channels == 2 ? (static_cast<std::int32_t>(p[1]) - 128) * 256 : left;
    } else {
        std::int16_t l;
        std::memcpy(&l, p, 2);
        left = l;
        if constexpr (Channels == 2) {
            std::int16_t r;
            std::memcpy(&r, p + 2, 2);
            right = r;
        } else {
            right = left;
        }
    }
}

template <int Bits, int Channels>
void MixVoiceOf(MixVoice& voice, std::int32_t* accumulator, int frames, int deviceRate) {
    constexpr std::uint32_t kBlock = Bits / 8 * Channels;
    const std::uint8_t* data = voice.memory->data();
    const std::uint32_t total = voice.frames;
    const auto rate = static_cast<std::uint32_t>(voice.format.rate);
    const auto device = static_cast<std::uint32_t>(deviceRate);
    // Example: a 22050 Hz voice on a 44100 Hz device has stepWhole 0 and stepPart 22050, so its
    // position moves one frame every second device frame.
    const std::uint32_t stepWhole = rate / device;
    const std::uint32_t stepPart = rate % device;
    // remainder x reciprocal >> 32 is remainder / device in 15 bits.
    const std::uint64_t reciprocal = (std::uint64_t{1} << 47) / device;
    std::uint32_t position = voice.position;
    std::uint32_t remainder = voice.remainder;

    for (int i = 0; i < frames; ++i) {
        std::int32_t left, right;
        ReadFrame<Bits, Channels>(data + static_cast<std::size_t>(position) * kBlock, left, right);
        if (remainder != 0) {
            std::uint32_t next = position + 1;
            // Past the last frame, a looping voice interpolates towards frame 0; a voice that does
            // not loop interpolates towards its own last frame, which leaves the sample unchanged.
            if (next >= total) next = voice.looping ? 0 : position;
            std::int32_t nextLeft, nextRight;
            ReadFrame<Bits, Channels>(data + static_cast<std::size_t>(next) * kBlock, nextLeft, nextRight);
            // The remainder is below device, so the product stays below 2^47; for remainder 22050
            // on a 44100 Hz device the weight is 16383, about half of 32768.
            const auto weight = static_cast<std::int32_t>((remainder * reciprocal) >> 32);
            left += ((nextLeft - left) * weight) >> 15;
            right += ((nextRight - right) * weight) >> 15;
        }
        accumulator[2 * i] += left;
        accumulator[2 * i + 1] += right;

        position += stepWhole;
        remainder += stepPart;
        // One subtraction is enough: remainder and stepPart are both below device, so their sum is
        // below twice device.
        if (remainder >= device) {
            remainder -= device;
            ++position;
        }
        // A voice faster than the device can pass its end by several frames, hence the modulo. A
        // voice that does not loop stops and rewinds, and it adds nothing to the rest of this
        // block.
        if (position >= total) {
            if (!voice.looping) {
                voice.playing = false;
                position = 0;
                remainder = 0;
                break;
            }
            position %= total;
        }
    }
    voice.position = position;
    voice.remainder = remainder;
}

}  // namespace

void MixVoiceInto(MixVoice& voice, std::int32_t* accumulator, int frames, int deviceRate) {
    if (!voice.playing || voice.frames == 0 || !voice.memory || deviceRate <= 0) return;
    if (voice.position >= voice.frames) voice.position %= voice.frames;
    // Any channel count but 2 is mixed as mono, and any depth but 8 as 16-bit.
    const bool stereo = voice.format.channels == 2;
    if (voice.format.bits == 8) {
        if (stereo)
            MixVoiceOf<8, 2>(voice, accumulator, frames, deviceRate);
        else
            MixVoiceOf<8, 1>(voice, accumulator, frames, deviceRate);
    } else {
        if (stereo)
            MixVoiceOf<16, 2>(voice, accumulator, frames, deviceRate);
        else
            MixVoiceOf<16, 1>(voice, accumulator, frames, deviceRate);
    }
}

void SkipVoice(MixVoice& voice, std::uint64_t frames, int deviceRate) {
    if (!voice.playing || voice.frames == 0 || deviceRate <= 0 || voice.format.rate <= 0) return;
    const auto device = static_cast<std::uint64_t>(deviceRate);
    // Each device frame adds the voice's rate to position x device +
    // remainder. The product stays far inside 64 bits for any skip of a
    // real clock (years at a few hundred kilohertz).
    const std::uint64_t moved = voice.remainder + frames * static_cast<std::uint64_t>(voice.format.rate);
    // Example: voice 22050, device 44100, position 10, remainder 0, skipping 3 frames: moved is
    // 66150, giving position 11 and remainder 22050, as three mixed frames would.
    const std::uint64_t position = voice.position % voice.frames + moved / device;
    if (position >= voice.frames && !voice.looping) {
        voice.playing = false;
        voice.position = 0;
        voice.remainder = 0;
        return;
    }
    voice.position = static_cast<std::uint32_t>(position % voice.frames);
    voice.remainder = static_cast<std::uint32_t>(moved % device);
}

void AudioMixer::AddVoice(MixVoice* voice) {
    if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void AudioMixer::RemoveVoice(MixVoice* voice) { std::erase(voices_, voice); }

void AudioMixer::AddSource(MixSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioMixer::RemoveSource(MixSource* source) { std::erase(sources_, source); }

void AudioMixer::SetDeviceRate(int rate) {
    if (rate <= 0 || rate == deviceRate_) return;
    deviceRate_ = rate;
    // A remainder counts in units of the old rate and means nothing at the new one; clearing it
    // keeps each voice on its frame and drops less than one frame of progress.
    for (MixVoice* voice : voices_) voice->remainder = 0;
}

void AudioMixer::Mix(std::int16_t* out, int frames) {
    // Sums stay 32-bit, so several loud voices saturate at the clamp below instead of wrapping.
    accumulator_.assign(static_cast<std::size_t>(frames) * 2, 0);
    for (MixVoice* voice : voices_) MixVoiceInto(*voice, accumulator_.data(), frames, deviceRate_);
    for (MixSource* source : sources_) source->RenderInto(accumulator_.data(), frames, deviceRate_);
    for (std::size_t i = 0; i < accumulator_.size(); ++i) out[i] = ClampSample(accumulator_[i]);
}

void AudioMixer::Skip(std::uint64_t frames) {
    if (frames == 0) return;
    for (MixVoice* voice : voices_) SkipVoice(*voice, frames, deviceRate_);
    for (MixSource* source : sources_) source->Skip(frames, deviceRate_);
}
