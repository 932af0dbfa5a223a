// The file list of the main window without its widgets: the rows built from the archive component's
// entries, the column texts, the totals, the type groups, the sort state and the sort comparisons.
#pragma once

#include "editor/archive/archive_entry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zord {

inline constexpr int kFileListColumns = 6;
enum FileListColumn { ColName = 0, ColType, ColCompressed, ColOriginal, ColModified, ColRatio };

struct ColumnInfo {
    const char* caption;
    int width;
    bool rightAligned;
};
extern const std::array<ColumnInfo, kFileListColumns> kFileListColumnInfo;

enum class CompareKind { Text, Number, DateTime, LeadingNumber };
CompareKind compareKindOf(int column);

// compressed × 100 / uncompressed rounded half to even, followed by "%"; "0%" for an empty entry.
std::string ratioText(std::uint64_t compressed, std::uint64_t uncompressed);

// The greater-than comparison of two column texts: 1 when a is greater, -1 when b is greater, else 0.
// A text empty after trimming is never greater; any non-empty text is greater than an empty one.
// Numbers are read with the given decimal separator. Date-times are not compared here (see SortKey).
int compareTexts(CompareKind kind, std::string_view a, std::string_view b, char decimalSeparator = '.');

// A text prepared once for many comparisons; compareKeys gives the same result as compareTexts on the
// texts the keys were made from. Date-time keys are made from a time value (minutes) instead of text.
struct SortKey {
    bool empty = true;
    std::string text;       // as given
    bool numberOk = false;  // Number: converted as a decimal number
    double number = 0;
    long long integer = 0;    // Number: the 64-bit fallback (0 when it fails)
    bool hasLeading = false;  // LeadingNumber: a leading number was found
    bool leadingOk = false;   //   and converted
    double leading = 0;
    long long time = 0;  // DateTime
};
SortKey makeSortKey(CompareKind kind, std::string_view text, char decimalSeparator = '.');
SortKey makeTimeKey(bool valid, long long minutes);
int compareKeys(CompareKind kind, const SortKey& a, const SortKey& b);

// The minutes since 1980-01-01 of an entry's MS-DOS time stamp, to the minute the list shows.
long long dosMinutes(std::uint16_t dosDate, std::uint16_t dosTime);

// One entry of the list: the entry itself (in the entries the list keeps) and what is worked out from it
// once. The column texts are made from the entry when asked for (FileList::text), so that a large package
// fills its list quickly.
struct FileRow {
    const ArchiveEntry* entry = nullptr;
    long long minutes = 0;  // dosMinutes of its time stamp
    int type = 0;           // position of the row's type name in FileList::typeNames
    int group = -1;         // position of the row's type in the type-group list, -1 without a group
};

// Sorting, in the terms of the saved sort state: 0 unsorted, +n ascending by column n-1, -n descending.
int nextSortState(int state, int column);

class FileList {
public:
    // Gives the shell type name for an entry name; gives the text of an entry's local time.
    using TypeNameFn = std::function<std::string(const std::string& name)>;
    using DateTextFn = std::function<std::string(std::uint16_t dosDate, std::uint16_t dosTime)>;

    FileList(TypeNameFn typeName, DateTextFn dateText);

    // Rebuilds every row from the entries, in their order; totals and type groups are recomputed. The list
    // keeps the entries (a copy of them when given by reference).
    void fill(std::shared_ptr<const std::vector<ArchiveEntry>> entries, bool groupingAvailable);
    void fill(const std::vector<ArchiveEntry>& entries, bool groupingAvailable);
    void clear();

    // Sorts the display order by a column, ascending or descending (stable: ties keep their order).
    void sort(int column, bool ascending);
    // Applies the sort state: the column it names in its direction; an unsorted state sorts by Name
    // ascending and becomes +1.
    void resort();
    // What a click on a column header does.
    void sortByColumn(int column);
    int sortState() const { return sortState_; }
    void setSortState(int state);

    const std::vector<FileRow>& rows() const { return rows_; }
    // The text a column shows for a row.
    std::string text(const FileRow& row, int column) const;
    // Row indices in the order the list shows them when not grouped.
    const std::vector<int>& order() const { return order_; }
    // Row indices in the order of the grouped list: groups last met first, each in the sort order.
    std::vector<int> groupedOrder() const;
    // The type names of the rows, in the order they were first met; the type groups are these when grouping
    // is available, else there are none.
    const std::vector<std::string>& typeNames() const { return typeNames_; }
    const std::vector<std::string>& typeGroups() const;
    std::uint64_t totalOriginal() const { return totalOriginal_; }
    std::uint64_t totalCompressed() const { return totalCompressed_; }

    void setDecimalSeparator(char separator) { decimalSeparator_ = separator; }

private:
    // The text of the Name or the Type column, without a copy.
    std::string_view nameText(const FileRow& row, int column) const;

    TypeNameFn typeName_;
    DateTextFn dateText_;
    std::shared_ptr<const std::vector<ArchiveEntry>> entries_;
    std::vector<FileRow> rows_;
    std::vector<int> order_;
    std::vector<std::string> typeNames_;
    bool grouping_ = false;
    std::uint64_t totalOriginal_ = 0;
    std::uint64_t totalCompressed_ = 0;
    int sortState_ = 0;
    char decimalSeparator_ = '.';
};

// In-place rename: what happens to the text typed for an entry. Refused: undone silently (empty, a reserved
// character, an extension alone). NotPortable: refused with a message, as a name the engine plug-in would not
// extract (a Windows device name such as CON or aux.png, a name ending in a dot).
enum class RenameVerdict { Unchanged, Refused, NotPortable, Proceed };
RenameVerdict checkRename(std::string_view oldName, std::string_view typed);

// Trims blanks (characters up to and including the space) from both ends.
std::string_view trimBlanks(std::string_view text);

// Row colouring: the colour (0x00BBGGRR) an even row is drawn on, given the list's colour and the brush.
std::uint32_t evenRowColour(std::uint32_t listColour, std::uint32_t brushColour);

}  // namespace zord
