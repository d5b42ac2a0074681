// The sfxpack program as a release pipeline calls it: exit codes, messages,
// outputs that are never left half written, and reproducible bytes. Runs the
// host build's sfxpack as a process (POSIX only).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/le32.h"
#include "support/test_support.h"
#include "unit/pack/identity_fixture.h"  // MakeAlignedStub: a fake stub that takes an identity
#include "unit/pack/texts_fixture.h"     // MakeStubWithTexts: one with the Dutch dialogs and strings

extern char** environ;

namespace sfx::pack {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteBytes;
using test::WriteText;

const std::string kSfxpack = SFX_BINARY_DIR "/sfxpack";

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Result {
    int code = -1;
    std::string out, err;
};

// Runs sfxpack through the shell: prefix goes in front (environment,
// setpriv), redirect after the arguments (default: stdout to a file).
Result RunSfxpack(const ScratchDir& tmp, const std::vector<std::string>& args,
           const std::string& prefix = "", const std::string& redirect = "") {
    std::string command = prefix + " " + Quote(kSfxpack);
    for (const std::string& a : args) command += " " + Quote(a);
    const std::string out = tmp / "stdout.txt", err = tmp / "stderr.txt";
    command += (redirect.empty() ? " >" + Quote(out) : " " + redirect) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
}

// The names in a folder.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class SfxpackCli : public ::testing::Test {
protected:
    void SetUp() override {
        stub_ = tmp_ / "stub.exe";
        WriteBytes(stub_, test::MakeFakeStub());
        pay_ = tmp_ / "pay";
        WriteBytes(pay_ + "/setup.exe", test::RandomContent(5000, 1));
        WriteText(pay_ + "/readme.txt", "read me");
        out_ = tmp_ / "out/setup-1.0.exe";
        fs::create_directories(tmp_ / "out");
    }

    Result Pack(std::vector<std::string> extra, const std::string& prefix = "") {
        std::vector<std::string> args = {"pack", "--stub", stub_, "-o", out_};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunSfxpack(tmp_, args, prefix);
    }

    bool Sound(const std::string& installer) {
        return RunSfxpack(tmp_, {"verify", installer}).code == 0;
    }

    ScratchDir tmp_;
    std::string stub_, pay_, out_;
};

TEST_F(SfxpackCli, PacksAndSaysWhatItBuilt) {
    const Result r = Pack({"--run", "setup.exe", pay_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + out_ + ": 2 files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(stub " + stub_ + ", x64, "), std::string::npos) << r.out;
    EXPECT_TRUE(Sound(out_));
    const Result list = RunSfxpack(tmp_, {"list", out_});
    EXPECT_NE(list.out.find("stub            x64\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("signature       not signed\n"), std::string::npos) << list.out;
    EXPECT_EQ(NamesIn(tmp_ / "out"), std::vector<std::string>{"setup-1.0.exe"});

    // One file reads "1 file"; --output=FILE and -- before DIR as anywhere.
    fs::remove(pay_ + "/readme.txt");
    const Result one = RunSfxpack(tmp_, {"pack", "--stub=" + stub_, "--output=" + out_, "--", pay_});
    ASSERT_EQ(one.code, 0) << one.err;
    EXPECT_NE(one.out.find(": 1 file, "), std::string::npos) << one.out;
}

// Each bad input ends with exit 1 (2 for wrong usage), a message naming the
// user's path and what is wrong, and nothing written.
TEST_F(SfxpackCli, BadInputsFailWithAClearMessage) {
    WriteText(tmp_ / "a-file", "x");
    fs::create_directories(tmp_ / "out/folder");
    std::vector<uint8_t> signedStub = test::MakeFakeStub();
    WriteLE32(signedStub.data() + 0x58 + 144, 0x600);  // the certificate table
    WriteLE32(signedStub.data() + 0x58 + 148, 16);
    WriteBytes(tmp_ / "signed.exe", signedStub);
    ASSERT_EQ(Pack({pay_}).code, 0);
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"pack", "--stub", stub_, "-o", pay_ + "/setup.exe", "--run", "setup.exe", pay_}, 1,
         "the installer " + pay_ + "/setup.exe would be written inside the folder being packed"},
        {{"pack", "--stub", stub_, "-o", "/dev/full", pay_}, 1,
         "cannot write /dev/full: it exists and is not a regular file"},
        {{"pack", "--stub", stub_, "-o", tmp_ / "out/folder", pay_}, 1,
         "cannot write " + (tmp_ / "out/folder") + ": it exists and is a folder"},
        {{"pack", "--stub", stub_, "-o", tmp_ / "nosuchdir/x.exe", pay_}, 1,
         "cannot write " + (tmp_ / "nosuchdir/x.exe") + ": its folder " + (tmp_ / "nosuchdir") +
             ": No such file or directory"},
        {{"pack", "--stub", tmp_ / "out", "-o", tmp_ / "x.exe", pay_}, 1,
         "cannot read the stub " + (tmp_ / "out") + ": Is a directory"},
        {{"pack", "--stub", tmp_ / "signed.exe", "-o", tmp_ / "x.exe", pay_}, 1,
         "is signed; packing would break its signature: pack with the unsigned stub and sign "
         "the installer after packing"},
        {{"pack", "--stub", stub_, "--arch", "x86", "-o", tmp_ / "x.exe", pay_}, 1,
         "the stub " + stub_ + " is for x64, not for --arch x86"},
        {{"pack", "--stub", stub_, "-o", tmp_ / "x.exe", tmp_ / "a-file"}, 1,
         tmp_ / "a-file" + " is not a folder"},
        {{"pack", "--stub", stub_, "-o", tmp_ / "x.exe", tmp_ / "missing"}, 1,
         "cannot read " + (tmp_ / "missing") + ": No such file or directory"},
        {{"pack", "--stub", stub_, "--strict", "--run", "install.exe", "-o", tmp_ / "x.exe", pay_},
         1, "--strict: the warnings above are failures"},
        {{"pack", "--stub", stub_, "-o", tmp_ / "x.exe", "-o", tmp_ / "y.exe", pay_}, 2,
         "--output"},
        {{"pack", "--stub", stub_, "--level", "13", "-o", tmp_ / "x.exe", pay_}, 2, "--level"},
        {{"pack", "--stub", stub_, "--bogus", "-o", tmp_ / "x.exe", pay_}, 2, "--bogus"},
        {{"pack", "--stub", stub_, pay_}, 2, "--output is required"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{"list", tmp_ / "a-file"}, 1, tmp_ / "a-file"},
    };
    for (const auto& c : cases) {
        const Result r = RunSfxpack(tmp_, c.args);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(r.code, c.code) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.err.find(".sfxpack-"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(tmp_ / "x.exe"));
    EXPECT_EQ(NamesIn(tmp_ / "out"), (std::vector<std::string>{"folder", "setup-1.0.exe"}));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // Output that cannot be written is a failure too.
    const Result full = RunSfxpack(tmp_, {"list", out_}, "", ">/dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("cannot write to the standard output: No space left on device"),
              std::string::npos)
        << full.err;
}

