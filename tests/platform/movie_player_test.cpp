// The movie player and its budget with the decoding thread at work: a
// player that goes away while its thread is held in the middle of a
// picture, pictures that grow midway through a stream, what the reader's
// pictures earn, and the movie checker before the open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "dshow/media_reader.h"
#include "dshow/movie_player.h"
#include "dshow/movie_sound.h"
#include "movie_boxes.h"
#include "movie_writer.h"
#include "platform/backend.h"
#include "platform/com.h"
#include "platform/ddraw.h"
#include "platform/dshow.h"
#include "platform/dsound.h"
#include "platform/kernel.h"
#include "platform/movie_checker.h"
#include "support/child_run.h"
#include "support/no_progress.h"
#include "support/temp_dir.h"

namespace {

std::string WriteMovie(const TempDir& dir, const std::string& name, const TestMovieSpec& spec) {
    const std::string path = dir.str() + "/" + name;
    return WriteTestMovie(path, spec) ? path : std::string();
}

// Waits for `done` while the process works (or, `stillWorks` false, for
// the no-progress limit only: for what needs no work at all); false when it
// did not come.
template <class Done>
bool WaitFor(Done done, bool stillWorks = true) {
    ProgressWatch watch;
    while (!done()) {
        if (!watch.GoesOn(stillWorks ? ProcessorTicks(getpid()) : 0)) return false;
        ::usleep(1000);
    }
    return true;
}

// A headless DirectDraw surface of 32 bits for the player's pictures.
class PictureSurface {
public:
    PictureSurface(int width, int height) {
        PlatformSelectBackend(PlatformBackend::Headless);
        CoInitialize(nullptr);
        void* object = nullptr;
        if (CoCreateInstance(CLSID_D_DirectDraw7, nullptr, CLSCTX_ALL, IID_D_IDirectDraw7, &object) != S_OK) return;
        directDraw_ = static_cast<D_IDirectDraw7*>(object);
        directDraw_->Initialize(nullptr);
        D_DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = D_DDSD_CAPS | D_DDSD_WIDTH | D_DDSD_HEIGHT | D_DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddsCaps.dwCaps = D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat = D_DDPIXELFORMAT{sizeof(D_DDPIXELFORMAT), D_DDPF_RGB, 0, {32}, {0xFF0000}, {0xFF00}, 0xFF, {0}};
        if (directDraw_->CreateSurface(&desc, &surface_, nullptr) != D_DD_OK) surface_ = nullptr;
    }
    ~PictureSurface() {
        if (surface_ != nullptr) surface_->Release();
        if (directDraw_ != nullptr) directDraw_->Release();
        CoUninitialize();
    }
    D_IDirectDrawSurface7* get() const { return surface_; }

private:
    D_IDirectDraw7* directDraw_ = nullptr;
    D_IDirectDrawSurface7* surface_ = nullptr;
};

// A decoding thread held at its look at the budget until released.
std::atomic<bool> g_held{false};
std::atomic<bool> g_release{false};

void HoldTheWork() {
    if (g_release) return;
    g_held = true;
    while (!g_release) ::usleep(1000);
}

// A player that goes away while its thread is in the middle of its work
// (held there by the test) returns at once; the thread finishes on its own
// once let go, and ends.
TEST(MoviePlayer, APlayerGoingAwayNeverWaitsForItsThread) {
    TempDir dir;
    TestMovieSpec spec;
    spec.frames = 60;
    spec.soundRate = 0;
    const std::string path = WriteMovie(dir, "clip.avi", spec);
    ASSERT_FALSE(path.empty());
    PlatformSelectBackend(PlatformBackend::Headless);
    const int before = MoviePlayer::ThreadsRunning();
    std::shared_ptr<MoviePlayer> player = MoviePlayer::Open(path, false);
    ASSERT_TRUE(player);
    EXPECT_EQ(MoviePlayer::ThreadsRunning(), before + 1);
    g_held = false;
    g_release = false;
    SetMovieWorkHookForTests(&HoldTheWork);
    // The thread may have filled what it keeps ahead before the hook was
    // there: a seek sets it to work again.
    player->Seek(0);
    ASSERT_TRUE(WaitFor([] { return g_held.load(); })) << "the thread never worked";

    auto closing = std::async(std::launch::async, [&player] { player.reset(); });
    const bool closed =
        WaitFor([&closing] { return closing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, false);
    EXPECT_TRUE(closed) << "the player waited for its thread";
    EXPECT_GE(MoviePlayer::ThreadsRunning(), before + (closed ? 1 : 0)) << "the held thread runs on";
    g_release = true;
    closing.wait();
    SetMovieWorkHookForTests(nullptr);
    EXPECT_TRUE(WaitFor([before] { return MoviePlayer::ThreadsRunning() <= before; })) << "the thread ended";
}

// Headless, a seek returns while the decoding thread is held short of the
// sound the output owes up to the clock: the output plays that stretch, and
// moves to the target at its end, when it next mixes.
TEST(MoviePlayer, AHeadlessSeekNeverWaitsForTheSound) {
    TempDir dir;
    TestMovieSpec spec;
    spec.toneFromFrame = 0;
    const std::string path = WriteMovie(dir, "tone.avi", spec);
    ASSERT_FALSE(path.empty());
    PlatformSelectBackend(PlatformBackend::Headless);
    const std::shared_ptr<MoviePlayer> player = MoviePlayer::Open(path, true);
    ASSERT_TRUE(player);
    g_held = false;
    g_release = false;
    SetMovieWorkHookForTests(&HoldTheWork);
    player->Seek(0);  // sets the thread to work, and holds it
    player->SetState(MoviePlayer::State::Running);
    ASSERT_TRUE(WaitFor([] { return g_held.load(); }));
    Sleep(100);
    auto seeking = std::async(std::launch::async, [&player] { player->Seek(5000000); });
    EXPECT_TRUE(WaitFor([&] { return seeking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, false))
        << "the seek waited for the sound";
    g_release = true;
    seeking.wait();
    SetMovieWorkHookForTests(nullptr);
}

// Mixed as a device mixes it (not waiting for the decoding thread), a
// movie's sound that runs dry while its thread is held plays a hole, which
// is said once the sound comes back: how long, and how far behind.
TEST(MoviePlayer, AHoleInTheSoundIsSaid) {
    TempDir dir;
    TestMovieSpec spec;
    spec.frames = 100;
    spec.toneFromFrame = 0;
    const std::string path = WriteMovie(dir, "tone.avi", spec);
    ASSERT_FALSE(path.empty());
    PlatformSelectBackend(PlatformBackend::Headless);
    SetMovieSoundInRealTimeForTests(true);
    const std::shared_ptr<MoviePlayer> player = MoviePlayer::Open(path, true);
    SetMovieSoundInRealTimeForTests(false);
    ASSERT_TRUE(player);
    PlatformClearDebugOutput();
    g_held = false;
    g_release = false;
    SetMovieWorkHookForTests(&HoldTheWork);
    // As above: the seek sets the thread to work, and the sound it decodes
    // from there on is held back.
    player->Seek(0);
    player->SetState(MoviePlayer::State::Running);
    ASSERT_TRUE(WaitFor([] { return g_held.load(); }));
    // Three seconds played with the thread held: at most one was decoded.
    for (int ms = 0; ms < 3000; ms += 10) {
        Sleep(10);
        PlatformAudioFramesRendered();
    }
    EXPECT_EQ(PlatformDebugOutput().find("ran dry"), std::string::npos) << "said once the hole ends, not before";
    g_release = true;
    SetMovieWorkHookForTests(nullptr);
    // Said by the sound's end at the latest (7 s on), once the thread has
    // caught up with what plays.
    for (int ms = 0; ms < 20000 && PlatformDebugOutput().find("ran dry") == std::string::npos; ms += 10) {
        Sleep(10);
        PlatformAudioFramesRendered();
        ::usleep(1000);
    }
    const std::string said = PlatformDebugOutput();
    const std::size_t at = said.find("its sound ran dry for ");
    ASSERT_NE(at, std::string::npos) << said;
    EXPECT_GE(std::stoi(said.substr(at + 22)), 1900) << said;
    EXPECT_NE(said.find(" ms behind what was played", at), std::string::npos) << said;
}

// A stream whose pictures grow midway (160 x 120, then 640 x 480) plays to
// its end, though the bytes its pictures may take hold only a few of the
// large ones: how many decoded pictures may wait follows their size.
TEST(MoviePlayer, PicturesThatGrowMidwayPlayToTheirEnd) {
    TempDir dir;
    TestMovieSpec spec;
    spec.container = "avi";
    spec.videoEncoder = "libx264";
    spec.width = 160;
    spec.height = 120;
    spec.frames = 24;
    spec.framesPerSecond = 25;
    spec.soundRate = 0;
    spec.growFromFrame = 12;
    spec.grownWidth = 640;
    spec.grownHeight = 480;
    const std::string path = WriteMovie(dir, "grows.avi", spec);
    ASSERT_FALSE(path.empty());
    // Five and a half large pictures: the decoder's references, the one it
    // decodes and one handed out fit, four handed out would not.
    MovieBudgetLimits limits;
    limits.pictureBytes = 640 * 480 * 3 / 2 * 11 / 2;
    PictureSurface surface(160, 120);
    ASSERT_NE(surface.get(), nullptr);
    const std::shared_ptr<MoviePlayer> player = MoviePlayer::Open(path, false, limits);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Width(), 160);
    int pictures = 0;
    while (player->Update(surface.get(), nullptr, false, nullptr) == S_OK) ++pictures;
    EXPECT_EQ(pictures, 24);
}

// A reader hands each picture it makes to the budget with its size: a
// picture of 160 x 120 earns its pixels' share.
TEST(MovieReader, EachPictureEarnsItsPixelsShare) {
    TempDir dir;
    TestMovieSpec spec;
    spec.container = "webm";
    spec.width = 160;
    spec.height = 120;
    spec.soundRate = 0;
    const std::string path = WriteMovie(dir, "clip.webm", spec);
    ASSERT_FALSE(path.empty());
    MovieBudgetLimits limits;
    limits.nanosecondsPerPicture = 0;
    limits.nanosecondsPerPixel = 100'000;  // 1.92 s for one of these pictures
    const auto budget = std::make_shared<MovieBudget>(path, limits);
    const MovieBudget::Work work(*budget);
    MediaReader reader;
    ASSERT_TRUE(reader.Open(path, MediaKind::Video, budget));
    ASSERT_NE(reader.Next(), nullptr);
    const std::int64_t before = budget->Balance();
    for (int i = 0; i < 3; ++i) ASSERT_NE(reader.Next(), nullptr);
    // Three pictures earn 5.76 s; reading them costs a sliver of that.
    EXPECT_GT(budget->Balance() - before, 5'000'000'000);
}

// A decoded sound frame's first channel (these decoders give planar floats).
void AppendFirstChannel(const AVFrame* frame, std::vector<float>* out) {
    ASSERT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
    const float* first = reinterpret_cast<const float*>(frame->extended_data[0]);
    out->insert(out->end(), first, first + frame->nb_samples);
}

// FFmpeg's own decode of a file's sound from its start: the first channel,
// and where each frame starts in it, by its time stamp.
struct WholeSound {
    std::vector<float> samples;
    std::map<std::int64_t, std::size_t> frameAt;
};
WholeSound DecodeWholeSound(const std::string& path) {
    WholeSound sound;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return sound;
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                           : -1;
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (decoder != nullptr && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        for (bool more = true; more;) {
            more = av_read_frame(format, packet) >= 0;
            if (!more || packet->stream_index == stream) avcodec_send_packet(decoder, more ? packet : nullptr);
            av_packet_unref(packet);
            while (avcodec_receive_frame(decoder, frame) == 0) {
                sound.frameAt[frame->best_effort_timestamp] = sound.samples.size();
                AppendFirstChannel(frame, &sound.samples);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return sound;
}

// A seek into running compressed sound comes out at full level from its
// first millisecond: the reader's sound from the target on, as it gives it
// after the seek, is FFmpeg's decode of the file from its start at the same
// place (the decoders need the packets before the target: MP3's bit
// reservoir and overlap, Opus's pre-roll, AAC's and Vorbis's overlapping
// blocks; without them the first 16-66 ms came out low or silent).
TEST(MovieReader, ASeekIntoCompressedSoundIsAtFullLevelAtOnce) {
    struct Case {
        const char* name;
        const char* encoder;
        double worstDifference;  // of a sample, where full scale is 1
    };
    // AAC's and Opus's differ within a step of 16 bits.
    const Case cases[] = {{"mp3.avi", "libmp3lame", 0}, {"opus.webm", "libopus", 1.0 / 32768},
                          {"aac.mp4", nullptr, 1.0 / 32768}, {"vorbis.ogg", nullptr, 0}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovieSpec spec;
        spec.container = TestMovieContainerFor(c.name);
        spec.soundEncoder = c.encoder;
        spec.frames = 40;
        spec.soundRate = 48000;
        spec.toneFromFrame = 0;
        const std::string path = WriteMovie(dir, c.name, spec);
        ASSERT_FALSE(path.empty());
        const WholeSound whole = DecodeWholeSound(path);
        ASSERT_GT(whole.samples.size(), 48000u * 3);
        for (const LONGLONG target : {LONGLONG{13'700'000}, LONGLONG{25'000'000}, LONGLONG{29'310'000}}) {
            SCOPED_TRACE(target);
            const auto budget = std::make_shared<MovieBudget>(path, MovieBudgetLimits{});
            const MovieBudget::Work work(*budget);
            MediaReader reader;
            ASSERT_TRUE(reader.Open(path, MediaKind::Audio, budget));
            ASSERT_NE(reader.Next(), nullptr);  // the stream's first sample is its start
            ASSERT_TRUE(reader.Seek(target));
            // From the first frame after the seek on; `at` is the target's
            // place in it, `from` the frame's in FFmpeg's decode.
            std::vector<float> heard;
            std::int64_t at = -1;
            std::size_t from = 0;
            while (at < 0 || static_cast<std::int64_t>(heard.size()) < at + 4800) {
                const AVFrame* frame = reader.Next();
                ASSERT_NE(frame, nullptr);
                if (at < 0) {
                    at = std::llround(static_cast<double>(target - reader.FrameTime()) * 48000 / 1e7);
                    ASSERT_GE(at, 0) << "the first frame starts after the target";
                    const auto found = whole.frameAt.find(frame->best_effort_timestamp);
                    ASSERT_NE(found, whole.frameAt.end()) << "a frame FFmpeg's decode has not";
                    from = found->second;
                }
                AppendFirstChannel(frame, &heard);
            }
            // Its first 100 ms, sample by sample.
            float worst = 0;
            for (std::size_t i = static_cast<std::size_t>(at); i < static_cast<std::size_t>(at) + 4800; ++i)
                worst = std::max(worst, std::fabs(heard[i] - whole.samples[from + i]));
            EXPECT_LE(worst, c.worstDifference);
        }
    }
}

}  // namespace

namespace {

// The children of this process that have ended and were not reaped.
bool NotedOnce(const std::string& what) {
    int times = 0;
    for (std::string line; PlatformTakeMovieNote(&line);) times += line.find(what) != std::string::npos;
    return times == 1;
}

}  // namespace

// A movie is opened after the movie checker passed it, and no checker is
// left unreaped. Where the checker cannot be started, the notes say so once
// and movies open as before: the judge of indexes alone refuses what it
// refuses.
TEST(MoviePlayer, MoviesOpenWithTheCheckerAndWithoutItTheJudgeAloneHolds) {
    TempDir dir;
    TestMovieSpec spec;
    spec.container = "mp4";
    const std::string path = WriteMovie(dir, "clip.mp4", spec);
    ASSERT_FALSE(path.empty());
    std::string judged = dir.Read("clip.mp4");
    ASSERT_TRUE(SetMp4SampleCount(&judged, 40000000));
    dir.Write("judged.mp4", judged);
    PlatformSelectBackend(PlatformBackend::Headless);
    for (std::string line; PlatformTakeMovieNote(&line);) {
    }
    EXPECT_TRUE(MoviePlayer::Open(path, true));
    EXPECT_TRUE(PlatformLastMovieCheck().ran && PlatformLastMovieCheck().passed);
    // One checker waits, its trial reaped. It checks the next open, one its
    // judge refuses and one ended at a budget too small, and still waits.
    const std::vector<std::string> waiting = ChildProcesses();
    ASSERT_EQ(waiting.size(), 1u);
    // (Line breaks in a name are the file's, not the checker's own words.)
    const std::string tricky = "judged\nended\ndone 0 0 0\n.mp4";
    dir.Write(tricky, judged);
    EXPECT_FALSE(MoviePlayer::Open(dir.str() + "/" + tricky, true));
    EXPECT_TRUE(MoviePlayer::Open(path, true));
    EXPECT_FALSE(MoviePlayer::Open(dir.str() + "/judged.mp4", true));
    MovieBudgetLimits tight;
    tight.openNanoseconds = 1'000'000;
    EXPECT_FALSE(MoviePlayer::Open(path, true, tight));
    EXPECT_EQ(ChildProcesses(), waiting);
    for (std::string line; PlatformTakeMovieNote(&line);) {
    }

    PlatformSetMovieChecker(dir.str() + "/no-checker");
    EXPECT_TRUE(MoviePlayer::Open(path, true));
    EXPECT_TRUE(MoviePlayer::Open(path, true));
    EXPECT_TRUE(NotedOnce("could not be started"));
    EXPECT_FALSE(MoviePlayer::Open(dir.str() + "/judged.mp4", true));
    EXPECT_TRUE(NotedOnce("more than the"));
    PlatformResetMovieChecker();
    EXPECT_TRUE(ChildProcesses().empty());
}
