#include "indexed_walks.h"

#include "decode_pool.h"
#include "platform.h"
#include "read_ahead_limits.h"

#include "package/conventions.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qxpack {
namespace {

unzFile asZip(void* zip) {
    return static_cast<unzFile>(zip);
}

// The window of entries decoded ahead grows with every call in order (2, 4, 8, ... entries) up to its
// limits (read_ahead_limits.h), and is filled again once it has drained to half; its entries go to the
// workers in batches, whose cipher streams are deciphered together. A run that stops holds no more than the
// limits for calls that do not come; an entry larger than the window is decoded by its own call.

// Where the loader runs a library's notifications under a lock that a thread needs to end (Windows), no
// thread of the plug-in may outlive a call: the entries ahead are decoded before the call returns. Elsewhere
// the workers go on decoding between calls and are stopped by the next call that is not part of the run,
// or at unload.
#ifdef _WIN32
constexpr bool kDecodeBetweenCalls = false;
#else
constexpr bool kDecodeBetweenCalls = true;
#endif

struct EntryAhead {
    std::uint64_t index = 0;
    unz64_file_pos position{};  // of its directory record
    std::unique_ptr<PendingEntry> pending;
};

// The directory records of an entry read at two times describe the same entry.
bool sameRecord(const EntryRecord& now, const EntryRecord& before) {
    return now.headerCode == UNZ_OK && now.storedName == before.storedName && now.size == before.size &&
           now.compressedSize == before.compressedSize && now.crc == before.crc && now.dosDate == before.dosDate &&
           now.encrypted == before.encrypted;
}

// What the n-th entry walks keep between calls: the last call's package, file state, directory and entry,
// and the window of entries decoded ahead of the next QX_addn_ calls.
class IndexedWalks {
public:
    std::int64_t run(Walk& walk, std::uint64_t index, std::uint64_t count) {
        const bool sameSource = source_.matches(walk);
        if (!sameSource) reset(walk);
        if (!source_.settled) source_.settled = platform::settledBefore(source_.identity);
        const bool sameDirectory = sameSource && source_.layout && source_.layout == walk.file.layout();
        source_.layout = walk.file.layout();
        const bool inOrder = sameDirectory && hasLast_ && index == lastIndex_ + 1;
        // Loading decodes ahead, except in the loader's notification, where no thread may be started.
        const bool loading = walk.mode == EntryMode::Load && walk.workers;
        std::unique_ptr<PendingEntry> pending = inOrder && loading ? takeDecoded(walk, index) : nullptr;
        if (!pending) {
            clearWindow();
            moveTo(walk.file, index, inOrder);
            pending = std::make_unique<PendingEntry>();
            pending->entry =
                walk.file.prepareCurrentEntry(walk.mode != EntryMode::Unload, walk.package.password.c_str());
        }
        unz64_file_pos position{};
        hasLast_ = unzGetFilePos64(asZip(walk.file.zip()), &position) == UNZ_OK;
        lastPosition_ = position;
        lastIndex_ = index;
        callsInOrder_ = inOrder ? callsInOrder_ + 1 : 0;

        const std::int64_t code = entryStep(walk, *pending);
        if (!loading || code != kOk || callsInOrder_ == 0 || !source_.settled) {
            clearWindow();
        } else {
            decodeAhead(walk, count);
        }
        return code;
    }

    // Stops the workers (work not started is dropped, running work ends) before the memory goes.
    void clearWindow() {
        pool_.reset();
        window_.clear();
        bufferBytes_ = 0;
        dataBytes_ = 0;
    }

    void forget() {
        clearWindow();
        source_ = {};
        hasLast_ = false;
        callsInOrder_ = 0;
    }

private:
    // The package, password and file state the entries ahead were decoded from. Entries are decoded ahead
    // only from a settled file, whose identity shows any change made after it was read. The layout read by
    // the last call tells whether the directory, and the places of its records, are still the same bytes.
    struct Source {
        std::string package;
        std::string password;
        platform::FileIdentity identity;
        bool settled = false;
        std::shared_ptr<const HeldLayout> layout;

        bool matches(const Walk& walk) const {
            return identity.matches(walk.file.identity()) && package == walk.package.name &&
                   password == walk.package.password;
        }
    };

    void reset(const Walk& walk) {
        forget();
        source_ = {walk.package.name, walk.package.password, walk.file.identity(), false, nullptr};
    }

    // The entry decoded ahead for this call: the front of the window once it is decoded, when it decoded
    // without fault, its base name is not loaded now (a loaded name reuses its buffer) and the directory read
    // by this call still holds its record at the same place.
    std::unique_ptr<PendingEntry> takeDecoded(Walk& walk, std::uint64_t index) {
        if (window_.empty() || window_.front().index != index) return nullptr;
        EntryAhead& front = window_.front();
        PendingEntry& pending = *front.pending;
        if (pool_) pool_->wait(pending.work);
        if (pending.work.code != kOk || walk.package.items.count(pending.key) != 0) return nullptr;
        if (unzGoToFilePos64(asZip(walk.file.zip()), &front.position) != UNZ_OK) return nullptr;
        if (!sameRecord(walk.file.prepareCurrentEntry(false, nullptr), pending.entry)) return nullptr;
        std::unique_ptr<PendingEntry> taken = std::move(front.pending);
        bufferBytes_ -= taken->entry.capacity;
        dataBytes_ -= taken->heldSize;
        window_.pop_front();
        return taken;
    }

