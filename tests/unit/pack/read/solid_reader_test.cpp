#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "format/config_block.h"
#include "format/le32.h"
#include "format/solid_table.h"
#include "pack/read/solid_reader.h"
#include "pack/write/solid_payload.h"

namespace sfx::pack {
namespace {

namespace fs = std::filesystem;

void SplitByte(const char* path, char* dir, char* name, char separator) {
    const char* last = std::strrchr(path, separator);
    const size_t dirLength = last == nullptr ? 0 : static_cast<size_t>(last - path) + 1;
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
    std::strcpy(name, path + dirLength);
}

constexpr int32_t kStubSize = 1000;  // bytes in front of the payload

// An installer-like file: kStubSize bytes, then the payload of the files;
// and the block that describes it.
class SolidReaderTest : public ::testing::Test {
protected:
    // The folder carries the test's name, so different tests can run side by side. It is removed
    // first in case an earlier run ended before TearDown.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               (std::string("solid_reader_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The source on disk is named by its index, because the name in the payload may hold
    // backslashes or a path that must not be created here.
    void Add(const std::string& name, const std::string& content) {
        const fs::path p = dir_ / ("src" + std::to_string(files_.size()));
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        files_.push_back({name, p.string(), content.size(), 0x709B22A8, 0x20});
        contents_[name] = content;
    }

    // Starts over from files_ on each call and sets both bytes_ and block_ anew, so calling it
    // again undoes changes made to either. A failed assertion leaves Pack alone, not the test that
    // called it.
    void Pack() {
        bytes_.assign(kStubSize, 'S');
        SolidPayloadSummary summary;
        std::string error;
        ASSERT_TRUE(WriteSolidPayload(
            files_, SolidPackSettings{2, 1, 0},
            [this](size_t i, std::string*) { return std::fopen(files_[i].path.c_str(), "rb"); },
            [this](const uint8_t* d, size_t n, std::string*) {
                bytes_.insert(bytes_.end(), d, d + n);
                return true;
            },
            1ull << 30, {}, &summary, &error))
            << error;
        block_ = {};
        block_.PayloadOffset = kStubSize;
        block_.RecordCount = static_cast<int32_t>(files_.size());
        // Filler and payload together, the whole length of the file.
        block_.ExpectedFileSize = static_cast<int32_t>(bytes_.size());
        block_.TotalChunks = summary.chunks;
        std::strcpy(block_.PathPrefix, "APP\\");
    }

    // Opens and expands bytes as they are now; the files that came out.
    bool Read(std::map<std::string, std::string>* out, std::string* error, bool* opened = nullptr) {
        const fs::path p = dir_ / "installer";
        std::FILE* w = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes_.data(), 1, bytes_.size(), w);
        std::fclose(w);
        std::FILE* f = std::fopen(p.c_str(), "rb");
        SolidPayloadReader reader;
        // Expand runs only if Open succeeded; opened tells the caller which of the two refused.
        bool ok = reader.Open(f, block_, static_cast<int64_t>(bytes_.size()), SplitByte, error);
        if (opened != nullptr) *opened = ok;
        // Content is gathered by file index, as one file may arrive in several pieces, and goes to
        // out once the file is reported complete. A file without any piece gets an empty string
        // from the map.
        std::map<uint32_t, std::string> got;
        ok = ok && reader.Expand(
                       [&](uint32_t i, const uint8_t* d, size_t n, std::string*) {
                           got[i].append(reinterpret_cast<const char*>(d), n);
                           return true;
                       },
                       [&](uint32_t i, std::string*) {
                           (*out)[reader.files()[i].entry.Name] = got[i];
                           return true;
                       },
                       error);
        if (ok) {
            EXPECT_EQ(reader.payloadEnd(), static_cast<int64_t>(bytes_.size()));
            // A file stored as a copy of another has no content of its own in the stream, so it
            // takes what came out for its original.
            for (const SolidFileInfo& f : reader.files()) {
                if (f.entry.Original != kSolidNoOriginal) {
                    (*out)[f.entry.Name] = (*out)[reader.files()[f.entry.Original].entry.Name];
                }
            }
        }
        std::fclose(f);
        return ok;
    }

