#include "dshow/matroska_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "dshow/matroska_syntax.h"
#include "dshow/movie_limits.h"
#include "dshow/place_reader.h"

namespace {

constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kVoid = 0xEC;
constexpr std::uint32_t kChecksum = 0xBF;
constexpr std::uint32_t kSeek = 0x4DBB;
constexpr std::uint32_t kSeekId = 0x53AB;
constexpr std::uint32_t kSeekPosition = 0x53AC;
constexpr std::uint32_t kCuePoint = 0xBB;
constexpr std::uint32_t kCueTime = 0xB3;
constexpr std::uint32_t kCueTrackPositions = 0xB7;
constexpr std::uint64_t kUnknownSize = UINT64_MAX;
// The demuxer opens at most this many masters within one another, the
// segment among them.
constexpr int kMaxLevels = 16;
// The library's index keeps times this close to the largest as relative
// ones, shifted down: they are ordered as it shifts them.
constexpr std::int64_t kRelativeTimeBase = INT64_MAX - (std::int64_t{1} << 48);

// Reads the file through a window, so that elements read one after another
// cost a read for each 64 KiB.
class WindowReader {
public:
    explicit WindowReader(int fd) : file_(fd) {}
    // Up to `count` bytes from `at`; fewer at the end of the file.
    std::size_t Read(std::uint64_t at, unsigned char* out, std::size_t count) {
        std::size_t got = 0;
        while (got < count) {
            const std::uint64_t block = (at + got) / kBlock * kBlock;
            if (block != blockAt_) {
                window_.resize(kBlock);
                file_.MoveTo(block);
                window_.resize(file_.Read(window_.data(), kBlock));
                blockAt_ = block;
                read_ += window_.size();
            }
            const std::size_t offset = static_cast<std::size_t>(at + got - block);
            if (offset >= window_.size()) break;
            const std::size_t take = std::min(count - got, window_.size() - offset);
            std::copy_n(window_.data() + offset, take, out + got);
            got += take;
        }
        return got;
    }
    std::uint64_t BytesRead() const { return read_; }

private:
    static constexpr std::uint64_t kBlock = 1 << 16;
    PlaceReader file_;
    std::vector<unsigned char> window_;
    std::uint64_t blockAt_ = UINT64_MAX;
    std::uint64_t read_ = 0;
};

// A variable-length number of 1 to `most` bytes: its first byte's leading
// zeros say how many follow. An element's id keeps its length marker; its
// size drops it, and a size of all ones is unknown.
bool ReadNumber(WindowReader& file, std::uint64_t at, int most, bool keepMarker, std::uint64_t* value, int* length) {
    unsigned char bytes[8];
    if (file.Read(at, bytes, 1) < 1 || bytes[0] == 0) return false;
    int count = 1;
    while ((bytes[0] & (0x80 >> (count - 1))) == 0) ++count;
    if (count > most || file.Read(at, bytes, static_cast<std::size_t>(count)) < static_cast<std::size_t>(count)) return false;
    std::uint64_t number = keepMarker ? bytes[0] : bytes[0] & (0xFF >> count);
    bool allOnes = number == (0xFFu >> count);
    for (int i = 1; i < count; ++i) {
        number = number << 8 | bytes[i];
        allOnes = allOnes && bytes[i] == 0xFF;
    }
    *value = !keepMarker && allOnes ? kUnknownSize : number;
    *length = count;
    return true;
}

struct Element {
    std::uint32_t id = 0;
    std::uint64_t size = 0;  // kUnknownSize when the file does not say
    std::uint64_t data = 0;  // where its contents start in the file
};

bool ReadId(WindowReader& file, std::uint64_t at, Element* element) {
    std::uint64_t id = 0;
    int length = 0;
    if (!ReadNumber(file, at, 4, true, &id, &length)) return false;
    element->id = static_cast<std::uint32_t>(id);
    element->data = at + static_cast<std::uint64_t>(length);
    return true;
}

bool ReadSize(WindowReader& file, Element* element) {
    int length = 0;
    if (!ReadNumber(file, element->data, 8, false, &element->size, &length)) return false;
    element->data += static_cast<std::uint64_t>(length);
    return true;
}

const EbmlChild* Find(int list, std::uint32_t id) {
    for (const EbmlChild& child : MatroskaSyntax(list).children) {
        if (child.id == 0) break;
        if (child.id == id) return &child;
    }
    return nullptr;
}

// How the elements of a master ended.
enum class Ending {
    End,       // at its size, or at the end of the file for one of unknown size
    Upper,     // one of unknown size, at an element of a master it lies in
    Cluster,   // at the segment's first cluster
    Failure,   // where the demuxer fails
    Judged,    // enough was seen: a limit is passed, the file is refused
};

// Reads elements as the demuxer does, counting what it reads whole, lists
// and follows.
class Walk {
public:
    Walk(int fd, std::uint64_t fileSize) : file_(fd), fileSize_(fileSize) {}

