// For the movie benchmarks: what a user would write instead of the
// framework to play a movie with SDL2 on the same libraries. The file is
// demuxed and decoded on one thread (the pictures by a decoder of one
// thread, as the command line's `-threads 1`), each picture due is
// converted by the scaler straight into a streaming texture of the movie's
// size in the window's format (x:8:8:8 under the dummy driver, whatever the
// depth asked of the framework), the texture is drawn over a 640 x 480
// window and presented every 16 ms, and the sound
// is converted to 16-bit stereo and queued to the audio device. It keeps
// its own clock the way the headless framework keeps its virtual one: each
// presented frame moves it on 16 ms, without waiting (run it under the
// dummy video and audio drivers).
#pragma once

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <utility>
#include <vector>

namespace sdl2_movie_program {

// A demuxer with its picture and sound decoders, handing out pictures and
// queueing the sound it meets on the way to the next one.
class Decoder {
public:
    ~Decoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        swr_free(&resampler_);
        avcodec_free_context(&picture_);
        avcodec_free_context(&sound_);
        avformat_close_input(&format_);
    }

    bool Open(const char* path, SDL_AudioDeviceID device, const SDL_AudioSpec& spec) {
        device_ = device;
        if (avformat_open_input(&format_, path, nullptr, nullptr) < 0 || avformat_find_stream_info(format_, nullptr) < 0)
            return false;
        pictureIndex_ = OpenDecoder(AVMEDIA_TYPE_VIDEO, &picture_);
        soundIndex_ = OpenDecoder(AVMEDIA_TYPE_AUDIO, &sound_);
        if (pictureIndex_ < 0) return false;
        if (sound_ != nullptr) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, spec.freq, &sound_->ch_layout,
                                    sound_->sample_fmt, sound_->sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler_) < 0)
                return false;
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return packet_ != nullptr && frame_ != nullptr;
    }
    const AVCodecContext* Picture() const { return picture_; }
    double SecondsOf(const AVFrame* picture) const {
        return static_cast<double>(picture->best_effort_timestamp) * av_q2d(format_->streams[pictureIndex_]->time_base);
    }

    // The next picture into `picture`; false at the end of the file.
    bool Next(AVFrame* picture) {
        for (;;) {
            const int got = avcodec_receive_frame(picture_, picture);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN)) return false;
            if (av_read_frame(format_, packet_) < 0) {
                avcodec_send_packet(picture_, nullptr);  // the pictures held back
                continue;
            }
            if (packet_->stream_index == pictureIndex_) {
                avcodec_send_packet(picture_, packet_);
            } else if (packet_->stream_index == soundIndex_ && avcodec_send_packet(sound_, packet_) == 0) {
                while (avcodec_receive_frame(sound_, frame_) == 0) QueueSound();
            }
            av_packet_unref(packet_);
        }
    }

private:
    int OpenDecoder(AVMediaType type, AVCodecContext** decoder) {
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
        if (index < 0) return -1;
        *decoder = avcodec_alloc_context3(codec);
        if (*decoder == nullptr || avcodec_parameters_to_context(*decoder, format_->streams[index]->codecpar) < 0)
            return -1;
        (*decoder)->thread_count = 1;
        return avcodec_open2(*decoder, codec, nullptr) < 0 ? -1 : index;
    }
    void QueueSound() {
        const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
        samples_.resize(static_cast<std::size_t>(room) * 2);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples_.data())};
        const int made = swr_convert(resampler_, out, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                                     frame_->nb_samples);
        if (made > 0) SDL_QueueAudio(device_, samples_.data(), static_cast<Uint32>(made) * 4);
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext *picture_ = nullptr, *sound_ = nullptr;
    int pictureIndex_ = -1, soundIndex_ = -1;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> samples_;
};

// The scaler's format for pixels of the window's format.
inline AVPixelFormat ScalerFormat(Uint32 window) {
    switch (window) {
        case SDL_PIXELFORMAT_RGB888: return AV_PIX_FMT_BGR0;
        case SDL_PIXELFORMAT_ARGB8888: return AV_PIX_FMT_BGRA;
        case SDL_PIXELFORMAT_BGR888: return AV_PIX_FMT_RGB0;
        case SDL_PIXELFORMAT_RGB565: return AV_PIX_FMT_RGB565;
        default: return AV_PIX_FMT_NONE;
    }
}

// Plays the movie at `path`; false when something could not be opened.
inline bool Play(const char* path) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    SDL_Window* window = SDL_CreateWindow("movie", 0, 0, 640, 480, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    bool ok = device != 0 && renderer != nullptr;
    {
        Decoder decoder;
        ok = ok && decoder.Open(path, device, have);
        const int width = ok ? decoder.Picture()->width : 0, height = ok ? decoder.Picture()->height : 0;
        const Uint32 format = ok ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
        const AVPixelFormat scaled = ScalerFormat(format);
        SDL_Texture* texture = ok && scaled != AV_PIX_FMT_NONE
                                   ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height)
                                   : nullptr;
        AVFrame *next = av_frame_alloc(), *due = av_frame_alloc();
        SwsContext* scaler = nullptr;
        ok = ok && texture != nullptr && next != nullptr && due != nullptr;
        if (ok) SDL_PauseAudioDevice(device, 0);
        bool more = ok && decoder.Next(next);
        for (std::int64_t tick = 0; ok; ++tick) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            // The newest picture due at this frame's time goes into the texture.
            const double now = static_cast<double>(tick) * 0.016;
            bool shown = false;
            while (more && decoder.SecondsOf(next) <= now) {
                std::swap(next, due);
                shown = true;
                more = decoder.Next(next);
            }
            if (shown) {
                scaler = sws_getCachedContext(scaler, due->width, due->height, static_cast<AVPixelFormat>(due->format),
                                              width, height, scaled, SWS_BILINEAR, nullptr, nullptr, nullptr);
                void* pixels = nullptr;
                int pitch = 0;
                ok = scaler != nullptr && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0;
                if (!ok) break;
                std::uint8_t* planes[4] = {static_cast<std::uint8_t*>(pixels), nullptr, nullptr, nullptr};
                const int pitches[4] = {pitch, 0, 0, 0};
                sws_scale(scaler, due->data, due->linesize, 0, due->height, planes, pitches);
                SDL_UnlockTexture(texture);
            }
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            if (!more) break;
        }
        av_frame_free(&due);
        sws_freeContext(scaler);
        av_frame_free(&next);
        if (texture != nullptr) SDL_DestroyTexture(texture);
    }
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_Quit();
    return ok;
}

}  // namespace sdl2_movie_program
