/*
 * Holds the user in a modal window while another program edits a file, and reports whether the
 * edited file should be taken back. A timer checks the process; once it has ended, the window
 * either accepts at once or, if the file was handed to another running instance, stops polling and
 * waits for Done. Aborting rejects the dialog in either phase. The process belongs to the caller,
 * must already be started, and has to outlive the window.
 */
#include "editor/session/wait_window.h"

#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zord {

namespace {

constexpr int kWaitHelpContext = 1120;
constexpr int kPollInterval = 500;
// Caps the label's minimum width in retranslate(), so a long file name wraps instead of stretching
// the window.
constexpr int kWidestText = 760;  // pixels; longer lines wrap

// A running wheel of spokes on a transparent ground: the editor is waiting, not hanging.
class BusyWheel final : public QWidget {
public:
    explicit BusyWheel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("waitAnimation"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(48, 48);
        auto* timer = new QTimer(this);
        // The timer is a child of the wheel and stops with it. Twelve steps of 80 ms make one turn
        // in just under a second.
        connect(timer, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % kSpokes;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the origin in the centre, each spoke is the same line and only the rotation
        // changes. It reaches 20 pixels plus half the pen width, which fits the 48 pixel square.
        painter.translate(width() / 2.0, height() / 2.0);
        const QColor colour = palette().color(QPalette::Highlight);
        for (int i = 0; i < kSpokes; ++i) {
            QColor spoke = colour;
            // Opacity rises from 0.15 to 1 around the wheel. At step 3, spoke 3 gives 0 and is the
            // faintest, while spoke 2 gives 11 of 11 and is opaque; as step_ grows, the bright
            // spoke moves on clockwise.
            spoke.setAlphaF(0.15 + 0.85 * ((i + kSpokes - step_) % kSpokes) / double(kSpokes - 1));
            painter.setPen(QPen(spoke, 4, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -10), QPointF(0, -20));
            painter.rotate(360.0 / kSpokes);
        }
    }

private:
    static constexpr int kSpokes = 12;
    int step_ = 0;
};

}  // namespace

WaitForEditorDialog::WaitForEditorDialog(QWidget* owner, QProcess& process, const QString& fileName,
                                         std::function<bool()> handedOver)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      process_(process),
      fileName_(fileName),
      handedOver_(std::move(handedOver)) {
    setObjectName(QStringLiteral("WaitForExternalEditor"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new BusyWheel(this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("waitText"));
    text_->setWordWrap(true);
    handOverText_ = new QLabel(this);
    handOverText_->setObjectName(QStringLiteral("handOverText"));
    handOverText_->setWordWrap(true);
    // This text and the Done button stay hidden until poll() finds that the file was handed over.
    handOverText_->hide();
    texts->addWidget(text_);
    texts->addWidget(handOverText_);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    doneButton_ = new QPushButton(this);
    doneButton_->setObjectName(QStringLiteral("doneButton"));
    doneButton_->hide();
    abortButton_ = new QPushButton(this);
    abortButton_->setObjectName(QStringLiteral("abortButton"));
    buttons->addWidget(doneButton_);
    buttons->addWidget(abortButton_);
    layout->addLayout(buttons);
    // Ties the window to its size hint, so it grows by itself when the hidden text and button
    // appear.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollInterval);
    connect(pollTimer_, &QTimer::timeout, this, &WaitForEditorDialog::poll);
    // Stops polling before closing, so a process that ends now cannot turn the abort into an
    // acceptance. The process itself is not ended here.
    connect(abortButton_, &QPushButton::clicked, this, [this] {
        pollTimer_->stop();
        reject();
    });
    connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);
    pollTimer_->start();
    retranslate();
}

void WaitForEditorDialog::retranslate() {
    setWindowTitle(tx("Waiting for external application..."));
    text_->setText(tx("You are editing file %s in an external application.").replace(QLatin1String("%s"), fileName_) +
                   QLatin1Char('\n') +
                   tx("Close that application to return to ZORD and automatically place edited file back to the "
                      "package.") +
                   QLatin1Char('\n') +
                   tx("Therefore, you can abort external application. You will lose ALL your changes in this case."));
    // Each sentence on a line of its own where the screen allows, rather than a word left alone on a line.
    int widest = 0;
    // A wrapping label would otherwise settle for a narrow width. The longest line sets the
    // minimum: 500 pixels give 508, while 900 are cut to 760 and wrap.
    for (const QString& line : text_->text().split(QLatin1Char('\n')))
        widest = std::max(widest, text_->fontMetrics().horizontalAdvance(line));
    text_->setMinimumWidth(std::min(widest + 8, kWidestText));
    handOverText_->setText(tx("The application passed the file to a window of it that was already open.") +
                           QLatin1Char('\n') +
                           tx("Save the file there, then press Done to place it back to the package."));
    doneButton_->setText(tx("Done"));
    abortButton_->setText(tx("Abort"));
    abortButton_->setToolTip(tx("Abort external application. <b>You will lost your changes!</b>"));
}

// Runs on each timer tick until the process is gone. A process that was never started also counts
// as not running, and so would be accepted on the first tick.
void WaitForEditorDialog::poll() {
    if (process_.state() != QProcess::NotRunning) return;
    // From here the outcome is settled or left to the user. Further ticks would ask handedOver_
    // again and could close the window before Done is pressed.
    pollTimer_->stop();
    // Without a callback, the end of the process counts as the end of editing.
    if (handedOver_ && handedOver_()) {
        waitingForDone_ = true;
        handOverText_->show();
        doneButton_->show();
        doneButton_->setDefault(true);
        // Enter and Space act on the focused button: Done, never Abort, which would throw the edits away.
        doneButton_->setFocus();
        return;
    }
    accept();
}

// Closing the window with Escape rejects it as well, so it returns false just like Abort.
bool waitForExternalEditor(QWidget* owner, QProcess& process, const QString& fileName,
                           std::function<bool()> handedOver) {
    WaitForEditorDialog dialog(owner, process, fileName, std::move(handedOver));
    prepareDialog(&dialog, kWaitHelpContext);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace zord
