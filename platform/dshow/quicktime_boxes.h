// The boxes of a QuickTime or MP4 file's index as the demuxer reads them:
// big-endian fields, and the boxes within a box's contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

inline std::uint32_t ReadBigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

inline std::uint64_t ReadBigEndian64(const unsigned char* bytes) {
    return std::uint64_t{ReadBigEndian32(bytes)} << 32 | ReadBigEndian32(bytes + 4);
}

// A box's contents, or none.
struct BoxSpan {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Each box within `span`, as the demuxer reads them (a size of 0 runs to the
// end; a box that overruns its parent is cut to it).
void ForEachBox(BoxSpan span, const std::function<void(std::string_view, BoxSpan)>& visit);
