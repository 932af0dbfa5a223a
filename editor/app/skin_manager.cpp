/*
 * Puts a skin on the whole application and takes it off again. The setters only store values; a
 * change shows at the next apply(), which builds the palette from blueGauze, passes its colours
 * through transform and adds the style sheet of a skin from the folder. The first apply() with the
 * engine on keeps the application's look in saved_, and one with it off, or the destructor, gives
 * that look back.
 */
#include "skin_manager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zord {
namespace {

QPalette blueGauze() {
    // Setting a role without naming a group sets it for active, inactive and disabled alike.
    QPalette palette;
    const QColor window(0xDC, 0xE8, 0xF5);
    const QColor base(0xF7, 0xFA, 0xFE);
    const QColor button(0xC9, 0xDB, 0xEF);
    const QColor highlight(0x3A, 0x78, 0xC4);
    const QColor text(0x10, 0x20, 0x38);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window.lighter(104));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, window.lighter(120));
    palette.setColor(QPalette::Midlight, window.lighter(110));
    palette.setColor(QPalette::Mid, window.darker(130));
    palette.setColor(QPalette::Dark, window.darker(160));
    palette.setColor(QPalette::Shadow, window.darker(250));
    return palette;
}

}  // namespace

QStringList SkinManager::builtInSkins() {
    return {QString::fromLatin1(kBuiltInDefault)};
}

QStringList SkinManager::availableSkins() const {
    QStringList skins = builtInSkins();
    if (!skinsFolder_.isEmpty()) {
        const QDir dir(skinsFolder_);
        for (const QString& file : dir.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name)) {
            const QString name = QFileInfo(file).completeBaseName();
            // Compares with the files already listed as well as the built-in names, so
            // "bluegauze.qss" is left out.
            if (!skins.contains(name, Qt::CaseInsensitive)) skins << name;
        }
    }
    return skins;
}

void SkinManager::setHueOffset(int degrees) {
    // Clamped, not wrapped: 400 becomes 360, which transform turns into the same hue as 0.
    hueOffset_ = std::clamp(degrees, 0, 360);
}

void SkinManager::setSaturation(int percent) {
    saturation_ = std::clamp(percent, 0, 100);
}

QColor SkinManager::transform(const QColor& color, int hueOffset, int saturation) {
    float h = 0, s = 0, l = 0, a = 0;
    color.getHslF(&h, &s, &l, &a);
    // Qt reports a negative hue for a colour without one. Otherwise the hue is a fraction of the
    // circle: 0.9 turned by 90 degrees is 1.15, wrapped to 0.15.
    if (h >= 0)
        h = std::fmod(h + float(hueOffset) / 360.0f, 1.0f);
    else
        h = 0;  // grey stays grey whatever the hue offset
    // The percentage scales the colour's own saturation: at 50, 0.5 becomes 0.75, and 0.8 would be
    // 1.2 and is capped at 1.
    s = std::clamp(s * (1.0f + float(saturation) / 100.0f), 0.0f, 1.0f);
    return QColor::fromHslF(h, s, l, a);
}

QPalette SkinManager::skinPalette() const {
    QPalette palette = blueGauze();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setColor(g, r, transform(palette.color(g, r), hueOffset_, saturation_));
        }
    }
    return palette;
}

SkinManager::~SkinManager() {
    const bool wasActive = active_;
    // Cleared first, because apply() restores the saved look only when the engine is off.
    active_ = false;
    if (wasActive) apply();
}

void SkinManager::apply() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (!active_) {
        // Back to what the desktop gave before the skin was put into force (a dark theme, say).
        if (saved_) {
            app->setPalette(saved_->palette);
            app->setStyleSheet(saved_->styleSheet);
            saved_.reset();
        }
        return;
    }
    // Saved only once per activation; a second apply(), after a hue change say, would otherwise
    // save the skin itself as the look to restore.
    if (!saved_) saved_ = Saved{QApplication::palette(), app->styleSheet()};
    app->setPalette(skinPalette());
    QString sheet;
    if (!builtInSkins().contains(skinName_, Qt::CaseInsensitive) && !skinsFolder_.isEmpty()) {
        QFile file(QDir(skinsFolder_).filePath(skinName_ + QStringLiteral(".qss")));
        if (file.open(QIODevice::ReadOnly)) sheet = QString::fromUtf8(file.readAll());
    }
    // Also set when empty, for a built-in skin or a file that can't be opened, so that the
    // previous skin's sheet doesn't stay in force.
    app->setStyleSheet(sheet);
}

}  // namespace zord
