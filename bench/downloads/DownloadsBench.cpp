// A 256 MiB file through WebRequestDownLoad against the curl command-line
// tool fetching it from the same loopback server to disk, and a 64 MiB archive
// of 2,000 files through Zipper against libzip extracting it in a plain loop.
#include <unistd.h>
#include <zip.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSystem.h"
#include "resources/WebRequestDownLoad.h"
#include "resources/Zipper.h"
#include "support/RangeFileServer.h"

namespace {

namespace fs = std::filesystem;

// 256 << 20 is 268,435,456 bytes, a multiple of 8, so noise() fills the whole file with random
// words.
constexpr std::size_t kFileBytes = std::size_t(256) << 20;
constexpr int kArchiveFiles = 2000;
// Integer division: 67,108,864 / 2000 gives 33,554 bytes per entry, so the entries add up to
// 67,108,000 bytes, slightly under 64 MiB.
constexpr std::size_t kEntryBytes = (std::size_t(64) << 20) / kArchiveFiles;

// The process id in the name keeps concurrent runs apart. Only the path is made here; whoever
// writes below it must create the directory first.
const fs::path& scratch() {
    static const fs::path path =
        fs::temp_directory_path() / ("city-bench-dl-" + std::to_string(::getpid()));
    return path;
}

// The same seed gives the same bytes on every run. Only whole 8-byte words are filled, and a
// remainder stays zero: for 33,554 bytes the loop writes 4,194 words and leaves the last 2 bytes
// as '\0'.
std::string noise(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i + 8 <= count; i += 8) {
        const auto word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// One loopback server for both clients: HEAD with the length, GET with or
// without a range (the last byte clamped to the file's end).
::test::RangeFileServer& server() {
    // Built on the first call, which both download benchmarks make before their timed loops, so
    // generating the 256 MiB is not measured.
    static ::test::RangeFileServer instance(noise(kFileBytes, 1));
    return instance;
}

void WebRequestDownLoadFile(benchmark::State& state) {
    engine::log::setConsole(false);
    fs::create_directories(scratch());
    const fs::path target = scratch() / "download.bin";
    const std::string url = server().url();
    for (auto _ : state) {
        state.PauseTiming();
        // With the previous iteration's file gone, the size check below can only be met by what
        // this iteration wrote.
        fs::remove(target);
        engine::Runtime runtime;
        engine::WebSystem web(runtime);
        auto& download = engine::SceneObject::create("dl").addComponent<city::WebRequestDownLoad>();
        // Stays -1 until the callback runs, which tells "never reported" apart from a reported
        // code; 1 is the code accepted below.
        int result = -1;
        state.ResumeTiming();
        download.DownLoad(url, target.string(), [&result](int code) { result = code; });
        // The download is driven by stepping the runtime on this thread. The loop has no sleep of
        // its own, so 1/60 is only the step length handed over, not a frame rate limit.
        while (!download.isDone)
            runtime.step(1.0 / 60.0);
        if (result != 1 || fs::file_size(target) != kFileBytes) {
            state.SkipWithError(("result " + std::to_string(result) + ", " +
                                 std::to_string(fs::file_size(target)) + " bytes")
                                    .c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void CurlToolBaseline(benchmark::State& state) {
    fs::create_directories(scratch());
    const fs::path target = scratch() / "curl.bin";
    // -s silences the progress meter. The command runs through std::system inside the timed part,
    // so starting the shell and curl counts towards the baseline.
    const std::string command = "curl -s -o " + target.string() + " " + server().url();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        // Without -f, curl exits with 0 even when the server answers with an HTTP error, so the
        // size is checked as well as the status.
        if (std::system(command.c_str()) != 0 || fs::file_size(target) != kFileBytes) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Made once: text-like and random entries, half of them compressed.
const fs::path& archive() {
    // Runs once, on the first prepareExtraction call, while that benchmark's timing is paused.
    static const fs::path path = [] {
        fs::create_directories(scratch());
        const fs::path file = scratch() / "master.zip";
        int code = 0;
        zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // libzip does not copy the buffers given to zip_source_buffer, and reads them as late as
        // zip_close. The strings must therefore outlive that call, and reserving up front keeps
        // them from being moved meanwhile.
        std::vector<std::string> data;
        data.reserve(kArchiveFiles);
        for (int i = 0; i < kArchiveFiles; ++i) {
            // Odd entries are noise seeded by their index, and even ones repeat a single letter:
            // entry 28 is all 'c', since 28 % 26 is 2. The compression choice below follows the
            // same parity, storing the noise and deflating the letters.
            data.push_back(i % 2 ? noise(kEntryBytes, i)
                                 : std::string(kEntryBytes, char('a' + i % 26)));
            zip_source_t* source =
                zip_source_buffer(zip, data.back().data(), data.back().size(), 0);
            // Spreads the entries over 20 folders of 100 files; entry 41 becomes set1/41.bin.
            const std::string name =
                "set" + std::to_string(i % 20) + "/" + std::to_string(i) + ".bin";
            const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
            zip_set_file_compression(zip, index, i % 2 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        // The archive is written here, so this must come before data goes out of scope.
        zip_close(zip);
        return file;
    }();
    return path;
}

// Gives each iteration an empty destination and its own copy of the archive, leaving the master
// untouched. Overwriting covers a copy that is still there from the iteration before.
void prepareExtraction(const fs::path& copy, const fs::path& out) {
    fs::remove_all(out);
    fs::copy_file(archive(), copy, fs::copy_options::overwrite_existing);
}

void ZipperArchive(benchmark::State& state) {
    const fs::path copy = scratch() / "zipper.zip";
    const fs::path out = scratch() / "zipper-out";
    for (auto _ : state) {
        state.PauseTiming();
        prepareExtraction(copy, out);
        city::Zipper zipper(copy.string(), out.string());
        state.ResumeTiming();
        zipper.UnZipFile()->EndInvode();
        if (zipper.isError()) {
            state.SkipWithError(zipper.error().c_str());
            break;
        }
    }
    // Counts uncompressed bytes, as the plain loop does, so the two throughput figures are
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveFiles * kEntryBytes));
}

// The plain loop: every entry read and written to its file, folders made as needed.
void LibzipLoopBaseline(benchmark::State& state) {
    const fs::path copy = scratch() / "plain.zip";
    const fs::path out = scratch() / "plain-out";
    // Larger than one 33,554-byte entry, and reused for all of them so that the loop does not
    // allocate per file.
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        prepareExtraction(copy, out);
        state.ResumeTiming();
        int code = 0;
        zip_t* zip = zip_open(copy.c_str(), ZIP_RDONLY, &code);
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const fs::path place = out / zip_get_name(zip, i, 0);
            // The output folder was removed during preparation, so the first entry recreates it
            // too; for a folder that already exists this does nothing.
            fs::create_directories(place.parent_path());
            zip_file_t* entry = zip_fopen_index(zip, i, 0);
            FILE* file = std::fopen(place.c_str(), "wb");
            zip_int64_t got;
            while ((got = zip_fread(entry, buffer.data(), buffer.size())) > 0)
                std::fwrite(buffer.data(), 1, static_cast<size_t>(got), file);
            std::fclose(file);
            zip_fclose(entry);
        }
        // Closes the archive without writing anything back, as it was only read.
        zip_discard(zip);
        fs::remove(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kArchiveFiles * kEntryBytes));
}

// Real time is needed because work done in another process or thread would not show in this
// thread's CPU time. UseRealTime and Iterations(3) also add "/iterations:3/real_time" to the
// benchmark names, which main uses to find the figures, so changes here must be repeated there.
BENCHMARK(WebRequestDownLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CurlToolBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ZipperArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LibzipLoopBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    // Time ratios: at least 0.9 of the baseline's throughput is at most 1/0.9 of its time.
    std::vector<benchsupport::Ratio> ratios = {
        {"WebRequestDownLoad / curl tool, 256 MiB",
         {"WebRequestDownLoadFile/iterations:3/real_time", Figure::Kind::RealTime},
         {"CurlToolBaseline/iterations:3/real_time", Figure::Kind::RealTime},
         1.0 / 0.9},
        {"Zipper / libzip loop, 2000 files",
         {"ZipperArchive/iterations:3/real_time", Figure::Kind::RealTime},
         {"LibzipLoopBaseline/iterations:3/real_time", Figure::Kind::RealTime},
         1.0 / 0.9},
    };
    const int status = benchsupport::runWithRatios(argc, argv, std::move(ratios));
    std::error_code error;
    // The error_code overload does not throw on a filesystem error, so a failed cleanup leaves the
    // benchmark status intact.
    fs::remove_all(scratch(), error);
    return status;
}
