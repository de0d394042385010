// Compresses documents or decodes Optimize containers through the codec front end, once each: the driver
// that bench/code_layout.py runs under callgrind to find the code each direction executes.
//
// Usage: code_layout_driver compress|decompress FILE...   (prints each output's size)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "compressors/mod.hpp"

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode != "compress" && mode != "decompress") {
        std::fprintf(stderr, "usage: code_layout_driver compress|decompress FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        constexpr auto kMethod = tovak::compressors::Compression::Optimize;
        const auto out = mode == "compress" ? tovak::compressors::compress(data, kMethod)
                                            : tovak::compressors::decompress(data, kMethod);
        if (!out) {
            std::fprintf(stderr, "%s: %s\n", argv[i], out.error().message().c_str());
            return 1;
        }
        std::printf("%s %zu\n", argv[i], out->size());
    }
    return 0;
}
