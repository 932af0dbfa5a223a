// libFuzzer target for the repair scanner: any input is scanned and rebuilt, and the rebuilt archive must
// describe exactly the entries the scan accepted. Built with -DZORD_FUZZ=ON and clang; see run-fuzz.
#include "rebuilt_check.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zord::ByteView input(data, size);
    const std::string problem = repairtest::repairAndCheck(input);
    if (!problem.empty()) {
        std::fprintf(stderr, "rebuilt archive unsound: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
