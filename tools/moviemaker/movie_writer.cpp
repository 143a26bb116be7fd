/*
 * Writes short test movies through FFmpeg's libavformat and libavcodec, each frame one flat colour
 * chosen by its number (optionally shaded), with sound that is silence until a chosen frame and a
 * sine tone from then on. WriteTestMovie checks the spec, picks encoders for the container from a
 * table, and fills an Output that owns every FFmpeg object of the write. It writes the header,
 * then for each frame number encodes a picture and the matching stretch of sound, then drains both
 * encoders and writes the trailer. Packet times can be moved by a start offset and by a jump from
 * a given frame, and the pictures can switch to a second, larger encoder partway through.
 * TestMovieFrameOf inverts the colour function, so a reader of the movie can tell which frame it
 * sees.
 */
#include "movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

// Each channel cycles through multiples of its step. Frame 0 gives r=3*8=24, g=40*4=160,
// b=30*8=240; frame 1 gives r=8*8=64, g=51*4=204, b=(33%32)*8=8. The colours repeat every 64
// frames.
FrameColour TestMovieFrameColour(int frame) {
    // Steps of 8 (red, blue) and 4 (green) keep the colours exact in 5:6:5.
    return FrameColour{((frame * 5 + 3) % 32) * 8, ((frame * 11 + 40) % 64) * 4, ((frame * 3 + 30) % 32) * 8};
}

// Compares only the bits 5:6:5 keeps (the top 5 of red and blue, the top 6 of green), so a colour
// that went through such a format still matches. Because colours repeat every 64 frames, the
// earliest frame below `frames` with that colour is returned; -1 when none has it.
int TestMovieFrameOf(FrameColour colour, int frames) {
    for (int n = 0; n < frames; ++n) {
        const FrameColour c = TestMovieFrameColour(n);
        if ((c.r >> 3) == (colour.r >> 3) && (c.g >> 2) == (colour.g >> 2) && (c.b >> 3) == (colour.b >> 3)) return n;
    }
    return -1;
}

