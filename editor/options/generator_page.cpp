/*
 * Lets the user choose character sets and a length, and shows how long such a password would take
 * to crack. Edits to the list go through dictionaryChanged, which keeps a set checked and then
 * refreshes the estimate, while edits to the length refresh it directly. updatingChecks_ mutes
 * dictionaryChanged while the code itself changes the list items, so whoever sets the flag must
 * clear it and refresh the estimate afterwards.
 */
#include "generator_page.h"

#include "editor/options/options_tree.h"
#include "editor/passwords/password_generator.h"
#include "editor/passwords/password_generator_dialog.h"
#include "editor/ui/translate.h"

#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

namespace zord {

namespace zp = passwords;

namespace {

// The sets "Defaults" checks: lower case, upper case and numbers.
constexpr bool kFactorySets[] = {true, true, true, false, false};

}  // namespace

GeneratorPage::GeneratorPage(OptionsPageSite& site, QObject* parent) : OptionsPageGroup(site, parent) {
    addLabel(options::PageTools, txNoop("Select desired Tool by name in the left pane to tweak it settings."));
    QWidget* generator = page(options::PagePasswordGenerator);
    estimateLabel = new QLabel(generator);
    estimateLabel->setObjectName(QStringLiteral("estimateLabel"));
    estimateLabel->setWordWrap(true);
    auto* shadow = new QGraphicsDropShadowEffect(estimateLabel);
    shadow->setOffset(1, 1);
    estimateLabel->setGraphicsEffect(shadow);
    addToPage(options::PagePasswordGenerator, estimateLabel);
    dictionaryList = new QListWidget(generator);
    dictionaryList->setObjectName(QStringLiteral("dictionaryList"));
    // The row number doubles as the index into kCharSets and kFactorySets and as the bit in the
    // mask, so the rows must stay in this order and kFactorySets needs an entry for each set.
    for (int set = 0; set < zp::kCharSetCount; ++set) {
        auto* item = new QListWidgetItem(dictionaryList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // A reset runs the bindings in this order without the updatingChecks_ guard. The first
        // three sets are checked before the last two are unchecked, so the list never becomes
        // empty on the way.
        bindings_.bind(item, zp::kCharSets[set].key, kFactorySets[set]);
    }
    // Leaves room for one row more than there are sets; five rows of 20 pixels would give 120. It
    // must come after the loop, since a list without rows has no row height to report.
    dictionaryList->setMaximumHeight(dictionaryList->sizeHintForRow(0) * (zp::kCharSetCount + 1));
    passwordLengthSpin = makeSpinBox(generator, "passwordLengthSpin", zp::kMinPasswordLength, zp::kMaxPasswordLength);
    bindings_.bind(passwordLengthSpin, keys::GeneratorPasswordLength, zp::kDefaultPasswordLength);
    auto* dictionaryLabel = new QLabel(generator);
    auto* lengthLabel = new QLabel(generator);
    dictionaryLabel->setBuddy(dictionaryList);
    lengthLabel->setBuddy(passwordLengthSpin);
    auto* form = new QFormLayout;
    form->addRow(dictionaryLabel, dictionaryList);
    form->addRow(lengthLabel, passwordLengthSpin);
    addToPage(options::PagePasswordGenerator, form);
    translated([=, this] {
        dictionaryLabel->setText(tx("Dictionary"));
        lengthLabel->setText(tx("Password length"));
        // Changing an item's text also emits itemChanged, so the flag keeps a change of language
        // from running the check rule once per row.
        updatingChecks_ = true;
        for (int set = 0; set < zp::kCharSetCount; ++set)
            dictionaryList->item(set)->setText(tx(zp::kCharSets[set].caption));
        updatingChecks_ = false;
        updateEstimate();
    });
    connect(dictionaryList, &QListWidget::itemChanged, this, [this] { dictionaryChanged(); });
    connect(passwordLengthSpin, &QSpinBox::valueChanged, this, [this] { updateEstimate(); });
}

// The sets are checked one after the other: the rule that one stays checked applies once all are loaded.
void GeneratorPage::load(ConfigStore& store) {
    updatingChecks_ = true;
    OptionsPageGroup::load(store);
    updatingChecks_ = false;
    // Settles the result of the whole load: if the store left no set checked, the lower-case set
    // is checked now.
    dictionaryChanged();
}

void GeneratorPage::pageShown(int index) {
    if (index == options::PagePasswordGenerator) updateEstimate();
}

// At least one set stays checked: unchecking the last one checks the lower-case set again.
void GeneratorPage::dictionaryChanged() {
    if (updatingChecks_) return;
    bool any = false;
    for (int set = 0; set < zp::kCharSetCount; ++set)
        any = any || dictionaryList->item(set)->checkState() == Qt::Checked;
    if (!any) {
        // setCheckState emits itemChanged and would re-enter this method; the flag leaves the
        // single refresh below to do the work.
        updatingChecks_ = true;
        dictionaryList->item(zp::SetLowCase)->setCheckState(Qt::Checked);
        updatingChecks_ = false;
    }
    updateEstimate();
}

void GeneratorPage::updateEstimate() {
    zp::CharSetMask sets;
    // Each checked row sets its own bit, so the factory choice sets bits 0, 1 and 2.
    for (int set = 0; set < zp::kCharSetCount; ++set)
        if (dictionaryList->item(set)->checkState() == Qt::Checked) sets.set(set);
    const zp::Estimate estimate = zp::crackEstimate(sets, passwordLengthSpin->value());
    estimateLabel->setText(crackEstimateText(estimate));
    // The shadow is looked up through the label, and the cast gives null if the label no longer
    // carries such an effect; the text is updated either way.
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(estimateLabel->graphicsEffect())) {
        shadow->setColor(crackEstimateColour(estimate.colour));
        shadow->setBlurRadius(estimate.blur);
    }
}

}  // namespace zord
