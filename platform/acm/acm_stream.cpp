// The ACM calls: format suggestion, conversion streams and their headers.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "acm/acm_decoder.h"
#include "platform/acm.h"

// Per-stream state behind an HACMSTREAM: the source description, which acmStreamSize uses for its
// bound, and the decoder that acmStreamConvert feeds. acmStreamClose deletes it.
struct HACMSTREAM__ {
    AcmSourceKind kind;
    std::unique_ptr<AcmDecoder> decoder;
};

namespace {

// Streams handed out and not yet closed, so a stale or made-up handle is
// refused rather than followed.
std::mutex g_streamsMutex;
// Never destroyed: a caller may still reach it while the process exits.
std::set<HACMSTREAM>& g_streams = *new std::set<HACMSTREAM>;

// Every handle entry point except acmStreamClose checks membership here first. Close erases under
// the same mutex instead, so its lookup and its removal happen in one step.
bool IsOpenStream(HACMSTREAM stream) {
    std::lock_guard lock(g_streamsMutex);
    return g_streams.count(stream) != 0;
}

// Empty when DescribeAcmSource does not accept the format. With a cbSize of zero, no extra pointer
// is passed.
std::optional<AcmSourceKind> Describe(const WAVEFORMATEX* source) {
    // The extra bytes stand right behind the 18-byte record.
    const auto* extra = reinterpret_cast<const std::uint8_t*>(source) + sizeof(WAVEFORMATEX);
    return DescribeAcmSource(*source, source->cbSize > 0 ? extra : nullptr, source->cbSize);
}

// Builds the only destination either entry point offers: 16-bit PCM at the source's rate and
// channel count. For example, 2 channels at 22050 Hz give nBlockAlign 4 and nAvgBytesPerSec 88200,
// and cbSize stays 0.
WAVEFORMATEX PcmFor(const AcmSourceKind& kind) {
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = static_cast<WORD>(kind.channels);
    pcm.nSamplesPerSec = static_cast<DWORD>(kind.rate);
    pcm.nBlockAlign = static_cast<WORD>(kind.channels * 2);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    pcm.wBitsPerSample = 16;
    return pcm;
}

}  // namespace

MMRESULT acmFormatSuggest(HACMDRIVER, const WAVEFORMATEX* source, WAVEFORMATEX* destination,
                          DWORD destinationSize, DWORD flags) {
    // A destination must hold at least the 16 bytes of a PCM format.
    if (source == nullptr || destination == nullptr || destinationSize < 16) return MMSYSERR_INVALPARAM;
    // With this flag the caller's wFormatTag is a requirement. Only PCM can be produced, so any
    // other tag fails before the source is examined.
    if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) != 0 && destination->wFormatTag != WAVE_FORMAT_PCM)
        return ACMERR_NOTPOSSIBLE;
    auto kind = Describe(source);
    if (!kind) return ACMERR_NOTPOSSIBLE;
    const WAVEFORMATEX pcm = PcmFor(*kind);
    // Copies no more than the caller's size, so a 16-byte destination gets every PCM field except
    // cbSize, which stays zero in the full 18-byte copy.
    std::memcpy(destination, &pcm, destinationSize < sizeof pcm ? destinationSize : sizeof pcm);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER, const WAVEFORMATEX* source, const WAVEFORMATEX* destination,
                       void* filter, DWORD_PTR, DWORD_PTR, DWORD flags) {
    // Cleared first, so the caller holds no handle after any failure.
    if (stream != nullptr) *stream = nullptr;
    if (source == nullptr || destination == nullptr || filter != nullptr) return MMSYSERR_INVALPARAM;
    if ((flags & ACM_STREAMOPENF_ASYNC) != 0) return MMSYSERR_INVALFLAG;
    auto kind = Describe(source);
    if (!kind) return ACMERR_NOTPOSSIBLE;
    // Decoding only, with neither the rate nor the channels changed.
    const WAVEFORMATEX pcm = PcmFor(*kind);
    // nAvgBytesPerSec is not compared; only the fields that fix the sample layout are.
    if (destination->wFormatTag != WAVE_FORMAT_PCM || destination->nChannels != pcm.nChannels ||
        destination->nSamplesPerSec != pcm.nSamplesPerSec || destination->wBitsPerSample != 16 ||
        destination->nBlockAlign != pcm.nBlockAlign)
        return ACMERR_NOTPOSSIBLE;
    // A query stops before any decoder is built, so stream may be null for it.
    if ((flags & ACM_STREAMOPENF_QUERY) != 0) return MMSYSERR_NOERROR;
    if (stream == nullptr) return MMSYSERR_INVALPARAM;

    const auto* extra = reinterpret_cast<const std::uint8_t*>(source) + sizeof(WAVEFORMATEX);
    auto decoder = AcmDecoder::Open(*kind, source->cbSize > 0 ? extra : nullptr, source->cbSize);
    if (!decoder) return ACMERR_NOTPOSSIBLE;
    // Registered only after the decoder opened, so a failed open leaves no entry.
    auto* opened = new HACMSTREAM__{*kind, std::move(decoder)};
    {
        std::lock_guard lock(g_streamsMutex);
        g_streams.insert(opened);
    }
    *stream = opened;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags) {
    if (!IsOpenStream(stream)) return MMSYSERR_INVALHANDLE;
    if (output == nullptr) return MMSYSERR_INVALPARAM;
    if (flags != ACM_STREAMSIZEF_SOURCE) return MMSYSERR_INVALFLAG;
    const std::uint64_t bound = AcmOutputBound(stream->kind, input);
    // The bound is 64-bit; one that does not fit a DWORD is refused rather than truncated.
    if (bound > 0xFFFFFFFFu) return ACMERR_NOTPOSSIBLE;
    *output = static_cast<DWORD>(bound);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
    if (!IsOpenStream(stream)) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || header->cbStruct < sizeof(ACMSTREAMHEADER) || header->pbSrc == nullptr ||
        header->pbDst == nullptr)
        return MMSYSERR_INVALPARAM;
    // Preparing only sets the flag; the buffer lengths are not checked here.
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD flags) {
    if (!IsOpenStream(stream)) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || header->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if ((header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) == 0) return ACMERR_UNPREPARED;
    std::size_t used = 0;
    std::size_t written = 0;
    // The END flag is passed to the decoder as its last argument. The counts are then narrowed to
    // DWORD, and DONE is set on every call that reaches this point.
    stream->decoder->Convert(header->pbSrc, header->cbSrcLength, header->pbDst, header->cbDstLength, &used, &written,
                             (flags & ACM_STREAMCONVERTF_END) != 0);
    header->cbSrcLengthUsed = static_cast<DWORD>(used);
    header->cbDstLengthUsed = static_cast<DWORD>(written);
    header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* header, DWORD) {
    if (!IsOpenStream(stream)) return MMSYSERR_INVALHANDLE;
    if (header == nullptr) return MMSYSERR_INVALPARAM;
    if ((header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) == 0) return ACMERR_UNPREPARED;
    // Clears DONE along with PREPARED, so the header must be prepared again before the next
    // convert.
    header->fdwStatus &= ~(ACMSTREAMHEADER_STATUSF_PREPARED | ACMSTREAMHEADER_STATUSF_DONE);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD) {
    {
        std::lock_guard lock(g_streamsMutex);
        // A second close of the same handle finds nothing to erase and returns INVALHANDLE without
        // deleting again.
        if (g_streams.erase(stream) == 0) return MMSYSERR_INVALHANDLE;
    }
    delete stream;
    return MMSYSERR_NOERROR;
}
