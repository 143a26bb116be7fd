/*
 * Feeds the library's demuxers a movie's bytes from the one descriptor that Open opens, through an
 * I/O context whose Read and Seek callbacks get this input as their opaque pointer. AttachTo must
 * follow a successful Open. Each call rewinds the descriptor, frees the last reader and gives the
 * demuxer a fresh one, and bars that demuxer from opening any other file. Each read first asks the
 * budget, when one was given, so a spent budget stops the demuxer's reading.
 */
#include "dshow/movie_file_input.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "dshow/movie_budget.h"
#include "dshow/movie_limits.h"
#include "platform/files.h"

namespace {

// A demuxer may name other files (playlists, references, image sequences):
// none is opened.
int RefuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

MovieFileInput::~MovieFileInput() {
    FreeReader();
    if (fd_ >= 0) ::close(fd_);
}

bool MovieFileInput::Open(const std::string& path, MovieBudget* budget) {
    budget_ = budget;
    fd_ = OpenPlainFileForReading(path.c_str());
    return fd_ >= 0;
}

std::int64_t MovieFileInput::Size() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

bool MovieFileInput::AttachTo(AVFormatContext* format) {
    // Each demuxer reads through a reader of its own, from the first byte.
    FreeReader();
    // Every reader shares this descriptor, whose position is wherever the last demuxer left it, so
    // without the rewind a new demuxer would start mid-file.
    if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kMovieReadBytes));
    // When the context cannot be made, no context owns the buffer yet, so it is freed here.
    io_ = buffer == nullptr ? nullptr : avio_alloc_context(buffer, kMovieReadBytes, 0, this, Read, nullptr, Seek);
    if (io_ == nullptr) {
        av_free(buffer);
        return false;
    }
    format->pb = io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = RefuseOtherFiles;
    return true;
}

void MovieFileInput::FreeReader() {
    // The buffer is freed through the context, which holds the one in use, before the context
    // itself goes.
    if (io_ != nullptr) av_freep(&io_->buffer);
    avio_context_free(&io_);
}

int MovieFileInput::Read(void* opaque, std::uint8_t* bytes, int size) {
    auto* input = static_cast<MovieFileInput*>(opaque);
    // A spent budget fails the read before any byte is taken.
    if (input->budget_ != nullptr && !input->budget_->Allows()) return AVERROR_EXIT;
    for (;;) {
        const ssize_t read = ::read(input->fd_, bytes, static_cast<std::size_t>(size));
        if (read > 0) return static_cast<int>(read);
        // Only a signal's interruption retries the read.
        if (read == 0) return AVERROR_EOF;
        // A read that would wait fails (the descriptor never waits).
        if (errno != EINTR) return AVERROR(EIO);
    }
}

std::int64_t MovieFileInput::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<MovieFileInput*>(opaque);
    // AVSEEK_SIZE asks only for the file's size and moves nothing, and a failing fstat gives -1.
    if (whence & AVSEEK_SIZE) return input->Size();
    // The AVSEEK_FORCE flag means nothing to lseek, so it is masked off and only the whence
    // remains.
    const off_t at = ::lseek(input->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}
