#include "engine/PatchedFile.h"

#include <algorithm>
#include <utility>

#include "core/ZipEntryReader.h"

namespace {

// Adds the bytes [from, to) of the earlier version, made of `earlier`
// (`earlierSize` bytes), to `pieces`: those below its length as they were,
// the rest zero. Calls come in increasing order: `next` is the first piece
// of `earlier` that may still be wanted and `nextStart` where it begins.
void KeepEarlierBytes(const std::vector<PatchedPiece>& earlier, uint64_t earlierSize, uint64_t from, uint64_t to,
                      size_t& next, uint64_t& nextStart, std::vector<PatchedPiece>& pieces)
{
    const uint64_t kept = std::min(to, earlierSize);
    while (from < kept && next < earlier.size()) {
        const PatchedPiece& piece = earlier[next];
        const uint64_t end = nextStart + piece.length;
        if (end > from) {
            const uint64_t stop = std::min(end, kept);
            PatchedPiece part = piece;
            part.offset += from - nextStart;
            part.length = stop - from;
            pieces.push_back(part);
            from = stop;
            if (stop < end)
                break;
        }
        nextStart = end;
        ++next;
    }
    const uint64_t zerosFrom = std::max(from, earlierSize);
    if (to > zerosFrom)
        pieces.push_back({to - zerosFrom, PatchedPiece::kZeros, 0});
}

}  // namespace

std::vector<PatchedPiece> PatchedPieces(uint64_t earlierSize, const std::vector<PlannedPatch>& patches)
{
    std::vector<PatchedPiece> pieces;
    if (earlierSize > 0)
        pieces.push_back({earlierSize, PatchedPiece::kEarlierVersion, 0});
    uint64_t size = earlierSize;
    for (size_t k = 0; k < patches.size(); ++k) {
        const PatchPlan& plan = patches[k].plan;
        std::vector<PatchedPiece> next;
        size_t earlier = 0;
        uint64_t earlierStart = 0;
        uint64_t at = 0;
        uint64_t dataOffset = 0;
        for (const PatchBlock& range : plan.ranges) {
            KeepEarlierBytes(pieces, size, at, range.pos, earlier, earlierStart, next);
            next.push_back({range.size, static_cast<int>(k), dataOffset});
            dataOffset += range.size;
            at = range.pos + range.size;
        }
        KeepEarlierBytes(pieces, size, at, plan.finalSize, earlier, earlierStart, next);
        pieces = std::move(next);
        size = plan.finalSize;
    }
    return pieces;
}

namespace {

// One entry's data read forward once, its pieces written where they lie in
// the file.
class PieceSource {
public:
    enum class Outcome { Done, EntryEnded, NotWritten };

    // Reads through the thread's buffers: one source is read at a time.
    PieceSource(const ZipArchive& archive, size_t entry, const std::atomic<bool>* stop)
        : reader(archive, entry, ZipEntryReader::ThreadBuffers(), stop)
    {
    }

    // Writes the bytes [offset, offset + length) of the data at `at` of
    // `out` (those before `offset` are passed over).
    Outcome Copy(uint64_t offset, uint64_t length, uint64_t at, platform::ConfinedNewFile& out)
    {
        if (offset < position)
            return Outcome::EntryEnded;  // no source is read backwards
        if (Outcome skipped = Pass(offset - position, nullptr, 0); skipped != Outcome::Done)
            return skipped;
        return Pass(length, &out, at);
    }

    ZipEntryOutcome Finish() { return reader.Finish(); }

private:
    Outcome Pass(uint64_t length, platform::ConfinedNewFile* out, uint64_t at)
    {
        while (length > 0) {
            if (left == 0 && !reader.Next(data, left))
                return Outcome::EntryEnded;
            const size_t taken = static_cast<size_t>(std::min<uint64_t>(length, left));
            if (out && !out->Place(at, data, taken))
                return Outcome::NotWritten;
            data += taken;
            left -= taken;
            length -= taken;
            position += taken;
            at += taken;
        }
        return Outcome::Done;
    }

    ZipEntryReader reader;
    const char* data = nullptr;
    size_t left = 0;
    uint64_t position = 0;
};

// A piece of the file and where it begins.
struct PlacedPiece {
    PatchedPiece piece;
    uint64_t at = 0;
};

// The index among a patched file's sources (the earlier version, then each
// patch's data) of the one that holds `piece`.
size_t SourceOf(const PatchedPiece& piece)
{
    return piece.source == PatchedPiece::kEarlierVersion ? 0 : static_cast<size_t>(piece.source) + 1;
}

}  // namespace

PatchedWrite WritePatchedData(const std::vector<const ZipArchive*>& archives, size_t archive, size_t entry,
                              const PatchedFile& file, platform::ConfinedNewFile& out,
                              const std::atomic<bool>* stop)
{
    // The pieces of data by source, each source's in file order, which is
    // its own order too; the zeros only give the file its length.
    const size_t patches = file.patches.size();
    std::vector<std::vector<PlacedPiece>> bySource(patches + 1);
    uint64_t at = 0;
    for (const PatchedPiece& piece : PatchedPieces(archives[archive]->Size(entry), file.patches)) {
        if (piece.source != PatchedPiece::kZeros)
            bySource[SourceOf(piece)].push_back({piece, at});
        else if (!out.PlaceZeros(at, piece.length))
            return {{ZipEntryOutcome::NotWritten, out.Error()}};
        at += piece.length;
    }
    // One source after the other, so that a single entry is open at a time
    // whatever the length of the chain; each is read whole and checked,
    // also where later patches replaced all it gave: a damaged archive of
    // the chain is found wherever it is.
    for (size_t source = 0; source <= patches; ++source) {
        if (source > 0 && !file.patches[source - 1].plan.needsData)
            continue;
        const auto [sourceArchive, sourceEntry] =
            source == 0 ? std::pair{archive, entry}
                        : std::pair{file.patches[source - 1].archive, file.patches[source - 1].dataEntry};
        const PatchedWrite damaged{{ZipEntryOutcome::Damaged}, sourceArchive, sourceEntry};
        PieceSource data(*archives[sourceArchive], sourceEntry, stop);
        for (const PlacedPiece& placed : bySource[source]) {
            switch (data.Copy(placed.piece.offset, placed.piece.length, placed.at, out)) {
            case PieceSource::Outcome::Done:
                break;
            case PieceSource::Outcome::EntryEnded:
                return damaged;
            case PieceSource::Outcome::NotWritten:
                return {{ZipEntryOutcome::NotWritten, out.Error()}};
            }
        }
        if (data.Finish() != ZipEntryOutcome::Written)
            return damaged;
    }
    return {{ZipEntryOutcome::Written}};
}
