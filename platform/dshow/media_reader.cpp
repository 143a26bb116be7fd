#include "dshow/media_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "dshow/matroska_index.h"
#include "dshow/movie_file_input.h"
#include "dshow/movie_notes.h"
#include "dshow/quicktime_boxes.h"
#include "dshow/quicktime_index.h"

namespace {

constexpr AVRational kStreamTimeBase{1, 10000000};

void PrepareLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Files that are no movie are expected; the library's complaints
        // would only clutter standard error.
        av_log_set_level(AV_LOG_QUIET);
        // Under every other limit, no claim of a file's makes the library
        // allocate more than this at once.
        av_max_alloc(kMaxLibraryAllocation);
    });
}

// The demuxers of QuickTime, MP4 and their kin and of Matroska and WebM, by
// the names they report.
constexpr const char* kQuickTimeFormat = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kMatroskaFormat = "matroska,webm";

// The sound decoders a movie's sound is played with, by name or by the
// start of their names. The probe may open these alone, never a picture's
// decoder.
const std::string& SoundDecoderNames() {
    static const std::string names = [] {
        std::string out;
        void* at = nullptr;
        for (const AVCodec* codec = av_codec_iterate(&at); codec != nullptr; codec = av_codec_iterate(&at)) {
            if (!av_codec_is_decoder(codec) || codec->type != AVMEDIA_TYPE_AUDIO) continue;
            const std::string name = codec->name;
            bool played = name.rfind("pcm_", 0) == 0 || name.rfind("adpcm_", 0) == 0;
            for (const char* known : kMovieSoundDecoders) played = played || name == known;
            if (played) out += (out.empty() ? "" : ",") + name;
        }
        return out;
    }();
    return names;
}

// Whether a sound stream may be decoded: by a decoder of the list, and, for
// ALAC, whose header allows frames of no more samples than a movie's sound
// frame may have (its decoder sets aside room for the largest at its open).
bool SoundDecodable(const AVCodecParameters* sound) {
    const AVCodec* codec = avcodec_find_decoder(sound->codec_id);
    if (codec == nullptr || av_match_list(codec->name, SoundDecoderNames().c_str(), ',') <= 0) return false;
    if (sound->codec_id != AV_CODEC_ID_ALAC) return true;
    return sound->extradata_size >= 16 && sound->extradata != nullptr &&
           ReadBigEndian32(sound->extradata + 12) <= static_cast<std::uint32_t>(kMaxSoundFrameSamples);
}

// What a stream that is not played holds of the file (an attachment's
// whole contents) is let go.
void DropExtradata(AVStream* stream) {
    av_freep(&stream->codecpar->extradata);
    stream->codecpar->extradata_size = 0;
}

// How far before a seek's target a sound's decoder starts, in 100 ns, for
// the sound from the target on to come out as a decode from the start gives
// it: what the decoder must have seen before (its pre-roll). Opus is near
// within its stream's seek pre-roll (80 ms: at 90 % of the level) and the
// same to the sample within eight of them; an MPEG audio frame may take
// its data from up to 511 bytes of the frames before it, and overlaps the
// one before; AAC's and Vorbis's blocks (up to 2,048 and 8,192 samples)
// overlap the one before. Other sounds start where the target's packet
// does, as before.
LONGLONG SoundPreroll(const AVCodecParameters* sound) {
    std::int64_t samples = sound->seek_preroll;
    switch (sound->codec_id) {
    case AV_CODEC_ID_OPUS:
        samples = std::max<std::int64_t>(samples * 8, 8 * 3840 * std::int64_t{sound->sample_rate} / 48000);
        break;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: samples = std::max<std::int64_t>(samples, 10 * 1152); break;
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM: samples = std::max<std::int64_t>(samples, 4 * 2048); break;
    case AV_CODEC_ID_VORBIS: samples = std::max<std::int64_t>(samples, 2 * 8192); break;
    default: break;
    }
    if (samples <= 0 || sound->sample_rate <= 0) return 0;
    return av_rescale(samples, 10000000, sound->sample_rate);
}

bool RealTime(std::int64_t time) { return time >= -kMaxStreamTime && time <= kMaxStreamTime; }

// Ticks of a time base in 100 ns, false when the result is no real time
// (the library's rescaling saturates rather than overflow).
bool ToStreamTime(std::int64_t ticks, AVRational base, LONGLONG* time) {
    if (base.num <= 0 || base.den <= 0) return false;
    *time = av_rescale_q(ticks, base, kStreamTimeBase);
    return RealTime(*time);
}

