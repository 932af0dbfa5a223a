/*
 * Opens a compiled help file through chmlib and answers lookups from tables filled once in the
 * constructor. The system block comes first, since it decides the status and names the contents
 * and index files; the context map and the list of pages follow only when the status is Ok.
 * Lookups by number or keyword confirm with hasTopic() that the topic exists. Page text is not
 * kept: read() fetches it on each request, and it depends on the open handle rather than on the
 * status, because the system block is read while the status is still Damaged.
 */
#include "help_file.h"

#include "sitemap.h"

#include <chm_lib.h>

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

namespace zord {
namespace {

// Assembles the number byte by byte, lowest first, so the result does not depend on the machine's
// byte order or on alignment: bytes 01 02 00 00 give 513. The caller must make sure that four
// bytes are there from `at`.
std::uint32_t readUint32(const std::string& data, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3])) << 24;
}

std::uint16_t readUint16(const std::string& data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1])
                                                                                 << 8);
}

// A zero-terminated string at an offset of a block; empty when the offset lies outside it.
std::string stringAt(const std::string& block, std::size_t offset) {
    if (offset >= block.size()) return {};
    const std::size_t end = block.find('\0', offset);
    return block.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
}

bool isPage(const std::string& path) {
    const auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && foldCase(path.substr(path.size() - suffix.size())) == suffix;
    };
    return endsWith(".html") || endsWith(".htm");
}

// Called by chmlib for each object it enumerates; `context` is the vector to fill, and the return
// value asks for the next object.
int collectPage(chmFile*, chmUnitInfo* unit, void* context) {
    const std::string path = unit->path;
    if (isPage(path)) static_cast<std::vector<std::string>*>(context)->push_back(path);
    return CHM_ENUMERATOR_CONTINUE;
}

// Searches the index and its sub-entries for a keyword.
const HelpItem* findKeyword(const std::vector<HelpItem>& items, const std::string& folded) {
    // Goes depth first, so the first match in reading order wins. An entry without a topic cannot
    // match itself, but its children are still searched. `folded` must already have gone through
    // foldCase().
    for (const HelpItem& item : items) {
        if (!item.topic.empty() && foldCase(item.name) == folded) return &item;
        if (const HelpItem* found = findKeyword(item.children, folded)) return found;
    }
    return nullptr;
}

}  // namespace

// The path of an object inside the file: a leading "/" and forward slashes.
std::string objectPath(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return path;
    return path.front() == '/' ? path : "/" + path;
}

// For example, "ms-its:help.chm::/masks.html#size" first loses everything through "::", then the
// fragment, and gives "/masks.html". A bare "#size" gives an empty path.
std::string normalizeTopic(std::string_view topic) {
    const std::size_t separator = topic.find("::");
    if (separator != std::string_view::npos) topic.remove_prefix(separator + 2);
    const std::size_t fragment = topic.find('#');
    if (fragment != std::string_view::npos) topic = topic.substr(0, fragment);
    return objectPath(topic);
}

// The status moves from Missing to Damaged as soon as a regular file is found, and to Ok only
// inside readSystemBlock(), so each early return leaves the right answer behind.
HelpFile::HelpFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    status_ = HelpFileStatus::Damaged;
    file_ = chm_open(path.c_str());
    if (!file_) return;
    readSystemBlock();
    if (status_ != HelpFileStatus::Ok) return;
    readContextMap();
    chm_enumerate(file_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collectPage, &pages_);
}

HelpFile::~HelpFile() {
    if (file_) chm_close(file_);
}

