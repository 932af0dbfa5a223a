/*
 * Builds the rows of the file list from archive entries, sorts them and makes the column texts.
 * fill creates one row per entry and sets the display order to that of the entries; the sort
 * functions then rearrange only the index array order_ and leave rows_ alone, so a row index stays
 * good until the next fill or clear. Name and Type are sorted on their texts directly, the other
 * columns on keys prepared once per row. Rows point into the entries, which the list keeps alive
 * through a shared pointer.
 */
#include "file_list.h"

#include "package/portable_names.h"

#include "editor/ui/translatable.h"
#include "editor/addfiles/masks.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace zord {

// Stands in the order of FileListColumn. Moving a column also changes what a saved sort state
// means, as that state holds column numbers.
const std::array<ColumnInfo, kFileListColumns> kFileListColumnInfo = {{
    {txNoop("Name"), 100, false},
    {txNoop("Type"), 130, false},
    {txNoop("Compressed"), 100, true},
    {txNoop("Original"), 100, true},
    {txNoop("Modified"), 100, false},
    {txNoop("Ratio"), 40, false},
}};

// Name and Type fall to Text, and so does a number that is no column.
CompareKind compareKindOf(int column) {
    switch (column) {
        case ColCompressed:
        case ColOriginal:
            return CompareKind::Number;
        case ColModified:
            return CompareKind::DateTime;
        case ColRatio:
            return CompareKind::LeadingNumber;
        default:
            return CompareKind::Text;
    }
}

std::string ratioText(std::uint64_t compressed, std::uint64_t uncompressed) {
    if (uncompressed == 0) return "0%";
    // Worked in 128 bits, because a 64-bit size times 100 can overflow.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(compressed) * 100u;
    unsigned __int128 quotient = scaled / uncompressed;
    const unsigned __int128 twiceRest = (scaled % uncompressed) * 2u;
    // Rounds on the remainder, without floating point. 3 of 200 gives quotient 1 and rest 100, an
    // exact half, and the odd 1 goes up to "2%"; 1 of 200 gives 0, which is even and stays "0%".
    if (twiceRest > uncompressed || (twiceRest == uncompressed && (quotient & 1u))) ++quotient;
    std::string digits;
    // The loop body runs at least once, so a quotient of zero still yields a digit.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(quotient % 10u)));
        quotient /= 10u;
    } while (quotient != 0);
    return digits + "%";
}

std::string_view trimBlanks(std::string_view text) {
    // The casts to unsigned char below matter for UTF-8: where char is signed, bytes from 0x80 up
    // would be negative and be trimmed as blanks. The result is a view into the given text, not a
    // copy.
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number: optional sign, digits with at most one decimal separator, optional exponent.
bool parseDecimal(std::string_view text, char separator, double& value) {
    text = trimBlanks(text);
    // std::from_chars takes neither a leading "+" nor a separator other than ".", so the text is
    // first rewritten to suit it: "+12,5" with the separator ',' becomes "12.5".
    std::string normal;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') normal += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) normal += text[i++], digits = true;
    if (i < text.size() && text[i] == separator) {
        normal += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) normal += text[i++], digits = true;
    }
    // One digit on either side of the separator is enough: "5." and ".5" pass, "." does not.
    if (!digits) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
        bool exponent = false;
        while (i < text.size() && isDigit(text[i])) normal += text[i++], exponent = true;
        if (!exponent) return false;
    }
    // Text left over fails the whole conversion, so "12 KB" is not read as 12.
    if (i != text.size()) return false;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    return error == std::errc() && end == normal.data() + normal.size();
}

// A text that is not wholly an integer, or does not fit in 64 bits, counts as 0.
long long parseInteger(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (error == std::errc() && end == text.data() + text.size()) ? value : 0;
}

template <typename T>
int threeWay(const T& a, const T& b) {
    return (a > b) ? 1 : (b > a) ? -1 : 0;
}

// Names and type names: a text empty after trimming first, the others as their upper-cased forms order.
int compareNameTexts(const UpperCaseOrder& order, std::string_view a, std::string_view b) {
    const bool emptyA = trimBlanks(a).empty();
    const bool emptyB = trimBlanks(b).empty();
    // Negated so that the text with content is the greater one; two empty texts are equal.
    if (emptyA || emptyB) return threeWay(!emptyA, !emptyB);
    return order.compare(a, b);
}

}  // namespace

