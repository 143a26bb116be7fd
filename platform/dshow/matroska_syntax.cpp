/*
 * Defines, as one constant table, the element lists the demuxer reads at its open, and hands them
 * out by number. Each list names the list its master lies in and up to 32 children, each with an
 * id, a kind and, for a master, the number of the list that holds its own children. A reader walks
 * the table from list 0, the segment, and steps into a master by its `children` number. The table
 * is built at compile time and never changes, so every call returns the same list for the same
 * number.
 */
#include "dshow/matroska_syntax.h"

// The lists of the elements the demuxer reads at its open (the segment's
// top level up to its first cluster, and the elements its seek heads point
// at), numbered as each master's `children` refers to them.
namespace {

// The 32 lists are numbered 0 to 31 in order, and each `children` number and each `parent` must
// name one of them. For example, TrackEntry, list 8, has parent 2, Tracks; its child 0xE0 leads to
// list 14, Video, whose parent is 8 again. The same id can mean different things under different
// parents: 0xB6 is a master, list 19, under EditionEntry, but is skipped under ChapterAtom.
// SimpleTag, list 21, names itself for 0x67C8, so nested tags go back through the same list at
// each depth. The slots a list leaves unfilled keep id 0 and end it. TrackEntry fills all 32
// slots, so it has no such end, and a 33rd child will not compile. The segment's first entry, the
// cluster, is a Stop, so the look at the top level ends at the first cluster.
constexpr EbmlList kLists[] = {
    // 0: the segment
    {-1, {{0x1F43B675, EbmlKind::Stop, -1}, {0x1549A966, EbmlKind::Master, 1}, {0x1654AE6B, EbmlKind::Master, 2}, {0x1941A469, EbmlKind::Master, 3}, {0x1043A770, EbmlKind::Master, 4}, {0x1C53BB6B, EbmlKind::Master, 5}, {0x1254C367, EbmlKind::Master, 6}, {0x114D9B74, EbmlKind::Master, 7}}},
    // 1: Info
    {0, {{0x2AD7B1, EbmlKind::Number, -1}, {0x4489, EbmlKind::Float, -1}, {0x7BA9, EbmlKind::Text, -1}, {0x5741, EbmlKind::Skipped, -1}, {0x4D80, EbmlKind::Text, -1}, {0x4461, EbmlKind::Binary, -1}, {0x73A4, EbmlKind::Skipped, -1}}},
    // 2: Tracks
    {0, {{0xAE, EbmlKind::Master, 8}}},
    // 3: Attachments
    {0, {{0x61A7, EbmlKind::Master, 9}}},
    // 4: Chapters
    {0, {{0x45B9, EbmlKind::Master, 10}}},
    // 5: Cues
    {0, {{0xBB, EbmlKind::Master, 11}}},
    // 6: Tags
    {0, {{0x7373, EbmlKind::Master, 12}}},
    // 7: SeekHead
    {0, {{0x4DBB, EbmlKind::Master, 13}}},
    // 8: TrackEntry
    {2, {{0xD7, EbmlKind::Number, -1}, {0x536E, EbmlKind::Text, -1}, {0x73C5, EbmlKind::Number, -1}, {0x83, EbmlKind::Number, -1}, {0x86, EbmlKind::Text, -1}, {0x63A2, EbmlKind::Binary, -1}, {0x56AA, EbmlKind::Number, -1}, {0x22B59C, EbmlKind::Text, -1}, {0x23E383, EbmlKind::Number, -1}, {0x23314F, EbmlKind::Float, -1}, {0x55AF, EbmlKind::Number, -1}, {0x88, EbmlKind::Number, -1}, {0x55AA, EbmlKind::Number, -1}, {0x55AB, EbmlKind::Number, -1}, {0x55AC, EbmlKind::Number, -1}, {0x55AD, EbmlKind::Number, -1}, {0x55AE, EbmlKind::Number, -1}, {0xE0, EbmlKind::Master, 14}, {0xE1, EbmlKind::Master, 15}, {0xE2, EbmlKind::Master, 16}, {0x6D80, EbmlKind::Master, 17}, {0x55EE, EbmlKind::Number, -1}, {0x41E4, EbmlKind::Master, 18}, {0x56BB, EbmlKind::Number, -1}, {0xB9, EbmlKind::Skipped, -1}, {0x9C, EbmlKind::Skipped, -1}, {0x258688, EbmlKind::Skipped, -1}, {0xAA, EbmlKind::Skipped, -1}, {0x3B4040, EbmlKind::Skipped, -1}, {0x26B240, EbmlKind::Skipped, -1}, {0x6DE7, EbmlKind::Skipped, -1}, {0x6DF8, EbmlKind::Skipped, -1}}},
    // 9: AttachedFile
    {3, {{0x46AE, EbmlKind::Number, -1}, {0x466E, EbmlKind::Text, -1}, {0x4660, EbmlKind::Text, -1}, {0x465C, EbmlKind::Binary, -1}, {0x467E, EbmlKind::Text, -1}}},
    // 10: EditionEntry
    {4, {{0xB6, EbmlKind::Master, 19}, {0x45BC, EbmlKind::Skipped, -1}, {0x45BD, EbmlKind::Skipped, -1}, {0x45DB, EbmlKind::Skipped, -1}, {0x45DD, EbmlKind::Skipped, -1}}},
    // 11: CuePoint
    {5, {{0xB3, EbmlKind::Number, -1}, {0xB7, EbmlKind::Master, 20}}},
    // 12: Tag
    {6, {{0x67C8, EbmlKind::Master, 21}, {0x63C0, EbmlKind::Master, 22}}},
    // 13: Seek
    {7, {{0x53AB, EbmlKind::Number, -1}, {0x53AC, EbmlKind::Number, -1}}},
    // 14: Video
    {8, {{0x2383E3, EbmlKind::Float, -1}, {0x54B0, EbmlKind::Number, -1}, {0x54BA, EbmlKind::Number, -1}, {0xB0, EbmlKind::Number, -1}, {0xBA, EbmlKind::Number, -1}, {0x2EB524, EbmlKind::Binary, -1}, {0x53C0, EbmlKind::Number, -1}, {0x55B0, EbmlKind::Master, 23}, {0x7670, EbmlKind::Master, 24}, {0x54AA, EbmlKind::Skipped, -1}, {0x54BB, EbmlKind::Skipped, -1}, {0x54CC, EbmlKind::Skipped, -1}, {0x54DD, EbmlKind::Skipped, -1}, {0x54B2, EbmlKind::Number, -1}, {0x9A, EbmlKind::Number, -1}, {0x9D, EbmlKind::Number, -1}, {0x53B8, EbmlKind::Number, -1}, {0x54B3, EbmlKind::Skipped, -1}}},
    // 15: Audio
    {8, {{0xB5, EbmlKind::Float, -1}, {0x78B5, EbmlKind::Float, -1}, {0x6264, EbmlKind::Number, -1}, {0x9F, EbmlKind::Number, -1}}},
    // 16: TrackOperation
    {8, {{0xE3, EbmlKind::Master, 25}}},
    // 17: ContentEncodings
    {8, {{0x6240, EbmlKind::Master, 26}}},
    // 18: BlockAdditionMapping
    {8, {{0x41F0, EbmlKind::Number, -1}, {0x41A4, EbmlKind::Text, -1}, {0x41E7, EbmlKind::Number, -1}, {0x41ED, EbmlKind::Binary, -1}}},
    // 19: ChapterAtom
    {10, {{0x91, EbmlKind::Number, -1}, {0x92, EbmlKind::Number, -1}, {0x73C4, EbmlKind::Number, -1}, {0x80, EbmlKind::Master, 27}, {0x98, EbmlKind::Skipped, -1}, {0x4598, EbmlKind::Skipped, -1}, {0x63C3, EbmlKind::Skipped, -1}, {0xB6, EbmlKind::Skipped, -1}}},
    // 20: CueTrackPositions
    {11, {{0xF7, EbmlKind::Number, -1}, {0xF1, EbmlKind::Number, -1}, {0xF0, EbmlKind::Skipped, -1}, {0xB2, EbmlKind::Skipped, -1}, {0x5378, EbmlKind::Skipped, -1}}},
    // 21: SimpleTag
    {12, {{0x45A3, EbmlKind::Text, -1}, {0x4487, EbmlKind::Text, -1}, {0x447A, EbmlKind::Text, -1}, {0x4484, EbmlKind::Number, -1}, {0x44B4, EbmlKind::Number, -1}, {0x67C8, EbmlKind::Master, 21}}},
    // 22: Targets
    {12, {{0x63CA, EbmlKind::Text, -1}, {0x68CA, EbmlKind::Number, -1}, {0x63C5, EbmlKind::Number, -1}, {0x63C4, EbmlKind::Number, -1}, {0x63C6, EbmlKind::Number, -1}}},
    // 23: Colour
    {14, {{0x55B1, EbmlKind::Number, -1}, {0x55B2, EbmlKind::Number, -1}, {0x55B3, EbmlKind::Number, -1}, {0x55B4, EbmlKind::Number, -1}, {0x55B5, EbmlKind::Number, -1}, {0x55B6, EbmlKind::Number, -1}, {0x55B7, EbmlKind::Number, -1}, {0x55B8, EbmlKind::Number, -1}, {0x55B9, EbmlKind::Number, -1}, {0x55BA, EbmlKind::Number, -1}, {0x55BB, EbmlKind::Number, -1}, {0x55BC, EbmlKind::Number, -1}, {0x55BD, EbmlKind::Number, -1}, {0x55D0, EbmlKind::Master, 28}}},
    // 24: Projection
    {14, {{0x7671, EbmlKind::Number, -1}, {0x7672, EbmlKind::Binary, -1}, {0x7673, EbmlKind::Float, -1}, {0x7674, EbmlKind::Float, -1}, {0x7675, EbmlKind::Float, -1}}},
    // 25: TrackCombinePlanes
    {16, {{0xE4, EbmlKind::Master, 29}}},
    // 26: ContentEncoding
    {17, {{0x5032, EbmlKind::Number, -1}, {0x5033, EbmlKind::Number, -1}, {0x5034, EbmlKind::Master, 30}, {0x5035, EbmlKind::Master, 31}, {0x5031, EbmlKind::Skipped, -1}}},
    // 27: ChapterDisplay
    {19, {{0x85, EbmlKind::Text, -1}, {0x437C, EbmlKind::Skipped, -1}, {0x437E, EbmlKind::Skipped, -1}}},
    // 28: MasteringMetadata
    {23, {{0x55D1, EbmlKind::Float, -1}, {0x55D2, EbmlKind::Float, -1}, {0x55D3, EbmlKind::Float, -1}, {0x55D4, EbmlKind::Float, -1}, {0x55D5, EbmlKind::Float, -1}, {0x55D6, EbmlKind::Float, -1}, {0x55D7, EbmlKind::Float, -1}, {0x55D8, EbmlKind::Float, -1}, {0x55DA, EbmlKind::Float, -1}, {0x55D9, EbmlKind::Float, -1}}},
    // 29: TrackPlane
    {25, {{0xE5, EbmlKind::Number, -1}, {0xE6, EbmlKind::Number, -1}}},
    // 30: ContentCompression
    {26, {{0x4254, EbmlKind::Number, -1}, {0x4255, EbmlKind::Binary, -1}}},
    // 31: ContentEncryption
    {26, {{0x47E1, EbmlKind::Number, -1}, {0x47E2, EbmlKind::Binary, -1}, {0x47E7, EbmlKind::Skipped, -1}, {0x47E5, EbmlKind::Skipped, -1}, {0x47E6, EbmlKind::Skipped, -1}, {0x47E4, EbmlKind::Skipped, -1}, {0x47E3, EbmlKind::Skipped, -1}}},
};

}  // namespace

// Returns a reference into the static table, valid for the whole run, without copying. `list` must
// lie between 0 and 31, since it indexes the array directly. List 0, whose parent is -1, is where
// a walk of the segment's top level begins.
const EbmlList& MatroskaSyntax(int list) { return kLists[list]; }
