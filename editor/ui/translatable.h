// Marks a text for the translation catalog where it is written without being translated there: tables of
// captions and hints that the window layer passes through tx() when it shows them. Without Qt, so core code
// can mark its texts too; the catalog template is extracted from tx(), txn() and txNoop() calls.
#pragma once

namespace zord {

constexpr const char* txNoop(const char* text) {
    return text;
}

}  // namespace zord
