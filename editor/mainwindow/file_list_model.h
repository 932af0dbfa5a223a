// The model behind fileView: the core file list presented as six columns, with optional type groups.
#pragma once

#include "editor/mainwindow/file_list.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QTime>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zord {

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void fill(std::shared_ptr<const std::vector<ArchiveEntry>> entries, bool groupingAvailable);
    void clear();
    void sortByColumn(int column);
    void resort();
    void setSortState(int state);
    int sortState() const { return list_.sortState(); }
    void setGrouped(bool grouped);
    bool grouped() const { return grouped_; }
    void setRowColoring(bool on) {
        rowColoring_ = on;
        emit layoutChanged();
    }
    void setReportStyle(bool on) { reportStyle_ = on; }
    void setRenaming(bool on) { renaming_ = on; }
    void setListColour(const QColor& colour) { listColour_ = colour; }
    void retranslate();

    const FileList& list() const { return list_; }
    // The core row shown at a model row, or -1 for a group header.
    int entryRow(int modelRow) const;
    // The model row of the first entry named exactly so, searching from the second row and wrapping.
    int findEntry(const QString& name) const;
    bool isHeader(int modelRow) const { return entryRow(modelRow) < 0; }
    QString entryName(int modelRow) const;

    // Runs when the in-place edit of an entry ends with a text; the list itself never changes the caption.
    std::function<void(const QString& oldName, const QString& typed)> onRenameEdited;

signals:
    // A file type's name shown for the first time since the list's texts were set (typeNames_ holds each once).
    void typeNameAdded(const QString& name);

private:
    void rebuildDisplay();
    QString typeName(const std::string& name);
    QIcon iconFor(const std::string& name) const;

    FileList list_;
    std::vector<int> display_;  // core rows; a header of group g is -(g + 1)
    bool grouped_ = false;
    bool rowColoring_ = true;
    bool reportStyle_ = true;
    bool renaming_ = false;
    QColor listColour_;
    QHash<QString, QString> typeNames_;  // by lower-case extension
    mutable QHash<QString, QIcon> icons_;
    std::unordered_map<std::string, std::string> typeTexts_;        // by extension as stored
    std::unordered_map<std::uint32_t, std::string> dateTimeTexts_;  // by DOS date and minute
    QStringList captions_;
};

// The text of an entry's time in the list: the locale's short time without seconds in every locale (entry
// times shown to the minute; some locales' short format has seconds, which would all read ":00").
QString entryTimeText(const QTime& time);

}  // namespace zord
