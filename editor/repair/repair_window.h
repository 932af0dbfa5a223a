// RepairWindow, the repair window: rebuilds a damaged package with RepairScanner, lists every candidate entry
// (accepted or rejected) and saves the rebuilt archive under a new name.
#pragma once

#include "editor/repair/repair_file.h"
#include "editor/repair/repair_scanner.h"

#include <QByteArray>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace zord {

class RepairWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 1110;
    // Posted on creation so the work starts once the window is up.
    static constexpr int kStartMessage = QEvent::User + 0x0700;
    // Item data role holding whether a list line's entry was accepted.
    static constexpr int kAcceptedRole = Qt::UserRole + 1;
    static constexpr int kLineHeight = 19;

    explicit RepairWindow(const QString& damagedPath, QWidget* parent = nullptr);
    ~RepairWindow() override;

    void retranslate();

    QString inputPath() const { return inputPath_; }
    // The path the rebuilt archive was saved to; empty until OK saved it.
    QString outputPath() const { return outputPath_; }
    bool busy() const { return busy_; }
    int processed() const { return processed_; }
    int repaired() const { return repaired_; }
    const std::vector<std::uint8_t>& rebuilt() const { return rebuilt_; }

    // pack.gsr -> pack_repaired.gsr in the same folder.
    static QString proposedSaveName(const QString& damagedPath);

    // Images drawn at the left of accepted and rejected lines; the style's OK and Cancel icons until set.
    static void setLineImages(const QIcon& accepted, const QIcon& rejected);
    static QIcon lineImage(bool accepted);

public slots:
    void reject() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startRepair();
    void showFoundEntry(const std::string& filename, bool fileInfoIsOK);
    void acceptAndSave();
    void updateStatus();

    QString inputPath_;
    QString outputPath_;
    std::vector<std::uint8_t> input_;    // the damaged file
    std::vector<std::uint8_t> rebuilt_;  // the rebuilt archive
    bool busy_ = false;
    bool started_ = false;
    int processed_ = 0;
    int repaired_ = 0;

    QListWidget* candidateList = nullptr;
    QStatusBar* repairStatusBar = nullptr;
    QLabel* statusText = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// The message that reports an exception of a rebuild: a RepairError worded for the user, any other the
// exception's own text.
QString repairFailureText(const std::exception& error);

// The message for a damaged file that could not be read (missing, not a file, changed while read).
QString damagedFileErrorText(const RepairFileError& error, const QString& damagedPath);

// Shows the repair window for a damaged package modally: the path of the saved archive on OK, nothing on Cancel.
std::optional<QString> runRepairWindow(QWidget* owner, const QString& damagedPath);

// The Repair command: asks for the damaged package ("Open Broken Custom Resource") and, when the chosen file
// exists, runs the repair window. The caller opens the returned archive as the current package.
std::optional<QString> runRepair(QWidget* owner);

}  // namespace zord
