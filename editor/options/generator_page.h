// The Tools and Password Generator pages: the character sets, the password length and the estimate of how long
// a password of that kind takes to crack.
#pragma once

#include "editor/options/options_page_group.h"

class QLabel;
class QListWidget;
class QSpinBox;

namespace zord {

class GeneratorPage : public OptionsPageGroup {
public:
    GeneratorPage(OptionsPageSite& site, QObject* parent);

    void load(ConfigStore& store) override;
    void pageShown(int page) override;
    // Shows the estimate of the sets and length the controls hold.
    void updateEstimate();

    QLabel* estimateLabel = nullptr;
    // The sets in their fixed order.
    QListWidget* dictionaryList = nullptr;
    QSpinBox* passwordLengthSpin = nullptr;

private:
    void dictionaryChanged();

    bool updatingChecks_ = false;
};

}  // namespace zord
