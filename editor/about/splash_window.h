// The splash window shown while the editor starts and, again, as the about window: a borderless 263 by 145
// picture with the program's version, fading in and out, that closes when another window becomes active.
#pragma once

#include <QWidget>

#include <vector>

class QSvgRenderer;
class QTimer;

namespace zord {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    // The about window also closes on a key press; the start-up splash does not.
    enum class Role { StartupSplash, About };
    explicit SplashWindow(Role role, QWidget* owner = nullptr);
    ~SplashWindow() override;

    Role role() const { return role_; }
    // "version 1.3": the translated word and the program's major and minor version.
    QString versionText() const;
    // True while a fade runs.
    bool fading() const;

signals:
    void fadeInFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startFade(bool fadeIn);
    void fadeStep();
    void closeWhenAnotherWindowIsActive();
    void applyOpacity(int alpha);

    Role role_;
    QSvgRenderer* picture_ = nullptr;
    QTimer* fadeTimer_ = nullptr;
    std::vector<int> fadeAlphas_;
    std::size_t fadeStep_ = 0;
    bool fadingIn_ = true;
    bool fadedOut_ = false;
    bool shownFully_ = false;
};

// Shows the start-up splash (no owner) or the about window over its owner, and returns once it has faded in
// (null when it closed meanwhile); the window frees itself when it has closed.
SplashWindow* showSplash(SplashWindow::Role role, QWidget* owner = nullptr);

}  // namespace zord
