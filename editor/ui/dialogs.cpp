/*
 * Gives dialogs their help topic, shared hooks, button row and place on the screen. The topic
 * number is stored as a property of the window; F1 and the title bar's help button both look it up
 * through helpContextOf() when they are used and pass it to the installed handler. The handler and
 * the list of hooks are shared by all windows, so a hook must be added before prepareDialog() runs
 * for the dialogs it should see.
 */
#include "dialogs.h"

#include <QAbstractItemView>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QKeySequence>
#include <QShortcut>
#include <QVariant>
#include <QWhatsThis>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace zord {
namespace {

constexpr const char* kHelpContextProperty = "zordHelpContext";

// A static inside the function is built on first use, so a handler can be set even while other
// globals are still being constructed.
HelpHandler& helpHandler() {
    static HelpHandler handler;
    return handler;
}

std::vector<DialogHook>& dialogHooks() {
    static std::vector<DialogHook> hooks;
    return hooks;
}

// The title bar's help button puts the application into "What's this" mode; the editor answers it with
// the active window's help topic instead.
class WhatsThisToHelp final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnterWhatsThisMode) {
            // The mode is left first; otherwise the next click would still be taken as a "What's
            // this" question.
            QWhatsThis::leaveWhatsThisMode();
            if (QWidget* window = QApplication::activeWindow()) showHelpContext(helpContextOf(window));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The filter belongs to qApp and goes with it. Without an application nothing is marked as
// installed, so a later call tries again.
void installWhatsThisFilter() {
    static bool installed = false;
    if (installed || !qApp) return;
    qApp->installEventFilter(new WhatsThisToHelp(qApp));
    installed = true;
}

}  // namespace

void setHelpHandler(HelpHandler handler) {
    helpHandler() = std::move(handler);
}

bool helpAvailable() {
    return static_cast<bool>(helpHandler());
}

void showHelpContext(int context) {
    if (helpHandler() && context > 0) helpHandler()(context);
}

// Calling it again only changes the number: the shortcut is found by its name, and a second F1 on
// the same window would make the key ambiguous, so that neither fires normally.
void setHelpContext(QWidget* window, int context) {
    window->setProperty(kHelpContextProperty, context);
    if (!window->findChild<QShortcut*>(QStringLiteral("helpShortcut"))) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
        shortcut->setObjectName(QStringLiteral("helpShortcut"));
        QObject::connect(shortcut, &QShortcut::activated, window, [window] { showHelpContext(helpContextOf(window)); });
    }
    installWhatsThisFilter();
}

// The nearest window with a number wins: a child without one under a parent with 12 gives 12. An
// explicit 0 ends the search too, and showHelpContext() ignores it.
int helpContextOf(const QWidget* window) {
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        const QVariant context = w->property(kHelpContextProperty);
        if (context.isValid()) return context.toInt();
    }
    return 0;
}

void addDialogHook(DialogHook hook) {
    dialogHooks().push_back(std::move(hook));
}

void prepareDialog(QWidget* dialog, int helpContext) {
    setHelpContext(dialog, helpContext);
    // Changing a window flag hides a window that is already visible, so this belongs before
    // showing.
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    // Hooks run in the order they were added. A hook must not add another, which could move the
    // list during this loop.
    for (const auto& hook : dialogHooks()) hook(dialog);
}

// The buttons belong to the dialog, but the row has no parent until the caller adds it to a
// layout.
QHBoxLayout* makeOkCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void showGridLines(QAbstractItemView* view, bool on) {
    view->setStyleSheet(on ? QStringLiteral("QAbstractItemView::item { border-right: 1px solid palette(mid); "
                                            "border-bottom: 1px solid palette(mid); }"
                                            "QAbstractItemView::item:selected { background: palette(highlight); "
                                            "color: palette(highlighted-text); }")
                           : QString());
}

void fitOnScreen(QWidget* window, const QWidget* near) {
    const QWidget* owner = near ? near->window() : nullptr;
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame is not known before the window shows: room for a title bar and borders.
    constexpr int kFrameWidth = 16, kFrameHeight = 48;
    const QRect area = screen->availableGeometry();
    // With an available area of 1366x728, a 1500x900 window becomes 1350x680, which with its frame
    // fills the area exactly.
    window->resize(window->size().boundedTo(QSize(area.width() - kFrameWidth, area.height() - kFrameHeight)));
    QRect placed(QPoint(0, 0), window->size() + QSize(kFrameWidth, kFrameHeight));
    placed.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    // QRect::right() is left + width - 1, hence the + 1: with an area from 0 to 1919, a 616 wide
    // frame may start at 1304 at most.
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    window->move(placed.topLeft());
}

}  // namespace zord
