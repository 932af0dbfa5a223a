// The editor's icon set, compiled in: ":/zord/icons/<name>.svg".
#pragma once

namespace zord {
// Registers the icon resources; safe to call more than once.
void initIcons();
}  // namespace zord
