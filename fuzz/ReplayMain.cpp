// Runs a fuzz target without libFuzzer: every stored input given on the command line (files, or
// folders of them), then a fixed set of variations of each (bytes flipped, dropped, repeated and
// spliced from another input). The same inputs every run, so a failure comes back.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

// Each stored input runs once as it is and then this many times varied, so two inputs make 2 × 401
// = 802 runs.
constexpr int variationsPerInput = 400;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty input, which
    // is still run.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void run(const std::string& input)
{
    // The target's return value is not looked at: a broken property aborts inside the target and
    // ends the replay there.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string vary(std::string input, const std::vector<std::string>& inputs, std::mt19937& random)
{
    // From one to six edits, each at a position from 0 up to and including the size, so an
    // insertion can also append at the end.
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int edit = 0; edit < edits; ++edit) {
        const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
        // The six cases are: flip a bit, insert a random byte, erase up to 8 bytes, copy up to 16
        // of its own bytes, splice up to 64 bytes from any stored input (itself included), or cut
        // the input off.
        switch (random() % 6) {
        case 0:
            // The position may be one past the end, where there is no byte to flip.
            if (at < input.size())
                input[at] = static_cast<char>(input[at] ^ (1u << (random() % 8)));
            break;
        case 1:
            input.insert(at, 1, static_cast<char>(random() % 256));
            break;
        case 2:
            // The count is clamped to what is left, so erasing at the end removes nothing.
            input.erase(at, 1 + random() % 8);
            break;
        case 3: {
            // When the input is empty, taking from 0 copies nothing rather than going out of
            // range.
            const std::size_t from = input.empty() ? 0 : random() % input.size();
            input.insert(at, input.substr(from, 1 + random() % 16));
            break;
        }
        case 4: {
            const std::string& other = inputs[random() % inputs.size()];
            const std::size_t from = other.empty() ? 0 : random() % other.size();
            input.insert(at, other.substr(from, 1 + random() % 64));
            break;
        }
        default:
            input.resize(at);
            break;
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(readFile(entry.path()));
        } else {
            inputs.push_back(readFile(path));
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s INPUT-FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    // The fixed seed gives the same variations every run, but they also depend on the order of
    // inputs, and a folder's files come in whatever order the file system lists them.
    std::mt19937 random(20261213);
    std::size_t runs = 0;
    for (const std::string& input : inputs) {
        run(input);
        ++runs;
        for (int variation = 0; variation < variationsPerInput; ++variation, ++runs)
            run(vary(input, inputs, random));
    }
    std::printf("%zu inputs run (%zu stored)\n", runs, inputs.size());
    return 0;
}
