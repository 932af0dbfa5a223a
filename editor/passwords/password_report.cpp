/*
 * Holds the list logic that needs no widgets: the text of each column, the clipboard report and
 * the order of two rows. compareColumn picks a comparison by column, and all three comparisons
 * settle blank texts through emptyFirst, so they agree on where blanks go. The date parser and the
 * decimal separator come from the caller, which keeps the locale out of this code. SortState only
 * remembers column and direction; the caller does the sorting.
 */
#include "password_report.h"

#include <charconv>
#include <cstdint>

namespace zord::passwords {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Empty texts first: a result when either is empty, else nullopt.
std::optional<int> emptyFirst(std::string_view a, std::string_view b) {
    // Text of blanks alone counts as empty. A blank against "1.0" gives -1, and two blanks give 0.
    const bool ea = trimmed(a).empty(), eb = trimmed(b).empty();
    if (ea || eb) return int(eb) - int(ea) == 0 ? 0 : (ea ? -1 : 1);
    return std::nullopt;
}

std::optional<long long> parseWhole(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts no leading plus. It also stops at the first foreign character, so the end
    // check below refuses "12a".
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

const std::string& PasswordManagerRow::column(int c) const {
    switch (c) {
        case ColPassword:
            return password;
        case ColProject:
            return project;
        case ColPackage:
            return package;
        case ColVersion:
            return version;
        case ColDate:
            return date;
        case ColPath:
            return path;
        // An unknown column number also ends here and yields the Id.
        default:
            return id;
    }
}

std::string quotePassword(std::string_view password) {
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled too. The text a"b\c becomes "a\"b\\c".
    std::string escaped;
    for (char c : password) {
        if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    std::string quoted = "\"";
    for (char c : escaped) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string buildReport(const std::vector<const PasswordManagerRow*>& rows, bool fullForm,
                        const std::vector<std::string>& captions) {
    // A missing caption becomes an empty cell, so the columns after it keep their place.
    auto caption = [&](int c) -> std::string { return c < int(captions.size()) ? captions[c] : std::string(); };
    std::string text;
    if (fullForm) {
        text += caption(ColPath) + '\t' + caption(ColProject) + '\t' + caption(ColPackage) + '\t' +
                caption(ColVersion) + '\t' + caption(ColDate) + '\t' + caption(ColPassword) + "\r\n";
    }
    for (const PasswordManagerRow* row : rows) {
        text += row->path;
        if (fullForm) text += '\t' + row->project + '\t' + row->package + '\t' + row->version + '\t' + row->date;
        text += '\t' + quotePassword(row->password) + "\r\n";
    }
    return text;
}

std::optional<double> parseDecimal(std::string_view text, char decimalSeparator) {
    text = trimmed(text);
    std::string normal;
    bool separator = false, digits = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '-' || c == '+') && i == 0)
            normal += c;
        else if (c >= '0' && c <= '9') {
            normal += c;
            digits = true;
        } else if ((c == '.' || c == decimalSeparator) && !separator) {
            // Either separator becomes a point, the form from_chars expects: with a comma as
            // separator "1,5" gives 1.5. A second separator, as in "1.2.3", is refused.
            normal += '.';
            separator = true;
        } else
            return std::nullopt;
    }
    if (!digits) return std::nullopt;
    double value = 0;
    const char* begin = normal.data() + (normal.front() == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(begin, normal.data() + normal.size(), value);
    if (ec != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
    return value;
}

int compareTexts(std::string_view a, std::string_view b) {
    if (auto r = emptyFirst(a, b)) return *r;
    // Compares bytes, so letter case counts and "Z" comes before "a".
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareVersions(std::string_view a, std::string_view b, char decimalSeparator) {
    if (auto r = emptyFirst(a, b)) return *r;
    const auto da = parseDecimal(a, decimalSeparator), db = parseDecimal(b, decimalSeparator);
    if (da && db) return *da < *db ? -1 : (*da > *db ? 1 : 0);
    // If either text is no decimal number, both are read as whole numbers, with 0 for what fails:
    // "1.2.3" against "2" is 0 against 2 and gives -1.
    const long long wa = parseWhole(a).value_or(0), wb = parseWhole(b).value_or(0);
    return wa < wb ? -1 : (wa > wb ? 1 : 0);
}

int compareDates(std::string_view a, std::string_view b, const DateParser& parse) {
    if (auto r = emptyFirst(a, b)) return *r;
    const auto va = parse(trimmed(a)), vb = parse(trimmed(b));
    if (va && vb) return sign(*va < *vb ? -1 : (*va > *vb ? 1 : 0));
    if (!va && !vb) return compareTexts(a, b);
    // A readable date follows an unreadable text, so ascending order is blanks, unreadable texts,
    // dates.
    return va ? 1 : -1;
}

int compareColumn(int column, const PasswordManagerRow& a, const PasswordManagerRow& b, const DateParser& parseDate,
                  char decimalSeparator) {
    switch (column) {
        case ColVersion:
            return compareVersions(a.version, b.version, decimalSeparator);
        case ColDate:
            return compareDates(a.date, b.date, parseDate);
        default:
            return compareTexts(a.column(column), b.column(column));
    }
}

void SortState::click(int clicked) {
    // A click on the column that is sorted ascending turns it to descending; the next one, or a
    // click on another column, gives ascending.
    if (clicked == column && !descending) {
        descending = true;
    } else {
        column = clicked;
        descending = false;
    }
}

}  // namespace zord::passwords
