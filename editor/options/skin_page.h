// The Skin page: the switch, the skin's name, hue and saturation. They act on the skin engine at once; Cancel
// puts the engine back as it was when the dialog opened.
#pragma once

#include "editor/options/options_page_group.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QSlider;

namespace zord {

class SkinControl;

class SkinPage : public OptionsPageGroup {
public:
    // Without a skin engine the controls are loaded from and written to the keys only.
    SkinPage(OptionsPageSite& site, SkinControl* skin, QObject* parent);

    void load(ConfigStore& store) override;
    void save(ConfigStore& store) override;
    void restoreDefaults() override;
    void pageShown(int page) override;
    // Puts the skin engine back as it was when the controls were loaded.
    void revertEngine();

    QCheckBox* skinnedBox = nullptr;
    QComboBox* skinNameCombo = nullptr;
    QSlider* hueSlider = nullptr;
    QSlider* saturationSlider = nullptr;

private:
    struct SkinState {
        bool active;
        QString name;
        int hue;
        int saturation;
    };

    void connectLiveControls();
    void selectSkin(const QString& name);
    void setSkinControlsEnabled(bool enabled);

    SkinControl* skin_;
    std::optional<SkinState> skinAtOpen_;
};

}  // namespace zord