namespace {

// The encoders of each container, by name, and the formats they take.
struct Codecs {
    const char* container;
    const char* video;
    AVPixelFormat pixels;
    const char* sound;
    AVSampleFormat samples;
};

// avi, mov and nut get raw BGR24 pictures and raw 16-bit sound; the rest use lossy 4:2:0 encoders,
// and AAC and Vorbis there take planar float samples.
constexpr Codecs kCodecs[] = {
    {"avi", "rawvideo", AV_PIX_FMT_BGR24, "pcm_s16le", AV_SAMPLE_FMT_S16},
    {"mov", "rawvideo", AV_PIX_FMT_BGR24, "pcm_s16le", AV_SAMPLE_FMT_S16},
    {"nut", "rawvideo", AV_PIX_FMT_BGR24, "pcm_s16le", AV_SAMPLE_FMT_S16},
    {"mpeg", "mpeg1video", AV_PIX_FMT_YUV420P, "mp2", AV_SAMPLE_FMT_S16},
    {"mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", AV_SAMPLE_FMT_FLTP},
    {"webm", "libvpx", AV_PIX_FMT_YUV420P, "libvorbis", AV_SAMPLE_FMT_FLTP},
    {"matroska", "libx264", AV_PIX_FMT_YUV420P, "libvorbis", AV_SAMPLE_FMT_FLTP},
    {"ogg", "libtheora", AV_PIX_FMT_YUV420P, "libvorbis", AV_SAMPLE_FMT_FLTP},
};

// Exact match on the muxer's name; null for any other name, which makes WriteTestMovie fail.
const Codecs* CodecsOf(const char* container) {
    for (const Codecs& codecs : kCodecs)
        if (std::strcmp(codecs.container, container) == 0) return &codecs;
    return nullptr;
}

// A step of shading at (x, y): 0 to 24 in steps of 8, changing every 4 pixels.
int Shade(const TestMovieSpec& spec, int x, int y) { return spec.shaded ? ((x / 4 + y / 4) % 4) * 8 : 0; }

// Clamps before narrowing, so sums above 255 or below 0 do not wrap.
std::uint8_t Clamp(int value, int low, int high) { return static_cast<std::uint8_t>(std::clamp(value, low, high)); }

// Owns whatever FFmpeg objects one write made; the destructor frees each of them whether or not
// the write got that far. `spec` must be set before any packet is encoded, since Shift reads it.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* grown = nullptr;  // the pictures' encoder once they grew
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    ~Output() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&grown);
        avcodec_free_context(&sound);
        if (format != nullptr) {
            // avformat_free_context does not close the output; avio_closep flushes and closes it
            // first.
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Returns an unopened encoder context and adds a muxer stream for it; null when FFmpeg has no
    // encoder of that name or the stream cannot be made. The caller fills in the context, then
    // calls Open.
    AVCodecContext* AddStream(const char* name, AVStream** stream) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) return nullptr;
        *stream = avformat_new_stream(format, codec);
        return *stream != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    }

    bool Open(AVCodecContext* context, AVStream* stream) {
        // Muxers with global headers need the codec's extradata, which the encoder only emits when
        // this flag is set before avcodec_open2.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(context, context->codec, nullptr) < 0) return false;
        // Only a request: avformat_write_header may change the stream's time base, which is why
        // Encode rescales each packet to it.
        stream->time_base = context->time_base;
        return avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    }

    // How much later than the encoder's own times a packet is written, in
    // the encoder's time base: the stream's start, and the jump from the
    // frame the packet is decoded in on (its decoding time, so that the
    // packets stay in order and none is shown before it is decoded).
    std::int64_t Shift(const AVCodecContext* context, const AVPacket* coded) const {
        // The grown encoder counts as pictures too, as does the first.
        const bool picture = context != sound;
        const std::int64_t at = coded->dts != AV_NOPTS_VALUE ? coded->dts : coded->pts;
        // Picture times are frame numbers already (time base 1/fps); sound times are samples, so
        // 96000 at 48000 Hz and 25 fps is frame 50.
        const std::int64_t frameNumber = picture ? at : at * spec->framesPerSecond / spec->soundRate;
        // av_rescale_q rounds to nearest: a start of 500 ms at 1/25 is 12.5 ticks, written as 13.
        std::int64_t shift = av_rescale_q(picture ? spec->videoStartMs : spec->soundStartMs, AVRational{1, 1000},
                                          context->time_base);
        // A negative jumpFromFrame turns the jump off; otherwise every packet from that frame on
        // is moved.
        if (spec->jumpFromFrame >= 0 && frameNumber >= spec->jumpFromFrame)
            shift += av_rescale_q(spec->jumpSeconds, AVRational{1, 1}, context->time_base);
        return shift;
    }

    // Sends a frame (null: the end) and writes every packet that comes out.
    bool Encode(AVCodecContext* context, AVStream* stream, AVFrame* input) {
        // A null frame starts draining; receive then yields the rest and EOF, and EAGAIN means it
        // wants more input. Either ends the loop with success.
        if (avcodec_send_frame(context, input) < 0) return false;
        for (;;) {
            const int result = avcodec_receive_packet(context, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) return false;
            // Shifted in the encoder's time base, before the rescale, since Shift's amounts are in
            // those units.
            const std::int64_t shift = Shift(context, packet);
            if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
            if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // av_interleaved_write_frame takes the packet's data and leaves it blank, so the same
            // packet is reused on the next receive.
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }

    // The pictures' encoder now.
    AVCodecContext* Pictures() const { return grown != nullptr ? grown : video; }

    // The pictures grow: what the first encoder holds is written, and a
    // second one codes the rest at the new size.
    bool Grow(const TestMovieSpec& spec) {
        // Drains the first encoder completely, so all its packets are written before any packet of
        // the new size. The stream's codec parameters stay as the first encoder set them.
        if (!Encode(video, videoStream, nullptr)) return false;
        grown = avcodec_alloc_context3(video->codec);
        if (grown == nullptr) return false;
        grown->width = spec.grownWidth;
        grown->height = spec.grownHeight;
        grown->pix_fmt = video->pix_fmt;
        grown->time_base = video->time_base;
        grown->bit_rate = video->bit_rate;
        grown->gop_size = video->gop_size;
        // No B-frames, so the second encoder's packets come out in display order.
        grown->max_b_frames = 0;
        return avcodec_open2(grown, grown->codec, nullptr) >= 0;
    }

    bool VideoFrame(const TestMovieSpec& spec, int n) {
        // Grows just before frame growFromFrame is coded; a negative value never matches, since n
        // starts at 0.
        if (n == spec.growFromFrame && !Grow(spec)) return false;
        AVCodecContext* coder = Pictures();
        const int width = coder->width, height = coder->height;
        // Drops the previous frame's buffers, picture or sound, and allocates fresh ones, so the
        // encoder may keep a reference to a frame it was sent.
        av_frame_unref(frame);
        frame->format = coder->pix_fmt;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        const FrameColour c = TestMovieFrameColour(n);
        // The first encoder's format decides; Grow copies it, so both encoders take the same
        // branch.
        if (video->pix_fmt == AV_PIX_FMT_YUV420P) {
            // BT.601 studio range, as the MPEG decoders read it back.
            const int y = (66 * c.r + 129 * c.g + 25 * c.b + 128) / 256 + 16;
            const int u = (-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256 + 128;
            const int v = (112 * c.r - 94 * c.g - 18 * c.b + 128) / 256 + 128;
            for (int row = 0; row < height; ++row)
                for (int x = 0; x < width; ++x)
                    frame->data[0][row * frame->linesize[0] + x] = Clamp(y + Shade(spec, x, row), 16, 235);
            // Chroma is half size, rounded up: a 33×17 picture has 17×9 chroma samples. Shading is
            // added only to luma.
            for (int row = 0; row < (height + 1) / 2; ++row) {
                std::memset(frame->data[1] + row * frame->linesize[1], u, static_cast<std::size_t>(width + 1) / 2);
                std::memset(frame->data[2] + row * frame->linesize[2], v, static_cast<std::size_t>(width + 1) / 2);
            }
        } else {
            for (int y = 0; y < height; ++y) {
                std::uint8_t* row = frame->data[0] + y * frame->linesize[0];
                for (int x = 0; x < width; ++x) {
                    const int shade = Shade(spec, x, y);
                    // BGR24 stores blue first; the shade goes into all three channels, clamped at
                    // 255.
                    row[x * 3] = Clamp(c.b + shade, 0, 255);
                    row[x * 3 + 1] = Clamp(c.g + shade, 0, 255);
                    row[x * 3 + 2] = Clamp(c.r + shade, 0, 255);
                }
            }
        }
        // In the time base 1/fps the frame's number is its time.
        frame->pts = n;
        return Encode(coder, videoStream, frame);
    }

    // The sound of frame n's time (silence, or the tone once it has begun)
    // joins what waits to be encoded; the encoder takes it in frames of
    // its own size when it has one.
    bool SoundFrame(const TestMovieSpec& spec, int n) {
        // Integer division spreads the remainder: at 48000 Hz and 7 fps, frame 0 covers samples 0
        // to 6857 and frame 1 covers 6857 to 13714, and seven frames add up to exactly 48000.
        const std::int64_t first = static_cast<std::int64_t>(n) * spec.soundRate / spec.framesPerSecond;
        const std::int64_t end = static_cast<std::int64_t>(n + 1) * spec.soundRate / spec.framesPerSecond;
        for (std::int64_t i = first; i < end; ++i) {
            const double t = static_cast<double>(i) / spec.soundRate;
            // The tone starts on a frame boundary, but t counts from the movie's start, so its
            // phase is that of a tone running since time 0.
            const bool on = n >= spec.toneFromFrame;
            const auto value = on ? static_cast<std::int16_t>(spec.toneLevel * std::sin(2 * std::numbers::pi * spec.toneHz * t)) : 0;
            for (int channel = 0; channel < spec.soundChannels; ++channel) waiting.push_back(value);
        }
        // Encoders of variable frame size, or with no frame_size, take all that waits at once.
        // Fixed ones, such as AAC at 1024, get whole frames, and the remainder waits for the next
        // call.
        const int fixed = (sound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? 0 : sound->frame_size;
        const std::size_t step = fixed > 0 ? static_cast<std::size_t>(fixed) : waiting.size() / spec.soundChannels;
        while (step > 0 && waiting.size() / spec.soundChannels >= step)
            if (!SendSound(spec, step)) return false;
        return true;
    }

    // The rest, padded with silence to a whole encoder frame.
    bool FlushSound(const TestMovieSpec& spec) {
        // After SoundFrame less than one encoder frame waits, so a single padded send empties it.
        if (waiting.empty()) return true;
        const int fixed = (sound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? 0 : sound->frame_size;
        const std::size_t have = waiting.size() / spec.soundChannels;
        const std::size_t step = fixed > 0 ? static_cast<std::size_t>(fixed) : have;
        waiting.resize(step * spec.soundChannels, 0);
        return SendSound(spec, step);
    }

    // Precondition: `waiting` holds at least count*channels samples. Float samples are scaled into
    // [-1, 1) by 32768, planar 16-bit ones are de-interleaved, and packed 16-bit ones are copied
    // as they are.
    bool SendSound(const TestMovieSpec& spec, std::size_t count) {
        av_frame_unref(frame);
        frame->format = sound->sample_fmt;
        frame->sample_rate = spec.soundRate;
        frame->nb_samples = static_cast<int>(count);
        av_channel_layout_default(&frame->ch_layout, spec.soundChannels);
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        if (sound->sample_fmt == AV_SAMPLE_FMT_FLTP) {
            for (int channel = 0; channel < spec.soundChannels; ++channel) {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[channel]);
                for (std::size_t i = 0; i < count; ++i)
                    plane[i] = waiting[i * spec.soundChannels + channel] / 32768.0f;
            }
        } else if (sound->sample_fmt == AV_SAMPLE_FMT_S16P) {
            for (int channel = 0; channel < spec.soundChannels; ++channel) {
                auto* plane = reinterpret_cast<std::int16_t*>(frame->extended_data[channel]);
                for (std::size_t i = 0; i < count; ++i) plane[i] = waiting[i * spec.soundChannels + channel];
            }
        } else {
            std::memcpy(frame->data[0], waiting.data(), count * spec.soundChannels * sizeof(std::int16_t));
        }
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(count * spec.soundChannels));
        // Sound times count samples from the start, in 1/soundRate, matching Shift's conversion to
        // frames.
        frame->pts = soundWritten;
        soundWritten += static_cast<std::int64_t>(count);
        return Encode(sound, soundStream, frame);
    }

    // Samples are interleaved, one value per channel in turn.
    std::vector<std::int16_t> waiting;  // interleaved samples not yet encoded
    const TestMovieSpec* spec = nullptr;
    std::int64_t soundWritten = 0;
};

}  // namespace