    fs::path dir_;
    std::vector<SolidSource> files_;
    std::map<std::string, std::string> contents_;
    std::vector<uint8_t> bytes_;
    // Handed to Open directly; it is never written into bytes_.
    ConfigBlock block_;
};

TEST_F(SolidReaderTest, ReadsBackWhatWasPacked) {
    // 70003 bytes, more than 16 bits can count, and repeated below under another name.
    Add("APP\\A.TXT", std::string(70000, 'a') + "end");
    Add("APP\\SUB\\EMPTY.TXT", "");
    Add("APP\\SUB\\B.TXT", "bbb");
    Add("APP\\SUB\\A-COPY.TXT", std::string(70000, 'a') + "end");
    Pack();
    std::map<std::string, std::string> out;
    std::string error;
    ASSERT_TRUE(Read(&out, &error)) << error;
    EXPECT_TRUE(out == contents_);
}

TEST_F(SolidReaderTest, DamageIsRefusedNamingWhatWasWrong) {
    std::string text;
    // The numbers run 0, 919, 838 and so on, and repeat after 1000 lines.
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    Add("APP\\A.TXT", text);
    Add("APP\\B.TXT", text + "more");
    Pack();
    const std::vector<uint8_t> good = bytes_;
    const size_t payload = kStubSize;
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
        // Whether Open still succeeds, so that the fault shows up in Expand.
        bool opens;
    };
    const Case cases[] = {
        {"a table byte", [&] { bytes_[payload + kSolidHeadSize + 3] ^= 1; }, "CRC-32 does not match",
         false},
        {"file cut in the stream", [&] { bytes_.resize(bytes_.size() - 1); }, "reach past", false},
        {"ExpectedFileSize short", [&] { block_.ExpectedFileSize -= 1; }, "reach past", false},
        {"RecordCount", [&] { block_.RecordCount = 3; }, "RecordCount", false},
        {"TotalChunks", [&] { block_.TotalChunks += 1; }, "TotalChunks", false},
        {"the stream's last byte (its end mark)", [&] { bytes_.back() = 0x01; }, "stream 1", true},
        {"a byte in the middle of the stream", [&] { bytes_[bytes_.size() - 40] ^= 0x55; }, "entry",
         true},
        {"the path prefix longer than a folder", [&] { std::strcpy(block_.PathPrefix, "APPLICATION\\"); },
         "shorter than the path prefix", false},
    };
    for (const Case& c : cases) {
        bytes_ = good;
        // Packing again restores block_, which several cases change; without it their damage would
        // carry over into the next case.
        Pack();
        c.change();
        std::map<std::string, std::string> out;
        std::string error;
        bool opened = false;
        EXPECT_FALSE(Read(&out, &error, &opened)) << c.what;
        EXPECT_EQ(opened, c.opens) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(SolidReaderTest, UnsafeNamesAreRefusedBeforeAnythingIsExpanded) {
    const char* const names[] = {"APP\\..\\EVIL.TXT", "APP\\C:\\X.TXT", "APP\\SUB\\"};
    for (const char* name : names) {
        files_.clear();
        Add("APP\\GOOD.TXT", "good");
        Add(name, "evil");
        Pack();
        std::map<std::string, std::string> out;
        std::string error;
        // Starts as true, so that the check below proves Open's refusal and not merely the initial
        // value.
        bool opened = true;
        EXPECT_FALSE(Read(&out, &error, &opened)) << name;
        EXPECT_FALSE(opened) << name;
        EXPECT_NE(error.find(std::string("(") + name + ")"), std::string::npos) << name << ": " << error;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace sfx::pack
