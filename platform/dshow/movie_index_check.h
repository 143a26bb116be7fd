// The judge of a movie's index held to the library: after each open the
// judge let through (and each seek, where a demuxer may read more of its
// index), what the library built beside what the judge counted it would
// build. The tests and the fuzzer watch these and fail on a disagreement.
#pragma once

#include <cstdint>
#include <string>

struct AVFormatContext;

struct MovieIndexReport {
    std::string path;
    bool seek = false;  // told after a seek, else after the open
    // The entries of the demuxer's index, all streams together: what the
    // judge counted (UINT64_MAX: a container whose index is not judged),
    // what the library holds, and what reading the file may add beyond the
    // judged (the library's own bound on an index it builds as it reads).
    std::uint64_t judgedEntries = UINT64_MAX;
    std::uint64_t builtEntries = 0;
    std::uint64_t readingEntries = 0;
    // What the demuxer reads whole: the judge's count (UINT64_MAX: not
    // judged), and the attachments' bytes the library kept (at the open).
    std::uint64_t judgedWholeBytes = UINT64_MAX;
    std::uint64_t keptAttachmentBytes = 0;
    // The processor time the open (the judge, the demuxer, the probe) or
    // the seek took on its thread.
    std::int64_t nanoseconds = 0;
};

using MovieIndexObserver = void (*)(const MovieIndexReport&);

// One observer for the process (null: none), set before any movie opens.
void SetMovieIndexObserver(MovieIndexObserver observer);
bool MovieIndexObserved();
void TellMovieIndex(const MovieIndexReport& report);

// What the library built: its index entries, all streams together, and
// the bytes of the attachments it keeps as streams.
std::uint64_t LibraryIndexEntries(AVFormatContext* format);
std::uint64_t LibraryAttachmentBytes(const AVFormatContext* format);
// The index entries the library adds as it reads beyond those it was
// given: it halves an index that grows past its own bound.
std::uint64_t LibraryReadingEntries(const AVFormatContext* format);
// The processor time the calling thread has used.
std::int64_t ThreadProcessorNanoseconds();
