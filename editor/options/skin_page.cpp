/*
 * Ties the controls of the skin page to a skin engine that may be absent. With an engine, load
 * copies its state into the controls and keeps a snapshot; from then on the switch and the sliders
 * change the engine directly, and revertEngine puts the snapshot back. Without one, load fills the
 * controls from the config keys. In both cases save writes the controls to the keys, so load has
 * to come first.
 */
#include "skin_page.h"

#include "editor/config/config_store.h"
#include "editor/options/options_context.h"
#include "editor/options/options_tree.h"
#include "editor/ui/translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace zord {

SkinPage::SkinPage(OptionsPageSite& site, SkinControl* skin, QObject* parent)
    : OptionsPageGroup(site, parent), skin_(skin) {
    QWidget* skinPage = page(options::PageSkin);
    skinnedBox = addCheckBox(options::PageSkin, txNoop("Skinned"));
    skinNameCombo = new QComboBox(skinPage);
    skinNameCombo->setObjectName(QStringLiteral("skinNameCombo"));
    if (skin_) skinNameCombo->addItems(skin_->skins());
    hueSlider = makeTrackBar(skinPage, "hueSlider", 0, 360);
    hueSlider->setTickInterval(30);
    saturationSlider = makeTrackBar(skinPage, "saturationSlider", 0, 100);
    saturationSlider->setTickInterval(10);
    auto* nameLabel = new QLabel(skinPage);
    auto* hueLabel = new QLabel(skinPage);
    auto* saturationLabel = new QLabel(skinPage);
    nameLabel->setBuddy(skinNameCombo);
    hueLabel->setBuddy(hueSlider);
    saturationLabel->setBuddy(saturationSlider);
    auto* form = new QFormLayout;
    form->addRow(nameLabel, skinNameCombo);
    form->addRow(hueLabel, hueSlider);
    form->addRow(saturationLabel, saturationSlider);
    addToPage(options::PageSkin, form);
    // The label pointers are captured by value, so the closure can still run after the
    // constructor's locals are gone.
    translated([=] {
        nameLabel->setText(tx("Skin name"));
        hueLabel->setText(tx("Hue"));
        saturationLabel->setText(tx("Saturation"));
    });
    connectLiveControls();
}

// The switch, hue and saturation act on the skin engine at once.
void SkinPage::connectLiveControls() {
    connect(skinnedBox, &QCheckBox::toggled, this, [this](bool on) {
        setSkinControlsEnabled(on);
        if (skin_) skin_->setActive(on);
    });
    connect(hueSlider, &QSlider::valueChanged, this, [this](int hue) {
        if (skin_) skin_->setHueOffset(hue);
    });
    connect(saturationSlider, &QSlider::valueChanged, this, [this](int saturation) {
        if (skin_) skin_->setSaturation(saturation);
    });
}

// From the skin engine's present state when there is one (else from the keys), without acting on the engine;
// the combo and the track bars are usable only while the engine is on.
void SkinPage::load(ConfigStore& store) {
    // Without the blockers, the setters below would run the handlers of connectLiveControls and
    // write to the engine while its state is still being read. They last until the function
    // returns.
    const QSignalBlocker quietSwitch(skinnedBox), quietHue(hueSlider), quietSaturation(saturationSlider);
    if (skin_) {
        skinAtOpen_ = SkinState{skin_->active(), skin_->skinName(), skin_->hueOffset(), skin_->saturation()};
        skinnedBox->setChecked(skin_->active());
        selectSkin(skin_->skinName());
        hueSlider->setValue(skin_->hueOffset());
        saturationSlider->setValue(skin_->saturation());
    } else {
        skinnedBox->setChecked(store.value(keys::VisualSkinned));
        // The combo starts out empty when there is no engine, so on the first load the stored name
        // becomes the current item and save can write it back.
        skinNameCombo->addItem(QString::fromStdString(store.value(keys::VisualSkinName)));
        hueSlider->setValue(store.value(keys::VisualSkinHueOffset));
        saturationSlider->setValue(store.value(keys::VisualSkinSaturation));
    }
    // The toggled handler that usually does this is blocked here, so it is called by hand.
    setSkinControlsEnabled(skinnedBox->isChecked());
}

void SkinPage::save(ConfigStore& store) {
    store.setValue(keys::VisualSkinned, skinnedBox->isChecked());
    // The index is -1 when selectSkin found no match; the stored name is then left as it was.
    if (skinNameCombo->currentIndex() >= 0)
        store.setValue(keys::VisualSkinName, skinNameCombo->currentText().toStdString());
    store.setValue(keys::VisualSkinHueOffset, hueSlider->value());
    store.setValue(keys::VisualSkinSaturation, saturationSlider->value());
}

// Signals are not blocked here, so a value that really changes reaches the engine at once: a hue
// of 40 going to 0 calls setHueOffset(0). The keys wait for save.
void SkinPage::restoreDefaults() {
    skinnedBox->setChecked(true);
    if (skinNameCombo->count() > 0) skinNameCombo->setCurrentIndex(0);
    hueSlider->setValue(0);
    saturationSlider->setValue(0);
}

// The engine may have been switched elsewhere since: the page shows the skin in force.
void SkinPage::pageShown(int index) {
    if (index == options::PageSkin && skin_) selectSkin(skin_->skinName());
}

// Does nothing until a load with an engine has taken the snapshot; a later load replaces it. The
// controls keep their values.
void SkinPage::revertEngine() {
    if (!skin_ || !skinAtOpen_) return;
    skin_->setSkinName(skinAtOpen_->name);
    skin_->setHueOffset(skinAtOpen_->hue);
    skin_->setSaturation(skinAtOpen_->saturation);
    skin_->setActive(skinAtOpen_->active);
}

// An unknown name gives index -1, which clears the selection instead of leaving another skin
// showing.
void SkinPage::selectSkin(const QString& name) {
    skinNameCombo->setCurrentIndex(skinNameCombo->findText(name));
}

void SkinPage::setSkinControlsEnabled(bool enabled) {
    skinNameCombo->setEnabled(enabled);
    hueSlider->setEnabled(enabled);
    saturationSlider->setEnabled(enabled);
}

}  // namespace zord
