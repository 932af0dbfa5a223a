// Help contexts and the common preparation every dialog of the editor goes through.
#pragma once

#include <functional>

class QAbstractItemView;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace zord {

// Shows help for a context number. The help integration installs the real viewer; until one is
// installed (or when there is no help file) requests are ignored and helpAvailable() is false.
using HelpHandler = std::function<void(int context)>;
void setHelpHandler(HelpHandler handler);
bool helpAvailable();
void showHelpContext(int context);

// Gives a window its help context: F1 and the title bar's help button ask the help service for it.
void setHelpContext(QWidget* window, int context);
int helpContextOf(const QWidget* window);

// Called for every dialog before it is shown: sets the help context and runs the hooks that other parts
// of the editor register (for example keeping an open news window usable while the dialog is modal).
using DialogHook = std::function<void(QWidget* dialog)>;
void addDialogHook(DialogHook hook);
void prepareDialog(QWidget* dialog, int helpContext);

// Grid lines between the cells of a list or tree view, on or off. The items are then drawn through a style
// sheet, which gives the selected state its highlight colours too, so a selection stays visible.
void showGridLines(QAbstractItemView* view, bool on);

// The OK and Cancel buttons a dialog ends with ("okButton", the default button, and "cancelButton", never the
// default), right-aligned in the returned row; their texts are set by the dialog's retranslate().
QHBoxLayout* makeOkCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel);

// Before a window first shows: shrinks it to the available area of the screen it will show on (that of near,
// else the primary screen), leaving room for its frame, and places it in that area, centred on near's window
// when there is one.
void fitOnScreen(QWidget* window, const QWidget* near);

}  // namespace zord