// Up to two channels are allowed, or four with ambisonic sound. Growing pictures need libx264 and
// an avi or mpeg container.
bool WriteTestMovie(const std::string& path, const TestMovieSpec& spec) {
    if (spec.width <= 0 || spec.height <= 0 || spec.frames <= 0 || spec.framesPerSecond <= 0 ||
        spec.soundChannels < 1 || spec.soundChannels > (spec.ambisonicSound ? 4 : 2) || spec.container == nullptr)
        return false;
    const bool grows = spec.growFromFrame >= 0;
    if (grows && (spec.grownWidth <= 0 || spec.grownHeight <= 0 || spec.videoEncoder == nullptr ||
                  std::strcmp(spec.videoEncoder, "libx264") != 0 ||
                  (std::strcmp(spec.container, "avi") != 0 && std::strcmp(spec.container, "mpeg") != 0)))
        return false;
    const Codecs* codecs = CodecsOf(spec.container);
    if (codecs == nullptr) return false;
    const char* videoEncoder = spec.videoEncoder != nullptr ? spec.videoEncoder : codecs->video;
    // A named picture encoder counts as lossy and gets 4:2:0 pictures, even in a raw container.
    const bool lossy = codecs->pixels == AV_PIX_FMT_YUV420P || spec.videoEncoder != nullptr;
    // The muxers' advice (buffer sizes for disc formats) is of no use here.
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    Output out;
    out.spec = &spec;
    // The packet and frame come from member initialisers and may be null.
    if (out.packet == nullptr || out.frame == nullptr ||
        avformat_alloc_output_context2(&out.format, nullptr, spec.container, path.c_str()) < 0)
        return false;
    out.video = out.AddStream(videoEncoder, &out.videoStream);
    if (out.video == nullptr) return false;
    out.video->width = spec.width;
    out.video->height = spec.height;
    out.video->pix_fmt = lossy ? AV_PIX_FMT_YUV420P : codecs->pixels;
    out.video->time_base = AVRational{1, spec.framesPerSecond};
    out.videoStream->avg_frame_rate = AVRational{spec.framesPerSecond, 1};
    if (lossy) {
        out.video->bit_rate = 200000;
        // Without keyFrameEvery, a key frame comes once a second.
        out.video->gop_size = spec.keyFrameEvery > 0 ? spec.keyFrameEvery : spec.framesPerSecond;
        // Every frame has a colour of its own, which an encoder looking for
        // scene changes would start a group with; asked for groups of a
        // length, it keeps to them.
        if (spec.keyFrameEvery > 0) av_opt_set_int(out.video, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
        // AV1's encoder at its fastest: the tests want its pictures, not
        // their quality.
        av_opt_set_int(out.video, "cpu-used", 8, AV_OPT_SEARCH_CHILDREN);
        // Pictures of both sizes keep their coding order.
        if (grows) out.video->max_b_frames = 0;
    }
    if (!out.Open(out.video, out.videoStream)) return false;
    if (spec.soundRate > 0) {
        out.sound = out.AddStream(spec.soundEncoder != nullptr ? spec.soundEncoder : codecs->sound, &out.soundStream);
        if (out.sound == nullptr) return false;
        // Another encoder takes 16-bit samples, planar or not.
        out.sound->sample_fmt = codecs->samples;
        // With the caller's sound encoder, the last 16-bit format (packed or planar) in its list
        // wins; if it lists none, the table's format stays.
        if (spec.soundEncoder != nullptr && out.sound->codec->sample_fmts != nullptr)
            for (const AVSampleFormat* f = out.sound->codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) out.sound->sample_fmt = *f;
        out.sound->sample_rate = spec.soundRate;
        // 64 kb/s a channel.
        if (lossy) out.sound->bit_rate = 64000 * spec.soundChannels;
        // Vorbis is asked for a quality, not a rate it may not offer at this
        // sample rate.
        if (std::strcmp(out.sound->codec->name, "libvorbis") == 0) {
            out.sound->flags |= AV_CODEC_FLAG_QSCALE;
            // Quality 3 in FFmpeg's lambda units.
            out.sound->global_quality = 3 * FF_QP2LAMBDA;
        }
        av_channel_layout_default(&out.sound->ch_layout, spec.soundChannels);
        // The result is not checked, so an encoder without this option still opens.
        if (spec.ambisonicSound) av_opt_set_int(out.sound, "mapping_family", 2, AV_OPT_SEARCH_CHILDREN);
        out.sound->time_base = AVRational{1, spec.soundRate};
        if (!out.Open(out.sound, out.soundStream)) return false;
    }
    // The file is created only after both encoders have opened.
    if (avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    AVDictionary* muxing = nullptr;
    // Fragments begin at key frames, and the index written first holds no samples.
    if (spec.fragmented) av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov", 0);
    const int header = avformat_write_header(out.format, &muxing);
    av_dict_free(&muxing);
    if (header < 0) return false;
    // soundFramesAfter extra frame times carry sound alone, so the sound outlasts the pictures.
    for (int n = 0; n < spec.frames + spec.soundFramesAfter; ++n) {
        if (n < spec.frames && !out.VideoFrame(spec, n)) return false;
        if (out.sound != nullptr && !out.SoundFrame(spec, n)) return false;
    }
    // Drains whichever picture encoder is current; Grow has already drained the first.
    if (!out.Encode(out.Pictures(), out.videoStream, nullptr)) return false;
    // The padding is sent before draining, or the last partial frame would be lost.
    if (out.sound != nullptr && (!out.FlushSound(spec) || !out.Encode(out.sound, out.soundStream, nullptr))) return false;
    return av_write_trailer(out.format) >= 0;
}

// Takes everything from the last dot and compares case-sensitively, so ".MP4", a path without a
// dot, or "dir.x/file" gives null.
const char* TestMovieContainerFor(const std::string& path) {
    static const std::pair<const char*, const char*> byExtension[] = {
        {".avi", "avi"}, {".mov", "mov"}, {".nut", "nut"}, {".mpg", "mpeg"},
        {".mp4", "mp4"}, {".webm", "webm"}, {".mkv", "matroska"}, {".ogg", "ogg"}, {".ogv", "ogg"}};
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return nullptr;
    const std::string extension = path.substr(dot);
    for (const auto& [ending, container] : byExtension)
        if (extension == ending) return container;
    return nullptr;
}
