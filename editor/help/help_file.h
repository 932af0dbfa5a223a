// A compiled HTML help file (.chm) read through chmlib: its pages and style sheets, the context map that
// turns a help context number into a topic, the contents tree, the keyword index and a full-text search over
// every page. No widgets: the help window shows what this class reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace zord {

// One item of the contents tree or of the index: its title, the topic it opens ("/masks.html", empty for a
// heading without a page) and the items below it.
struct HelpItem {
    std::string name;
    std::string topic;
    std::vector<HelpItem> children;
};

// A page that holds every word of a search.
struct HelpSearchHit {
    std::string topic;
    std::string title;
};

enum class HelpFileStatus { Ok, Missing, Damaged };

class HelpFile {
public:
    // Opens the file; status() says whether that worked. A file that chmlib cannot open, that lacks the
    // system block every compiled help file has, or whose default page cannot be read, is damaged.
    explicit HelpFile(const std::string& path);
    ~HelpFile();
    HelpFile(const HelpFile&) = delete;
    HelpFile& operator=(const HelpFile&) = delete;

    HelpFileStatus status() const { return status_; }
    bool isOpen() const { return status_ == HelpFileStatus::Ok; }

    // The file's title and the page it opens with ("/contents.html").
    const std::string& title() const { return title_; }
    const std::string& defaultTopic() const { return defaultTopic_; }

    // The bytes of a page, style sheet, picture or system object inside the file ("/masks.html",
    // "masks.html", "/#SYSTEM"); none when the file has no such object.
    std::optional<std::string> read(std::string_view topic) const;
    bool hasTopic(std::string_view topic) const;

    // The topic of a help context number from the file's context map; none for a number without a topic or a
    // topic the file does not hold.
    std::optional<std::string> topicForContext(int context) const;

    // The topic an index keyword names, compared without regard to case; none when the index lacks it.
    std::optional<std::string> topicForKeyword(std::string_view keyword) const;

    const std::vector<HelpItem>& contents() const { return contents_; }
    const std::vector<HelpItem>& index() const { return index_; }

    // Every page (.htm, .html) of the file, in stored order.
    const std::vector<std::string>& pages() const { return pages_; }
    // The title of a page: its <title>, else its file name.
    std::string pageTitle(std::string_view topic) const;

    // The pages whose text holds every word of the query, without regard to case, those where the words occur
    // most often first; an empty query finds none.
    std::vector<HelpSearchHit> search(std::string_view query) const;

private:
    void readSystemBlock();
    void readContextMap();

    chmFile* file_ = nullptr;
    HelpFileStatus status_ = HelpFileStatus::Missing;
    std::string title_;
    std::string defaultTopic_;
    std::vector<std::pair<int, std::string>> contextMap_;
    std::vector<HelpItem> contents_;
    std::vector<HelpItem> index_;
    std::vector<std::string> pages_;
};

// The path of an object inside a help file: a leading "/" added, backslashes made forward slashes.
std::string objectPath(std::string_view name);
// The object path of a topic as links and maps write it: as objectPath, with a fragment ("#part") and a
// "ms-its:file.chm::" prefix dropped.
std::string normalizeTopic(std::string_view topic);

}  // namespace zord
