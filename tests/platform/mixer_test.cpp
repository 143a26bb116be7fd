// The software mixer against a plain reference: every buffer format at many
// rates, positions that never drift, looping, stopping at the end, clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dsound/mixer.h"

namespace {

constexpr int kDeviceRate = 44100;

// A buffer holding `frames` frames of a slow sine (left) and cosine (right).
std::shared_ptr<SampleMemory> SineMemory(int frames, int bits, int channels) {
    // Bytes are frames × channels × bits / 8, e.g. 1000 stereo 16-bit frames take 4000; samples
    // are interleaved by frame.
    auto memory = std::make_shared<SampleMemory>(static_cast<std::size_t>(frames * channels * bits / 8));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // The period of 37 frames does not divide 1000, so a looping voice jumps at its wrap
            // and interpolation across the end is exercised too.
            const double phase = 2 * M_PI * i / 37.0;
            const double v = (c == 0 ? std::sin(phase) : std::cos(phase)) * 0.8;
            // 8-bit samples are unsigned around 128: v = 0.8 stores 128 + 102 = 230.
            if (bits == 8) {
                (*memory)[static_cast<std::size_t>(i * channels + c)] = static_cast<std::uint8_t>(128 + std::lround(v * 127));
            } else {
                // 0.8 × 32767 rounds to 26214; memcpy writes the value in host byte order at any
                // alignment.
                const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
                std::memcpy(memory->data() + (i * channels + c) * 2, &s, 2);
            }
        }
    }
    return memory;
}

// What the mixer reads for one frame and channel, as a 16-bit value.
int SourceValue(const SampleMemory& m, int frame, int channel, int bits, int channels) {
    // A mono source feeds both output channels, so the channel falls back to 0.
    const int c = channels == 2 ? channel : 0;
    // The 8-bit offset is removed and the value is scaled by 256, so 230 reads as 102 × 256 =
    // 26112.
    if (bits == 8) return (m[static_cast<std::size_t>(frame * channels + c)] - 128) * 256;
    std::int16_t s;
    std::memcpy(&s, m.data() + (frame * channels + c) * 2, 2);
    return s;
}

MixVoice MakeVoice(std::shared_ptr<SampleMemory> memory, int frames, int bits, int channels, int rate,
                   bool looping) {
    MixVoice v;
    v.memory = std::move(memory);
    // The fourth value is bytes per frame, e.g. 2 × 16 / 8 = 4; the order must match MixVoice's
    // format fields.
    v.format = {channels, bits, rate, channels * bits / 8};
    v.frames = static_cast<std::uint32_t>(frames);
    v.playing = true;
    v.looping = looping;
    return v;
}

struct MixCase {
    int bits;
    int channels;
    int rate;
};

class MixerSweep : public ::testing::TestWithParam<MixCase> {};

