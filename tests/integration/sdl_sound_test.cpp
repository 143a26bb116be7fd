// With a display (under xvfb-run) and SDL's dummy audio driver, the framework
// starts with sound on, and an effect and a MIDI piece play through the SDL
// device to their ends in real time. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "kelvo/api.h"
#include "platform/backend.h"
#include "platform/dsound.h"
#include "platform/files.h"
#include "sound/midi.h"
#include "support/midi_bytes.h"
#include "support/no_progress.h"
#include "support/temp_dir.h"
#include "support/wave_bytes.h"
#include "window/window.h"

namespace {

// How far the device had played, in its frames from the start of the wait,
// at the last look that found a sound playing and at the first that found
// it ended: its length, and a little (it ends in the device's periods),
// lies between them, whatever the machine's scheduling adds in real time.
struct Played {
    std::uint64_t lastPlaying = 0, firstEnded = 0;
};

// Plays a sound out, pumping messages, until it ends or the device has
// played `most` frames. Each look reads the frames before it asks, so a
// sound found playing was playing at that frame; the wait gives up once the
// device has taken no frames for the no-progress limit.
Played PlayOut(const std::function<bool()>& playing, std::uint64_t most) {
    const std::uint64_t start = PlatformAudioFramesRendered();
    Played played;
    ProgressWatch watch;
    for (;;) {
        const std::uint64_t frames = PlatformAudioFramesRendered() - start;
        if (ApiProcessMessage() != 0 || !watch.GoesOn(static_cast<long long>(frames))) break;
        if (!playing()) {
            played.firstEnded = frames;
            break;
        }
        played.lastPlaying = frames;
        if (frames > most) break;
        SDL_Delay(5);
    }
    return played;
}

TEST(SdlSound, StartsWithSoundOnAndPlaysAnEffect) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatformSelectBackend(PlatformBackend::Sdl);
    ApiSetLogEnabled(0);
    ApiSetAllowDoubleStart(1);
    ChangeWindowMode(1);
    ASSERT_EQ(ApiInitFramework(), 0);
    EXPECT_TRUE(PlatformAudioOutputOpen());
    EXPECT_GT(PlatformAudioOutputRate(), 0);

    TempDir dir;
    WaveSpec spec;
    const Bytes wave = MakeWave(spec, Samples16(Ramp(2205, 37)));  // 100 ms
    dir.Write("e.wav", std::string(wave.begin(), wave.end()));
    const std::string name = PlatformWindowsPath(dir.str() + "/e.wav");
    const int handle = ApiLoadSoundFile(name.c_str(), 3, -1);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(ApiPlaySoundHandle(handle, 1, 1), 0);
    EXPECT_EQ(ApiIsSoundPlaying(handle), 1);
    // The device's own thread plays it out, within half a second of the
    // device's frames past its length (a second for the MIDI piece, whose end
    // comes back as a message).
    const std::uint64_t rate = static_cast<std::uint64_t>(PlatformAudioOutputRate());
    const Played effect = PlayOut([&] { return ApiIsSoundPlaying(handle) == 1; }, rate / 10 + rate / 2);
    EXPECT_EQ(ApiIsSoundPlaying(handle), 0);
    EXPECT_GE(effect.firstEnded, rate / 20);
    EXPECT_LE(effect.lastPlaying, rate / 10 + rate / 2);
    std::printf("a 100 ms effect played out by frame %llu at %llu Hz\n",
                static_cast<unsigned long long>(effect.firstEnded), static_cast<unsigned long long>(rate));
    EXPECT_EQ(ApiDeleteAllSounds(0), 0);

    // A MIDI note of a third of a second: the sequencer renders on the
    // device's thread and its end comes back as a window message.
    const Bytes midi = MakeMidiFile({{0, 72, 0.3}}, 0.35);
    const HandleId piece = LoadMidiImage(midi.data(), static_cast<std::int64_t>(midi.size()));
    ASSERT_NE(piece, -1);
    ASSERT_EQ(PlayMidiHandle(piece, 1), 0);
    const Played tune = PlayOut([&] { return IsMidiHandlePlaying(piece) == 1; }, rate * 35 / 100 + rate);
    EXPECT_EQ(IsMidiHandlePlaying(piece), 0);
    EXPECT_GE(tune.firstEnded, rate * 3 / 10);
    EXPECT_LE(tune.lastPlaying, rate * 35 / 100 + rate);
    std::printf("a MIDI piece of 0.35 s played out by frame %llu\n", static_cast<unsigned long long>(tune.firstEnded));
    EXPECT_EQ(ReleaseMidiHandle(piece), 0);
    EXPECT_EQ(ApiEndFramework(), 0);
    EXPECT_FALSE(PlatformAudioOutputOpen());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