    // The elements of `list` from `at` to `end` (kUnknownSize: up to one of
    // an upper master's, or the end of the file), within `levels` masters.
    // `next`: where the walk goes on after an upper master's element.
    Ending Elements(int list, std::uint64_t at, std::uint64_t end, int levels, std::uint64_t* next) {
        for (;;) {
            if (end != kUnknownSize && at >= end) return Ending::End;
            if (Passed()) return Ending::Judged;
            Element element;
            if (!ReadId(file_, at, &element)) return end == kUnknownSize && at >= fileSize_ ? Ending::End : Ending::Failure;
            const EbmlChild* child = Find(list, element.id);
            if (child == nullptr && element.id != kVoid && element.id != kChecksum && end == kUnknownSize) {
                // An element of an upper master ends this one.
                for (int upper = MatroskaSyntax(list).parent; upper >= 0; upper = MatroskaSyntax(upper).parent)
                    if (Find(upper, element.id) != nullptr) {
                        *next = at;
                        return Ending::Upper;
                    }
            }
            const EbmlKind kind = child != nullptr ? child->kind : EbmlKind::Skipped;
            if (kind == EbmlKind::Stop) {
                *next = at;
                return Ending::Cluster;
            }
            if (!ReadSize(file_, &element) || !Allowed(kind, element, end)) return Ending::Failure;
            if (list == 0 && ++topLevel_ > kMaxTopLevelBoxes) {
                unreadable_ = true;
                return Ending::Judged;
            }
            if (kind == EbmlKind::Master) {
                if (levels >= kMaxLevels) return Ending::Failure;
                if (list == 0) levelOne_.insert({element.id, at});
                Enter(element.id);
                std::uint64_t after = 0;
                const std::uint64_t inner = element.size == kUnknownSize ? kUnknownSize : element.data + element.size;
                const Ending ending = Elements(child->children, element.data, inner, levels + 1, &after);
                if (ending == Ending::Failure || ending == Ending::Judged || ending == Ending::Cluster) return ending;
                Leave(element.id);
                if (element.size == kUnknownSize) {
                    if (ending == Ending::End) return Ending::End;  // the end of the file
                    at = after;
                    continue;
                }
            } else if (kind == EbmlKind::Number) {
                Number(element);
            } else if (kind == EbmlKind::Text || kind == EbmlKind::Binary) {
                wholeBytes_ += element.size;
            }
            at = element.data + element.size;
        }
    }

    // The element at `at`, read as one of the segment's top level (as the
    // demuxer reads the place a seek entry points at).
    void One(std::uint64_t at) {
        Element element;
        if (!ReadId(file_, at, &element)) return;
        const EbmlChild* child = Find(0, element.id);
        if (child == nullptr || child->kind != EbmlKind::Master || !ReadSize(file_, &element) ||
            !Allowed(EbmlKind::Master, element, kUnknownSize))
            return;
        Enter(element.id);
        std::uint64_t after = 0;
        const std::uint64_t inner = element.size == kUnknownSize ? kUnknownSize : element.data + element.size;
        if (Elements(child->children, element.data, inner, 2, &after) != Ending::Failure) Leave(element.id);
    }

    bool Passed() const {
        return unreadable_ || wholeBytes_ > kMaxAttachmentBytes || CuePositions() > kMaxCuePositions ||
               file_.BytesRead() > kMaxIndexBytes;
    }
    bool Unreadable() const { return unreadable_ || file_.BytesRead() > kMaxIndexBytes; }
    std::uint64_t WholeBytes() const { return wholeBytes_; }
    std::uint64_t CuePositions() const { return cuePositions_ + (inPoint_ ? pointPositions_ : 0); }
    std::uint64_t OutOfOrderPositions() const { return outOfOrder_; }
    // The seek entries met so far: the id each names, where it points
    // (from the segment's contents).
    const std::vector<std::pair<std::uint32_t, std::uint64_t>>& Seeks() const { return seeks_; }
    // The top-level masters read: their ids and places.
    bool LevelOne(std::uint32_t id, std::uint64_t at) const { return levelOne_.count({id, at}) != 0; }
    void MarkLevelOne(std::uint32_t id, std::uint64_t at) { levelOne_.insert({id, at}); }

private:
    // The demuxer's checks of an element's size, by its kind and its
    // master's end.
    bool Allowed(EbmlKind kind, const Element& element, std::uint64_t end) const {
        const bool known = element.size != kUnknownSize;
        if (known && element.size > fileSize_ - std::min(fileSize_, element.data)) return false;  // beyond the file
        if (end != kUnknownSize && (!known || element.data + element.size > end)) return false;
        switch (kind) {
            case EbmlKind::Number:
                return known && element.size <= 8;
            case EbmlKind::Float:
                return element.size == 0 || element.size == 4 || element.size == 8;
            case EbmlKind::Text:
                return known && element.size <= (1 << 24);
            case EbmlKind::Binary:
                // Read into one block, with the library's padding.
                return known && element.size + 128 <= kMaxLibraryAllocation;
            case EbmlKind::Skipped:
                return known;
            case EbmlKind::Master:
            case EbmlKind::Stop:
                return true;
        }
        return false;
    }

