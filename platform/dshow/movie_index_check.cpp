/*
 * Holds the process's one index observer, loaded and stored atomically so decoding threads may
 * tell it reports. Counts what the library built for those reports: index entries over all
 * streams, attachment bytes, and the entries reading may still add. ThreadProcessorNanoseconds
 * measures only the calling thread.
 */
#include "dshow/movie_index_check.h"

#include <time.h>

#include <algorithm>
#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

std::atomic<MovieIndexObserver> observer{nullptr};

}  // namespace

void SetMovieIndexObserver(MovieIndexObserver watcher) { observer = watcher; }

bool MovieIndexObserved() { return observer.load() != nullptr; }

void TellMovieIndex(const MovieIndexReport& report) {
    if (const MovieIndexObserver watcher = observer.load()) watcher(report);
}

std::uint64_t LibraryIndexEntries(AVFormatContext* format) {
    std::uint64_t entries = 0;
    // A negative count from the library is taken as zero, so it cannot wrap the unsigned sum.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        entries += static_cast<std::uint64_t>(std::max(avformat_index_get_entries_count(format->streams[i]), 0));
    return entries;
}

std::uint64_t LibraryAttachmentBytes(const AVFormatContext* format) {
    std::uint64_t bytes = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* stream = format->streams[i]->codecpar;
        if (stream->codec_type == AVMEDIA_TYPE_ATTACHMENT) bytes += static_cast<std::uint64_t>(std::max(stream->extradata_size, 0));
    }
    return bytes;
}

std::uint64_t LibraryReadingEntries(const AVFormatContext* format) {
    // With a bound worth 1000 entries, two streams give 2 × 1001 = 2002.
    return format->nb_streams * (format->max_index_size / sizeof(AVIndexEntry) + 1);
}

std::int64_t ThreadProcessorNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds are scaled to nanoseconds and the remainder added.
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}
