// For the movie benchmarks: an MP4 movie of a moving test card as x264's
// medium preset codes it (bars of gradients sliding sideways, a grid of
// squares sliding down), 25 pictures a second, with, when asked, a 440 Hz
// tone in AAC at 44100 Hz stereo beside it. Written once per size into the
// temporary folder.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

namespace pattern_movie {

inline void Pattern(AVFrame* frame, int n) {
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            const int bar = ((x + 6 * n) / 64) % 8, square = (((x / 32) + ((y + 4 * n) / 32)) & 1) * 40;
            frame->data[0][y * frame->linesize[0] + x] =
                static_cast<std::uint8_t>(16 + bar * 24 + ((x + 6 * n) % 64) / 4 + (y < frame->height / 2 ? 0 : square));
        }
    for (int y = 0; y < frame->height / 2; ++y)
        for (int x = 0; x < frame->width / 2; ++x) {
            frame->data[1][y * frame->linesize[1] + x] = static_cast<std::uint8_t>(128 + ((x + n) & 63) - 32);
            frame->data[2][y * frame->linesize[2] + x] = static_cast<std::uint8_t>(128 + ((y - n) & 63) - 32);
        }
}

// One encoder of the movie with its stream; sends a frame (null: the end)
// and writes what comes out.
struct Track {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    bool Send(AVFormatContext* format, AVFrame* frame, AVPacket* packet) {
        if (avcodec_send_frame(encoder, frame) < 0) return false;
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
        return true;
    }
};

inline bool OpenTrack(AVFormatContext* format, const char* name, Track* track) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    track->stream = codec != nullptr ? avformat_new_stream(format, nullptr) : nullptr;
    track->encoder = track->stream != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    return track->encoder != nullptr;
}

inline bool StartTrack(AVFormatContext* format, Track* track) {
    if (format->oformat->flags & AVFMT_GLOBALHEADER) track->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(track->encoder, nullptr, nullptr) < 0 ||
        avcodec_parameters_from_context(track->stream->codecpar, track->encoder) < 0)
        return false;
    track->stream->time_base = track->encoder->time_base;
    return true;
}

// Paints picture n of the movie into a frame of 4:2:0 planes.
using Painter = void (*)(AVFrame* frame, int n);

// False when it could not be written.
inline bool Write(const std::string& path, int width, int height, int pictures, bool withSound,
                  Painter paint = Pattern) {
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0) return false;
    Track video, sound;
    AVFrame* picture = av_frame_alloc();
    AVFrame* tone = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = picture != nullptr && tone != nullptr && packet != nullptr && OpenTrack(format, "libx264", &video);
    if (ok) {
        video.encoder->width = width;
        video.encoder->height = height;
        video.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        video.encoder->time_base = AVRational{1, 25};
        ok = StartTrack(format, &video);
    }
    if (ok && withSound) {
        ok = OpenTrack(format, "aac", &sound);
        if (ok) {
            sound.encoder->sample_rate = 44100;
            sound.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
            sound.encoder->bit_rate = 128000;
            sound.encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            sound.encoder->time_base = AVRational{1, 44100};
            ok = StartTrack(format, &sound);
        }
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    if (ok) {
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    if (ok && withSound) {
        tone->format = AV_SAMPLE_FMT_FLTP;
        tone->nb_samples = sound.encoder->frame_size;
        tone->sample_rate = 44100;
        av_channel_layout_copy(&tone->ch_layout, &sound.encoder->ch_layout);
        ok = av_frame_get_buffer(tone, 0) >= 0;
    }
    // The sound is written up to each picture's time, so the two interleave.
    std::int64_t samples = 0;
    for (int n = 0; ok && n < pictures; ++n) {
        ok = av_frame_make_writable(picture) >= 0;
        paint(picture, n);
        picture->pts = n;
        ok = ok && video.Send(format, picture, packet);
        while (ok && withSound && samples < std::int64_t{n + 1} * 44100 / 25) {
            ok = av_frame_make_writable(tone) >= 0;
            for (int i = 0; ok && i < tone->nb_samples; ++i) {
                const float value = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * static_cast<double>(samples + i) / 44100));
                reinterpret_cast<float*>(tone->data[0])[i] = value;
                reinterpret_cast<float*>(tone->data[1])[i] = value;
            }
            tone->pts = samples;
            samples += tone->nb_samples;
            ok = ok && sound.Send(format, tone, packet);
        }
    }
    ok = ok && video.Send(format, nullptr, packet) && (!withSound || sound.Send(format, nullptr, packet)) &&
         av_write_trailer(format) >= 0;
    av_packet_free(&packet);
    av_frame_free(&tone);
    av_frame_free(&picture);
    avcodec_free_context(&video.encoder);
    avcodec_free_context(&sound.encoder);
    if (format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

// The movie's path, written at the first call for its size and kind; the
// process ends when it cannot be written.
inline const std::string& Path(int width, int height, int pictures, bool withSound) {
    static std::map<std::tuple<int, int, int, bool>, std::string> paths;
    std::string& path = paths[{width, height, pictures, withSound}];
    if (path.empty()) {
        const std::string name = "pattern_movie_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                                 std::to_string(pictures) + (withSound ? "_sound" : "") + ".mp4";
        path = (std::filesystem::temp_directory_path() / name).string();
        if (!Write(path, width, height, pictures, withSound)) {
            std::fprintf(stderr, "could not write the movie %s\n", path.c_str());
            std::exit(1);
        }
    }
    return path;
}

}  // namespace pattern_movie