// Where a stream starts, in 100 ns of the file's own clock; false when the
// file does not say or says what no real stream has.
bool StartOf(const AVStream* stream, LONGLONG* time) {
    return stream->start_time != AV_NOPTS_VALUE && ToStreamTime(stream->start_time, stream->time_base, time);
}

}  // namespace

MediaReader::~MediaReader() { Close(); }

void MediaReader::Close() {
    av_parser_close(parser_);
    parser_ = nullptr;
    avcodec_free_context(&parserContext_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
    input_.reset();
    stream_ = -1;
}

bool MediaReader::OpenInput(const std::string& path, std::shared_ptr<MovieBudget> budget) {
    PrepareLibrary();
    Close();
    budget_ = std::move(budget);
    path_ = path;
    input_ = std::make_unique<MovieFileInput>();
    if (!input_->Open(path, budget_.get())) {
        NoteMovie(path, " is no plain file");
        return false;
    }
    return true;
}

bool MediaReader::Open(const std::string& path, MediaKind kind, std::shared_ptr<MovieBudget> budget) {
    if (!OpenInput(path, std::move(budget))) return false;
    const std::int64_t openStart = ThreadProcessorNanoseconds();
    const bool opened = OpenDemuxer();
    const bool probed = opened && Probe(kind);
    if (opened) {
        index_.nanoseconds = ThreadProcessorNanoseconds() - openStart;
        TellMovieIndex(index_);
    }
    if (!probed) {
        Close();
        return false;
    }
    const AVMediaType type = kind == MediaKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, type, -1, -1, &codec, 0);
    if (stream_ < 0 || codec == nullptr) {
        // A movie without sound is common; one without a picture is refused.
        if (kind == MediaKind::Video) NoteMovie(path, " has no picture of a kind played here; it is not played");
        Close();
        return false;
    }
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (decoder_ == nullptr || packet_ == nullptr || frame_ == nullptr ||
        avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar) < 0) {
        Close();
        return false;
    }
    // The limits hold for every frame, not only the first: a later header
    // may claim a larger size, and the decoder itself refuses to set up a
    // picture of more pixels than this (at no cost) rather than decode it.
    decoder_->max_pixels = std::int64_t{kMaxFrameSide} * kMaxFrameSide;
    budget_->Attach(decoder_);
    // The size the file's headers claim is only a claim: the decoder learns
    // the size from the stream itself, and a claim beyond the limits is
    // judged only when no picture can be made.
    const int claimedWidth = decoder_->width, claimedHeight = decoder_->height;
    if (kind == MediaKind::Video && !Fits(claimedWidth, claimedHeight))
        decoder_->width = decoder_->height = decoder_->coded_width = decoder_->coded_height = 0;
    if (avcodec_open2(decoder_, codec, nullptr) < 0) {
        Close();
        return false;
    }
    const AVRational rate = format_->streams[stream_]->avg_frame_rate;
    lastStep_ = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), kStreamTimeBase) : 0;
    if (!RealTime(lastStep_)) lastStep_ = 0;
    FindOwnStart();
    if (kind == MediaKind::Audio) {
        SetOrigin(OtherStreamsOrigin());
        return true;
    }
    // The first picture is made at once, under the open's budget, and kept
    // for Next: its size is the movie's, and its time where the pictures
    // start (the file's headers may not say, or say wrongly: the library
    // guesses an H.264 stream's start from the other streams' when no
    // picture is decoded while it probes). A stream none of whose pictures
    // can be made (beyond the limits or the budget) is refused; one that has
    // none at all plays nothing at the size its headers claim.
    OpenParser();
    const bool headersKnowStart = startKnown_;
    const std::int64_t headersStart = streamStart_;
    startKnown_ = false;
    lastTime_ = -lastStep_;
    const AVFrame* first = Next();
    peeked_ = first != nullptr;
    if (!startKnown_ && headersKnowStart) {
        startKnown_ = true;
        streamStart_ = headersStart;
    }
    ownStartKnown_ = startKnown_ && ToStreamTime(streamStart_, format_->streams[stream_]->time_base, &ownStart_);
    SetOrigin(OtherStreamsOrigin());
    if (first != nullptr) {
        width_ = first->width;
        height_ = first->height;
        return true;
    }
    width_ = claimedWidth;
    height_ = claimedHeight;
    const bool claimed = claimedWidth > 0 && claimedHeight > 0;
    if (!claimed) NoteMovie(path, " has no picture that could be made");
    if (claimed && ClaimAllowed(claimedWidth, claimedHeight) && !budget_->Spent() && !refusedSize_) return true;
    Close();
    return false;
}

