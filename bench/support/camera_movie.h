// For the movie benchmarks: a movie like a camera's, a slow pan over a
// textured landscape (smooth noise of several scales, its colour drifting)
// with round textured things crossing it at their own speeds and a sensor's
// grain on every picture, as x264's medium preset codes it, 25 pictures a
// second, with a 440 Hz tone in AAC at 44100 Hz stereo beside it. Written
// once into the temporary folder and kept there for later runs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/pattern_movie.h"

namespace camera_movie {

inline std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Noise of one scale at (x, y): random values on a lattice of `cell`
// pixels, blended linearly between them, from -1 to 1.
inline float Smooth(int x, int y, int cell, std::uint32_t seed) {
    const int cx = x / cell, cy = y / cell;
    const float fx = static_cast<float>(x % cell) / static_cast<float>(cell);
    const float fy = static_cast<float>(y % cell) / static_cast<float>(cell);
    auto at = [&](int i, int j) { return static_cast<float>(Hash(cx + i, cy + j, seed) & 0xFFFF) / 32767.5f - 1; };
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * fx, bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
    return top + (bottom - top) * fy;
}

inline std::uint8_t Clamp(float v, float low, float high) {
    return static_cast<std::uint8_t>(std::clamp(v, low, high) + 0.5f);
}

// The landscape the camera pans over: its planes larger than a picture by
// the whole pan, 4:2:0.
struct Scene {
    int width = 0, height = 0, pictures = 0;
    int panX = 0, panY = 0;  // luma pixels a picture, even
    int textureWidth = 0, textureHeight = 0;
    std::vector<std::uint8_t> luma, blue, red;

    void Build(int w, int h, int n) {
        width = w;
        height = h;
        pictures = n;
        panX = 2 * std::max(1, w / 640);
        panY = 2 * std::max(1, h / 720);
        textureWidth = w + panX * n + 2;
        textureHeight = h + panY * n + 2;
        luma.resize(static_cast<std::size_t>(textureWidth) * textureHeight);
        const int big = std::max(8, h / 3), middle = std::max(4, h / 12), small = std::max(4, h / 48);
        for (int y = 0; y < textureHeight; ++y)
            for (int x = 0; x < textureWidth; ++x)
                luma[static_cast<std::size_t>(y) * textureWidth + x] =
                    Clamp(120 + 70 * Smooth(x, y, big, 1) + 35 * Smooth(x, y, middle, 2) + 18 * Smooth(x, y, small, 3) +
                              10 * Smooth(x, y, 3, 4),
                          16, 235);
        const int cw = textureWidth / 2, ch = textureHeight / 2;
        blue.resize(static_cast<std::size_t>(cw) * ch);
        red.resize(blue.size());
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * cw + x;
                blue[i] = Clamp(128 + 30 * Smooth(x, y, big / 2, 5) + 10 * Smooth(x, y, small, 6), 16, 240);
                red[i] = Clamp(128 + 30 * Smooth(x, y, big / 2, 7) + 10 * Smooth(x, y, small, 8), 16, 240);
            }
    }
};

inline Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Picture n: the pan's window onto the landscape, five discs each showing
// another part of it brighter and tinted, moving on their own, and grain.
inline void Paint(AVFrame* frame, int n) {
    const Scene& s = TheScene();
    const int ox = s.panX * n, oy = s.panY * n;
    std::uint32_t grain = 0x9E3779B9u ^ static_cast<std::uint32_t>(n) * 0x85EBCA6Bu;
    for (int y = 0; y < frame->height; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        const std::uint8_t* from = s.luma.data() + static_cast<std::size_t>(y + oy) * s.textureWidth + ox;
        for (int x = 0; x < frame->width; ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            row[x] = static_cast<std::uint8_t>(std::clamp(from[x] + static_cast<int>(grain & 7) - 3, 16, 235));
        }
    }
    for (int y = 0; y < frame->height / 2; ++y) {
        const std::size_t at = static_cast<std::size_t>(y + oy / 2) * (s.textureWidth / 2) + ox / 2;
        std::memcpy(frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1], s.blue.data() + at,
                    static_cast<std::size_t>(frame->width / 2));
        std::memcpy(frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2], s.red.data() + at,
                    static_cast<std::size_t>(frame->width / 2));
    }
    for (int d = 0; d < 5; ++d) {
        const int radius = frame->height / (6 + d);
        const int cx = (frame->width / 5 * d + (d + 1) * 3 * n * frame->width / 640) % (frame->width + 2 * radius) - radius;
        const int cy = frame->height / 2 + static_cast<int>(frame->height / 3 * std::sin(0.05 * n * (d + 1) + d));
        for (int y = std::max(0, cy - radius) & ~1; y < std::min(frame->height, cy + radius); ++y)
            for (int x = std::max(0, cx - radius) & ~1; x < std::min(frame->width, cx + radius); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
                const int tx = (x - cx + radius + d * radius * 2) % s.textureWidth, ty = (y - cy + radius) % s.textureHeight;
                frame->data[0][static_cast<std::ptrdiff_t>(y) * frame->linesize[0] + x] = static_cast<std::uint8_t>(
                    std::min(235, s.luma[static_cast<std::size_t>(ty) * s.textureWidth + tx] + 25));
                if ((x | y) & 1) continue;
                frame->data[1][static_cast<std::ptrdiff_t>(y / 2) * frame->linesize[1] + x / 2] =
                    static_cast<std::uint8_t>(100 + 30 * d);
                frame->data[2][static_cast<std::ptrdiff_t>(y / 2) * frame->linesize[2] + x / 2] =
                    static_cast<std::uint8_t>(180 - 25 * d);
            }
    }
}

// The movie's path; written when the temporary folder does not hold it yet
// (under another name first, so a run cut short leaves no half movie). The
// process ends when it cannot be written.
inline std::string Path(int width, int height, int pictures) {
    const std::string name = "camera_movie_1_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                             std::to_string(pictures) + ".mp4";
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(path)) return path.string();
    std::filesystem::path part = path;
    part += ".part";
    TheScene().Build(width, height, pictures);
    std::error_code error;
    if (!pattern_movie::Write(part.string(), width, height, pictures, true, Paint) ||
        (std::filesystem::rename(part, path, error), error)) {
        std::fprintf(stderr, "could not write the movie %s\n", path.string().c_str());
        std::exit(1);
    }
    TheScene() = Scene{};
    return path.string();
}

}  // namespace camera_movie
