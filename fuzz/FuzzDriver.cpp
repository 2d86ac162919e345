// Replays fuzz inputs without libFuzzer: every file of the folders or files
// named on the command line, then deterministic pseudo-random inputs derived
// from them (truncations and byte flips), so a regression test run exercises
// each reader with malformed data under the sanitizers.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void Collect(const std::filesystem::path& path, std::vector<Bytes>& inputs)
{
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                Collect(entry.path(), inputs);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Run(const Bytes& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Bytes> inputs{Bytes{}};
    for (int i = 1; i < argc; ++i)
        Collect(argv[i], inputs);
    std::mt19937 random(20261212);
    for (const Bytes& input : inputs) {
        Run(input);
        for (int round = 0; round < 200 && !input.empty(); ++round) {
            Bytes mutated(input.begin(), input.begin() + random() % (input.size() + 1));
            for (int flips = random() % 8; flips > 0 && !mutated.empty(); --flips)
                mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
            Run(mutated);
        }
    }
    std::printf("%zu seed inputs replayed\n", inputs.size());
    return 0;
}
