// libFuzzer target of the info-block decoder and the XML text layer (clang only; run-fuzz builds and runs it).
// The input is taken both as the XML text inside an encoded comment and as a raw comment. A block that is
// accepted must write itself back and read again to the same fields. The input is also loaded as a settings
// document: whatever loads must write out, load again and write out the same text.
#include "package/info_block.h"
#include "package/info_codec.h"
#include "package/xml_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const std::string& comment : {std::string(qx::kInfoBlockMark) + qx::encodeInfoText(input), input}) {
        qx::InfoBlock block("{00000000-0000-4000-8000-000000000000}", "1.0");
        block.fromComment(comment);
        if (!block.valid()) continue;
        qx::InfoBlock again("{00000000-0000-4000-8000-000000000000}", "1.0");
        again.fromComment(block.toComment());
        if (!again.valid()) std::abort();
        for (int i = 0; i < qx::kInfoFieldCount; ++i) {
            if (again.field(i) != block.field(i)) std::abort();
        }
    }
    pugi::xml_document document;
    if (!qx::xml::load(document, input)) {
        const std::string written = qx::xml::write(document);
        pugi::xml_document again;
        if (qx::xml::load(again, written)) std::abort();
        if (qx::xml::write(again) != written) std::abort();
    }
    return 0;
}