void MediaReader::PrepareAhead() {
    PrepareLibrary();
    SoundDecoderNames();
}

bool MediaReader::Trial(const std::string& path, std::shared_ptr<MovieBudget> budget) {
    if (!OpenInput(path, std::move(budget))) return false;
    if (!OpenDemuxer() || !Probe(MediaKind::Video)) {
        Close();
        return false;
    }
    // The seeks a player may make, and the index reads they bring: a
    // Matroska file's cues after its clusters, say.
    const int video = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVStream* stream = format_->streams[video];
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        std::int64_t length = stream->duration != AV_NOPTS_VALUE && stream->duration > 0 ? stream->duration : 0;
        if (length == 0 && format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
            length = av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, stream->time_base);
        const auto after = [start](std::int64_t ticks) {
            std::int64_t sum = 0;
            return __builtin_add_overflow(start, ticks, &sum) ? start : sum;
        };
        AVPacket* packet = av_packet_alloc();
        for (const std::int64_t target : {start, after(length / 2), after(length)}) {
            if (packet == nullptr || !budget_->Allows()) break;
            if (av_seek_frame(format_, video, target, AVSEEK_FLAG_BACKWARD) < 0)
                av_seek_frame(format_, video, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            if (budget_->Allows() && av_read_frame(format_, packet) >= 0) av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    const bool within = budget_->Allows();
    Close();
    return within;
}

bool MediaReader::OpenDemuxer() {
    format_ = avformat_alloc_context();
    if (format_ == nullptr) return false;
    // The budget's time runs out in the demuxer too: it asks between reads.
    format_->interrupt_callback = AVIOInterruptCB{MovieBudget::Interrupted, budget_.get()};
    if (!input_->AttachTo(format_)) return false;
    // "file:" before the name: whatever the name looks like, it is a file.
    const std::string url = "file:" + path_;
    // Which demuxer takes the file is asked first, from its first bytes: the
    // QuickTime demuxer builds whatever the index claims as it opens, so
    // that index is judged before.
    const AVInputFormat* demuxer = nullptr;
    bool followEdits = true;
    index_ = MovieIndexReport{};
    index_.path = path_;
    if (av_probe_input_buffer2(format_->pb, &demuxer, url.c_str(), nullptr, 0, 0) < 0 || demuxer == nullptr) {
        NoteMovie(path_, " is no movie of a kind played here");
        return false;
    }
    if (std::strcmp(demuxer->name, kQuickTimeFormat) == 0 && !JudgeQuickTimeIndex(&followEdits)) return false;
    if (std::strcmp(demuxer->name, kMatroskaFormat) == 0 && !JudgeMatroska()) return false;
    // The whitelist holds for the demuxer asked for too: a file the probe
    // takes for anything else is refused before that demuxer reads it.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kMovieFormats, 0);
    // A QuickTime file may name other files for its media; none is followed.
    av_dict_set(&options, "enable_drefs", "0", 0);
    if (!followEdits) av_dict_set(&options, "ignore_editlist", "1", 0);
    const int opened = avformat_open_input(&format_, url.c_str(), demuxer, &options);
    av_dict_free(&options);
    if (opened < 0) {
        NoteMovie(path_, " is no movie of a kind played here");
        return false;  // the library has freed the context
    }
    // What the demuxer built as it opened, before the probe reads on (and
    // lets go of what the streams not played hold).
    index_.builtEntries = LibraryIndexEntries(format_);
    index_.keptAttachmentBytes = LibraryAttachmentBytes(format_);
    return true;
}

bool MediaReader::JudgeQuickTimeIndex(bool* followEdits) {
    const QuickTimeIndexFacts facts = ReadQuickTimeIndexFacts(input_->Descriptor());
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(input_->Size(), 0));
    // Each sample is at least a byte of the file.
    const std::uint64_t mostSamples = std::min(fileBytes, kMaxIndexSamples);
    std::string refusal;
    if (facts.unreadable) {
        refusal = " has an index of more than " + std::to_string(kMaxIndexBytes) + " bytes or " +
                  std::to_string(kMaxTopLevelBoxes) + " boxes, too large to judge";
    } else if (facts.compressedHeader) {
        refusal = " has a compressed index, which is not inflated";
    } else if (facts.otherFile) {
        refusal = " keeps media in other files, which are not opened";
    } else if (facts.tableOverrun) {
        refusal = " has a sample table that claims more entries than its box holds";
    } else if (facts.indexSamples > mostSamples) {
        refusal = "'s index lists " + std::to_string(facts.indexSamples) + " samples, more than the " +
                  std::to_string(mostSamples) + " its " + std::to_string(fileBytes) + " bytes may hold";
    }
    if (!refusal.empty()) {
        NoteMovie(path_, refusal + "; it is not played");
        return false;
    }
    // Edit lists are followed unless one is longer than real files carry or
    // their edits would have the decoder go through many samples only to
    // drop them.
    // So is an edit list whose edits would list the index again beyond
    // what a file may list.
    const bool editsListTooMuch = facts.editedIndexSamples > mostSamples;
    *followEdits = !facts.longEditList && !facts.editsFarFromKeyFrames && !editsListTooMuch;
    index_.judgedEntries = *followEdits ? facts.editedIndexSamples : facts.indexSamples;
    if (facts.longEditList) {
        NoteMovie(path_, " has an edit list of more than " + std::to_string(kMaxEditListEntries) +
                             " edits; its edit lists are not followed");
    } else if (facts.editsFarFromKeyFrames) {
        NoteMovie(path_, " has edits that would decode more than " + std::to_string(kMaxForcedSamples) +
                             " samples from key frames before them; its edit lists are not followed");
    } else if (editsListTooMuch) {
        NoteMovie(path_, "'s edits would list " + std::to_string(facts.editedIndexSamples) + " samples, more than the " +
                             std::to_string(mostSamples) + " it may list; its edit lists are not followed");
    }
    return true;
}

bool MediaReader::JudgeMatroska() {
    const MatroskaFacts facts = ReadMatroskaFacts(input_->Descriptor());
    std::string refusal;
    if (facts.unreadable) {
        refusal = " has a top level too large to judge (more than " + std::to_string(kMaxTopLevelBoxes) + " elements, " +
                  std::to_string(kMaxSeekTargets) + " seek entries or " + std::to_string(kMaxIndexBytes) +
                  " bytes before its first cluster)";
    } else if (facts.damaged) {
        refusal = " has a damaged top level, or none that reaches a cluster, which would be searched byte by byte";
    } else if (facts.wholeBytes > kMaxAttachmentBytes) {
        refusal = " has " + std::to_string(facts.wholeBytes) + " bytes of attachments and other data read whole, more than " +
                  std::to_string(kMaxAttachmentBytes);
    } else if (facts.cuePositions > kMaxCuePositions) {
        refusal = " has " + std::to_string(facts.cuePositions) + " cue points, more than " + std::to_string(kMaxCuePositions);
    } else if (facts.cueMoves > kMaxCueMoves) {
        refusal = " has cue points out of time order that would move " + std::to_string(facts.cueMoves) +
                  " entries of the index, more than " + std::to_string(kMaxCueMoves);
    }
    if (!refusal.empty()) {
        NoteMovie(path_, refusal + "; it is not played");
        return false;
    }
    index_.judgedEntries = facts.cuePositions;
    index_.judgedWholeBytes = facts.wholeBytes;
    return true;
}

bool MediaReader::Probe(MediaKind kind) {
    // The streams a movie plays are the best picture and the best sound, as
    // the library ranks them from what the headers say. The others are not
    // read and nothing of them is kept (a Matroska file's attachments, say),
    // and a sound no listed decoder plays is not decoded.
    const int video = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int sound = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, std::max(video, -1), nullptr, 0);
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* stream = format_->streams[i];
        if (static_cast<int>(i) == video) continue;
        if (static_cast<int>(i) == sound) {
            if (SoundDecodable(stream->codecpar)) continue;
            if (kind == MediaKind::Audio)
                NoteMovie(path_, ": its sound (" + std::string(avcodec_get_name(stream->codecpar->codec_id)) +
                                     ") is of a kind not played");
        }
        stream->discard = AVDISCARD_ALL;
        stream->codecpar->codec_id = AV_CODEC_ID_NONE;
        DropExtradata(stream);
    }
    // The probe decodes the sound to learn what the headers leave open, but
    // never a picture: pictures are made only by the reader's own decoder,
    // under the movie's budget (the probe's decoders are the library's, and
    // those of streams it finds as it reads get only this list). What the
    // probe would have learnt of a picture's size, the first frame tells.
    av_free(format_->codec_whitelist);
    format_->codec_whitelist = av_strdup(SoundDecoderNames().c_str());
    if (format_->codec_whitelist == nullptr || avformat_find_stream_info(format_, nullptr) < 0) {
        NoteMovie(path_, "'s streams could not be read; it is not played");
        return false;
    }
    // The probe hands the streams' data back from its own copies.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (format_->streams[i]->discard == AVDISCARD_ALL) DropExtradata(format_->streams[i]);
    return budget_->Allows();
}