std::optional<std::string> HelpFile::read(std::string_view topic) const {
    if (!file_) return std::nullopt;
    const std::string path = objectPath(topic);
    if (path.empty()) return std::nullopt;
    chmUnitInfo unit{};
    if (chm_resolve_object(file_, path.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    // A damaged file may claim any length; no object of a help file comes near this.
    constexpr LONGUINT64 kLargestObject = 64u << 20;
    if (unit.length > kLargestObject) return std::nullopt;
    std::string data(static_cast<std::size_t>(unit.length), '\0');
    // An empty object is a valid result, and it has to be returned here because the retrieval
    // below counts zero bytes as a failure.
    if (unit.length == 0) return data;
    const LONGINT64 got =
        chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(data.data()), 0, unit.length);
    if (got <= 0) return std::nullopt;
    data.resize(static_cast<std::size_t>(got));
    return data;
}

bool HelpFile::hasTopic(std::string_view topic) const {
    if (!file_) return false;
    const std::string path = objectPath(topic);
    chmUnitInfo unit{};
    return !path.empty() && chm_resolve_object(file_, path.c_str(), &unit) == CHM_RESOLVE_SUCCESS;
}

// The system block: a version, then records of a code, a length and data. Code 0 names the contents file,
// 1 the index file, 2 the default topic and 3 the title.
void HelpFile::readSystemBlock() {
    const std::optional<std::string> system = read("/#SYSTEM");
    if (!system || system->size() < 4) return;
    std::string contentsFile;
    std::string indexFile;
    // Each record has a four-byte head, so a record at 4 with length 5 has its data at 8 to 12 and
    // the next head at 13. A length that runs past the end stops the loop and keeps what was read
    // before.
    for (std::size_t at = 4; at + 4 <= system->size();) {
        const std::uint16_t code = readUint16(*system, at);
        const std::uint16_t length = readUint16(*system, at + 2);
        at += 4;
        if (at + length > system->size()) break;
        const std::string value = stringAt(system->substr(at, length), 0);
        if (code == 0) contentsFile = value;
        if (code == 1) indexFile = value;
        if (code == 2) defaultTopic_ = normalizeTopic(value);
        if (code == 3) title_ = value;
        at += length;
    }
    // A file cut short or scrambled may keep its system block and lose its pages: without the page it opens
    // with, it has nothing to show.
    if (!defaultTopic_.empty() && !read(defaultTopic_)) return;
    // From here on the file counts as usable: contents or an index that cannot be read leave their
    // tables empty without making it damaged.
    status_ = HelpFileStatus::Ok;
    if (!contentsFile.empty())
        if (const auto text = read(contentsFile)) contents_ = parseSitemap(*text);
    if (!indexFile.empty())
        if (const auto text = read(indexFile)) index_ = parseSitemap(*text);
}

// The context map: "#IVB" holds its size, then pairs of a context number and the offset of the topic's name
// in "#STRINGS".
void HelpFile::readContextMap() {
    const std::optional<std::string> map = read("/#IVB");
    const std::optional<std::string> strings = read("/#STRINGS");
    if (!map || !strings || map->size() < 4) return;
    // The claimed size is cut to the bytes present: a 20-byte map that claims 100 gives 16, so
    // pairs are read at 4 and 12 and no read passes the end.
    const std::size_t size = std::min<std::size_t>(readUint32(*map, 0), map->size() - 4);
    for (std::size_t at = 4; at + 8 <= 4 + size; at += 8) {
        const int context = static_cast<int>(readUint32(*map, at));
        const std::string topic = stringAt(*strings, readUint32(*map, at + 4));
        if (!topic.empty()) contextMap_.emplace_back(context, normalizeTopic(topic));
    }
}

std::optional<std::string> HelpFile::topicForContext(int context) const {
    // When a number occurs more than once, the first entry whose topic exists wins; entries with
    // an absent topic are passed over.
    for (const auto& [number, topic] : contextMap_)
        if (number == context && hasTopic(topic)) return topic;
    return std::nullopt;
}

std::optional<std::string> HelpFile::topicForKeyword(std::string_view keyword) const {
    const HelpItem* item = findKeyword(index_, foldCase(keyword));
    if (!item || !hasTopic(item->topic)) return std::nullopt;
    return item->topic;
}

std::string HelpFile::pageTitle(std::string_view topic) const {
    if (const auto page = read(topic)) {
        std::string title = htmlTitle(*page);
        if (!title.empty()) return title;
    }
    const std::string path = normalizeTopic(topic);
    return path.substr(path.rfind('/') + 1);
}

std::vector<HelpSearchHit> HelpFile::search(std::string_view query) const {
    std::vector<std::string> words;
    const std::string folded = foldCase(query);
    for (std::size_t pos = 0; pos < folded.size();) {
        // After the last word find() gives npos, which min() turns into the end of the text; runs
        // of spaces give empty pieces that are not stored.
        const std::size_t end = std::min(folded.find(' ', pos), folded.size());
        if (end > pos) words.push_back(folded.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<std::pair<std::size_t, HelpSearchHit>> ranked;
    if (words.empty()) return {};
    for (const std::string& page : pages_) {
        const std::optional<std::string> html = read(page);
        if (!html) continue;
        const std::string text = foldCase(htmlText(*html));
        // A page holds every word; the more often they occur, the higher it ranks.
        std::size_t occurrences = 0;
        // Words match as plain substrings, so "mask" also counts inside "masks". Each search
        // resumes after the last hit, so "aa" counts twice in "aaaa".
        for (const std::string& word : words) {
            std::size_t found = 0;
            for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
                ++found;
            if (found == 0) {
                occurrences = 0;
                break;
            }
            occurrences += found;
        }
        if (occurrences > 0) ranked.push_back({occurrences, {page, pageTitle(page)}});
    }
    // The sort is stable, so pages with equal counts stay in stored order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<HelpSearchHit> hits;
    for (auto& [occurrences, hit] : ranked) hits.push_back(std::move(hit));
    return hits;
}

}  // namespace zord