// Frame i of the output stands at source position i x rate / device rate
// exactly: the plain reference interpolates there in floating point.
TEST_P(MixerSweep, MatchesLinearInterpolationAtTheExactPosition) {
    const MixCase c = GetParam();
    const int frames = 1000;
    auto memory = SineMemory(frames, c.bits, c.channels);
    MixVoice voice = MakeVoice(memory, frames, c.bits, c.channels, c.rate, true);
    const int out = 3000;
    std::vector<std::int32_t> mixed(out * 2, 0);
    // In uneven pieces, as device periods come.
    for (int done = 0, piece = 1; done < out; piece = piece * 3 % 97 + 1) {
        // Pieces follow piece × 3 % 97 + 1 (1, 4, 13, 40, 24, ...) and always lie between 1 and
        // 97, so the voice's position and fraction must carry across calls.
        const int n = std::min(piece, out - done);
        // The output is interleaved stereo in 32-bit sums, added onto the zeros in `mixed`.
        MixVoiceInto(voice, mixed.data() + done * 2, n, kDeviceRate);
        done += n;
    }
    for (int i = 0; i < out; ++i) {
        // In 64 bits the product cannot overflow; e.g. rate 22050 and i = 3 give 66150, which is
        // position 1 with fraction 0.5.
        const std::int64_t exact = static_cast<std::int64_t>(i) * c.rate;
        // The voice loops, so the position wraps; at 100000 Hz the 3000 device frames pass the
        // 1000 source frames several times.
        const int position = static_cast<int>(exact / kDeviceRate % frames);
        const double fraction = static_cast<double>(exact % kDeviceRate) / kDeviceRate;
        for (int ch = 0; ch < 2; ++ch) {
            const int a = SourceValue(*memory, position, ch, c.bits, c.channels);
            // The neighbour of the last frame is frame 0, as the voice loops.
            const int b = SourceValue(*memory, (position + 1) % frames, ch, c.bits, c.channels);
            const double expected = a + (b - a) * fraction;
            // The tolerance of 1.5 allows for the mixer's integer rounding of the interpolation.
            ASSERT_NEAR(mixed[i * 2 + ch], expected, 1.5) << "frame " << i << " channel " << ch;
            // On a whole source frame no interpolation may blur the sample: the output must equal
            // it exactly.
            if (exact % kDeviceRate == 0) {
                ASSERT_EQ(mixed[i * 2 + ch], a) << "frame " << i;
            }
        }
    }
    // No drift: the voice stands exactly where rate x time puts it.
    const std::int64_t total = static_cast<std::int64_t>(out) * c.rate;
    // E.g. at 11025 Hz, 3000 × 11025 = 33075000 is exactly 750 × 44100, so the position is 750 and
    // the remainder 0.
    EXPECT_EQ(voice.position, static_cast<std::uint32_t>(total / kDeviceRate % frames));
    EXPECT_EQ(voice.remainder, static_cast<std::uint32_t>(total % kDeviceRate));
}

std::vector<MixCase> AllCases() {
    std::vector<MixCase> cases;
    // 2 × 2 × 8 gives 32 cases, with rates below, at and above the device rate.
    for (int bits : {8, 16})
        for (int channels : {1, 2})
            for (int rate : {100, 8000, 11025, 22050, 32000, 44100, 48000, 100000}) cases.push_back({bits, channels, rate});
    return cases;
}

// Test names come out as, e.g., "16bit2ch22050".
INSTANTIATE_TEST_SUITE_P(Formats, MixerSweep, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::to_string(info.param.bits) + "bit" + std::to_string(info.param.channels) + "ch" +
           std::to_string(info.param.rate);
});

TEST(Mixer, AVoiceThatDoesNotLoopStopsAtItsEndWithItsPositionBackAtZero) {
    auto memory = SineMemory(100, 16, 1);
    MixVoice voice = MakeVoice(memory, 100, 16, 1, 22050, false);
    std::vector<std::int32_t> mixed(2 * 300, 0);
    MixVoiceInto(voice, mixed.data(), 300, kDeviceRate);
    EXPECT_FALSE(voice.playing);
    EXPECT_EQ(voice.position, 0u);
    // 100 frames at half the device rate fill 200 device frames, then silence.
    EXPECT_NE(mixed[2 * 198], 0);
    // Only the left channel is checked; it must stay silent once the voice has stopped.
    for (int i = 200; i < 300; ++i) ASSERT_EQ(mixed[2 * i], 0) << i;
}

