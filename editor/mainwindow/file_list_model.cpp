/*
 * Presents the core file list to Qt views as a table. list_ holds the entries, their sorting and
 * their texts; display_ maps each model row either to a core row or, when negative, to a group
 * header. Every change of content, order or grouping runs between beginResetModel and
 * endResetModel and rebuilds display_, so row numbers and indexes taken earlier do not survive it.
 * Texts of types and times are worked out on first use and cached until retranslate clears them.
 */
#include "file_list_model.h"

#include "editor/ui/translate.h"

#include <QDate>
#include <QFont>
#include <QLocale>
#include <QRegularExpression>
#include <QMimeDatabase>
#include <QTime>

namespace zord {
namespace {

// Takes the text after the last dot in lower case: "Map01.WAD" gives "wad". A name without a dot
// and a name ending in one both give an empty string, which the callers treat as having no
// extension.
QString extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return QString();
    return QString::fromStdString(name.substr(dot + 1)).toLower();
}

}  // namespace

// list_ asks for type and time texts through these two callbacks. Both capture this and fill this
// object's caches, so the list must not outlive the model.
FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent),
      list_(
          [this](const std::string& name) {
              // Cached per extension (as stored; the rare case variants get their own slot).
              const std::size_t dot = name.rfind('.');
              // A name ending in a dot and a name without one share the empty key here, matching
              // extensionOf. Keying by the raw text lets a repeated extension skip the conversion
              // to QString.
              const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
              auto cached = typeTexts_.find(extension);
              if (cached == typeTexts_.end())
                  cached = typeTexts_.emplace(extension, typeName(name).toStdString()).first;
              return cached->second;
          },
          [this](std::uint16_t dosDate, std::uint16_t dosTime) {
              // Entry times are local times already; "ddddd  t" is the short date and the short time.
              const std::uint32_t key = (std::uint32_t(dosDate) << 16) | (dosTime & ~std::uint16_t(31));
              // The key leaves out the low five bits of the time, which hold the seconds, because
              // the text stops at minutes. All times within one minute therefore share one cached
              // text.
              auto cached = dateTimeTexts_.find(key);
              if (cached != dateTimeTexts_.end()) return cached->second;
              // DOS dates pack the years since 1980 in the top seven bits, then four bits of month
              // and five of day. 0x5A3C gives 45, 1 and 28, that is 28 January 2025.
              const QDate d(1980 + (dosDate >> 9), (dosDate >> 5) & 15, dosDate & 31);
              const QTime t(dosTime >> 11, (dosTime >> 5) & 63);
              // Stays empty when the date or time is not a real one, such as a zero date with
              // month 0 and day 0. The empty text is cached like any other.
              std::string text;
              if (d.isValid() && t.isValid())
                  text = (QLocale().toString(d, QLocale::ShortFormat) + QStringLiteral("  ") + entryTimeText(t))
                             .toStdString();
              return dateTimeTexts_.emplace(key, std::move(text)).first->second;
          }),
      listColour_(0xF2, 0xF0, 0xF5) {
    // The list takes a single char, so only a one-character ASCII separator is passed on;
    // otherwise it keeps the one it has.
    const QString separator = QLocale().decimalPoint();
    if (separator.size() == 1 && separator[0].unicode() < 0x80) list_.setDecimalSeparator(separator[0].toLatin1());
    retranslate();
}

// Captions are appended in column order, since headerData looks them up by section. Clearing
// typeNames_ also makes typeName announce each type again in the new language. The icons do not
// depend on the language and stay cached.
void FileListModel::retranslate() {
    captions_.clear();
    for (const ColumnInfo& column : kFileListColumnInfo) captions_ << tx(column.caption);
    typeNames_.clear();
    typeTexts_.clear();
    dateTimeTexts_.clear();
    emit headerDataChanged(Qt::Horizontal, 0, kFileListColumns - 1);
}

QString FileListModel::typeName(const std::string& name) {
    const QString extension = extensionOf(name);
    const auto cached = typeNames_.constFind(extension);
    if (cached != typeNames_.constEnd()) return *cached;
    static const QMimeDatabase database;
    QString type;
    if (!extension.isEmpty()) {
        // The lookup uses a made-up name and matches by extension alone, so no file has to exist
        // or be read.
        const QMimeType mime =
            database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        if (mime.isValid() && !mime.isDefault()) type = mime.comment();
    }
    // Without a known MIME description the extension names the type: "wad" becomes "WAD File" in
    // English.
    if (type.isEmpty()) type = extension.isEmpty() ? tx("File") : tx("%1 File").arg(extension.toUpper());
    typeNames_.insert(extension, type);
    emit typeNameAdded(type);
    return type;
}

