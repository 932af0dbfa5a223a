// The skin manager skins: whether the skin engine is on, which skin is in use and the hue offset and
// saturation applied to it. A skin is a palette (and, for skins in the "Skins" folder, a style sheet);
// the built-in "BlueGauze" is a light blue palette. Switching the engine off restores the desktop's own
// palette and style sheet.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace zord {

class SkinManager {
public:
    SkinManager() = default;
    // Gives the application back the palette and style sheet it had before the skin.
    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    static constexpr const char* kBuiltInDefault = "BlueGauze";

    // Skins compiled into the program, the default first.
    static QStringList builtInSkins();

    void setSkinsFolder(const QString& folder) { skinsFolder_ = folder; }
    const QString& skinsFolder() const { return skinsFolder_; }
    // Built-in skins, then the style sheets "<name>.qss" found in the skins folder.
    QStringList availableSkins() const;

    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }
    void setSkinName(const QString& name) { skinName_ = name; }
    const QString& skinName() const { return skinName_; }
    // Hue offset in degrees, 0..360; saturation in per cent added to the skin's colours, 0..100.
    void setHueOffset(int degrees);
    int hueOffset() const { return hueOffset_; }
    void setSaturation(int percent);
    int saturation() const { return saturation_; }

    // The palette of the current skin with hue and saturation applied.
    QPalette skinPalette() const;
    // Puts the current state into force on the application.
    void apply();

    // One colour with the hue offset and saturation applied.
    static QColor transform(const QColor& color, int hueOffset, int saturation);

private:
    QString skinsFolder_;
    bool active_ = false;
    QString skinName_ = QString::fromLatin1(kBuiltInDefault);
    int hueOffset_ = 0;
    int saturation_ = 0;
    struct Saved {
        QPalette palette;
        QString styleSheet;
    };
    std::optional<Saved> saved_;  // the application's look before the skin was put into force
};

}  // namespace zord
