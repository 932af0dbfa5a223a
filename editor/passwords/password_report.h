// The password manager's core: its reports of packages and passwords and the comparisons its list sorts by.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zord::passwords {

// Columns of the password manager's list, in order.
enum PassManColumn : int { ColId = 0, ColPassword, ColProject, ColPackage, ColVersion, ColDate, ColPath, ColCount };

// One row as the list shows it.
struct PasswordManagerRow {
    std::string id, password, project, package, version, date, path;
    const std::string& column(int column) const;
};

// A password inside double quotes: every backslash doubled first, then every double quote escaped.
std::string quotePassword(std::string_view password);

// The report of the given rows. Short form: "path<TAB>"password"" per line. Full form: a header line of
// the captions of the columns Path, Project, Package, Version, Date and Password (indexed by column),
// then "path<TAB>project<TAB>package<TAB>version<TAB>date<TAB>"password"" per line. Lines end in CR LF.
std::string buildReport(const std::vector<const PasswordManagerRow*>& rows, bool fullForm,
                        const std::vector<std::string>& captions);

// Reads a text as a decimal number: optional sign, digits, one optional decimal separator ('.' or the
// given one) and digits, surrounding blanks allowed; nothing else.
std::optional<double> parseDecimal(std::string_view text, char decimalSeparator = '.');

// Three-way comparisons (negative, zero, positive). Every one sorts a text that is empty after trimming
// before every non-empty one.
// By character code, letter case significant.
int compareTexts(std::string_view a, std::string_view b);
// As numbers: both as decimals; when either fails, both as 64-bit whole numbers, a failing text being 0.
int compareVersions(std::string_view a, std::string_view b, char decimalSeparator = '.');
// As date values read by `parse` (seconds or days, any monotonic measure); a text that does not parse
// sorts before every valid date, and such texts compare as texts among themselves.
using DateParser = std::function<std::optional<long long>(std::string_view)>;
int compareDates(std::string_view a, std::string_view b, const DateParser& parse);

// The comparison of a column: Version as numbers, Date as dates, every other column as texts.
int compareColumn(int column, const PasswordManagerRow& a, const PasswordManagerRow& b, const DateParser& parseDate,
                  char decimalSeparator = '.');

// Header-click sort state: a click on the column sorted ascending last sorts it descending; any other click
// sorts ascending.
struct SortState {
    int column = -1;
    bool descending = false;
    void click(int clicked);
};

}  // namespace zord::passwords