    void Enter(std::uint32_t id) {
        if (id == kCuePoint) {
            FoldCutPoint();
            inPoint_ = true;
            pointTime_ = 0;
            pointPositions_ = 0;
        } else if (id == kSeek) {
            seekId_ = 0;
            seekPosition_ = 0;
        } else if (id == kCueTrackPositions) {
            ++pointPositions_;
        }
    }

    void Leave(std::uint32_t id) {
        if (id == kSeek) {
            seeks_.push_back({static_cast<std::uint32_t>(seekId_), seekPosition_});
        } else if (id == kCuePoint) {
            inPoint_ = false;
            std::int64_t time = static_cast<std::int64_t>(pointTime_);
            if (time > kRelativeTimeBase - (std::int64_t{1} << 48)) time -= kRelativeTimeBase;
            if (cuePositions_ > 0 && time < latestCue_) outOfOrder_ += pointPositions_;
            latestCue_ = cuePositions_ > 0 ? std::max(latestCue_, time) : time;
            cuePositions_ += pointPositions_;
        }
    }

    // A cue point cut short by damage still lists the positions read of it:
    // the demuxer keeps what it parsed.
    void FoldCutPoint() {
        if (inPoint_) cuePositions_ += pointPositions_;
        inPoint_ = false;
    }

    void Number(const Element& element) {
        unsigned char bytes[8];
        const std::size_t size = static_cast<std::size_t>(element.size);
        if (file_.Read(element.data, bytes, size) < size) return;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
        if (element.id == kCueTime) pointTime_ = value;
        if (element.id == kSeekId) seekId_ = value;
        if (element.id == kSeekPosition) seekPosition_ = value;
    }

    WindowReader file_;
    std::uint64_t fileSize_;
    bool unreadable_ = false;
    int topLevel_ = 0;
    std::uint64_t wholeBytes_ = 0;
    std::uint64_t cuePositions_ = 0, outOfOrder_ = 0;
    std::int64_t latestCue_ = 0;
    std::uint64_t pointTime_ = 0, pointPositions_ = 0;
    bool inPoint_ = false;  // a cue point entered and not yet left
    std::uint64_t seekId_ = 0, seekPosition_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> seeks_;
    std::set<std::pair<std::uint32_t, std::uint64_t>> levelOne_;
};

}  // namespace

MatroskaFacts ReadMatroskaFacts(int fd) {
    MatroskaFacts facts;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        facts.unreadable = true;
        return facts;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    Walk walk(fd, fileSize);
    WindowReader file(fd);
    // The file's header, then its segment: the demuxer reads the segment's
    // top level up to its first cluster; anything else there has it search.
    Element header, segment;
    if (!ReadId(file, 0, &header) || !ReadSize(file, &header) || header.size == kUnknownSize ||
        !ReadId(file, header.data + header.size, &segment) || segment.id != kSegment || !ReadSize(file, &segment)) {
        facts.damaged = true;
        return facts;
    }
    const std::uint64_t end = segment.size == kUnknownSize ? kUnknownSize : segment.data + segment.size;
    std::uint64_t cluster = 0;
    const Ending top = walk.Elements(0, segment.data, end, 1, &cluster);
    facts.damaged = top != Ending::Cluster && top != Ending::Judged;
    // Then each place a seek entry points at, whatever the entry names
    // there (once for each name and place), seek heads there too.
    std::set<std::pair<std::uint32_t, std::uint64_t>> followed;
    for (std::size_t i = 0; top == Ending::Cluster && i < walk.Seeks().size() && !walk.Passed(); ++i) {
        if (i == kMaxSeekTargets) {
            facts.unreadable = true;
            break;
        }
        const auto [id, position] = walk.Seeks()[i];
        const std::uint64_t at = segment.data + position;
        if (id == kCluster || at < segment.data || walk.LevelOne(id, at) || !followed.insert({id, at}).second) continue;
        walk.MarkLevelOne(id, at);
        walk.One(at);
    }
    facts.unreadable = facts.unreadable || walk.Unreadable();
    facts.wholeBytes = walk.WholeBytes();
    facts.cuePositions = walk.CuePositions();
    // Each point inserted before others moves, at most, every entry listed.
    facts.cueMoves = walk.OutOfOrderPositions() * walk.CuePositions();
    return facts;
}
