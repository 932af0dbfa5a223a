// What the options dialog works with besides the configuration store: the languages, the skin engine, the
// main window's commands and file-list columns, the news window and the file association. Everything here is
// optional; a missing part leaves its controls disabled (the dialog shown without a main window, in tests).
#pragma once

#include "editor/shell/desktop_association.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAction;

namespace zord {

class LocalizeManager;

// The languages the General page offers: codes with their display names, and the language in force.
struct OptionsLanguages {
    QStringList codes;
    QStringList displayNames;
    QString current;
};
OptionsLanguages languagesOf(const LocalizeManager& manager);

// The skin engine as the Skin page drives it: each setter takes effect at once.
class SkinControl {
public:
    virtual ~SkinControl() = default;
    virtual QStringList skins() const = 0;  // built-in skins first
    virtual bool active() const = 0;
    virtual void setActive(bool active) = 0;
    virtual QString skinName() const = 0;
    virtual void setSkinName(const QString& name) = 0;
    virtual int hueOffset() const = 0;
    virtual void setHueOffset(int degrees) = 0;
    virtual int saturation() const = 0;
    virtual void setSaturation(int percent) = 0;
};

// The ".gsr" file association whose three parts the Shell Integration page switches.
class ShellAssociation {
public:
    virtual ~ShellAssociation() = default;
    virtual bool isPartRegistered(AssociationPart part) const = 0;
    // False when the part could not be (un)registered; `error` then tells why.
    virtual bool setPartRegistered(AssociationPart part, bool registered, QString* error) = 0;
};

// The main window's side: the three commands the Managers pages offer as buttons, the file list's column
// captions and its sort state. All empty when the dialog is shown without a main window.
struct OptionsMainWindow {
    QAction* organizeFavorites = nullptr;
    QAction* clearRecentList = nullptr;
    QAction* passwordManager = nullptr;
    QStringList columnCaptions;
    int sortState = 0;
    bool present() const { return !columnCaptions.isEmpty(); }
};

struct OptionsContext {
    OptionsLanguages languages;
    SkinControl* skin = nullptr;
    OptionsMainWindow mainWindow;
    ShellAssociation* association = nullptr;
    // Whether the news window is open: its two settings are then edited in the news window only.
    bool newsWindowOpen = false;
    // Whether the shell-extension module was found; it never is on this platform.
    bool shellExtensionPresent = false;
    // Applies the general settings again (language, hints, skin) after OK has written them.
    std::function<void()> applyGeneralSettings;
};

}  // namespace zord