// As an ordinary user, a folder or file that cannot be read ends the run
// with the path and the system's reason, wherever it lies in the tree.
TEST_F(SfxpackCli, UnreadableItemsEndTheRun) {
    std::string prefix;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "root, no setpriv";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    // Everything readable and the output folder writable by that user.
    fs::permissions(tmp_.path(), fs::perms::all);
    for (char c = 'a'; c <= 'z'; ++c) WriteText(pay_ + "/" + c + ".txt", std::string(1, c));
    WriteText(pay_ + "/m-locked/inside.txt", "x");
    WriteText(pay_ + "/z-secret.bin", "secret");
    fs::permissions(tmp_ / "out", fs::perms::all);
    const struct {
        std::string locked;
        std::string message;
    } cases[] = {
        {pay_ + "/m-locked", "cannot read " + pay_ + "/m-locked: Permission denied"},
        {pay_ + "/z-secret.bin", "cannot open " + pay_ + "/z-secret.bin: Permission denied"},
    };
    for (const auto& c : cases) {
        fs::permissions(c.locked, fs::perms::none);
        const Result r = Pack({pay_}, prefix);
        fs::permissions(c.locked, fs::perms::all);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(NamesIn(tmp_ / "out").empty()) << c.locked;
    }
}

// Two packs to one output at the same time: each ends sound or fails, and
// the output is a sound installer.
TEST_F(SfxpackCli, ConcurrentPacksToOneOutputNeverMix) {
    WriteBytes(pay_ + "/big.bin", test::RandomContent(8 << 20, 7));
    WriteBytes(tmp_ / "pay2/other.bin", test::RandomContent(3 << 20, 8));
    const std::string a = Quote(kSfxpack) + " pack -q --stub " + Quote(stub_) + " -o " +
                          Quote(out_) + " " + Quote(pay_);
    const std::string b = Quote(kSfxpack) + " pack -q --stub " + Quote(stub_) + " -o " +
                          Quote(out_) + " " + Quote(tmp_ / "pay2");
    for (int round = 0; round < 3; ++round) {
        const std::string both = "(" + a + "; echo $? >" + Quote(tmp_ / "a.rc") + ") & (" + b +
                                 "; echo $? >" + Quote(tmp_ / "b.rc") + ") & wait";
        ASSERT_EQ(std::system(("sh -c " + Quote(both)).c_str()), 0);
        EXPECT_EQ(ReadText(tmp_ / "a.rc"), "0\n");
        EXPECT_EQ(ReadText(tmp_ / "b.rc"), "0\n");
        EXPECT_TRUE(Sound(out_)) << round;
        EXPECT_EQ(NamesIn(tmp_ / "out"), std::vector<std::string>{"setup-1.0.exe"});
    }
}

// SIGINT, SIGTERM and SIGHUP while packing leave no temporary file, with
// either payload method.
TEST_F(SfxpackCli, AnInterruptedPackLeavesNothing) {
    WriteBytes(pay_ + "/big.bin", test::RandomContent(48 << 20, 9));
    for (const char* method : {"--level=12", "--compression=lzma"})
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::vector<std::string> args = {kSfxpack, "pack",      "-q", "--threads", "1",
                                         method,   "--stub", stub_,
                                         "-o",      out_ + ".new", pay_};
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(&s[0]);
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Waits for the temporary file to appear, then interrupts.
        bool started = false;
        for (int i = 0; i < 2000 && !started; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            started = !NamesIn(tmp_ / "out").empty();
        }
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(started) << method;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << method << " " << sig;
        EXPECT_TRUE(NamesIn(tmp_ / "out").empty()) << method << " " << sig;
    }
}

// SOURCE_DATE_EPOCH gives every file that time, as UTC: the same bytes in
// any time zone; --time wins over it.
TEST_F(SfxpackCli, SourceDateEpochGivesTheSameBytesInEveryZone) {
    ASSERT_EQ(Pack({"-q", pay_}, "TZ=UTC0 SOURCE_DATE_EPOCH=1700000000").code, 0);
    const std::vector<uint8_t> utc = test::ReadBytes(out_);
    ASSERT_EQ(Pack({"-q", pay_}, "TZ=JST-9 SOURCE_DATE_EPOCH=1700000000").code, 0);
    EXPECT_EQ(test::ReadBytes(out_), utc);
    ASSERT_EQ(Pack({"-q", "--time", "@1700000000", pay_}, "TZ=PST8").code, 0);
    EXPECT_EQ(test::ReadBytes(out_), utc);
    EXPECT_NE(RunSfxpack(tmp_, {"list", out_}).out.find("2023-11-14 22:13:20"), std::string::npos);
    ASSERT_EQ(Pack({"-q", "--time", "2001-02-03", pay_}, "SOURCE_DATE_EPOCH=1700000000").code, 0);
    EXPECT_NE(RunSfxpack(tmp_, {"list", out_}).out.find("2001-02-03 00:00:00"), std::string::npos);
    const Result bad = Pack({"-q", pay_}, "SOURCE_DATE_EPOCH=yesterday");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("SOURCE_DATE_EPOCH=yesterday is not a time: it must be an integer"),
              std::string::npos)
        << bad.err;
}

// The checksum in the header is the one signing tools compute: osslsigncode
// names one checksum when the stored one matches its own, and calls it
// invalid otherwise (shown on a copy with the field changed).
TEST_F(SfxpackCli, TheChecksumIsWhatSigningToolsCompute) {
    if (std::system("command -v osslsigncode >/dev/null") != 0) GTEST_SKIP() << "no osslsigncode";
    ASSERT_EQ(Pack({"-q", pay_}).code, 0);
    std::vector<uint8_t> changed = test::ReadBytes(out_);
    changed[0x58 + 64] ^= 1;
    WriteBytes(tmp_ / "changed.exe", changed);
    const auto report = [&](const std::string& file) {
        const std::string text = tmp_ / "osslsigncode.txt";
        std::system(("osslsigncode verify -in " + Quote(file) + " >" + Quote(text) + " 2>&1").c_str());
        return ReadText(text);
    };
    const std::string ours = report(out_);
    EXPECT_NE(ours.find("PE checksum   : "), std::string::npos) << ours;
    EXPECT_EQ(ours.find("PE checksum   : 00000000"), std::string::npos) << ours;
    EXPECT_EQ(ours.find("invalid PE checksum"), std::string::npos) << ours;
    EXPECT_NE(report(tmp_ / "changed.exe").find("invalid PE checksum"), std::string::npos);
}

