// ProgressWindow: the progress window of archive operations. Created once, hidden while idle; shown by the
// first total-size report of an operation and closed by its end or by the Abort button.
#pragma once

#include "editor/archive/progress_model.h"

#include <QDialog>
#include <QProgressBar>

class QPushButton;
class QTimer;

namespace zord {

class PackageArchive;

// The small animated picture: a turning wheel of spokes, drawn frame by frame.
class ProgressAnimation : public QWidget {
    Q_OBJECT
public:
    explicit ProgressAnimation(QWidget* parent = nullptr);
    void start();
    void stop();  // stops and rewinds to the first frame
    bool running() const;
    int frame() const { return frame_; }
    static constexpr int kFrames = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int frame_ = 0;
};

// The text a gauge shows, worded in the language in force.
QString gaugeText(const Gauge& gauge);

// A gauge showing its text (gaugeText) over the bar.
class GaugeBar : public QProgressBar {
    Q_OBJECT
public:
    explicit GaugeBar(QWidget* parent = nullptr);
    void showGauge(const Gauge& gauge);
    QString text() const override { return text_; }

private:
    QString text_;
};

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    // The component whose operations the Abort button cancels.
    void setArchive(PackageArchive* archive) { archive_ = archive; }
    void retranslate();

    // The progress handler: lets pending window events run, then drives the gauges and the window.
    void showArchiveProgress(ProgressKind kind, const std::string& name, std::int64_t number);

    const ProgressModel& model() const { return model_; }

    ProgressAnimation* animation;
    GaugeBar* itemGauge;
    GaugeBar* totalGauge;
    QPushButton* abortButton;  // "Abort"

public slots:
    void abortOperation();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showGauges();

    PackageArchive* archive_ = nullptr;
    ProgressModel model_;
};

}  // namespace zord
