// Installers packed with an identity: reproducible, listed and verified,
// signed stubs refused, signed installers verified.
#include "unit/pack/identity_fixture.h"

namespace sfx::pack {
namespace {

// Each test starts from a fresh aligned stub, which can take resources, and a folder with one
// random and one text file.
class PackIdentityTest : public IdentityTest {
protected:
    void SetUp() override {
        stub_ = tmp_ / "stub.exe";
        WriteBytes(stub_, MakeAlignedStub());
        src_ = tmp_ / "src";
        WriteBytes(src_ + "/setup.exe", sfx::test::RandomContent(3000, 1));
        WriteBytes(src_ + "/readme.txt", sfx::test::TextContent(90000, 2));
    }

    // The fixed time keeps the files' own times, which differ from run to run, out of the records.
    // Only the thread count varies between callers.
    PackOptions Options(unsigned threads) {
        PackOptions options;
        options.settings.setupCommand = "setup.exe";
        options.identity = Settings(AllOptions());
        options.fixedTime = true;
        options.dosDate = 0x5A21;
        options.threads = threads;
        return options;
    }

    std::string stub_, src_;
};

TEST_F(PackIdentityTest, PackedInstallersAreReproducibleListedAndVerified) {
    std::string error;
    // a and b repeat one set of options, which would expose anything that changes from run to run.
    // c uses one thread in place of two, which would expose output that depends on the order in
    // which workers finish.
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(2), tmp_ / "a.exe", &error)) << error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(2), tmp_ / "b.exe", &error)) << error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(1), tmp_ / "c.exe", &error)) << error;
    const std::vector<uint8_t> a = ReadBytes(tmp_ / "a.exe");
    EXPECT_EQ(a, ReadBytes(tmp_ / "b.exe"));
    EXPECT_EQ(a, ReadBytes(tmp_ / "c.exe"));

    // The payload starts where the rewritten stub ends.
    std::vector<uint8_t> stub = MakeAlignedStub();
    // The stub on disk lacks the identity's resources, so its size is not the offset to expect.
    // Applying the same identity to the same stub in memory gives the length that the payload must
    // follow.
    ASSERT_TRUE(ApplyIdentity(&stub, Options(1).identity, &error)) << error;
    ResourceLocation where;
    ASSERT_TRUE(FindConfigResource(a.data(), a.size(), &where, &error)) << error;
    ConfigBlock block;
    DecodeConfigBlock(a.data() + where.fileOffset, &block);
    EXPECT_EQ(block.PayloadOffset, static_cast<int32_t>(stub.size()));

    VerifyReport report;
    EXPECT_TRUE(VerifyInstaller(tmp_ / "a.exe", &report)) << report.fault;

    const std::string listed = tmp_ / "list.txt";
    {
        std::FILE* out = std::fopen(listed.c_str(), "w");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(ListInstaller(tmp_ / "a.exe", out, &error)) << error;
        std::fclose(out);
    }
    const std::vector<uint8_t> bytes = ReadBytes(listed);
    const std::string text(bytes.begin(), bytes.end());
    for (const char* line : {"file version    1.2.3.4", "product version 5.6.7.0",
                             "  FileDescription   Korvane Demo Setup",
                             "  OriginalFilename  setup.exe",
                             "icon            16x16 (32 bit), 32x32 (32 bit), 48x48 (32 bit), "
                             "256x256 (32 bit)",
                             "execution level requireAdministrator"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// What the stub part says about itself is shown, not obeyed: a version key
// with an escape sequence and a name outside ASCII, and a manifest that asks
// for uiAccess behind a commented-out element that does not.
TEST_F(PackIdentityTest, ListShowsTheStubsTextsEscapedAndItsRealRequest) {
    VersionInfo info;
    info.strings = {{"Comp\x1B[2Jany", u"Korvane\u202E"}};
    std::vector<uint8_t> version = VersionInfoResource(info);
    // The key as a name outside ASCII: "Ń" (U+0143) in place of "C".
    for (size_t i = 0; i + 1 < version.size(); i += 2) {
        // The resource holds UTF-16, hence the steps of two bytes. Three letters are compared so
        // that a lone C elsewhere does not match, and one 16-bit unit replaces another, so the
        // lengths stored in the resource stay right.
        if (ReadLE16(version.data() + i) == 'C' && ReadLE16(version.data() + i + 2) == 'o' &&
            ReadLE16(version.data() + i + 4) == 'm') {
            WriteLE16(version.data() + i, 0x0143);
            break;
        }
    }
    Resource versionResource;
    versionResource.type = ResourceId::Number(kRtVersion);
    versionResource.name = ResourceId::Number(1);
    versionResource.data = version;
    const std::vector<uint8_t> stub = WithResources(
        MakeAlignedStub(),
        {versionResource,
         TextResource(kRtManifest, 1,
                      "<assembly><!-- <requestedExecutionLevel level=\"asInvoker\"/> -->"
                      "<trustInfo><requestedExecutionLevel level=\"requireAdministrator\" "
                      "uiAccess=\"true\"/></trustInfo></assembly>")});
    WriteBytes(stub_, stub);
    // No identity is set, so the stub's own version and manifest resources reach the installer and
    // are what gets listed.
    PackOptions options;
    std::string error;
    ASSERT_TRUE(PackDirectory(stub_, src_, options, tmp_ / "a.exe", &error)) << error;
    const std::string listed = tmp_ / "list.txt";
    {
        std::FILE* out = std::fopen(listed.c_str(), "w");
        ASSERT_NE(out, nullptr);
        const bool listedWell = ListInstaller(tmp_ / "a.exe", out, &error);
        std::fclose(out);
        if (!ManifestsParsedAsXml()) {
            // Without a parser a manifest with a comment is refused, never
            // misread as asking for the commented-out level.
            EXPECT_FALSE(listedWell);
            EXPECT_NE(error.find("no XML parser"), std::string::npos) << error;
            return;
        }
        EXPECT_TRUE(listedWell) << error;
    }
    const std::vector<uint8_t> bytes = ReadBytes(listed);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
    // U+0143 is a printable letter and appears as its UTF-8 bytes C5 83, while the escape
    // character and U+202E appear as backslash sequences. The last two lines come from the element
    // after the XML comment; a plain text search would have met asInvoker first.
    const std::vector<const char*> lines = {"  \xC5\x83omp\\x1B[2Jany", "Korvane\\u202E",
                                            "execution level requireAdministrator",
                                            "ui access       true"};
    for (const char* line : lines) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(PackIdentityTest, VerifyRefusesABadlyFormedResourceTree) {
    std::string error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(1), tmp_ / "a.exe", &error)) << error;
    std::vector<uint8_t> bytes = ReadBytes(tmp_ / "a.exe");
    // The root's entry of the version type (16) points past the section;
    // the configuration block (type 1024) is still found.
    PeLayout layout;
    ASSERT_TRUE(ReadPeLayout(bytes, &layout, &error)) << error;
    // The resource section is the aligned stub's first, so its raw offset is that of the root
    // directory. The count at offset 14 covers entries with a numeric id; they start at offset 16
    // and take 8 bytes each, an id and then an offset, so the second lies at root + 24. This
    // indexing holds only while the root has no named entries, which would come first.
    const size_t root = layout.sections[0].rawOffset;
    const size_t count = ReadLE16(bytes.data() + root + 14);
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        if (ReadLE32u(bytes.data() + root + 16 + 8 * i) == kRtVersion) {
            // The high bit marks the target as a subdirectory, and the remaining offset of
            // 0xFFFFF0, almost 16 MiB, lies far beyond the section.
            WriteLE32(bytes.data() + root + 16 + 8 * i + 4, 0x80000000u | 0xFFFFF0u);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    WriteBytes(tmp_ / "bad.exe", bytes);
    VerifyReport report;
    EXPECT_FALSE(VerifyInstaller(tmp_ / "bad.exe", &report));
    EXPECT_EQ(report.fault,
              "the stub part: its resource tree is not well formed: a resource directory lies "
              "outside the resource section");
}

TEST_F(PackIdentityTest, ASignedStubIsRefused) {
    std::vector<uint8_t> image = MakeAlignedStub();
    // The file header starts at 0x44 and takes 20 bytes, and the data directories begin 112 bytes
    // into a 64-bit optional header. Entry 4, the certificate table, is thus at 68 + 20 + 112 + 32
    // = 232. Giving it an offset and a size is enough to make the stub count as signed; no
    // signature is written.
    WriteLE32(image.data() + 0x44 + 20 + 112 + 4 * 8, 0x800);
    WriteLE32(image.data() + 0x44 + 20 + 112 + 4 * 8 + 4, 8);
    std::string error;
    EXPECT_FALSE(ApplyIdentity(&image, Settings(AllOptions()), &error));
    EXPECT_EQ(error, "the stub is signed; sign the installer after packing instead");
}

#ifndef _WIN32
// A tool's exit status, its output kept in a file beside it.
int RunTool(const std::string& command, const std::string& log) {
    // The parentheses run the command in a subshell, so the redirection catches the output of each
    // part of a && chain. The log path stands in single quotes and so must not contain one.
    return std::system(("(" + command + ") >'" + log + "' 2>&1").c_str());
}

TEST_F(PackIdentityTest, TheInstallerCanBeSignedAndTheSignatureVerifies) {
    if (RunTool("command -v osslsigncode && command -v openssl", tmp_ / "which.txt") != 0) {
        GTEST_SKIP() << "osslsigncode or openssl is not installed";
    }
    std::string error;
    ASSERT_TRUE(PackDirectory(stub_, src_, Options(1), tmp_ / "a.exe", &error)) << error;
    // A throwaway self-signed certificate, trusted as its own authority.
    ASSERT_EQ(RunTool("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=sfxpack test' "
                      "-keyout '" + tmp_ / "key.pem" + "' -out '" + tmp_ / "cert.pem" + "'",
                      tmp_ / "openssl.txt"),
              0);
    ASSERT_EQ(RunTool("osslsigncode sign -certs '" + tmp_ / "cert.pem" + "' -key '" +
                          tmp_ / "key.pem" + "' -in '" + tmp_ / "a.exe" + "' -out '" +
                          tmp_ / "signed.exe" + "'",
                      tmp_ / "sign.txt"),
              0);
    EXPECT_EQ(RunTool("osslsigncode verify -CAfile '" + tmp_ / "cert.pem" + "' -in '" +
                          tmp_ / "signed.exe" + "'",
                      tmp_ / "verify.txt"),
              0);
    const std::vector<uint8_t> log = ReadBytes(tmp_ / "verify.txt");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Signature verification: ok"),
              std::string::npos);
    VerifyReport report;
    // Signing puts the certificate table at the end of the file and fills in its directory entry,
    // so the installer is now longer than when it was packed, and verification has to accept that.
    EXPECT_TRUE(VerifyInstaller(tmp_ / "signed.exe", &report)) << report.fault;
}
#endif


}  // namespace
}  // namespace sfx::pack