SortKey makeSortKey(CompareKind kind, std::string_view text, char decimalSeparator) {
    SortKey key;
    key.empty = trimBlanks(text).empty();
    // The other fields can stay at their defaults, because compareKeys decides on the empty flags
    // before it reads them.
    if (key.empty) return key;
    switch (kind) {
        case CompareKind::Text:
            key.text.assign(text);
            break;
        case CompareKind::Number:
            // Both forms are kept, since only the comparison knows whether the other side
            // converted too.
            key.numberOk = parseDecimal(text, decimalSeparator, key.number);
            key.integer = parseInteger(text);
            break;
        case CompareKind::LeadingNumber: {
            key.text.assign(text);
            // end moves on digits only, so a separator with no digit after it is left out: "45%"
            // gives "45" and "12.%" gives "12". Either separator is accepted here, but
            // parseDecimal takes only decimalSeparator, so the other one leaves leadingOk false.
            std::size_t end = 0;
            bool separator = false;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (isDigit(text[i])) {
                    end = i + 1;
                } else if ((text[i] == ',' || text[i] == '.') && !separator && i > 0) {
                    separator = true;
                } else {
                    break;
                }
            }
            key.hasLeading = end > 0;
            if (key.hasLeading) key.leadingOk = parseDecimal(text.substr(0, end), decimalSeparator, key.leading);
            break;
        }
        case CompareKind::DateTime:
            key.empty = true;  // made from a time value, see makeTimeKey
            break;
    }
    return key;
}

SortKey makeTimeKey(bool valid, long long minutes) {
    SortKey key;
    key.empty = !valid;
    key.time = minutes;
    return key;
}

int compareKeys(CompareKind kind, const SortKey& a, const SortKey& b) {
    if (a.empty || b.empty) return threeWay(!a.empty, !b.empty);
    switch (kind) {
        case CompareKind::Text:
            return compareNameTexts(UpperCaseOrder(), a.text, b.text);
        case CompareKind::Number:
            // If either side failed to convert, both use their integers, so a decimal value is
            // never compared with a fallback.
            return (a.numberOk && b.numberOk) ? threeWay(a.number, b.number) : threeWay(a.integer, b.integer);
        case CompareKind::DateTime:
            return threeWay(a.time, b.time);
        case CompareKind::LeadingNumber:
            if (a.hasLeading && b.hasLeading && a.leadingOk && b.leadingOk) return threeWay(a.leading, b.leading);
            // Plain byte order, which would put "100%" before "45%"; hence the numbers are tried
            // first.
            return threeWay(a.text, b.text);
    }
    return 0;
}

// For DateTime both keys come out empty, so the result is 0 whatever the texts.
int compareTexts(CompareKind kind, std::string_view a, std::string_view b, char decimalSeparator) {
    return compareKeys(kind, makeSortKey(kind, a, decimalSeparator), makeSortKey(kind, b, decimalSeparator));
}

long long dosMinutes(std::uint16_t dosDate, std::uint16_t dosTime) {
    // days from 1970-01-01 of a civil date (proleptic Gregorian)
    const auto daysFromCivil = [](long long y, unsigned m, unsigned d) {
        // Years are counted from March, so that the leap day comes last; January and February
        // belong to the year before.
        y -= m <= 2;
        const long long era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        // Days since 1 March. The term with 153 adds up the month lengths: 0 for 1 March, 306 for
        // 1 January.
        const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<long long>(doe) - 719468;
    };
    const long long year = 1980 + (dosDate >> 9);
    // The bit fields can hold month 0, months 13 to 15 and day 0, so both are brought into range.
    // An all-zero date counts as 1980-01-01.
    const unsigned month = std::clamp((dosDate >> 5) & 15u, 1u, 12u);
    const unsigned day = std::clamp(dosDate & 31u, 1u, 31u);
    const long long days = daysFromCivil(year, month, day) - daysFromCivil(1980, 1, 1);
    // The low five bits of the time, which hold the seconds, are dropped. 1980-01-02 01:30 is
    // stored as date 34 and time 3008, and gives 1440 + 60 + 30 = 1530.
    return days * 1440 + (dosTime >> 11) * 60 + ((dosTime >> 5) & 63);
}

int nextSortState(int state, int column) {
    // Only a column that is already ascending turns descending. Clicking column 2 repeatedly from
    // state 5 gives 3, -3, 3.
    return state == column + 1 ? -(column + 1) : column + 1;
}