    // Makes the entry current: the one after the last call's entry is reached from that entry's record,
    // any other from the first entry.
    void moveTo(PackageFile& file, std::uint64_t index, bool afterLast) {
        if (afterLast && unzGoToFilePos64(asZip(file.zip()), &lastPosition_) == UNZ_OK) {
            unzGoToNextFile(asZip(file.zip()));
            return;
        }
        moveToEntry(file, index);
    }

    // The current entry read for decoding ahead, with a buffer of its own; null when it cannot be decoded
    // ahead (its own call reads it then): its header or data is damaged, its base name is loaded or already
    // in the window (a later entry of a loaded name reuses that item's buffer), or it would take the window
    // past its limits.
    std::unique_ptr<PendingEntry> prepareAhead(Walk& walk) const {
        const EntryRecord header = walk.file.prepareCurrentEntry(false, nullptr);
        if (header.headerCode != UNZ_OK || header.size > kReadAheadLimits.windowBuffers - bufferBytes_ ||
            header.compressedSize > kReadAheadLimits.windowData - dataBytes_)
            return nullptr;
        std::string key = qx::asciiLower(baseName(header.storedName));
        if (walk.package.items.count(key) != 0 ||
            std::any_of(window_.begin(), window_.end(), [&](const EntryAhead& a) { return a.pending->key == key; }))
            return nullptr;
        auto pending = std::make_unique<PendingEntry>();
        pending->key = std::move(key);
        EntryRecord& entry = pending->entry;
        entry = walk.file.prepareCurrentEntry(true, walk.package.password.c_str());
        if (entry.opened) unzCloseCurrentFile(asZip(walk.file.zip()));
        entry.opened = false;  // the data is held
        if (entry.headerCode != UNZ_OK || entry.dataCode != UNZ_OK || !entry.held) return nullptr;
        pending->buffer = allocateBuffer(static_cast<std::size_t>(entry.capacity));
        if (!pending->buffer) return nullptr;
        pending->work.entry = &entry;
        pending->work.target = pending->buffer.get();
        pending->heldSize = entry.data.size();
        return pending;
    }

    // Reads the entries after the window (or after the entry just loaded) and hands them to the workers.
    // The first entry that cannot be decoded ahead ends the window.
    void decodeAhead(Walk& walk, std::uint64_t count) {
        const std::size_t target =
            std::min<std::size_t>(kReadAheadLimits.windowEntries, std::size_t{2} << std::min(callsInOrder_, 8u));
        if (window_.size() > target / 2) return;
        unzFile zip = asZip(walk.file.zip());
        std::uint64_t next = lastIndex_ + 1;
        if (!window_.empty()) {
            if (unzGoToFilePos64(zip, &window_.back().position) != UNZ_OK) return;
            next = window_.back().index + 1;
        }
        if (!pool_) pool_ = std::make_unique<DecodePool>(DecodePool::suitableWorkers());
        std::vector<DecodeWork*> batch;
        while (window_.size() < target && next < count && unzGoToNextFile(zip) == UNZ_OK) {
            EntryAhead ahead;
            ahead.index = next;
            if (unzGetFilePos64(zip, &ahead.position) != UNZ_OK) break;
            ahead.pending = prepareAhead(walk);
            if (!ahead.pending) break;
            bufferBytes_ += ahead.pending->entry.capacity;
            dataBytes_ += ahead.pending->heldSize;
            batch.push_back(&ahead.pending->work);
            window_.push_back(std::move(ahead));
            ++next;
            if (batch.size() >= kReadAheadLimits.windowBatchEntries) submit(batch);
        }
        submit(batch);
        if (!kDecodeBetweenCalls) {
            for (EntryAhead& ahead : window_) pool_->wait(ahead.pending->work);
            pool_.reset();
        }
    }

    void submit(std::vector<DecodeWork*>& batch) {
        pool_->submit(std::move(batch));
        batch.clear();
    }

    Source source_;
    bool hasLast_ = false;  // the last call's entry and its record are known
    std::uint64_t lastIndex_ = 0;
    unz64_file_pos lastPosition_{};
    unsigned callsInOrder_ = 0;  // calls in a row, each for the entry after the one before
    std::deque<EntryAhead> window_;
    std::uint64_t bufferBytes_ = 0;
    std::uint64_t dataBytes_ = 0;
    std::unique_ptr<DecodePool> pool_;  // after the window: it stops before the window's memory goes
};

IndexedWalks& indexedWalks() {
    static IndexedWalks instance;
    return instance;
}

}  // namespace

std::int64_t walkIndexed(Walk& walk, std::uint64_t index, std::uint64_t count) {
    return indexedWalks().run(walk, index, count);
}

void dropEntriesAhead() {
    indexedWalks().clearWindow();
}

void forgetIndexedWalks() {
    indexedWalks().forget();
}

}  // namespace qxpack