void MediaReader::FindOwnStart() {
    const AVStream* own = format_->streams[stream_];
    // A stream whose start is not known (or is no real time) starts with
    // the movie, at its first timed frame.
    ownStartKnown_ = StartOf(own, &ownStart_);
    startKnown_ = ownStartKnown_;
    streamStart_ = ownStartKnown_ ? own->start_time : 0;
}

LONGLONG MediaReader::OtherStreamsOrigin() const {
    // The movie's clock starts with the earliest of its picture and its
    // sound, the streams a movie plays (both readers of a file find the
    // same ones).
    LONGLONG origin = ownStart_;
    bool originKnown = ownStartKnown_;
    const AVMediaType other = decoder_->codec_type == AVMEDIA_TYPE_VIDEO ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    const AVCodec* codec = nullptr;  // chosen as Open chooses its stream
    const int index = av_find_best_stream(format_, other, -1, -1, &codec, 0);
    LONGLONG start = 0;
    if (index >= 0 && StartOf(format_->streams[index], &start) && (!originKnown || start < origin)) origin = start;
    return origin;
}

void MediaReader::SetOrigin(LONGLONG origin) {
    origin_ = origin;
    startOffset_ = ownStartKnown_ && RealTime(ownStart_ - origin) ? ownStart_ - origin : 0;
    // The first picture, made at the open, is the stream's start.
    lastTime_ = peeked_ ? startOffset_ : startOffset_ - lastStep_;
}