TEST_F(SfxpackCli, HelpAndVersionGoToStdout) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"help"}, {"help", "pack"}, {"pack", "--help"}}) {
        const Result r = RunSfxpack(tmp_, args);
        EXPECT_EQ(r.code, 0) << args.back();
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    EXPECT_NE(RunSfxpack(tmp_, {"help", "pack"}).out.find("--exclude"), std::string::npos);
    const Result v = RunSfxpack(tmp_, {"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("sfxpack " SFX_PROJECT_VERSION " (installer format 6, deflate by "),
              std::string::npos)
        << v.out;
    EXPECT_EQ(RunSfxpack(tmp_, {}).code, 2);
}

// What a release pipeline meets: each case is the pack options (and the
// environment) with the exit code, a text stderr must hold (or must not,
// after "!") and a text stdout must hold.
TEST_F(SfxpackCli, PipelineInputsGiveTheirOutcome) {
    WriteBytes(stub_, MakeAlignedStub());  // takes an identity
    fs::create_directories(pay_ + "/bin");
    WriteText(pay_ + "/bin/tool.dll", "tool");
    const struct {
        std::vector<std::string> args;
        std::string environment;
        int code;
        std::string err, out;
    } cases[] = {
        // Versions of one to four numbers.
        {{"--product-version", "1.2", "--file-version", "7"}, "", 0, "", "wrote "},
        // SOURCE_DATE_EPOCH is an integer; outside the format's years it is
        // clamped with a note, which -q hides.
        {{}, "SOURCE_DATE_EPOCH=@1700000000", 1,
         "SOURCE_DATE_EPOCH=@1700000000 is not a time: it must be an integer, the seconds since "
         "1970-01-01 00:00:00 UTC",
         ""},
        {{}, "SOURCE_DATE_EPOCH=2024-01-01", 1, "it must be an integer", ""},
        {{}, "SOURCE_DATE_EPOCH=0", 0,
         "note: SOURCE_DATE_EPOCH=0 lies before 1980, outside the years an installer can hold: "
         "every file gets 1980-01-01 00:00:00",
         "wrote "},
        {{}, "SOURCE_DATE_EPOCH=-5", 0, "every file gets 1980-01-01 00:00:00", ""},
        {{}, "SOURCE_DATE_EPOCH=99999999999999999999", 0,
         "lies after 2107, outside the years an installer can hold: every file gets "
         "2107-12-31 23:59:58",
         ""},
        {{"-q"}, "SOURCE_DATE_EPOCH=0", 0, "!note:", ""},
        // The password note is a note: -q hides it.
        {{"--password", "geheim"}, "", 0, "note: the password is no protection", ""},
        {{"-q", "--password", "geheim"}, "", 0, "!note:", ""},
        // A setup program the installer cannot start is refused.
        {{"--run", "\"My Setup\\setup.exe\""}, "", 1,
         "the installer could not start the setup command \"My Setup\\setup.exe\": the part up "
         "to the first blank names the program as it is: quotes do not group a path with blanks",
         ""},
        {{"--run", "C:\\setup.exe"}, "", 1, "a drive or a colon names no file there", ""},
        // An exclude pattern that matches nothing is a warning, a failure
        // when strict; patterns match in any letter case, "DIR/" folders.
        {{"--exclude", "bin/*.pdb"}, "", 0,
         "warning: the exclude pattern bin/*.pdb matches nothing below " + pay_, ""},
        {{"--strict", "--run", "setup.exe", "--exclude", "*.pdb"}, "", 1,
         "--strict: the warnings above are failures", ""},
        {{"--strict", "--run", "setup.exe", "--exclude", "*.DLL"}, "", 0, "!warning", ""},
        {{"--strict", "--run", "setup.exe", "--exclude", "bin/"}, "", 0, "!warning", ""},
        {{"--exclude", "setup.exe/"}, "", 0, "the exclude pattern setup.exe/ matches nothing", ""},
        // A dry run checks and says what it would pack, and writes nothing.
        {{"--dry-run", "--run", "setup.exe"}, "", 0, "",
         "dry run: would write " + out_ + ": 3 files, "},
        {{"--dry-run", "--strict", "--run", "install.exe"}, "", 1,
         "--strict: the warnings above are failures", ""},
    };
    for (const auto& c : cases) {
        fs::remove(out_);
        const Result r = Pack([&] {
            std::vector<std::string> args = c.args;
            args.push_back(pay_);
            return args;
        }(), c.environment);
        std::string shown = c.environment;
        for (const std::string& a : c.args) shown += " " + a;
        EXPECT_EQ(r.code, c.code) << shown << "\n" << r.err;
        if (!c.err.empty() && c.err[0] == '!') {
            EXPECT_EQ(r.err.find(c.err.substr(1)), std::string::npos) << shown << "\n" << r.err;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << "\n" << r.err;
        }
        EXPECT_NE(r.out.find(c.out), std::string::npos) << shown << "\n" << r.out;
        const bool dry = std::find(c.args.begin(), c.args.end(), "--dry-run") != c.args.end();
        EXPECT_EQ(fs::exists(out_), c.code == 0 && !dry) << shown;
    }
}

// What --exclude leaves out, and the names of a dry run: "bin/" is every
// folder named bin (not a file of that name), letters match in any case.
TEST_F(SfxpackCli, ExcludesMatchFoldersAndAnyCase) {
    WriteText(pay_ + "/bin/tool.dll", "tool");
    WriteText(pay_ + "/docs/bin/old.txt", "old");
    WriteText(pay_ + "/docs/bin.txt", "a file");
    WriteText(pay_ + "/App.PDB", "symbols");
    const Result r = Pack({"--dry-run", "--exclude", "bin/", "--exclude", "*.pdb", pay_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("3 files"), std::string::npos) << r.out;
    for (const char* name : {"  docs\\bin.txt\n", "  readme.txt\n", "  setup.exe\n"}) {
        EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
    }
    for (const char* name : {"tool.dll", "old.txt", "App.PDB"}) {
        EXPECT_EQ(r.out.find(name), std::string::npos) << name << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("        5000  setup.exe\n"), std::string::npos) << r.out;
}

// An empty folder is not in the installer: a note, a failure when strict.
// Files dated before 1980 get 1980-01-01, with a note.
TEST_F(SfxpackCli, EmptyFoldersAndOldFilesAreNoted) {
    fs::create_directories(pay_ + "/logs/empty");
    const Result noted = Pack({"--run", "setup.exe", pay_});
    EXPECT_EQ(noted.code, 0) << noted.err;
    EXPECT_NE(noted.err.find("note: the folder " + pay_ + "/logs/empty is empty; the installer "
                             "holds files only, so it will not be created"),
              std::string::npos)
        << noted.err;
    const Result strict = Pack({"--strict", "--run", "setup.exe", pay_});
    EXPECT_EQ(strict.code, 1);
    EXPECT_NE(strict.err.find("warning: the folder " + pay_ + "/logs/empty is empty"),
              std::string::npos)
        << strict.err;
    fs::remove_all(pay_ + "/logs");

    ASSERT_EQ(std::system(("touch -d '1970-01-02 00:00:00' " + Quote(pay_ + "/readme.txt")).c_str()), 0);
    const Result old = Pack({"--run", "setup.exe", pay_});
    EXPECT_EQ(old.code, 0) << old.err;
    EXPECT_NE(old.err.find("note: 1 file is dated before 1980, outside the years an installer "
                           "can hold: it gets 1980-01-01 00:00:00"),
              std::string::npos)
        << old.err;
    EXPECT_NE(RunSfxpack(tmp_, {"list", out_}).out.find("1980-01-01 00:00:00"), std::string::npos);
    // With a time for every file, the files' own do not matter.
    const Result fixed = Pack({"--time", "2001-01-01", pay_});
    EXPECT_EQ(fixed.err.find("dated before 1980"), std::string::npos) << fixed.err;
}

// Version texts are UTF-16 whatever --codepage says: any character works.
TEST_F(SfxpackCli, VersionTextsTakeAnyCharacter) {
    WriteBytes(stub_, MakeAlignedStub());
    const std::string copyright = "\xc2\xa9 2026 \xce\xa9mega \xe6\x97\xa5\xe6\x9c\xac";
    const Result r = Pack({"--copyright", copyright, "--product-version", "2.1", pay_});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string list = RunSfxpack(tmp_, {"list", out_}).out;
    EXPECT_NE(list.find(copyright), std::string::npos) << list;
    EXPECT_NE(list.find("product version 2.1.0.0"), std::string::npos) << list;
    EXPECT_NE(list.find("ProductVersion    2.1"), std::string::npos) << list;
}

// The depfile names the installer and every input, escaped for Make: the
// stub, each folder walked and each packed file.
TEST_F(SfxpackCli, TheDepfileNamesEveryInput) {
    WriteText(pay_ + "/my docs/read me#1.txt", "x");
    const std::string depfile = tmp_ / "out/setup.d";
    const Result r = Pack({"-q", "--depfile", depfile, pay_});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = ReadText(depfile);
    const auto word = [](std::string path) {
        std::string escaped;
        for (char c : path) escaped += (c == ' ' || c == '#') ? std::string("\\") + c : std::string(1, c);
        return escaped;
    };
    EXPECT_EQ(text.find(out_ + ":"), 0u) << text;
    for (const std::string& input :
         {stub_, pay_, pay_ + "/setup.exe", pay_ + "/readme.txt", pay_ + "/my docs",
          pay_ + "/my docs/read me#1.txt"}) {
        EXPECT_NE(text.find(" \\\n  " + word(input)), std::string::npos) << input << "\n" << text;
        EXPECT_NE(text.find("\n" + word(input) + ":\n"), std::string::npos) << input;
    }
    // A dry run writes no depfile either.
    fs::remove(depfile);
    EXPECT_EQ(Pack({"-q", "--dry-run", "--depfile", depfile, pay_}).code, 0);
    EXPECT_FALSE(fs::exists(depfile));
}

// The system's reason for what cannot be read or written.
TEST_F(SfxpackCli, SystemReasonsAreNamed) {
    ASSERT_EQ(Pack({"-q", pay_}).code, 0);
    const Result missing = RunSfxpack(tmp_, {"verify", tmp_ / "missing.exe"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot open " + (tmp_ / "missing.exe") +
                               ": No such file or directory"),
              std::string::npos)
        << missing.err;
    // A file size limit stands in for a full disk: the write fails with the
    // system's reason, and the partly written file is removed.
    const Result full = RunSfxpack(tmp_, {"extract", out_, tmp_ / "x"}, "ulimit -f 2; trap '' XFSZ;");
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("cannot write " + (tmp_ / "x") + "/setup.exe: File too large"),
              std::string::npos)
        << full.err;
    EXPECT_FALSE(fs::exists(tmp_ / "x/setup.exe"));
}

// The documented CMake rule (tests/depfile) under Ninja and Make: touching,
// adding and removing a staged file repacks; a second build does nothing
// (tools/check-depfile says where CMake's Makefile generator differs).
TEST_F(SfxpackCli, BuildSystemsRepackWhenAnInputChanges) {
    if (std::system("command -v ninja >/dev/null && command -v make >/dev/null") != 0) {
        GTEST_SKIP() << "no ninja or make";
    }
    const std::string log = tmp_ / "check-depfile.txt";
    const int status = std::system((Quote(SFX_SOURCE_DIR "/tools/check-depfile") + " " +
                                    Quote(kSfxpack) + " " + Quote(stub_) + " >" + Quote(log) +
                                    " 2>&1")
                                       .c_str());
    EXPECT_EQ(status, 0) << ReadText(log);
}

// verify --json: one document that parses, with the values the text shows;
// not sound, the fault and exit 1.
TEST_F(SfxpackCli, VerifyJsonCarriesTheValues) {
    ASSERT_EQ(Pack({"-q", pay_}).code, 0);
    const Result r = RunSfxpack(tmp_, {"verify", "--json", out_});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["installer"], out_);
    EXPECT_EQ(doc["sound"], true);
    EXPECT_TRUE(doc["fault"].is_null());
    EXPECT_EQ(doc["architecture"], "x64");
    EXPECT_EQ(doc["records"], 2);
    EXPECT_EQ(doc["expanded_bytes"], 5000 + 7);
    EXPECT_EQ(doc["file_size"], static_cast<int64_t>(fs::file_size(out_)));
    EXPECT_EQ(doc["signed"], false);
    EXPECT_EQ(doc["signature"], "not signed");
    const std::string text = RunSfxpack(tmp_, {"verify", out_}).out;
    EXPECT_NE(text.find("sound: 2 records (x64 stub), 5007 bytes expanded"), std::string::npos);

    std::vector<uint8_t> bytes = test::ReadBytes(out_);
    bytes.resize(bytes.size() - 10);
    WriteBytes(tmp_ / "cut.exe", bytes);
    const Result cut = RunSfxpack(tmp_, {"verify", "--json", tmp_ / "cut.exe"});
    EXPECT_EQ(cut.code, 1);
    const nlohmann::json fault = nlohmann::json::parse(cut.out);
    EXPECT_EQ(fault["sound"], false);
    ASSERT_TRUE(fault["fault"].is_string());
    EXPECT_FALSE(fault["fault"].get<std::string>().empty());
    EXPECT_FALSE(fault.contains("records"));
}

// The CRC-32 of ZIP and PNG, bit by bit.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

// list --json carries what the text shows, from the same reading: each
// record's line is made again from the JSON and found in the text; an
// installer with an identity and a password shows them; a damaged one keeps
// what was read before the fault, with the fault's record and offset, and
// exits 1 as the text does.
TEST_F(SfxpackCli, ListJsonCarriesWhatTheTextShows) {
    WriteBytes(stub_, MakeAlignedStub());  // takes an identity
    ASSERT_EQ(Pack({"-q", "--run", "setup.exe /S", "--title", "Demo", pay_}).code, 0);
    const std::string plain = out_;
    out_ = tmp_ / "out/identity.exe";
    ASSERT_EQ(Pack({"-q", "--password", "geheim", "--product-version", "2.1", "--company",
                    "\xc3\x9f Co", "--elevation", "require-administrator", pay_})
                  .code,
              0);
    const std::string identity = out_;

    for (const std::string& installer : {plain, identity}) {
        SCOPED_TRACE(installer);
        const Result text = RunSfxpack(tmp_, {"list", installer});
        const Result r = RunSfxpack(tmp_, {"list", "--json", installer});
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["installer"], installer);
        EXPECT_EQ(doc["complete"], true);
        EXPECT_TRUE(doc["fault"].is_null());
        EXPECT_EQ(doc["file_size"], static_cast<int64_t>(fs::file_size(installer)));
        EXPECT_EQ(doc["architecture"], "x64");
        EXPECT_EQ(doc["settings"]["record_count"], 2);
        EXPECT_EQ(doc["signed"], false);
        EXPECT_EQ(doc["signature"], "not signed");
        const nlohmann::json& records = doc["records"];
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]["name"], "readme.txt");
        EXPECT_EQ(records[0]["size"], 7);
        EXPECT_EQ(records[0]["crc32"], Hex8(Crc32("read me")));
        EXPECT_EQ(records[1]["name"], "setup.exe");
        EXPECT_EQ(records[1]["size"], 5000);
        EXPECT_EQ(doc["total_size"], 5007);
        uint64_t packed = 0;
        for (const nlohmann::json& rec : records) {
            char line[200];
            std::snprintf(line, sizeof line, "%10llu %10llu  %-7s  %-19s  %s  %s\n",
                          rec["size"].get<unsigned long long>(),
                          rec["packed_size"].get<unsigned long long>(),
                          rec["method"].get<std::string>().c_str(),
                          rec["time"].get<std::string>().c_str(),
                          rec["crc32"].get<std::string>().c_str(),
                          rec["name"].get<std::string>().c_str());
            EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
            packed += rec["packed_size"].get<uint64_t>();
        }
        EXPECT_EQ(doc["total_packed_size"], packed);
        // Records follow each other from the payload's offset.
        EXPECT_EQ(records[0]["offset"], doc["settings"]["payload_offset"]);
        EXPECT_GT(records[1]["offset"].get<int64_t>(), records[0]["offset"].get<int64_t>());
        EXPECT_LE(doc["payload_end"].get<int64_t>(), doc["file_size"].get<int64_t>());
    }

    const nlohmann::json a = nlohmann::json::parse(RunSfxpack(tmp_, {"list", "--json", plain}).out);
    EXPECT_EQ(a["settings"]["setup_command"], "setup.exe /S");
    EXPECT_EQ(a["settings"]["product_title"], "Demo");
    EXPECT_EQ(a["settings"]["password_set"], false);
    EXPECT_TRUE(a["identity"]["file_version"].is_null());
    const nlohmann::json b = nlohmann::json::parse(RunSfxpack(tmp_, {"list", "--json", identity}).out);
    EXPECT_EQ(b["settings"]["password_set"], true);
    EXPECT_EQ(b["settings"].dump().find("geheim"), std::string::npos);
    EXPECT_EQ(b["identity"]["product_version"], "2.1.0.0");
    EXPECT_EQ(b["identity"]["version_strings"]["CompanyName"], "\xc3\x9f Co");
    EXPECT_EQ(b["identity"]["execution_level"], "requireAdministrator");

    // Damage: what is read before the fault stays, the fault names its place.
    const std::vector<uint8_t> good = test::ReadBytes(plain);
    const int64_t second = a["records"][1]["offset"];
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 10);
    std::vector<uint8_t> noName = good;
    WriteLE32(noName.data() + second, 0);  // NameLength 0
    const struct {
        std::string file;
        std::vector<uint8_t> bytes;
        std::string message;
        int record;          // 0: none
        int64_t offset;
        size_t recordsRead;  // -1: no records key
    } damaged[] = {
        {"cut.exe", cut, "(a truncated download?)", 0, static_cast<int64_t>(cut.size()),
         static_cast<size_t>(-1)},
        {"noname.exe", noName, "record 2 at offset " + std::to_string(second) + ": NameLength is 0",
         2, second, 1},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.file);
        WriteBytes(tmp_ / d.file, d.bytes);
        const Result r = RunSfxpack(tmp_, {"list", "--json", tmp_ / d.file});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(RunSfxpack(tmp_, {"list", tmp_ / d.file}).code, 1);
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["complete"], false);
        EXPECT_EQ(doc["settings"]["record_count"], 2);
        const std::string message = doc["fault"]["message"];
        EXPECT_NE(message.find(d.message), std::string::npos) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(doc["fault"]["record"], d.record ? nlohmann::json(d.record) : nlohmann::json());
        EXPECT_TRUE(doc["fault"]["name"].is_null());
        EXPECT_EQ(doc["fault"]["offset"], d.offset);
        if (d.recordsRead == static_cast<size_t>(-1)) {
            EXPECT_FALSE(doc.contains("records"));
        } else {
            ASSERT_EQ(doc["records"].size(), d.recordsRead);
            EXPECT_EQ(doc["records"][0]["name"], "readme.txt");
        }
        EXPECT_FALSE(doc.contains("signature"));
    }
    // Not an installer at all: the message and nothing read.
    const Result none = RunSfxpack(tmp_, {"list", "--json", tmp_ / "missing.exe"});
    EXPECT_EQ(none.code, 1);
    const nlohmann::json missing = nlohmann::json::parse(none.out);
    EXPECT_NE(missing["fault"]["message"].get<std::string>().find("No such file"), std::string::npos);
    EXPECT_FALSE(missing.contains("file_size"));
}