FileList::FileList(TypeNameFn typeName, DateTextFn dateText)
    : typeName_(std::move(typeName)), dateText_(std::move(dateText)) {}

// The sort state and the decimal separator survive, so after a refill resort brings the same
// sorting back.
void FileList::clear() {
    rows_.clear();
    order_.clear();
    typeNames_.clear();
    entries_.reset();
    totalOriginal_ = totalCompressed_ = 0;
}

void FileList::fill(const std::vector<ArchiveEntry>& entries, bool groupingAvailable) {
    // Rows hold pointers to entries, so the copy frees them from the lifetime of the caller's
    // vector.
    fill(std::make_shared<const std::vector<ArchiveEntry>>(entries), groupingAvailable);
}

// entries must not be null. Being passed by value, it keeps the vector alive through clear even
// when it is the one the list already holds.
void FileList::fill(std::shared_ptr<const std::vector<ArchiveEntry>> entries, bool groupingAvailable) {
    clear();
    entries_ = std::move(entries);
    grouping_ = groupingAvailable;
    rows_.reserve(entries_->size());
    // The type name depends on the extension only: asked once for each extension as stored.
    std::unordered_map<std::string_view, int> typeOfExtension;
    // Different extensions can have the same type name; this map gives them one position in
    // typeNames_ and so one group.
    std::unordered_map<std::string, int> typeOfName;
    for (const ArchiveEntry& entry : *entries_) {
        FileRow& row = rows_.emplace_back();
        row.entry = &entry;
        row.minutes = dosMinutes(entry.dosDate, entry.dosTime);
        // Only the part after the last dot counts: "a.tar.gz" is looked up as "gz". A name without
        // a dot and one ending in a dot share the empty key.
        const std::size_t dot = entry.name.rfind('.');
        const std::string_view extension =
            dot == std::string::npos ? std::string_view() : std::string_view(entry.name).substr(dot + 1);
        auto known = typeOfExtension.find(extension);
        if (known == typeOfExtension.end()) {
            std::string type = typeName_ ? typeName_(entry.name) : std::string();
            // The present size is the position a new name will get. For a known name emplace
            // changes nothing, and named leads to the earlier position.
            const auto [named, added] = typeOfName.emplace(type, static_cast<int>(typeNames_.size()));
            if (added) typeNames_.push_back(std::move(type));
            known = typeOfExtension.emplace(extension, named->second).first;
        }
        row.type = known->second;
        row.group = groupingAvailable ? row.type : -1;
        totalOriginal_ += entry.uncompressedSize;
        totalCompressed_ += entry.compressedSize;
    }
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
}

std::string FileList::text(const FileRow& row, int column) const {
    const ArchiveEntry& entry = *row.entry;
    switch (column) {
        case ColName:
            return entry.name;
        case ColType:
            return typeNames_[row.type];
        case ColCompressed:
            return std::to_string(entry.compressedSize);
        case ColOriginal:
            return std::to_string(entry.uncompressedSize);
        case ColModified:
            return dateText_ ? dateText_(entry.dosDate, entry.dosTime) : std::string();
        case ColRatio:
            return ratioText(entry.compressedSize, entry.uncompressedSize);
        default:
            return {};
    }
}

const std::vector<std::string>& FileList::typeGroups() const {
    // Static, so that a reference to it can be returned when grouping is off.
    static const std::vector<std::string> none;
    return grouping_ ? typeNames_ : none;
}

// The view points into typeNames_ or the entry, so it ends with the next clear or fill.
std::string_view FileList::nameText(const FileRow& row, int column) const {
    return column == ColType ? std::string_view(typeNames_[row.type]) : std::string_view(row.entry->name);
}

