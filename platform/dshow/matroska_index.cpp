#include "dshow/matroska_index.h"

#include <algorithm>
#include <vector>

#include "dshow/movie_limits.h"
#include "dshow/place_reader.h"

namespace {

constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kSeek = 0x4DBB;
constexpr std::uint32_t kSeekId = 0x53AB;
constexpr std::uint32_t kSeekPosition = 0x53AC;
constexpr std::uint32_t kAttachments = 0x1941A469;
constexpr std::uint64_t kUnknownSize = UINT64_MAX;
// Attachments counted beyond this are counted as this: the sum never wraps.
constexpr std::uint64_t kCountedBytes = std::uint64_t{1} << 62;
// A seek head lists a few dozen places; one larger than this is not read.
constexpr std::uint64_t kMaxSeekHeadBytes = 1 << 16;

// A variable-length number of 1 to 8 bytes: its first byte's leading zeros
// say how many follow. An element's id keeps its length marker; its size
// drops it, and a size of all ones is unknown.
struct Number {
    std::uint64_t value = 0;
    int length = 0;  // 0: none could be read
};

Number ReadNumber(const unsigned char* bytes, std::size_t available, bool keepMarker) {
    Number number;
    if (available == 0 || bytes[0] == 0) return number;
    int length = 1;
    while ((bytes[0] & (0x80 >> (length - 1))) == 0) ++length;
    if (static_cast<std::size_t>(length) > available) return number;
    std::uint64_t value = keepMarker ? bytes[0] : bytes[0] & (0xFF >> length);
    bool allOnes = value == (0xFFu >> length);
    for (int i = 1; i < length; ++i) {
        value = value << 8 | bytes[i];
        allOnes = allOnes && bytes[i] == 0xFF;
    }
    number.value = !keepMarker && allOnes ? kUnknownSize : value;
    number.length = length;
    return number;
}

struct Element {
    std::uint32_t id = 0;
    std::uint64_t size = 0;  // kUnknownSize when the file does not say
    std::uint64_t data = 0;  // where its contents start in the file
};

// The element whose header starts at the reader's place; false at the end
// of the file or on damage.
bool ReadElement(PlaceReader& file, Element* element) {
    unsigned char header[12];
    const std::uint64_t at = file.At();
    const std::size_t got = file.Read(header, sizeof header);
    const Number id = ReadNumber(header, got, true);
    if (id.length == 0 || id.length > 4) return false;
    const Number size = ReadNumber(header + id.length, got - static_cast<std::size_t>(id.length), false);
    if (size.length == 0) return false;
    element->id = static_cast<std::uint32_t>(id.value);
    element->size = size.value;
    element->data = at + static_cast<std::uint64_t>(id.length + size.length);
    file.MoveTo(element->data);
    return true;
}

// The segment-relative places a seek head points attachments at.
void AttachmentPlaces(PlaceReader& file, const Element& seekHead, std::vector<std::uint64_t>* places) {
    if (seekHead.size == kUnknownSize || seekHead.size > kMaxSeekHeadBytes) return;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(seekHead.size));
    file.MoveTo(seekHead.data);
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const Number id = ReadNumber(&bytes[at], bytes.size() - at, true);
        const Number size = id.length == 0 ? Number{} : ReadNumber(&bytes[at + id.length], bytes.size() - at - id.length, false);
        if (size.length == 0 || size.value > bytes.size() - at - id.length - size.length) return;
        const std::size_t inside = at + static_cast<std::size_t>(id.length + size.length);
        const std::size_t end = inside + static_cast<std::size_t>(size.value);
        if (id.value == kSeek) {
            // The seek's own id and position, each an element.
            std::uint64_t target = 0, position = 0;
            for (std::size_t field = inside; field < end;) {
                const Number fieldId = ReadNumber(&bytes[field], end - field, true);
                const Number fieldSize =
                    fieldId.length == 0 ? Number{} : ReadNumber(&bytes[field + fieldId.length], end - field - fieldId.length, false);
                if (fieldSize.length == 0 || fieldSize.value > 8 ||
                    fieldSize.value > end - field - fieldId.length - fieldSize.length)
                    break;
                std::uint64_t value = 0;
                const std::size_t start = field + static_cast<std::size_t>(fieldId.length + fieldSize.length);
                for (std::size_t i = 0; i < fieldSize.value; ++i) value = value << 8 | bytes[start + i];
                if (fieldId.value == kSeekId) target = value;
                if (fieldId.value == kSeekPosition) position = value;
                field = start + static_cast<std::size_t>(fieldSize.value);
            }
            if (target == kAttachments) places->push_back(position);
        }
        at = end;
    }
}

void CountAttachments(const Element& element, MatroskaFacts* facts) {
    facts->attachmentBytes = std::min(facts->attachmentBytes + std::min(element.size, kCountedBytes), kCountedBytes);
}

}  // namespace

MatroskaFacts ReadMatroskaFacts(int fd) {
    MatroskaFacts facts;
    PlaceReader file(fd);
    Element element;
    // The file's header, then its segment.
    if (!ReadElement(file, &element) || element.size == kUnknownSize || !file.Skip(element.size) ||
        !ReadElement(file, &element) || element.id != kSegment)
        return facts;
    const std::uint64_t segment = element.data;
    const std::uint64_t end = element.size == kUnknownSize ? UINT64_MAX : segment + element.size;
    std::vector<std::uint64_t> seen, pointed;
    // The segment's elements as they come, up to the first whose size is
    // unknown (a live recording's clusters): the seek heads tell of the rest.
    for (int count = 0; file.At() < end && ReadElement(file, &element); ++count) {
        if (count == kMaxTopLevelBoxes) {
            facts.unreadable = true;
            return facts;
        }
        if (element.id == kAttachments) {
            CountAttachments(element, &facts);
            seen.push_back(element.data);
        }
        if (element.id == kSeekHead) AttachmentPlaces(file, element, &pointed);
        if (element.size == kUnknownSize) break;
        file.MoveTo(element.data);
        if (!file.Skip(element.size)) break;
    }
    for (const std::uint64_t place : pointed) {
        file.MoveTo(segment + place);
        if (!ReadElement(file, &element) || element.id != kAttachments) continue;
        if (std::find(seen.begin(), seen.end(), element.data) != seen.end()) continue;
        seen.push_back(element.data);
        CountAttachments(element, &facts);
    }
    return facts;
}
