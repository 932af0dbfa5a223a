/*
 * Shows the progress of an archive operation as two gauges, a turning wheel and an Abort button.
 * Each report comes in through showArchiveProgress, which runs pending events, applies the report
 * to the model, redraws both gauges and then opens or closes the window as the model asks. The
 * wheel is started by the show event and stopped by the close event. Abort only asks the archive
 * to stop; the operation itself ends later, at its own next step.
 */
#include "editor/archive/progress_window.h"

#include "editor/archive/package_archive.h"
#include "editor/ui/dialogs.h"
#include "editor/ui/translate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace zord {

// ------------------------------------------------------------------------------------ ProgressAnimation

ProgressAnimation::ProgressAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("progressAnimation"));
    setFixedSize(40, 40);
    timer_->setInterval(80);
    // One tick every 80 ms over 12 frames makes a full turn in just under a second.
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void ProgressAnimation::start() {
    timer_->start();
}

void ProgressAnimation::stop() {
    timer_->stop();
    frame_ = 0;
    update();
}

bool ProgressAnimation::running() const {
    return timer_->isActive();
}

void ProgressAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin in the centre, spokes run from radius 9 to 17; the round caps of the
    // 3.5-wide pen reach about 18.75, still inside the 40-pixel square.
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::Highlight);
    for (int i = 0; i < kFrames; ++i) {
        // The spoke of the current frame is the darkest; the others fade behind it.
        const int age = (frame_ - i + kFrames) % kFrames;
        QColor c = base;
        // Opacity falls evenly from 1.0 at age 0 to 0.2 at age 11. At frame 2, spoke 2 has age 0,
        // spoke 1 has age 1, and spoke 3, next in turn, has age 11.
        c.setAlphaF(1.0 - 0.8 * age / double(kFrames - 1));
        p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * M_PI * i / kFrames;
        p.drawLine(QPointF(9 * std::cos(angle), 9 * std::sin(angle)),
                   QPointF(17 * std::cos(angle), 17 * std::sin(angle)));
    }
}

// ------------------------------------------------------------------------------------------- GaugeBar

GaugeBar::GaugeBar(QWidget* parent) : QProgressBar(parent) {
    // The range is fixed and showGauge scales into it, because a gauge's maximum can be a 64-bit
    // byte count that QProgressBar's int range could not hold.
    setRange(0, 10000);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

QString gaugeText(const Gauge& gauge) {
    // The batch size takes precedence over a file name. In the branch below, the name is inserted
    // by the last arg() call, so a "%1" inside a file name is not taken for a placeholder.
    if (gauge.totalKb >= 0) return tx("%1%, total size: %2 Kb").arg(gauge.percent()).arg(gauge.totalKb);
    if (!gauge.fileName.empty())
        return tx("%1% of %2").arg(gauge.percent()).arg(QString::fromStdString(gauge.fileName));
    return tx("%1%").arg(gauge.percent());
}

void GaugeBar::showGauge(const Gauge& gauge) {
    text_ = gaugeText(gauge);
    setValue(gauge.maximum > 0 ? static_cast<int>(gauge.position * 10000 / gauge.maximum) : 0);
    // The text can change while the bar's value stays the same, so a repaint is requested
    // explicitly.
    update();
}

// ---------------------------------------------------------------------------------------- ProgressWindow

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      animation(new ProgressAnimation(this)),
      itemGauge(new GaugeBar(this)),
      totalGauge(new GaugeBar(this)),
      abortButton(new QPushButton(this)) {
    setObjectName(QStringLiteral("progressWindow"));
    itemGauge->setObjectName(QStringLiteral("itemGauge"));
    totalGauge->setObjectName(QStringLiteral("totalGauge"));
    abortButton->setObjectName(QStringLiteral("abortButton"));
    QFont bold = totalGauge->font();
    bold.setBold(true);
    totalGauge->setFont(bold);
    itemGauge->setMinimumWidth(360);
    totalGauge->setMinimumHeight(itemGauge->sizeHint().height() + 10);

    auto* layout = new QGridLayout(this);
    layout->addWidget(animation, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(itemGauge, 0, 1);
    layout->addWidget(totalGauge, 1, 1);
    layout->addWidget(abortButton, 2, 1, Qt::AlignRight);
    // The window follows its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(abortButton, &QPushButton::clicked, this, &ProgressWindow::abortOperation);
    prepareDialog(this, 0);
    // A frame without border icons: no close, help or system-menu buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    retranslate();
    showGauges();
}

void ProgressWindow::retranslate() {
    setWindowTitle(tx("Please, wait..."));
    abortButton->setText(tx("Abort"));
}

void ProgressWindow::showGauges() {
    itemGauge->showGauge(model_.item);
    totalGauge->showGauge(model_.total);
}

void ProgressWindow::showArchiveProgress(ProgressKind kind, const std::string& name, std::int64_t number) {
    // A click on Abort is handled inside this call, on the thread that runs the operation, so
    // abortOperation may already have closed the window before this report is applied. Only a
    // later Show action opens it again.
    QApplication::processEvents();
    const auto action = model_.apply(kind, name, number);
    showGauges();
    if (action == ProgressModel::WindowAction::Show && !isVisible()) {
        show();
    } else if (action == ProgressModel::WindowAction::Close && isVisible()) {
        close();
    }
}

void ProgressWindow::abortOperation() {
    // Other changes to the package, such as a delete or rename, are not cancelled here: the window
    // just goes away and the operation runs on.
    if (archive_ && (archive_->busyAdding() || archive_->busyExtracting()))
        archive_->cancel();
    else
        hide();
    close();
}

void ProgressWindow::showEvent(QShowEvent* event) {
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // The size must be settled before the move, because the position is the screen's centre
        // less half of the window's own size.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    animation->start();
    QDialog::showEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    animation->stop();
    QDialog::closeEvent(event);
}

}  // namespace zord