void FileList::sort(int column, bool ascending) {
    if (column < 0 || column >= kFileListColumns) return;
    const CompareKind kind = compareKindOf(column);
    // The rows in their present order, each with a number that orders as its text does where two numbers
    // differ, so that most comparisons look at the numbers alone; stable, so ties keep their order.
    struct Item {
        std::uint64_t prefix;
        int row;
    };
    std::vector<Item> items(order_.size());
    const auto arrange = [&](const auto& prefixOf, const auto& compare) {
        for (std::size_t i = 0; i < order_.size(); ++i) items[i] = {prefixOf(order_[i]), order_[i]};
        // The direction is applied within each comparison, as reversing the sorted result would
        // reverse the ties too. Because the sort starts from the present order, sorting by Name
        // and then by Type leaves the names in order within each type.
        const int direction = ascending ? 1 : -1;
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            if (a.prefix != b.prefix) return (a.prefix < b.prefix) == ascending;
            return compare(a.row, b.row) * direction < 0;
        });
        for (std::size_t i = 0; i < items.size(); ++i) order_[i] = items[i].row;
    };
    if (kind == CompareKind::Text) {
        const UpperCaseOrder upper;
        arrange(
            [&](int row) {
                // Blank texts get the lowest prefix, in line with compareNameTexts, which also
                // settles equal prefixes.
                const std::string_view text = nameText(rows_[row], column);
                return trimBlanks(text).empty() ? std::uint64_t{0} : upper.prefix(text);
            },
            [&](int a, int b) {
                return compareNameTexts(upper, nameText(rows_[a], column), nameText(rows_[b], column));
            });
        return;
    }
    // Indexed by row and not by place in order_, as the comparison receives row indices.
    std::vector<SortKey> keys(rows_.size());
    for (const int row : order_) {
        // Dates compare by their minutes, since the displayed text need not sort in time order. A
        // row whose date text is empty gets an empty key and sorts before the dated ones when
        // ascending.
        keys[row] = kind == CompareKind::DateTime
                        ? makeTimeKey(!text(rows_[row], ColModified).empty(), rows_[row].minutes)
                        : makeSortKey(kind, text(rows_[row], column), decimalSeparator_);
    }
    // The prefixes are all equal here, so compareKeys decides every comparison.
    arrange([](int) { return std::uint64_t{0}; }, [&](int a, int b) { return compareKeys(kind, keys[a], keys[b]); });
}

void FileList::setSortState(int state) {
    // Keeps the column that resort derives within 0 to 5, whatever number is passed in. The rows
    // are not sorted until resort is called.
    sortState_ = std::clamp(state, -kFileListColumns, kFileListColumns);
}

void FileList::resort() {
    if (sortState_ == 0) sortState_ = 1;
    sort(std::abs(sortState_) - 1, sortState_ > 0);
}

void FileList::sortByColumn(int column) {
    // Checked before the state changes, because column -1 would turn it into 0, the unsorted
    // state.
    if (column < 0 || column >= kFileListColumns) return;
    sortState_ = nextSortState(sortState_, column);
    sort(column, sortState_ > 0);
}

std::vector<int> FileList::groupedOrder() const {
    // One bucket per group and a last one for rows without a group. With three groups, group 2
    // goes to bucket 0 and group 0 to bucket 2. Without grouping every row has group -1, and the
    // single bucket returns the plain order.
    std::vector<std::vector<int>> buckets(typeGroups().size() + 1);
    for (int row : order_) {
        const int group = rows_[row].group;
        buckets[group < 0 ? typeGroups().size() : typeGroups().size() - 1 - group].push_back(row);
    }
    std::vector<int> result;
    result.reserve(order_.size());
    for (const auto& bucket : buckets) result.insert(result.end(), bucket.begin(), bucket.end());
    return result;
}

RenameVerdict checkRename(std::string_view oldName, std::string_view typed) {
    const std::string_view trimmed = trimBlanks(typed);
    // Tested first, so a text equal to the old name is Unchanged even if it contains a character
    // refused below.
    if (trimmed == oldName) return RenameVerdict::Unchanged;
    if (trimmed.empty() || typed.find_first_of("\\/:?*\"<>|") != std::string_view::npos) return RenameVerdict::Refused;
    const std::size_t dot = trimmed.rfind('.');
    if (dot == 0) return RenameVerdict::Refused;  // the extension alone, such as ".txt"
    if (!qx::isPortableFileName(trimmed)) return RenameVerdict::NotPortable;
    return RenameVerdict::Proceed;
}

std::uint32_t evenRowColour(std::uint32_t listColour, std::uint32_t brushColour) {
    // The mask clears the low five bits of each colour byte, taking each channel down to a
    // multiple of 32: 0x00FFFFFF becomes 0x00E0E0E0. A brush of 0 gives a dark red, as red is the
    // low byte.
    return brushColour == 0 ? 0x40u : (listColour & 0xFFE0E0E0u);
}

}  // namespace zord
