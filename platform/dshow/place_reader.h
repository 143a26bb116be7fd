// Reads a descriptor from a place of its own, leaving the descriptor's own
// position where it was: for the looks at a movie file's index taken
// before its demuxer reads it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

class PlaceReader {
public:
    explicit PlaceReader(int fd) : fd_(fd) {}
    // Reads up to `count` bytes from the place, moving it on; fewer at the
    // end of the file.
    std::size_t Read(unsigned char* bytes, std::size_t count) {
        std::size_t got = 0;
        while (got < count) {
            const ssize_t read = ::pread(fd_, bytes + got, count - got, static_cast<off_t>(at_));
            if (read <= 0) break;
            got += static_cast<std::size_t>(read);
            at_ += static_cast<std::uint64_t>(read);
        }
        return got;
    }
    bool Skip(std::uint64_t count) {
        if (count > static_cast<std::uint64_t>(INT64_MAX) - at_) return false;
        at_ += count;
        return true;
    }
    void MoveTo(std::uint64_t at) { at_ = at; }
    std::uint64_t At() const { return at_; }

private:
    int fd_;
    std::uint64_t at_ = 0;
};