TEST(Mixer, SumsEveryVoiceAndClampsTheSum) {
    AudioMixer mixer(kDeviceRate);
    auto memory = std::make_shared<SampleMemory>(4 * 2);  // 4 frames, 16-bit mono
    const std::int16_t values[4] = {20000, -20000, 1000, -1000};
    std::memcpy(memory->data(), values, sizeof values);
    MixVoice voices[3];
    for (MixVoice& v : voices) {
        // All three voices read the same memory at the device rate, so each output sample is three
        // times its source: 60000 clamps to 32767, -60000 to -32768, and 1000 gives 3000.
        v = MakeVoice(memory, 4, 16, 1, kDeviceRate, true);
        mixer.AddVoice(&v);
    }
    std::int16_t out[8];
    mixer.Mix(out, 4);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
    // out[4] is frame 2's left channel and out[7] frame 3's right, as mono feeds both.
    EXPECT_EQ(out[4], 3000);
    EXPECT_EQ(out[7], -3000);
    // A stopped voice is left out; a removed one too.
    voices[0].playing = false;
    mixer.RemoveVoice(&voices[1]);
    mixer.Mix(out, 4);
    // After 4 frames the looping voices are back at frame 0, so voices[2] alone gives 20000; the
    // stopped voice still counts toward VoiceCount, the removed one does not.
    EXPECT_EQ(out[0], 20000);
    EXPECT_EQ(mixer.VoiceCount(), 2u);
}

TEST(Mixer, ARenderingSourceIsAddedAtTheDeviceRate) {
    struct Constant : MixSource {
        int seenRate = 0;
        std::uint64_t skipped = 0;
        void RenderInto(std::int32_t* accumulator, int frames, int rate) override {
            seenRate = rate;
            for (int i = 0; i < frames * 2; ++i) accumulator[i] += 100;
        }
        void Skip(std::uint64_t frames, int rate) override {
            seenRate = rate;
            skipped += frames;
        }
    } source;
    AudioMixer mixer(kDeviceRate);
    mixer.AddSource(&source);
    // The rate is changed after the source was added, and the source must still see the new rate.
    mixer.SetDeviceRate(48000);
    std::int16_t out[4];
    mixer.Mix(out, 2);
    EXPECT_EQ(source.seenRate, 48000);
    EXPECT_EQ(out[3], 100);
    // The mixer hands the frame count on to each source's Skip.
    mixer.Skip(12345);
    EXPECT_EQ(source.skipped, 12345u);
}

// A stretch skipped unmixed leaves every voice exactly where mixing it would
// have: position, remainder, and a voice that ran out stopped at 0.
TEST(Mixer, SkippingMovesAVoiceAsFarAsMixingWould) {
    for (const int rate : {8000, 11025, 22050, 44100, 48000, 96000}) {
        for (const bool looping : {false, true}) {
            for (const std::uint64_t frames : {std::uint64_t{1}, std::uint64_t{777}, std::uint64_t{4410}, std::uint64_t{30011}}) {
                SCOPED_TRACE(::testing::Message() << rate << " Hz, " << frames << " frames, looping " << looping);
                auto memory = SineMemory(1500, 16, 2);
                MixVoice mixed = MakeVoice(memory, 1500, 16, 2, rate, looping);
                // The voices start mid-buffer with a pending remainder: at 8000 Hz a single frame
                // gives 17 + 8000 = 8017, still under 44100, so the position stays 321.
                mixed.position = 321;
                mixed.remainder = 17;
                MixVoice skipped = mixed;
                std::vector<std::int32_t> scratch(2 * 1024);
                // A voice that does not loop can stop early, e.g. 30011 frames at 48000 Hz need
                // about 32665 source frames, well over the 1179 left; the loop ends there, as
                // mixing more would not move the voice.
                for (std::uint64_t done = 0; done < frames && mixed.playing;) {
                    // Chunks are at most 1024 frames, the size of `scratch`, whose contents are
                    // never checked.
                    const int n = static_cast<int>(std::min<std::uint64_t>(1024, frames - done));
                    MixVoiceInto(mixed, scratch.data(), n, kDeviceRate);
                    done += static_cast<std::uint64_t>(n);
                }
                SkipVoice(skipped, frames, kDeviceRate);
                EXPECT_EQ(skipped.playing, mixed.playing);
                EXPECT_EQ(skipped.position, mixed.position);
                EXPECT_EQ(skipped.remainder, mixed.remainder);
            }
        }
    }
}

}  // namespace
