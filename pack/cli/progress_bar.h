// A progress bar on stderr for long packs, shown only on a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace sfx::pack {

struct PackProgress;

class ProgressBar {
public:
    // enabled: stderr is a terminal (StderrIsTerminal) and output is wanted.
    explicit ProgressBar(bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Update(const PackProgress& progress);
    // Clears the bar's line.
    void Finish();

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace sfx::pack