void MediaReader::OpenParser() {
    av_parser_close(parser_);
    parser_ = av_parser_init(decoder_->codec_id);
    if (parser_ == nullptr) return;
    // The demuxer hands out whole frames.
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    if (parserContext_ == nullptr) {
        parserContext_ = avcodec_alloc_context3(nullptr);
        if (parserContext_ == nullptr ||
            avcodec_parameters_to_context(parserContext_, format_->streams[stream_]->codecpar) < 0) {
            av_parser_close(parser_);
            parser_ = nullptr;
        }
    }
}

bool MediaReader::PacketWithinLimits(const AVPacket* packet) {
    if (parser_ == nullptr || packet->size <= 0) return true;
    std::uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser_, parserContext_, &out, &outSize, packet->data, packet->size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    const int width = parser_->width, height = parser_->height;
    // 0: the parser has not seen a size (yet); the decoder's own limit holds.
    if (width <= 0 || height <= 0 || Fits(width, height)) return true;
    NoteRefusedSize("a frame of " + std::to_string(width) + " x " + std::to_string(height));
    return false;
}

bool MediaReader::Fits(int width, int height) const {
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

bool MediaReader::ClaimAllowed(int width, int height) const {
    if (Fits(width, height)) return true;
    NoteMovie(path_, " claims frames of " + std::to_string(width) + " x " + std::to_string(height) +
                         ", beyond " + std::to_string(kMaxFrameSide) + " a side");
    return false;
}

bool MediaReader::WithinLimits(const AVFrame* frame) {
    if (decoder_->codec_type != AVMEDIA_TYPE_VIDEO || Fits(frame->width, frame->height)) return true;
    NoteRefusedSize("a frame of " + std::to_string(frame->width) + " x " + std::to_string(frame->height));
    return false;
}

void MediaReader::NoteRefusedSize(const std::string& frame) {
    if (refusedSize_) return;
    refusedSize_ = true;
    NoteMovie(path_, ": " + frame + " is beyond the size limits (" + std::to_string(kMaxFrameSide) +
                         " a side); such frames are skipped");
}

AVFrame* MediaReader::Next() {
    if (peeked_) {
        peeked_ = false;
        return frame_;
    }
    if (decoder_ == nullptr || ended_) return nullptr;
    for (;;) {
        const int received = avcodec_receive_frame(decoder_, frame_);
        if (received == 0) {
            if (!WithinLimits(frame_)) continue;
            if (decoder_->codec_type == AVMEDIA_TYPE_VIDEO && !budget_->AllowsPicture(frame_)) {
                ended_ = true;
                return nullptr;
            }
            LONGLONG time = 0;
            if (!TimeOf(frame_, &time)) {
                if (!droppedTimes_) {
                    NoteMovie(path_, ": frames timed beyond any real stream are dropped");
                }
                droppedTimes_ = true;
                continue;
            }
            lastTime_ = time;
            if (decoder_->codec_type == AVMEDIA_TYPE_VIDEO)
                budget_->PictureMade(std::int64_t{frame_->width} * frame_->height);
            return frame_;
        }
        if (received != AVERROR(EAGAIN) || draining_) {
            ended_ = true;
            return nullptr;
        }
        // The decoder wants more: the next packet of this stream, or the
        // end of the file, which drains what the decoder still holds.
        bool sent = false;
        while (!sent) {
            if (!budget_->Allows()) {
                ended_ = true;
                return nullptr;
            }
            if (av_read_frame(format_, packet_) < 0) {
                draining_ = true;
                avcodec_send_packet(decoder_, nullptr);
                sent = true;
            } else {
                if (packet_->stream_index == stream_ && PacketWithinLimits(packet_)) {
                    const int result = avcodec_send_packet(decoder_, packet_);
                    // A damaged packet is skipped; the decoder goes on. A
                    // video decoder that refused a picture's size over the
                    // limit is left without one.
                    sent = result == 0 || result == AVERROR(EAGAIN);
                    if (!sent && decoder_->codec_type == AVMEDIA_TYPE_VIDEO &&
                        (decoder_->width == 0 || decoder_->height == 0))
                        NoteRefusedSize("a frame whose size the decoder refused");
                }
                av_packet_unref(packet_);
            }
        }
    }
}

bool MediaReader::TimeOf(const AVFrame* frame, LONGLONG* time) {
    const std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        *time = lastTime_ + lastStep_;
        return RealTime(*time);
    }
    if (!startKnown_) {
        streamStart_ = pts;
        startKnown_ = true;
    }
    std::int64_t fromStart = 0;
    return !__builtin_sub_overflow(pts, streamStart_, &fromStart) &&
           ToStreamTime(fromStart, format_->streams[stream_]->time_base, time) &&
           RealTime(*time += startOffset_);
}