// Packing warns about a setup command whose blank cuts a packed name in two
// and about names too long for a typical working folder: exit 0 with the
// warning, exit 1 and nothing written under --strict.
TEST_F(SfxpackCli, SetupCommandsWithBlanksAndLongNamesAreWarnedAbout) {
    const std::string setup = tmp_ / "setup";
    WriteText(setup + "/My Setup/setup.exe", "x");
    const std::string deep = tmp_ / "deep";
    const std::string longName = std::string(100, 'a') + "/" + std::string(101, 'b') + ".txt";
    WriteText(deep + "/" + longName, "x");
    WriteText(deep + "/setup.exe", "x");
    const struct {
        std::vector<std::string> args;
        std::string warning;
    } cases[] = {
        {{"--run", "My Setup\\setup.exe", setup},
         "warning: the setup command My Setup\\setup.exe names the packed file "
         "My Setup\\setup.exe with a blank in it, but the installer starts the part up to the "
         "first blank: Windows looks for My.exe in the extraction folder and hands it "
         "Setup\\setup.exe as arguments"},
        {{"--run", "setup.exe", deep},
         "warning: " + std::string(100, 'a') + "\\" + std::string(101, 'b') +
             ".txt is 206 bytes long; a name may take 201 bytes as UTF-8 below a user's working "
             "folder such as C:\\Users\\<20 characters>\\AppData\\Local\\Temp\\~EXB0000\\ (58 "
             "bytes), so that the path stays within 259 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        fs::remove(out_);
        const Result r = Pack(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(out_));
        fs::remove(out_);
        std::vector<std::string> strict = c.args;
        strict.insert(strict.begin(), "--strict");
        const Result s = Pack(strict);
        EXPECT_EQ(s.code, 1);
        EXPECT_NE(s.err.find(c.warning), std::string::npos) << s.err;
        EXPECT_NE(s.err.find("--strict: the warnings above are failures"), std::string::npos);
        EXPECT_FALSE(fs::exists(out_));
    }
}

// verify --json places each warning and the fault: its record (number and
// name, when read) and the byte offset in the file.
TEST_F(SfxpackCli, VerifyJsonPlacesEachFault) {
    ASSERT_EQ(Pack({"-q", "--run", "setup.exe", pay_}).code, 0);
    const nlohmann::json list = nlohmann::json::parse(RunSfxpack(tmp_, {"list", "--json", out_}).out);
    ASSERT_EQ(list["records"][0]["name"], "readme.txt");
    const int64_t first = list["records"][0]["offset"], second = list["records"][1]["offset"];
    const int64_t firstData = first + 4 + 10 + 8, secondTime = second + 4 + 9;
    const std::vector<uint8_t> good = test::ReadBytes(out_);
    const auto changed = [&](const std::function<void(std::vector<uint8_t>*)>& change) {
        std::vector<uint8_t> bytes = good;
        change(&bytes);
        return bytes;
    };
    const nlohmann::json none;
    const struct {
        std::string file;
        std::vector<uint8_t> bytes;
        int code;
        std::string severity, message;
        nlohmann::json record, name;
        int64_t from, to;  // the offset lies in [from, to]
    } cases[] = {
        {"cut.exe", changed([](std::vector<uint8_t>* b) { b->resize(b->size() - 10); }), 1,
         "error", "(a truncated download?)", none, none,
         static_cast<int64_t>(good.size()) - 10, static_cast<int64_t>(good.size()) - 10},
        {"noname.exe", changed([&](std::vector<uint8_t>* b) { WriteLE32(b->data() + second, 0); }),
         1, "error", "record 2 at offset " + std::to_string(second) + ": NameLength is 0", 2, none,
         second, second},
        {"header.exe", changed([&](std::vector<uint8_t>* b) { (*b)[firstData] ^= 0xFF; }), 1,
         "error", "record 1 (readme.txt) at offset " + std::to_string(first) + ": its archive",
         1, "readme.txt", firstData, second - 1},
        // Month 13: a warning, and the installer is sound.
        {"month.exe",
         changed([&](std::vector<uint8_t>* b) { WriteLE32(b->data() + secondTime, 13 << 5 | 1); }),
         0, "warning", "is no valid date and time", 2, "setup.exe", secondTime, secondTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(tmp_ / c.file, c.bytes);
        const Result r = RunSfxpack(tmp_, {"verify", "--json", tmp_ / c.file});
        EXPECT_EQ(r.code, c.code) << r.err;
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        ASSERT_EQ(doc["faults"].size(), 1u) << doc.dump();
        const nlohmann::json& f = doc["faults"][0];
        EXPECT_EQ(f["severity"], c.severity);
        const std::string message = f["message"];
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(c.code == 0 ? doc["warnings"][0] : doc["fault"], message);
        EXPECT_EQ(f["record"], c.record);
        EXPECT_EQ(f["name"], c.name);
        ASSERT_TRUE(f["offset"].is_number()) << doc.dump();
        EXPECT_GE(f["offset"].get<int64_t>(), c.from);
        EXPECT_LE(f["offset"].get<int64_t>(), c.to);
    }
    const nlohmann::json sound =
        nlohmann::json::parse(RunSfxpack(tmp_, {"verify", "--json", out_}).out);
    EXPECT_TRUE(sound["faults"].empty());
}

// --language and --texts: every wrong list, key or text is refused before
// anything is written, with a message naming the option, the file's line
// and key, or the key and the language.
TEST_F(SfxpackCli, LanguagesAndTextsAreRefusedWithTheKeyNamed) {
    WriteBytes(tmp_ / "texts-stub.exe", MakeStubWithTexts());
    const struct {
        std::vector<std::string> options;
        std::string file;  // the texts file's content, when given
        int code;
        std::string message;
    } cases[] = {
        {{"--language", "de,xx"}, "", 2,
         "\"xx\" is not a language sfxpack offers; it offers nl, en, de, fr, es"},
        {{"--language", "de,en,de"}, "", 2, "de is given twice"},
        {{"--language", ""}, "", 2, "holds an empty language"},
        {{}, "progres_text = Bitte warten\n", 1, "line 1: \"progres_text\" is no key"},
        {{}, "# MyApp\n\nextract_failed = Fehler %s\n", 1,
         "line 3: the text of extract_failed must hold %d, as the text it replaces, in that "
         "order; it holds %s"},
        {{}, "confirm_install = %s installieren? %n\n", 1,
         "line 1: the text of confirm_install holds \"%n\", which the installer would pass to "
         "its formatting function; it may hold %s"},
        {{}, "bad_format = " + std::string(128, 'x') + "\n", 1,
         "line 1: the text of bad_format is 128 bytes long in UTF-8; a text holds at most 127"},
        {{"--language", "de"}, "[de]\ncaption = Łódź Setup\n", 1,
         "the text of caption for German (de) holds the character U+0141 (\"Ł\"), which code "
         "page 1252 cannot carry"},
        {{"--language", "de,en"}, "[fr]\ncaption = Installation\n", 1,
         "it has a section [fr], but fr is not among the installer's languages"},
        {{"--language", "de"}, "[xx]\ncaption = x\n", 1, "[xx] is not a language"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"pack", "--stub", tmp_ / "texts-stub.exe", "-o",
                                          tmp_ / "x.exe"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (!c.file.empty()) {
            WriteText(tmp_ / "texts.txt", c.file);
            args.insert(args.end(), {"--texts", tmp_ / "texts.txt"});
        }
        args.push_back(pay_);
        const Result r = RunSfxpack(tmp_, args);
        EXPECT_EQ(r.code, c.code) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (!c.file.empty() && c.code == 1) {
            EXPECT_NE(r.err.find("--texts: " + (tmp_ / "texts.txt")), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(tmp_ / "x.exe"));
    const Result missing = Pack({"--texts", tmp_ / "none.txt", pay_});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("the texts file " + (tmp_ / "none.txt") +
                               ": No such file or directory"),
              std::string::npos)
        << missing.err;
}

// sfxpack texts prints a complete file that packs as it stands; list shows
// the languages; without --language and --texts (or with the stub's own
// Dutch) the installer is the one of before, byte for byte; the depfile
// names the texts file.
TEST_F(SfxpackCli, TextsFilesLanguagesAndTheListAgree) {
    stub_ = tmp_ / "texts-stub.exe";
    WriteBytes(stub_, MakeStubWithTexts());
    const Result english = RunSfxpack(tmp_, {"texts", "--language", "en"});
    ASSERT_EQ(english.code, 0) << english.err;
    EXPECT_EQ(english.out, texts::WriteTextsFile(*texts::FindLanguage("en")));
    const Result dutch = RunSfxpack(tmp_, {"texts"});
    ASSERT_EQ(dutch.code, 0) << dutch.err;
    EXPECT_EQ(dutch.out, texts::WriteTextsFile(texts::StubLanguage()));
    const Result unknown = RunSfxpack(tmp_, {"texts", "--language", "it"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("\"it\" is not a language sfxpack offers; it offers nl, en, de, "
                               "fr, es"),
              std::string::npos)
        << unknown.err;

    WriteText(tmp_ / "en.txt", english.out);
    const std::string depfile = tmp_ / "out/setup.d";
    Result r = Pack({"-q", "--time", "2026-01-01", "--language", "en,de", "--texts",
                     tmp_ / "en.txt", "--depfile", depfile, pay_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(ReadText(depfile).find(" \\\n  " + (tmp_ / "en.txt")), std::string::npos)
        << ReadText(depfile);
    Result list = RunSfxpack(tmp_, {"list", out_});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("languages       en, de (the first where the user's language is "
                            "not among them)\n"),
              std::string::npos)
        << list.out;
    const nlohmann::json doc = nlohmann::json::parse(RunSfxpack(tmp_, {"list", "--json", out_}).out);
    EXPECT_EQ(doc["identity"]["languages"], nlohmann::json({"en", "de"}));
    EXPECT_EQ(doc["identity"]["languages_ordered"], true);
    EXPECT_TRUE(Sound(out_));

    ASSERT_EQ(Pack({"-q", "--time", "2026-01-01", pay_}).code, 0);
    const std::vector<uint8_t> plain = ReadBytes(out_);
    list = RunSfxpack(tmp_, {"list", out_});
    EXPECT_NE(list.out.find("languages       nl\n"), std::string::npos) << list.out;
    ASSERT_EQ(Pack({"-q", "--time", "2026-01-01", "--language", "nl", pay_}).code, 0);
    EXPECT_EQ(ReadBytes(out_), plain);
    WriteText(tmp_ / "nl.txt", dutch.out);
    ASSERT_EQ(Pack({"-q", "--time", "2026-01-01", "--texts", tmp_ / "nl.txt", pay_}).code, 0);
    EXPECT_EQ(ReadBytes(out_), plain);
}

// --compression lzma: the solid payload packed, listed, verified and
// extracted by the same program; reproducible whatever --threads; the
// options that are deflate's refused as wrong usage; damage refused by
// verify, naming where it lies.
class SfxpackLzma : public SfxpackCli {
protected:
    void SetUp() override {
        SfxpackCli::SetUp();
        // A PE image (the fake stub) goes to the filtered stream, twice
        // (the copy is stored once), with text, an empty file and a folder.
        WriteBytes(pay_ + "/bin/tool.exe", test::MakeFakeStub());
        WriteBytes(pay_ + "/bin/copy of tool.exe", test::MakeFakeStub());
        std::string text;
        for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i % 97) + " of the manual\n";
        WriteText(pay_ + "/doc/manual.txt", text);
        WriteText(pay_ + "/doc/empty.txt", "");
    }
    Result PackLzma(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"-q", "--compression", "lzma"});
        return Pack(extra, "SOURCE_DATE_EPOCH=1700000000");
    }
};

TEST_F(SfxpackLzma, PacksListsVerifiesAndExtractsTheSameFiles) {
    ASSERT_EQ(PackLzma({"--threads", "1", pay_}).code, 0);
    const std::vector<uint8_t> one = test::ReadBytes(out_);
    const Result two = PackLzma({"--threads", "2", pay_});
    ASSERT_EQ(two.code, 0) << two.err;
    EXPECT_EQ(test::ReadBytes(out_), one);
    const std::vector<uint8_t> deflated = (Pack({"-q", pay_}, "SOURCE_DATE_EPOCH=1700000000"), test::ReadBytes(out_));
    ASSERT_EQ(PackLzma({pay_}).code, 0);
    EXPECT_LT(test::ReadBytes(out_).size(), deflated.size());

    const Result list = RunSfxpack(tmp_, {"list", out_});
    ASSERT_EQ(list.code, 0) << list.err;
    for (const std::string& line :
         {std::string("compression     lzma, solid"), std::string("lzma+x86  2023-11-14 22:13:20  ---A"),
          std::string("copy      2023-11-14 22:13:20"), std::string("bin\\copy of tool.exe"),
          std::string("doc\\empty.txt"), std::string("6 files, "),
          std::string("signature       not signed")}) {
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
    }
    const Result listJson = RunSfxpack(tmp_, {"list", "--json", out_});
    ASSERT_EQ(listJson.code, 0) << listJson.err;
    const nlohmann::json listed = nlohmann::json::parse(listJson.out);
    EXPECT_EQ(listed["compression"], "lzma");
    ASSERT_EQ(listed["records"].size(), 6u);
    ASSERT_EQ(listed["streams"].size(), 2u);
    uint64_t unpacked = 0;
    std::set<std::string> methods;
    for (const nlohmann::json& r : listed["records"]) {
        methods.insert(r["method"].get<std::string>());
        EXPECT_TRUE(r["offset"].is_null());
        EXPECT_TRUE(r["attributes"].is_number());
        if (r["method"] != "copy") unpacked += r["size"].get<uint64_t>();
    }
    EXPECT_EQ(methods, (std::set<std::string>{"lzma+x86", "lzma", "copy"}));
    EXPECT_EQ(unpacked, listed["streams"][0]["unpacked_size"].get<uint64_t>() +
                            listed["streams"][1]["unpacked_size"].get<uint64_t>());
    EXPECT_EQ(listed["payload_end"].get<int64_t>(),
              listed["settings"]["payload_offset"].get<int64_t>() +
                  listed["total_packed_size"].get<int64_t>());
    const Result verify = RunSfxpack(tmp_, {"verify", "--json", out_});
    ASSERT_EQ(verify.code, 0) << verify.err << verify.out;
    const nlohmann::json doc = nlohmann::json::parse(verify.out);
    EXPECT_EQ(doc["records"], 6);

    const Result extract = RunSfxpack(tmp_, {"extract", out_, tmp_ / "x"});
    ASSERT_EQ(extract.code, 0) << extract.err;
    for (const char* name : {"setup.exe", "readme.txt", "bin/tool.exe", "bin/copy of tool.exe",
                             "doc/manual.txt", "doc/empty.txt"}) {
        EXPECT_EQ(test::ReadBytes(tmp_ / (std::string("x/") + name)), test::ReadBytes(pay_ + "/" + name)) << name;
    }
    // The files' time is the installer's, as local time (here UTC).
    const Result utc = RunSfxpack(tmp_, {"extract", out_, tmp_ / "y"}, "TZ=UTC0");
    ASSERT_EQ(utc.code, 0) << utc.err;
    struct stat st = {};
    ASSERT_EQ(stat((tmp_ / "y/bin/copy of tool.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1700000000);
}

// A copy of a large file is written alongside its original (memory stays
// bounded), a copy of a small one from the original's bytes held in memory:
// both come out whole, each with the installer's time.
TEST_F(SfxpackLzma, CopiesOfLargeAndSmallFilesComeOutWhole) {
    std::string large;
    for (int i = 0; large.size() < (17u << 20); ++i) large += "block " + std::to_string(i % 5000) + " of data\n";
    WriteText(pay_ + "/data/large.bin", large);
    WriteText(pay_ + "/data/again/large.bin", large);
    WriteText(pay_ + "/more/large copy.bin", large);
    ASSERT_EQ(PackLzma({pay_}).code, 0);
    const Result list = RunSfxpack(tmp_, {"list", out_});
    ASSERT_EQ(list.code, 0) << list.err;
    // Each large file is stored once.
    size_t copies = 0;
    for (size_t at = list.out.find("copy      "); at != std::string::npos; at = list.out.find("copy      ", at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, 3u) << list.out;
    const Result extract = RunSfxpack(tmp_, {"extract", out_, tmp_ / "x"}, "TZ=UTC0");
    ASSERT_EQ(extract.code, 0) << extract.err;
    for (const char* name : {"data/large.bin", "data/again/large.bin", "more/large copy.bin", "bin/tool.exe",
                             "bin/copy of tool.exe"}) {
        EXPECT_TRUE(test::ReadBytes(tmp_ / (std::string("x/") + name)) == test::ReadBytes(pay_ + "/" + name))
            << name;
        struct stat st = {};
        ASSERT_EQ(stat((tmp_ / (std::string("x/") + name)).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mtime, 1700000000) << name;
    }
}

TEST_F(SfxpackLzma, DeflateOptionsAreWrongUsageAndDryRunsWriteNothing) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--level", "9"}, std::vector<std::string>{"--store"}}) {
        std::vector<std::string> args = extra;
        args.push_back(pay_);
        const Result r = PackLzma(args);
        EXPECT_EQ(r.code, 2) << extra[0];
        EXPECT_NE(r.err.find(extra[0] + " is deflate's"), std::string::npos) << r.err;
    }
    const Result bad = Pack({"--compression", "zstd", pay_});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--compression"), std::string::npos) << bad.err;
    const std::string depfile = tmp_ / "out/setup.d";
    const Result dry = PackLzma({"--dry-run", "--depfile", depfile, pay_});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("dry run: would write"), std::string::npos) << dry.out;
    EXPECT_TRUE(NamesIn(tmp_ / "out").empty());
    ASSERT_EQ(PackLzma({"--depfile", depfile, pay_}).code, 0);
    EXPECT_NE(ReadText(depfile).find(pay_ + "/bin/copy\\ of\\ tool.exe"), std::string::npos);
}

// Damage anywhere behind the block is refused, and the fault says where.
TEST_F(SfxpackLzma, VerifyRefusesADamagedInstaller) {
    ASSERT_EQ(PackLzma({pay_}).code, 0);
    const std::vector<uint8_t> good = test::ReadBytes(out_);
    // The payload starts behind the stub.
    const size_t payload = test::MakeFakeStub().size();
    ASSERT_EQ(std::string(good.begin() + payload, good.begin() + payload + 4), "SFXS");
    const struct {
        const char* what;
        size_t at;  // from the payload's start; the file is cut there when cut
        bool cut;
        const char* fault;
    } cases[] = {
        {"a table byte", 60, false, "its head or table is damaged"},
        {"a stream byte", (good.size() - payload) / 2, false, "entry "},
        {"the last byte", good.size() - payload - 1, false, "stream "},
        {"a cut copy", good.size() - payload - 100, true, "ExpectedFileSize"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.cut) {
            bad.resize(payload + c.at);
        } else {
            bad[payload + c.at] ^= 0x55;
        }
        WriteBytes(tmp_ / "bad.exe", bad);
        const Result r = RunSfxpack(tmp_, {"verify", tmp_ / "bad.exe"});
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << c.what << "\n" << r.err;
        const Result x = RunSfxpack(tmp_, {"extract", tmp_ / "bad.exe", tmp_ / "bad"});
        EXPECT_EQ(x.code, 1) << c.what;
    }
}

}  // namespace
}  // namespace sfx::pack