QIcon FileListModel::iconFor(const std::string& name) const {
    const QString extension = extensionOf(name);
    const auto cached = icons_.constFind(extension);
    if (cached != icons_.constEnd()) return *cached;
    static const QMimeDatabase database;
    QIcon icon;
    if (!extension.isEmpty()) {
        const QMimeType mime =
            database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        // The theme's specific icon is tried first, then the generic one for that kind of file. If
        // neither exists the icon is null and the built-in file picture below is used.
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    }
    if (icon.isNull()) icon = QIcon(QStringLiteral(":/zord/icons/file.svg"));
    icons_.insert(extension, icon);
    return icon;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(display_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFileListColumns;
}

// Translates a model row to a core row. Headers and rows out of range both give -1, so callers
// need one check before they index list_.rows().
int FileListModel::entryRow(int modelRow) const {
    if (modelRow < 0 || modelRow >= static_cast<int>(display_.size())) return -1;
    return display_[modelRow] >= 0 ? display_[modelRow] : -1;
}

QString FileListModel::entryName(int modelRow) const {
    const int row = entryRow(modelRow);
    return row < 0 ? QString() : QString::fromStdString(list_.rows()[row].entry->name);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int shown = display_[index.row()];
    // A header stores -(g + 1), so -shown - 1 gets the group back: -1 is group 0 and -3 is group
    // 2.
    if (shown < 0) {
        if (role == Qt::DisplayRole && index.column() == 0)
            return QString::fromStdString(list_.typeGroups()[-shown - 1]);
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    const FileRow& row = list_.rows()[shown];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            if (role == Qt::ToolTipRole && index.column() != 0) return {};
            return QString::fromStdString(list_.text(row, index.column()));
        case Qt::DecorationRole:
            if (index.column() == 0) return iconFor(row.entry->name);
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::AlignVCenter | (kFileListColumnInfo[index.column()].rightAligned ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::BackgroundRole:
            // Banding follows the row's position on screen, so it stays regular after a sort. It
            // is left out with groups and in the icon styles.
            if (rowColoring_ && reportStyle_ && !grouped_ && index.row() % 2 == 0) {
                // evenRowColour works on colours packed with red in the lowest byte. 0xF2, 0xF0,
                // 0xF5 becomes 0xF5F0F2, and the result is unpacked the same way.
                const std::uint32_t bgr = static_cast<std::uint32_t>(listColour_.red()) |
                                          (static_cast<std::uint32_t>(listColour_.green()) << 8) |
                                          (static_cast<std::uint32_t>(listColour_.blue()) << 16);
                const std::uint32_t even = evenRowColour(bgr, bgr);
                return QColor(even & 0xFF, (even >> 8) & 0xFF, (even >> 16) & 0xFF);
            }
            return {};
        default:
            return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kFileListColumns) return {};
    if (role == Qt::DisplayRole) return captions_.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (kFileListColumnInfo[section].rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Headers are enabled but cannot be selected, dragged or edited.
    if (display_[index.row()] < 0) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (renaming_ && index.column() == 0) flags |= Qt::ItemIsEditable;
    return flags;
}

// Hands the typed text to onRenameEdited and returns false in every case, because the model's own
// data has not changed. renaming_ is cleared before the callback, so a second commit of the same
// edit is refused.
bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != 0 || !renaming_) return false;
    const QString oldName = entryName(index.row());
    renaming_ = false;
    if (oldName.isEmpty() && isHeader(index.row())) return false;
    if (onRenameEdited) onRenameEdited(oldName, value.toString());
    return false;
}

void FileListModel::rebuildDisplay() {
    display_ = grouped_ ? list_.groupedOrder() : list_.order();
    if (!grouped_ || list_.typeGroups().empty()) return;
    // a header row before the first row of every group
    std::vector<int> withHeaders;
    withHeaders.reserve(display_.size() + list_.typeGroups().size());
    // No group has the number -2, so the first row always counts as a change of group. With rows 4
    // and 1 in group 0 and row 3 in group 1, the result is -1, 4, 1, -2, 3. Rows of a group must
    // arrive next to each other, or its header would appear twice.
    int current = -2;
    for (int row : display_) {
        const int group = list_.rows()[row].group;
        if (group != current && group >= 0) withHeaders.push_back(-(group + 1));
        current = group;
        withHeaders.push_back(row);
    }
    display_ = std::move(withHeaders);
}

void FileListModel::fill(std::shared_ptr<const std::vector<ArchiveEntry>> entries, bool groupingAvailable) {
    beginResetModel();
    list_.fill(std::move(entries), groupingAvailable);
    rebuildDisplay();
    endResetModel();
}

void FileListModel::clear() {
    beginResetModel();
    list_.clear();
    display_.clear();
    endResetModel();
}

void FileListModel::sortByColumn(int column) {
    beginResetModel();
    list_.sortByColumn(column);
    rebuildDisplay();
    endResetModel();
}

void FileListModel::resort() {
    beginResetModel();
    list_.resort();
    rebuildDisplay();
    endResetModel();
}

// Only records the state; the rows keep their order until a later resort.
void FileListModel::setSortState(int state) {
    list_.setSortState(state);
}

void FileListModel::setGrouped(bool grouped) {
    if (grouped == grouped_) return;
    beginResetModel();
    grouped_ = grouped;
    rebuildDisplay();
    endResetModel();
}

int FileListModel::findEntry(const QString& name) const {
    const int count = rowCount();
    if (count == 0) return -1;
    const std::string wanted = name.toStdString();
    for (int step = 0; step < count; ++step) {
        // With four rows the search visits 1, 2, 3 and then 0.
        const int row = (1 + step) % count;
        const int entry = entryRow(row);
        if (entry >= 0 && list_.rows()[entry].entry->name == wanted) return row;
    }
    return -1;
}

QString entryTimeText(const QTime& time) {
    // Removes the seconds together with the colon or dot before them: "h:mm:ss AP" becomes "h:mm
    // AP".
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    return QLocale().toString(time, format);
}

}  // namespace zord
