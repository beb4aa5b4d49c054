// The driver for builds without libFuzzer: replays every file named on the
// command line (directories are walked), then, given -max_total_time=N,
// mutates those inputs at random for N seconds. An input that brings the
// process down is written to crash-<pid> first. Other libFuzzer flags are
// accepted and ignored, so one command line serves both kinds of build.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The input under test, kept where a dying process can still write it out.
const Input* current = nullptr;

// Runs while the process is dying, so it writes through a raw descriptor instead of a stream.
// Between runs current is null and no file is made.
void saveCurrent() {
    if (!current) return;
    char name[64];
    std::snprintf(name, sizeof name, "crash-%d", static_cast<int>(::getpid()));
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t n = ::write(fd, current->data(), current->size());
    ::close(fd);
    static const char note[] = "replay: failing input written to crash-<pid>\n";
    [[maybe_unused]] ssize_t m = ::write(2, note, sizeof note - 1);
}

// Restoring the default action before raising again lets the process still die of the original
// signal, so its exit status shows the crash.
void onFatalSignal(int sig) {
    saveCurrent();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void installCrashSaver() {
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::signal(sig, onFatalSignal);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer by default exits after a report without raising one of the signals above,
    // so the input has to be saved from its callback as well.
    __sanitizer_set_death_callback(saveCurrent);
#endif
}

Input readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(in), {});
}

void collect(const fs::path& path, std::vector<Input>& inputs) {
    if (!fs::is_directory(path)) {
        inputs.push_back(readFile(path));
        return;
    }
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(path))
        if (item.is_regular_file()) files.push_back(item.path());
    // Directory iteration has no specified order; sorting keeps the replay order the same from run
    // to run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        inputs.push_back(readFile(file));
}

void run(const Input& input) {
    // Only a pointer is kept, so the input must outlive the call. It is cleared afterwards so that
    // a later crash outside the target is not blamed on this input.
    current = &input;
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current = nullptr;
}

// A few edits of the kinds that find parser faults: bit flips, boundary
// values, inserted and deleted runs, and splices with another input.
Input mutate(const std::vector<Input>& pool, std::mt19937& rng) {
    // The pool must not be empty, or the modulo divides by zero; main sees to that. Working on a
    // copy leaves the pool unchanged and lets a splice take bytes from the same entry.
    Input out = pool[rng() % pool.size()];
    static const std::uint8_t boundary[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x40, 0x20};
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        // For an empty input the position is 0, where the insertions still work; the other edits
        // check the size themselves.
        std::size_t at = out.empty() ? 0 : rng() % out.size();
        switch (rng() % 6) {
            case 0:
                if (!out.empty()) out[at] ^= std::uint8_t(1u << (rng() % 8));
                break;
            case 1:
                if (!out.empty()) out[at] = boundary[rng() % std::size(boundary)];
                break;
            case 2:
                out.insert(out.begin() + at, 1 + rng() % 8, std::uint8_t(rng()));
                break;
            case 3:
                // The end is clamped to the input: with 10 bytes, at 8 and a run of 5, the end is
                // min(10, 13), so two bytes go.
                if (!out.empty())
                    out.erase(out.begin() + at,
                              out.begin() + std::min(out.size(), at + 1 + rng() % 8));
                break;
            case 4: {
                const Input& other = pool[rng() % pool.size()];
                if (other.empty()) break;
                std::size_t from = rng() % other.size();
                // At most 32 bytes, and no more than the other input has left: from 30 in a
                // 40-byte input allows 10.
                std::size_t n = std::min<std::size_t>(other.size() - from, 1 + rng() % 32);
                out.insert(out.begin() + at, other.begin() + from, other.begin() + from + n);
                break;
            }
            default:
                if (out.size() >= 4) {
                    // The start is pulled back so that four bytes fit: with 10 bytes and at 8,
                    // bytes 6 to 9 are overwritten.
                    std::uint32_t v = rng();
                    std::memcpy(out.data() + std::min(at, out.size() - 4), &v, 4);
                }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    installCrashSaver();
    double seconds = 0;
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("-max_total_time=")) {
            // 16 is the length of "-max_total_time=", so only the number is parsed.
            seconds = std::stod(std::string(arg.substr(16)));
        } else if (!arg.starts_with("-")) {
            collect(argv[i], inputs);
        }
    }
    for (const Input& input : inputs)
        run(input);
    std::printf("replayed %zu inputs\n", inputs.size());
    if (seconds <= 0) return 0;
    // With nothing to replay, one empty input gives mutate a pool to draw from.
    if (inputs.empty()) inputs.emplace_back();

    std::mt19937 rng(std::random_device{}());
    auto start = std::chrono::steady_clock::now();
    std::uint64_t runs = 0;
    double elapsed = 0;
    // The clock is read only after a run, so a slow input can overrun the limit. As seconds is
    // above zero, at least one run happens before the rate is computed.
    while (elapsed < seconds) {
        Input input = mutate(inputs, rng);
        run(input);
        ++runs;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("stat::number_of_executed_units: %llu\nstat::average_exec_per_sec: %.0f\n",
                static_cast<unsigned long long>(runs), runs / elapsed);
    return 0;
}
