// Compressing the members on worker threads ahead of the writer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "pack/write/member.h"

namespace sfx::pack {

// Worker threads compress the items ahead of the writer, in order, keeping
// at most windowFiles items and windowBytes source bytes in memory. The file
// window is wide so that a large file does not hold the other workers up
// while the writer waits for it; the byte window bounds the memory.
class CompressPool {
public:
    CompressPool(const std::vector<Item>& items, const ArchiveOptions& options, unsigned threads,
                 uint64_t windowBytes)
        : items_(items), options_(options), results_(items.size()),
          windowFiles_(std::max<size_t>(64, 32 * static_cast<size_t>(threads))),
          windowBytes_(windowBytes) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    }

    ~CompressPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    CompressPool(const CompressPool&) = delete;
    CompressPool& operator=(const CompressPool&) = delete;

    // Waits for item i (the items are taken in order) and hands it over.
    Compressed Take(size_t i) {
        Compressed c;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            doneCv_.wait(lock, [&] { return results_[i].done; });
            c = std::move(results_[i]);
            results_[i] = Compressed();
            taken_ = i + 1;
            if (!items_[i].streamed) inFlightBytes_ -= items_[i].file->size;
        }
        workCv_.notify_all();
        return c;
    }

private:
    bool CanStart() const {
        if (next_ - taken_ >= windowFiles_) return false;
        const Item& item = items_[next_];
        return item.streamed || inFlightBytes_ == 0 ||
               inFlightBytes_ + item.file->size <= windowBytes_;
    }

    void Work() {
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workCv_.wait(lock, [&] { return stop_ || next_ >= items_.size() || CanStart(); });
                if (stop_ || next_ >= items_.size()) return;
                i = next_++;
                if (!items_[i].streamed) inFlightBytes_ += items_[i].file->size;
            }
            Compressed c;
            // An exception (out of memory) ends this item, not the program.
            try {
                if (!items_[i].streamed) c = CompressItem(items_[i], options_);
            } catch (const std::exception& e) {
                c = Compressed();
                c.error = "cannot pack " + items_[i].file->path + ": " + e.what();
            }
            c.done = true;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                results_[i] = std::move(c);
            }
            doneCv_.notify_all();
            workCv_.notify_all();
        }
    }

    const std::vector<Item>& items_;
    const ArchiveOptions options_;
    std::vector<Compressed> results_;
    const size_t windowFiles_;
    const uint64_t windowBytes_;
    std::mutex mutex_;
    std::condition_variable workCv_;
    std::condition_variable doneCv_;
    size_t next_ = 0;   // the next item a worker starts
    size_t taken_ = 0;  // the next item the writer takes
    uint64_t inFlightBytes_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace sfx::pack