bool MediaReader::Seek(LONGLONG time) {
    if (decoder_ == nullptr || !RealTime(time) || !budget_->Allows()) return false;
    const AVStream* stream = format_->streams[stream_];
    // A sound starts its pre-roll early (not before its stream's start); the
    // frames before the target still come out, and its caller cuts them.
    if (decoder_->codec_type == AVMEDIA_TYPE_AUDIO)
        time = std::max(time - SoundPreroll(stream->codecpar), std::min(time, startOffset_));
    std::int64_t target = 0;
    if (__builtin_add_overflow(av_rescale_q(time - startOffset_, kStreamTimeBase, stream->time_base), streamStart_,
                               &target))
        return false;
    const std::int64_t seekStart = ThreadProcessorNanoseconds();
    const bool sought = av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) >= 0 ||
                        av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    if (MovieIndexObserved()) {
        // A Matroska file's cues after its clusters are read at the first
        // seek; every demuxer may have added what it read.
        MovieIndexReport report = index_;
        report.seek = true;
        report.builtEntries = LibraryIndexEntries(format_);
        if (std::strcmp(format_->iformat->name, kMatroskaFormat) == 0) report.readingEntries = LibraryReadingEntries(format_);
        report.nanoseconds = ThreadProcessorNanoseconds() - seekStart;
        TellMovieIndex(report);
    }
    if (!sought) return false;
    avcodec_flush_buffers(decoder_);
    peeked_ = false;
    // The parser starts afresh too: what it read last is of another place.
    if (parser_ != nullptr) OpenParser();
    draining_ = false;
    ended_ = false;
    lastTime_ = startOffset_ - lastStep_;
    return true;
}

LONGLONG MediaReader::Duration() const {
    if (format_ == nullptr) return 0;
    const AVStream* stream = format_->streams[stream_];
    LONGLONG length = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
        ToStreamTime(stream->duration, stream->time_base, &length))
        return startOffset_ + length;
    // The whole file's length runs from its earliest stream's start.
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0 &&
        ToStreamTime(format_->duration, AVRational{1, AV_TIME_BASE}, &length))
        return length;
    return 0;
}
