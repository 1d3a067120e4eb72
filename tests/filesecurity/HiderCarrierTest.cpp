/*
 * Tests the bitmap, wave and JPEG carriers on a test machine whose files live under C:\Work. The
 * fixture's helpers run every test through the same steps: CreateContainer picks a carrier by
 * extension, LoadContainer parses it, Hide writes the payload to a fixed file and embeds it into a
 * new output, and Unhide reloads that output and extracts the payload. The bitmap and wave tests
 * work out bit layouts and capacities by hand and compare them with the written bytes. Other tests
 * feed malformed input, stop a run midway or hand the output to an outside reader, then check what
 * the carrier reports and which files are left behind.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Carriers.h"
#include "core/MessageTable.h"
#include "filesecurity/FileHider/BaseContainer.h"
#include "filesecurity/FileHider/BmpContainer.h"
#include "filesecurity/FileHider/JpegContainer.h"
#include "filesecurity/FileHider/WavContainer.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"
#include "support/Noise.h"

namespace lumexa::filesecurity::hider {
namespace {

using test::MakeBmp;
using test::MakeWav;

// Views the string's own bytes as unsigned without copying them, so the string must outlive the
// span; ParseBmp and EmbedBmpStream are always given views of named or still-live strings.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs each test on the test machine that test::MachineTest provides, so WriteFile, ReadFile,
// Names and Exists work on its paths and not on the host's files.
class HiderCarrierTest : public test::MachineTest
{
protected:
    // Returns null when the extension has no carrier or the load fails, after recording the
    // failure as a non-fatal expectation that names the path; callers then ASSERT on the pointer
    // to stop the test.
    std::unique_ptr<TBaseContainer> Load(const std::string& path)
    {
        std::unique_ptr<TBaseContainer> container = CreateContainer(path);
        EXPECT_TRUE(container) << path;
        if (!container)
            return nullptr;
        // Capacity, quality and the hide and unhide calls all depend on a parsed carrier, so every
        // container is loaded here before any test uses it.
        const platform::Status loaded = container->LoadContainer();
        EXPECT_TRUE(loaded) << path << ": " << loaded.ErrorMessage();
        return loaded ? std::move(container) : nullptr;
    }

    // Hides `payload` (written to a file first) with `container` into `output`.
    platform::Status Hide(TBaseContainer& container,
                          const std::string& payload,
                          const std::string& output,
                          bool encrypt = false,
                          bool replace = false)
    {
        // The payload always goes to the same path, so each call overwrites the previous payload,
        // and payload.zp1 shows up in every later listing of C:\Work.
        WriteFile(R"(C:\Work\payload.zp1)", payload);
        // Only Encrypt is set; every other TParams field keeps its default for all hides in these
        // tests.
        TParams params;
        params.Hiding.Encrypt = encrypt;
        return container.Hide(R"(C:\Work\payload.zp1)", output, params, replace);
    }

    // What unhiding `carrier` gives, read from the temporary payload file.
    std::string Unhide(const std::string& carrier, bool* encrypted = nullptr)
    {
        // Reloads the written carrier from disk, so the data comes back only if it was really
        // stored in the file and not just held in the container that hid it.
        std::unique_ptr<TBaseContainer> container = Load(carrier);
        if (!container)
            return "<not loaded>";
        // The sentinel strings returned on failure never equal a real payload, so the caller's
        // EXPECT_EQ also fails and shows which step broke.
        const platform::Status done = container->UnhideData();
        EXPECT_TRUE(done) << carrier << ": " << done.ErrorMessage();
        if (!done)
            return "<failed>";
        if (encrypted)
            *encrypted = container->Encrypted();
        // A successful unhide must leave the state matching the encryption flag read from the
        // carrier: Encrypted when it is set, Archive otherwise.
        EXPECT_EQ(container->State(), container->Encrypted() ? TUnhideState::Encrypted : TUnhideState::Archive);
        return ReadFile(container->PayloadPath());
    }

    // Lists the shell's temporary directory; the failure tests compare this list before and after
    // an unhide to show that nothing extracted is left behind.
    std::vector<std::string> TempFiles() { return Names(machine().Shell().TempPath()); }
};

// ---- bitmap

TEST_F(HiderCarrierTest, BitmapCapacityIsTheDesignedFigureSignedAndClampedAndTheRealFitIsChecked)
{
    // The designed capacity is (width x height x 3 div 8) x quality - 5, clamped at 0. The real
    // fit is 3 header bytes plus ceil((32 + 8 x length) / quality) stream bytes. For 100 x 100 at
    // quality 3 that is 3 + ceil((32 + 8 x 11244) / 3) = 30000, exactly the pixel bytes, while
    // 11245 needs 30003.
    struct Case
    {
        std::int32_t width, height;
        int quality;
        std::uint64_t designed;
        std::int64_t largestFit; // -1: not even an empty stream fits
    } cases[] = {
        {100, 100, 1, 3745, 3745},
        {100, 100, 2, 7495, 7495},
        {100, 100, 3, 11245, 11244}, // one bit short: the header pixel holds more than 5 bytes' worth
        {100, 100, 8, 29995, 29993},
        {2, 1, 1, 0, -1},  // (6 div 8) x 1 - 5 = -5, clamped
        {3, 3, 8, 19, 20}, // (27 div 8) x 8 - 5; the designed figure may also understate
    };
    for (const Case& c : cases) {
        WriteFile(R"(C:\Work\c.bmp)", MakeBmp(c.width, c.height));
        TBmpContainer container(R"(C:\Work\c.bmp)");
        ASSERT_TRUE(container.LoadContainer()) << c.width << "x" << c.height;
        container.SetQuality(c.quality);
        EXPECT_EQ(container.GetCapacity(), c.designed) << c.width << "x" << c.height << " q" << c.quality;
        // For the 2 x 1 case even an empty stream needs 3 + 32 bytes of its 6, so only the
        // negative check runs, with Fits(0).
        if (c.largestFit >= 0) {
            EXPECT_TRUE(container.Fits(static_cast<std::uint64_t>(c.largestFit), c.quality))
                << c.width << "x" << c.height << " q" << c.quality;
        }
        // largestFit + 1 is the smallest length that must not fit; for the 3 x 3 case at quality 8
        // that is 21, needing 3 + 4 + 21 = 28 bytes of 27.
        EXPECT_FALSE(container.Fits(static_cast<std::uint64_t>(c.largestFit + 1), c.quality))
            << c.width << "x" << c.height << " q" << c.quality;
        // The raw size counts only the 3 bytes of each pixel and leaves out row padding.
        EXPECT_EQ(container.GetRawSize(), static_cast<std::uint64_t>(c.width) * c.height * 3);
    }
}

TEST_F(HiderCarrierTest, BitmapAtTheEdgeOfTheDesignedCapacityFailsCleanly)
{
    WriteFile(R"(C:\Work\c.bmp)", MakeBmp(100, 100));
    auto container = Load(R"(C:\Work\c.bmp)");
    ASSERT_TRUE(container);
    // At quality 3 the designed capacity is 11245, but only 11244 bytes really fit, so the
    // designed figure alone is not enough to make the hide succeed.
    container->SetQuality(3);
    // A hide that fails must write neither the output nor any temporary file; the directory still
    // holds only the carrier and the payload file.
    const platform::Status failed = Hide(*container, test::Noise(11245), R"(C:\Work\out.bmp)");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.ErrorMessage(), core::Msg("strFH_MESSAGE504"));
    EXPECT_FALSE(Exists(R"(C:\Work\out.bmp)"));
    EXPECT_EQ(Names(R"(C:\Work)"), (std::vector<std::string>{"c.bmp", "payload.zp1"}));
    // One byte less fits exactly and comes back.
    const std::string payload = test::Noise(11244, 5);
    // The same loaded container is used again after the failed hide, so a refusal leaves it fit
    // for another attempt.
    ASSERT_TRUE(Hide(*container, payload, R"(C:\Work\out.bmp)"));
    EXPECT_EQ(Unhide(R"(C:\Work\out.bmp)"), payload);
}

TEST_F(HiderCarrierTest, BitmapRoundTripsAtEveryQualityLeavingHigherBitsAndLaterBytesAlone)
{
    const std::string original = MakeBmp(37, 23); // rows padded: 111 bytes to 112
    WriteFile(R"(C:\Work\c.bmp)", original);
    const TBmpImage before = *ParseBmp(Bytes(original));
    // Each quality writes to its own output file and reloads the unchanged c.bmp, so no run sees
    // bytes changed by an earlier one.
    for (int quality = 1; quality <= 8; ++quality) {
        // A payload whose last bit falls inside a pixel, not at its end.
        std::uint64_t length = 40;
        // Counts the pixel bytes in use, including the 3 header bytes: at quality 3 and length 40,
        // 3 + ceil(352 / 3) = 121.
        auto used = [&](std::uint64_t l) { return 3 + (32 + 8 * l + quality - 1) / quality; };
        // Lengthens the payload until the last used byte is not the last byte of a pixel, so the
        // check below also covers the unused bytes in a partly used pixel. At quality 3, length 40
        // gives 121 % 3 = 1 and is kept.
        while (used(length) % 3 == 0)
            ++length;
        const std::string payload = test::Noise(length, 100 + quality);
        auto container = Load(R"(C:\Work\c.bmp)");
        ASSERT_TRUE(container);
        container->SetQuality(quality);
        const std::string out = R"(C:\Work\q)" + std::to_string(quality) + ".bmp";
        ASSERT_TRUE(Hide(*container, payload, out)) << "quality " << quality;
        bool encrypted = true;
        EXPECT_EQ(Unhide(out, &encrypted), payload) << "quality " << quality;
        EXPECT_FALSE(encrypted);

        const std::string written = ReadFile(out);
        const platform::Result<TBmpImage> after = ParseBmp(Bytes(written));
        ASSERT_TRUE(after) << "quality " << quality;
        ASSERT_EQ(after->pixels.size(), before.pixels.size());
        // At quality q the stream may change only the low q bits of a byte.
        const unsigned low = (1u << quality) - 1;
        const std::size_t last = used(length); // first byte past the stream
        ASSERT_NE(last % 3, 0u) << "quality " << quality;
        // Byte 0 onward is in the same order as `before`, which the untouched reloaded bitmap
        // gives, so a byte that moved or changed past `last` shows up here.
        for (std::size_t i = 3; i < after->pixels.size(); ++i) {
            const unsigned mask = i < last ? static_cast<unsigned>(~low & 0xFFu) : 0xFFu;
            ASSERT_EQ(after->pixels[i] & mask, before.pixels[i] & mask) << "quality " << quality << " byte " << i;
        }
        // Pixel 1 changes only in the four header bits.
        EXPECT_EQ(after->pixels[0] & 0xFC, before.pixels[0] & 0xFC);
        // Green and red each give up only bit 0 to the header.
        EXPECT_EQ(after->pixels[1] & 0xFE, before.pixels[1] & 0xFE);
        EXPECT_EQ(after->pixels[2] & 0xFE, before.pixels[2] & 0xFE);
    }
}

TEST_F(HiderCarrierTest, BitmapHeaderNibbleAndStreamBitsAreWhereTheLayoutPutsThem)
{
    WriteFile(R"(C:\Work\c.bmp)", MakeBmp(4, 4));
    auto container = Load(R"(C:\Work\c.bmp)");
    ASSERT_TRUE(container);
    container->SetQuality(2);
    // Encrypt is set, which the header must record and the final Unhide must report.
    ASSERT_TRUE(Hide(*container, std::string(1, '\xA5'), R"(C:\Work\out.bmp)", true));
    const TBmpImage image = *ParseBmp(Bytes(ReadFile(R"(C:\Work\out.bmp)")));
    // N = (2 - 1) + 8 = 9: bits 0 and 1 of N in blue bits 0 and 1, bit 2 in green bit 0, bit 3 in red.
    EXPECT_EQ(image.pixels[0] & 3, 1);
    EXPECT_EQ(image.pixels[1] & 1, 0);
    EXPECT_EQ(image.pixels[2] & 1, 1);
    // Length 1, bit 0 first, two bits a byte: 01, 00 x 15; then 0xA5 bit 0 first: 1 0 1 0 0 1 0 1.
    EXPECT_EQ(image.pixels[3] & 3, 1);
    // Bytes 3 to 18 hold the 32 length bits two at a time; only the first has a set bit, because
    // the length is 1.
    for (std::size_t i = 4; i < 19; ++i)
        EXPECT_EQ(image.pixels[i] & 3, 0) << i;
    const int expected[] = {1, 1, 2, 2}; // pairs (1,0) (1,0) (0,1) (0,1) as bit 0 + 2 x bit 1
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(image.pixels[19 + i] & 3, expected[i]) << i;
    bool encrypted = false;
    EXPECT_EQ(Unhide(R"(C:\Work\out.bmp)", &encrypted), std::string(1, '\xA5'));
    EXPECT_TRUE(encrypted);
}

TEST_F(HiderCarrierTest, TopDownAndV5BitmapsAreReadInPictureOrderAndWrittenBottomUpWithA54ByteHeader)
{
    // A 9-pixel row is 27 bytes and is padded to a stride of 28.
    constexpr std::size_t kRow = 27, kStride = 28, kRows = 5;
    for (const bool topDown : {false, true}) {
        for (const std::uint32_t infoSize : {40u, 108u, 124u}) {
            const std::string original = MakeBmp(9, 5, topDown, infoSize, 11);
            WriteFile(R"(C:\Work\c.bmp)", original);
            const TBmpImage before = *ParseBmp(Bytes(original));
            // The top row of the picture is stored first only in a top-down file.
            const std::size_t topRowAt = 14 + infoSize + (topDown ? 0 : (kRows - 1) * kStride);
            EXPECT_EQ(std::string(before.pixels.begin(), before.pixels.begin() + kRow),
                      original.substr(topRowAt, kRow));

            // No quality is set, so the default quality of the loaded carrier is used; the 43
            // changed bytes below follow from quality 1.
            auto container = Load(R"(C:\Work\c.bmp)");
            ASSERT_TRUE(container);
            // Replace is set because out.bmp is left over from the previous pass of the loop.
            ASSERT_TRUE(Hide(*container, "x", R"(C:\Work\out.bmp)", false, true));
            const std::string written = ReadFile(R"(C:\Work\out.bmp)");
            // Whatever header the input had, the output has a 54-byte header followed by 5 rows of
            // 28 bytes.
            ASSERT_EQ(written.size(), 54u + kRows * kStride);
            const TBmpImage after = *ParseBmp(Bytes(written));
            EXPECT_EQ(written.substr(10, 4), std::string("\x36\0\0\0", 4)); // pixels at 54
            EXPECT_EQ(written.substr(14, 4), std::string("\x28\0\0\0", 4)); // BITMAPINFOHEADER
            EXPECT_EQ(written.substr(22, 4), std::string("\x05\0\0\0", 4)); // positive height: bottom-up
            EXPECT_EQ(written.substr(38, 8), original.substr(38, 8));       // resolution kept
            // The top row is stored last, and the stream (3 + 40 bytes at quality 1) starts in it.
            EXPECT_EQ(written.substr(54 + (kRows - 1) * kStride, kRow),
                      std::string(after.pixels.begin(), after.pixels.begin() + kRow));
            // The first 43 picture-order bytes must differ and all later ones must match, so the
            // stream sits at the start of the picture-order buffer, that is, in the top row.
            EXPECT_NE(std::string(after.pixels.begin(), after.pixels.begin() + 43),
                      std::string(before.pixels.begin(), before.pixels.begin() + 43));
            EXPECT_EQ(std::string(after.pixels.begin() + 43, after.pixels.end()),
                      std::string(before.pixels.begin() + 43, before.pixels.end()));
            EXPECT_EQ(Unhide(R"(C:\Work\out.bmp)"), "x");
        }
    }
}

TEST_F(HiderCarrierTest, MalformedOrUnsupportedBitmapsAreRefusedWithAClearMessage)
{
    const std::string good = MakeBmp(8, 8);
    // Copies the good bitmap and overwrites `bytes` starting at `at`; the new bytes replace as
    // many bytes as they hold, so the file keeps its length.
    auto with = [&good](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const std::string damaged = core::Msg("strLX_MESSAGE1100");
    const std::string not24 = core::Msg("strFH_MESSAGE004");
    struct Case
    {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"empty", "", damaged},
        {"truncated header", good.substr(0, 40), damaged},
        {"not BM", with(0, "XX"), damaged},
        {"OS/2 header", with(14, std::string("\x0c\0\0\0", 4)), damaged},
        {"8-bit palette", MakeBmp(8, 8, false, 40, 1, 8), not24},
        {"32-bit", MakeBmp(8, 8, false, 40, 1, 32), not24},
        {"compressed", MakeBmp(8, 8, false, 40, 1, 24, 1), damaged},
        {"zero width", with(18, std::string("\0\0\0\0", 4)), damaged},
        {"negative width", with(18, std::string("\xf8\xff\xff\xff", 4)), damaged},
        {"zero height", with(22, std::string("\0\0\0\0", 4)), damaged},
        {"huge dimensions", with(18, std::string("\xa0\x86\x01\0\xa0\x86\x01\0", 8)), damaged},
        {"rows past the end", good.substr(0, good.size() - 1), damaged},
        {"offset past the end", with(10, std::string("\xff\xff\0\0", 4)), damaged},
        {"one pixel wide", MakeBmp(1, 1), core::Msg("strLX_MESSAGE1101")},
        {"one pixel wide, tall", MakeBmp(1, 50), core::Msg("strLX_MESSAGE1101")},
    };
    // Each case loads a fresh container straight from the class, without Load, because the load is
    // expected to fail.
    for (const Case& c : cases) {
        WriteFile(R"(C:\Work\bad.bmp)", c.file);
        TBmpContainer container(R"(C:\Work\bad.bmp)");
        const platform::Status loaded = container.LoadContainer();
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.ErrorMessage(), c.message) << c.name;
        // A failed load must also leave the capacity at 0 and the same caption for every case,
        // whatever its message.
        EXPECT_EQ(container.GetCapacity(), 0u) << c.name; // a 1 x 1 carrier holds nothing
        EXPECT_EQ(container.LoadErrorCaption(), core::Msg("strFH_MESSAGE_HEADER006"));
    }
}

TEST_F(HiderCarrierTest, BitmapWithoutHiddenDataOrWithALengthPastItsPixelsHasNoHiddenData)
{
    struct Case
    {
        const char* name;
        std::uint32_t length;
    } cases[] = {{"zero", 0}, {"negative", 0x80000000u}, {"past the pixels", 0x7FFFFFFFu}, {"one too many", 0}};
    // 10 x 10 at quality 1: (300 - 3 - 32) / 8 = 33 bytes fit; 34 do not.
    cases[3].length = 34;
    // 10 x 10 at quality 1 gives 300 pixel bytes: 3 for the header and 32 for the length, so (300
    // - 3 - 32) / 8 = 33 payload bytes fit; that is why 34 is the first length refused.
    for (const Case& c : cases) {
        std::string file = MakeBmp(10, 10);
        TBmpImage image = *ParseBmp(Bytes(file));
        // Builds just the 4 length bytes, least significant first, with no payload after them, so
        // only the length read from the carrier decides whether any data is there.
        std::string stream(4, '\0');
        for (int i = 0; i < 4; ++i)
            stream[static_cast<std::size_t>(i)] = static_cast<char>((c.length >> (8 * i)) & 0xFF);
        // Writes the header for quality 1 without encryption and then the length, straight into
        // the pixel buffer, and SerializeBmp turns it back into a file.
        EmbedBmpStream(image.pixels, 1, false, Bytes(stream));
        const std::vector<std::uint8_t> written = SerializeBmp(image);
        WriteFile(R"(C:\Work\c.bmp)", std::string(written.begin(), written.end()));
        auto container = Load(R"(C:\Work\c.bmp)");
        ASSERT_TRUE(container) << c.name;
        // The temporary directory is listed before the unhide so that a partly extracted payload
        // left behind would show up.
        const std::vector<std::string> before = TempFiles();
        const platform::Status done = container->UnhideData();
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.ErrorMessage(), core::Msg("strFH_MESSAGE043")) << c.name;
        EXPECT_EQ(container->State(), TUnhideState::Failed) << c.name;
        // An unhide that fails must remove whatever it extracted.
        EXPECT_EQ(TempFiles(), before) << c.name;
    }
}

TEST_F(HiderCarrierTest, HiddenBitmapStaysAPictureForAnIndependentReader)
{
    // The check needs Python's imaging library; without it the test is skipped, not failed.
    if (test::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null").status != 0)
        GTEST_SKIP() << "python3-pil is not installed (scripts/setup installs it)";
    // A top-down bitmap with a 124-byte info header exercises the rewrite to a bottom-up,
    // 54-byte-header file before an outside reader sees it.
    WriteFile(R"(C:\Work\c.bmp)", MakeBmp(31, 17, true, 124));
    auto container = Load(R"(C:\Work\c.bmp)");
    ASSERT_TRUE(container);
    container->SetQuality(8);
    ASSERT_TRUE(Hide(*container, test::Noise(1000), R"(C:\Work\out.bmp)"));
    const test::TCommandOutput read = test::RunCommand(
        "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
        "sys.stdout.write(\"%s %dx%d \" % (im.format, im.size[0], im.size[1])); sys.stdout.flush(); "
        "sys.stdout.buffer.write(im.convert(\"RGB\").tobytes())' " +
        test::Quoted(HostPath(R"(C:\Work\out.bmp)")));
    ASSERT_EQ(read.status, 0);
    const TBmpImage ours = *ParseBmp(Bytes(ReadFile(R"(C:\Work\out.bmp)")));
    std::string rgb;
    // The parsed pixels are blue, green, red for each pixel; they are reordered to red, green,
    // blue to match what the imaging library prints after converting to RGB.
    for (std::size_t i = 0; i < ours.pixels.size(); i += 3)
        rgb += {static_cast<char>(ours.pixels[i + 2]),
                static_cast<char>(ours.pixels[i + 1]),
                static_cast<char>(ours.pixels[i])};
    EXPECT_EQ(read.out, "BMP 31x17 " + rgb);
}

// ---- wave

TEST_F(HiderCarrierTest, WaveCapacityIsTheDesignedFigureSignedAndClampedAndTheRealFitIsChecked)
{
    // The designed capacity is (samples div 8) x quality - 8, clamped at 0. The real fit is 8
    // header samples plus ceil((32 + 8 x length) / quality) stream samples. For 16-bit at quality
    // 5: 8 + ceil(399968 / 5) = 80002 samples of 80000, so the designed 49992 bytes do not fit.
    struct Case
    {
        std::uint16_t bits;
        std::uint32_t samples;
        int quality;
        std::uint64_t designed;
        bool designedFits;
    } cases[] = {
        {16, 80000, 2, 19992, true},
        {16, 80000, 4, 39992, true},
        {16, 80000, 5, 49992, false}, // the writer runs out of samples
        {16, 80000, 16, 159992, false},
        {8, 80000, 1, 9992, true},
        {8, 80000, 8, 79992, false},
        {16, 7, 1, 0, false}, // -8, clamped
        {8, 39, 1, 0, false}, // (39 div 8) x 1 - 8 = -4, clamped; not even the length fits
    };
    // Each case writes a fresh wave and parses it with the class directly, so the quality is the
    // default one until SetQuality is called.
    for (const Case& c : cases) {
        WriteFile(R"(C:\Work\c.wav)", MakeWav(c.bits, c.samples));
        TWavContainer container(R"(C:\Work\c.wav)");
        ASSERT_TRUE(container.LoadContainer()) << c.bits << "/" << c.samples;
        EXPECT_EQ(container.GetMaxQuality(), c.bits);
        container.SetQuality(c.quality);
        EXPECT_EQ(container.GetQuality(), c.quality);
        // At quality 4, 8 + (32 + 8 x 39992) / 4 = 80000 samples are used, exactly the count, so
        // the designed figure fits there but not at quality 5.
        EXPECT_EQ(container.GetCapacity(), c.designed) << c.bits << "/" << c.samples << " q" << c.quality;
        EXPECT_EQ(container.Fits(c.designed, c.quality), c.designedFits)
            << c.bits << "/" << c.samples << " q" << c.quality;
        // The raw size is the byte count of the sample data alone, without the 44-byte header.
        EXPECT_EQ(container.GetRawSize(), c.samples * (c.bits / 8u));
    }
    // A container that was never loaded reports zero capacity and zero maximum quality rather than
    // failing.
    TWavContainer unloaded(R"(C:\Work\none.wav)");
    EXPECT_EQ(unloaded.GetCapacity(), 0u);
    EXPECT_EQ(unloaded.GetMaxQuality(), 0);
}

TEST_F(HiderCarrierTest, WaveQualityCannotExceedTheBitsPerSample)
{
    WriteFile(R"(C:\Work\c.wav)", MakeWav(8, 1000));
    TWavContainer container(R"(C:\Work\c.wav)");
    ASSERT_TRUE(container.LoadContainer());
    // For 8-bit samples 9 is out of range and leaves the quality at 1; later, 0 is also out of
    // range and keeps the 8 already set.
    container.SetQuality(9);
    EXPECT_EQ(container.GetQuality(), 1);
    container.SetQuality(8);
    EXPECT_EQ(container.GetQuality(), 8);
    container.SetQuality(0);
    EXPECT_EQ(container.GetQuality(), 8);
}

TEST_F(HiderCarrierTest, WaveAtTheEdgeOfTheDesignedCapacityFailsCleanly)
{
    WriteFile(R"(C:\Work\c.wav)", MakeWav(16, 80000));
    auto container = Load(R"(C:\Work\c.wav)");
    ASSERT_TRUE(container);
    // 16-bit samples at quality 5: designed 49992, but 80002 samples would be needed, so the hide
    // fails after passing the capacity check.
    container->SetQuality(5);
    const platform::Status failed = Hide(*container, test::Noise(49992), R"(C:\Work\out.wav)");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.ErrorMessage(), core::Msg("strFH_MESSAGE504"));
    // Only the carrier and the payload file remain, so neither the output nor a temporary file
    // survives the failure.
    EXPECT_EQ(Names(R"(C:\Work)"), (std::vector<std::string>{"c.wav", "payload.zp1"}));
}

TEST_F(HiderCarrierTest, WaveRoundTripsAtEveryQualityLeavingHigherBitsAndLaterSamplesAlone)
{
    for (const std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{16}}) {
        const std::string original = MakeWav(bits, 4000, 2, bits);
        WriteFile(R"(C:\Work\c.wav)", original);
        const std::size_t bytesPerSample = bits / 8u;
        for (int quality = 1; quality <= bits; ++quality) {
            // Where it can, a payload whose last bit falls inside a sample.
            std::uint64_t length = 50;
            // When 32 + 8 x length is a multiple of the quality, the last sample is filled to the
            // end, so the length is raised. At quality 1, 2, 4 and 8 that can never be avoided,
            // and the 16 tries stop the loop; at 16 it ends at length 51.
            for (int tries = 0; tries < 16 && (32 + 8 * length) % static_cast<unsigned>(quality) == 0; ++tries)
                ++length;
            const std::string payload = test::Noise(length, 300 + quality);
            auto container = Load(R"(C:\Work\c.wav)");
            ASSERT_TRUE(container);
            container->SetQuality(quality);
            const std::string out = R"(C:\Work\b)" + std::to_string(bits) + "q" + std::to_string(quality) + ".wav";
            ASSERT_TRUE(Hide(*container, payload, out)) << bits << " bits, quality " << quality;
            EXPECT_EQ(Unhide(out), payload) << bits << " bits, quality " << quality;

            const std::string written = ReadFile(out);
            ASSERT_EQ(written.size(), original.size());
            EXPECT_EQ(written.substr(0, 44), original.substr(0, 44));
            // Samples in use: 8 header samples plus the stream samples, for example 8 + ceil(432 /
            // 3) = 152 at quality 3 and length 50.
            const std::uint64_t used = 8 + (32 + 8 * length + quality - 1) / quality;
            auto sample = [&](const std::string& file, std::size_t i) {
                const auto* at = reinterpret_cast<const std::uint8_t*>(file.data()) + 44 + i * bytesPerSample;
                return bytesPerSample == 1 ? at[0] : static_cast<unsigned>(at[0] | (at[1] << 8));
            };
            for (std::size_t i = 0; i < 4000; ++i) {
                // The header samples carry one bit each whatever the quality, so only bit 0 may
                // change there.
                const unsigned usedBits = i < 8 ? 1u : static_cast<unsigned>(quality);
                const unsigned mask = i < used ? ~((1u << usedBits) - 1) : ~0u;
                ASSERT_EQ(sample(written, i) & mask, sample(original, i) & mask)
                    << bits << " bits, quality " << quality << " sample " << i;
            }
        }
    }
}

TEST_F(HiderCarrierTest, WaveHeaderByteAndStreamBitsAreWhereTheLayoutPutsThem)
{
    WriteFile(R"(C:\Work\c.wav)", MakeWav(16, 100));
    auto container = Load(R"(C:\Work\c.wav)");
    ASSERT_TRUE(container);
    container->SetQuality(3);
    ASSERT_TRUE(Hide(*container, std::string(1, '\x80'), R"(C:\Work\out.wav)", true));
    const std::string original = MakeWav(16, 100);
    const std::string written = ReadFile(R"(C:\Work\out.wav)");
    // Reads the i-th 16-bit sample, little-endian, after the 44-byte header.
    auto sample = [](const std::string& file, std::size_t i) {
        return static_cast<unsigned>(static_cast<std::uint8_t>(file[44 + 2 * i]) |
                                     (static_cast<std::uint8_t>(file[45 + 2 * i]) << 8));
    };
    // H = 3 + 128, most significant bit first, one bit a sample.
    const unsigned header[] = {1, 0, 0, 0, 0, 0, 1, 1};
    // Only bit 0 of the first 8 samples carries the header, written most significant bit first.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(sample(written, i) & 1u, header[i]) << i;
    // Length 1 over 32 bits, then 0x80, three bits a sample from bit 2 down: 30 zero bits in
    // samples 8..17, then (0, 1, 1) in sample 18, then seven zero bits and one original bit.
    for (std::size_t i = 8; i < 18; ++i)
        EXPECT_EQ(sample(written, i) & 7u, 0u) << i;
    EXPECT_EQ(sample(written, 18) & 7u, 3u);
    EXPECT_EQ(sample(written, 19) & 7u, 0u);
    EXPECT_EQ(sample(written, 20) & 7u, 0u);
    EXPECT_EQ(sample(written, 21) & 6u, 0u);
    EXPECT_EQ(sample(written, 21) & 1u, sample(original, 21) & 1u); // the partly filled last sample
    bool encrypted = false;
    EXPECT_EQ(Unhide(R"(C:\Work\out.wav)", &encrypted), std::string(1, '\x80'));
    EXPECT_TRUE(encrypted);
}

TEST_F(HiderCarrierTest, MalformedOrUnsupportedWavesAreRefused)
{
    const std::string good = MakeWav(16, 100);
    auto with = [&good](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Inserts a 12-byte LIST chunk at offset 36, between the fmt chunk and the data chunk, which
    // the loader must refuse.
    std::string listFirst = good.substr(0, 36) + "LIST" + std::string("\4\0\0\0abcd", 8) + good.substr(36);
    struct Case
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"short", good.substr(0, 43)},
        {"not RIFF", with(0, "RIFX")},
        {"not WAVE", with(8, "AVI ")},
        {"LIST before data", listFirst},
        {"fmt of 18 bytes", with(16, std::string("\x12\0\0\0", 4))},
        {"IEEE float", with(20, std::string("\3\0", 2))},
        {"24-bit", with(34, std::string("\x18\0", 2))},
        {"data size past the end", with(40, std::string("\xc9\0\0\0", 4))},
        {"data size short of the end", good + "x"},
        {"8-bit claiming another size", MakeWav(8, 100).substr(0, 140)},
    };
    // Every malformed case gets the same message; only the missing file below gets a different
    // one.
    for (const Case& c : cases) {
        WriteFile(R"(C:\Work\bad.wav)", c.file);
        TWavContainer container(R"(C:\Work\bad.wav)");
        const platform::Status loaded = container.LoadContainer();
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.ErrorMessage(), core::Msg("strFH_MESSAGE028")) << c.name;
    }
    TWavContainer missing(R"(C:\Work\missing.wav)");
    // A file that does not exist is reported with its own message, separate from the
    // malformed-file one.
    EXPECT_EQ(missing.LoadContainer().ErrorMessage(), core::Msg("strFH_MESSAGE026"));
}

TEST_F(HiderCarrierTest, WaveWithAnImpossibleHeaderOrLengthHasNoHiddenData)
{
    // Builds a wave whose header byte and 32-bit length are set bit by bit, most significant bit
    // first, in bit 0 of one sample each, as a quality 1 carrier stores them.
    auto craft = [](std::uint16_t bits, std::uint32_t samples, unsigned header, std::uint32_t length) {
        std::string file = MakeWav(bits, samples);
        const std::size_t step = bits / 8u;
        // Sets or clears one bit of sample sampleIndex; position / 8 picks the byte within the
        // sample and position % 8 the bit in that byte.
        auto setBit = [&](std::size_t sampleIndex, unsigned position, unsigned bit) {
            const std::size_t at = 44 + sampleIndex * step + position / 8;
            const auto mask = static_cast<char>(1u << (position % 8));
            file[at] = static_cast<char>(bit ? (file[at] | mask) : (file[at] & ~mask));
        };
        for (std::size_t i = 0; i < 8; ++i)
            setBit(i, 0, (header >> (7 - i)) & 1u);
        // The length always takes one bit a sample here, so it fills samples 8 to 39 whatever
        // quality the header byte names.
        for (std::size_t i = 0; i < 32; ++i) // quality 1: one bit a sample
            setBit(8 + i, 0, (length >> (31 - i)) & 1u);
        return file;
    };
    struct Case
    {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"quality 0", craft(16, 1000, 0, 10), core::Msg("strFH_MESSAGE044")},
        {"quality 17", craft(16, 1000, 17, 10), core::Msg("strFH_MESSAGE044")},
        {"quality 12 in 8-bit samples", craft(8, 1000, 12, 10), core::Msg("strFH_MESSAGE044")},
        {"length 0", craft(16, 1000, 1, 0), core::Msg("strFH_MESSAGE512")},
        {"length past the samples", craft(16, 1000, 1, 0x7FFFFFFF), core::Msg("strFH_MESSAGE044")},
        {"fewer than 8 samples", MakeWav(16, 5), core::Msg("strFH_MESSAGE044")},
    };
    // Each case uses Load, because these files are well formed; the error appears only when the
    // hidden data is read.
    for (const Case& c : cases) {
        WriteFile(R"(C:\Work\c.wav)", c.file);
        auto container = Load(R"(C:\Work\c.wav)");
        ASSERT_TRUE(container) << c.name;
        // The temporary directory must be the same after the failed unhide as before it.
        const std::vector<std::string> before = TempFiles();
        const platform::Status done = container->UnhideData();
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.ErrorMessage(), c.message) << c.name;
        EXPECT_EQ(container->State(), TUnhideState::Failed) << c.name;
        EXPECT_EQ(TempFiles(), before) << c.name;
    }
}

TEST_F(HiderCarrierTest, HiddenWaveStaysASoundForPythonsWaveModule)
{
    // 20000 samples across 2 channels give the 10000 frames the wave module must report.
    const std::string original = MakeWav(16, 20000, 2);
    WriteFile(R"(C:\Work\c.wav)", original);
    auto container = Load(R"(C:\Work\c.wav)");
    ASSERT_TRUE(container);
    container->SetQuality(16);
    ASSERT_TRUE(Hide(*container, test::Noise(3000), R"(C:\Work\out.wav)"));
    const test::TCommandOutput read = test::RunCommand(
        "/usr/bin/python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); "
        "sys.stdout.write(\"%d %d %d %d \" % (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())); "
        "sys.stdout.flush(); sys.stdout.buffer.write(w.readframes(w.getnframes()))' " +
        test::Quoted(HostPath(R"(C:\Work\out.wav)")));
    ASSERT_EQ(read.status, 0);
    // The module must read the same format fields and return the sample bytes exactly as written
    // after the 44-byte header.
    EXPECT_EQ(read.out, "2 2 44100 10000 " + ReadFile(R"(C:\Work\out.wav)").substr(44));
}

// ---- JPEG

TEST_F(HiderCarrierTest, JpegTrailerFollowsThePictureAndThePayload)
{
    // The picture is random bytes and not a real JPEG; the container loads it anyway, since the
    // checks below show that it only appends after the picture.
    const std::string picture = test::Noise(50000, 21);
    const std::string payload = test::Noise(10000, 22);
    WriteFile(R"(C:\Work\c.jpg)", picture);
    auto container = Load(R"(C:\Work\c.jpg)");
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetCapacity(), kAnySize);
    EXPECT_EQ(container->GetMaxQuality(), 1);
    EXPECT_EQ(container->GetRequiredContainerSize(10000), 630u);
    ASSERT_TRUE(Hide(*container, payload, R"(C:\Work\out.jpg)", true));
    const std::string written = ReadFile(R"(C:\Work\out.jpg)");
    // Output: the 50000 picture bytes, the 10000 payload bytes unchanged even with Encrypt set,
    // then a 7-byte trailer.
    ASSERT_EQ(written.size(), 60007u);
    EXPECT_EQ(written.substr(0, 50000), picture);
    // The first trailer byte is 1 here, where Encrypt was set, and the next four hold the payload
    // length least significant first.
    EXPECT_EQ(written.substr(50000, 10000), payload);
    EXPECT_EQ(written.substr(60000), std::string("\x01\x10\x27\0\0\xff\xd9", 7)); // 10000 = 0x2710
    bool encrypted = false;
    EXPECT_EQ(Unhide(R"(C:\Work\out.jpg)", &encrypted), payload);
    EXPECT_TRUE(encrypted);
}

TEST_F(HiderCarrierTest, JpegHiddenTwiceGivesBackTheLastPayload)
{
    WriteFile(R"(C:\Work\c.jpeg)", test::Noise(3000, 1));
    auto first = Load(R"(C:\Work\c.jpeg)");
    ASSERT_TRUE(first);
    ASSERT_TRUE(Hide(*first, "first payload", R"(C:\Work\once.jpeg)"));
    auto second = Load(R"(C:\Work\once.jpeg)");
    ASSERT_TRUE(second);
    ASSERT_TRUE(Hide(*second, "second", R"(C:\Work\twice.JPG)"));
    // The second hide appends to the whole first output: 3000 picture bytes, the 13-byte first
    // payload and its trailer, then the 6-byte second payload and its trailer.
    EXPECT_EQ(ReadFile(R"(C:\Work\twice.JPG)").size(), 3000u + 13 + 7 + 6 + 7);
    EXPECT_EQ(Unhide(R"(C:\Work\twice.JPG)"), "second");
}

TEST_F(HiderCarrierTest, JpegWithoutAPossibleTrailerHasNoHiddenData)
{
    struct Case
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"six bytes", "\xff\xd8\xff\xd9\0\0"},
        {"length 0", std::string(100, 'a') + std::string("\0\0\0\0\0\xff\xd9", 7)},
        {"length past the start", std::string(100, 'a') + std::string("\0\x65\0\0\0\xff\xd9", 7)}, // 101 > 100
    };
    // In each case the trailer cannot describe a payload: the file is shorter than a trailer, the
    // length is 0, or the length is larger than the bytes before the trailer.
    for (const Case& c : cases) {
        WriteFile(R"(C:\Work\c.jpg)", c.file);
        auto container = Load(R"(C:\Work\c.jpg)");
        ASSERT_TRUE(container) << c.name;
        const platform::Status done = container->UnhideData();
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.ErrorMessage(), core::Msg("strFH_MESSAGE043")) << c.name;
        EXPECT_EQ(container->State(), TUnhideState::Failed) << c.name;
    }
    // The largest length that fits: everything before the trailer.
    WriteFile(R"(C:\Work\c.jpg)", std::string(93, 'a') + std::string("\0\x5d\0\0\0\xff\xd9", 7));
    // A length of 93 with 93 bytes before the trailer takes the payload from offset 0.
    EXPECT_EQ(Unhide(R"(C:\Work\c.jpg)"), std::string(93, 'a'));
}

TEST_F(HiderCarrierTest, HiddenJpegStaysThePictureForDjpeg)
{
    if (test::RunCommand("command -v cjpeg && command -v djpeg").status != 0)
        GTEST_SKIP() << "cjpeg and djpeg are not installed (scripts/setup installs libjpeg-turbo-progs)";
    // A 32 x 16 picture of noise, made by the independent encoder.
    std::string ppm = "P6\n32 16\n255\n" + test::Noise(32 * 16 * 3, 4);
    // cjpeg encodes the noise picture into a real JPEG, so the decoder comparison below runs on a
    // valid image.
    WriteFile(R"(C:\Work\in.ppm)", ppm);
    ASSERT_EQ(test::RunCommand("cjpeg -quality 90 -outfile " + test::Quoted(HostPath(R"(C:\Work\c.jpg)")) + " " +
                               test::Quoted(HostPath(R"(C:\Work\in.ppm)")))
                  .status,
              0);
    auto container = Load(R"(C:\Work\c.jpg)");
    ASSERT_TRUE(container);
    ASSERT_TRUE(Hide(*container, test::Noise(5000), R"(C:\Work\out.jpg)"));
    const test::TCommandOutput original = test::RunCommand("djpeg -pnm " + test::Quoted(HostPath(R"(C:\Work\c.jpg)")));
    const test::TCommandOutput hidden = test::RunCommand("djpeg -pnm " + test::Quoted(HostPath(R"(C:\Work\out.jpg)")));
    ASSERT_EQ(original.status, 0);
    ASSERT_EQ(hidden.status, 0);
    EXPECT_EQ(hidden.out.substr(0, 13), "P6\n32 16\n255\n");
    // The decoded picture of the carrier after hiding must equal that of the original, byte for
    // byte.
    EXPECT_EQ(hidden.out, original.out);
}

// ---- the common part

TEST_F(HiderCarrierTest, HideRefusesAnEmptyOrTooLargePayloadAndTheCarrierAsOutput)
{
    // 10 x 10 at quality 1: designed capacity 300 div 8 - 5 = 32, although 33 bytes would really
    // fit.
    WriteFile(R"(C:\Work\c.bmp)", MakeBmp(10, 10));
    auto container = Load(R"(C:\Work\c.bmp)");
    ASSERT_TRUE(container);
    struct Case
    {
        const char* name;
        std::string payload;
        std::string output;
        std::string message;
    } cases[] = {
        {"empty payload", "", R"(C:\Work\out.bmp)", core::Msg("strFH_MESSAGE503")},
        {"one byte too many", test::Noise(33), R"(C:\Work\out.bmp)", core::Msg("strFH_MESSAGE504")},
        {"the carrier itself", "x", R"(C:\WORK\C.BMP)", core::Msg("strFH_MESSAGE015")},
    };
    // Each refusal must leave no output behind, so each case sees a clean C:\Work\out.bmp.
    for (const Case& c : cases) {
        const platform::Status done = Hide(*container, c.payload, c.output);
        ASSERT_FALSE(done) << c.name;
        EXPECT_EQ(done.ErrorMessage(), c.message) << c.name;
        EXPECT_FALSE(Exists(R"(C:\Work\out.bmp)")) << c.name;
    }
    EXPECT_EQ(container->GetCapacity(), 32u);
    EXPECT_TRUE(Hide(*container, test::Noise(32), R"(C:\Work\out.bmp)"));
    // Hiding writes to the output only; the carrier file stays byte for byte as it was made.
    EXPECT_EQ(ReadFile(R"(C:\Work\c.bmp)"), MakeBmp(10, 10));
}

TEST_F(HiderCarrierTest, AnExistingOutputIsReplacedOnlyWhenAskedAndNeverByAFailedHide)
{
    WriteFile(R"(C:\Work\c.wav)", MakeWav(16, 8000));
    WriteFile(R"(C:\Work\out.wav)", "older carrier");
    auto container = Load(R"(C:\Work\c.wav)");
    ASSERT_TRUE(container);
    container->SetQuality(5);
    // Replace is not set and out.wav exists, so the hide is refused and the message wraps the
    // output path between two message strings.
    const platform::Status refused = Hide(*container, "abc", R"(C:\Work\out.wav)");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.ErrorMessage(),
              core::Msg("strFH_MESSAGE009") + R"(C:\Work\out.wav)" + core::Msg("strFH_MESSAGE501"));
    // Designed 4992 bytes at quality 5, but they do not fit: the hide fails after it started.
    ASSERT_EQ(container->GetCapacity(), 4992u);
    // 8000 samples at quality 5: 8 + ceil((32 + 8 x 4992) / 5) = 8002 samples, two more than the
    // carrier holds, so the hide fails with replace set after the capacity check passed.
    EXPECT_FALSE(Hide(*container, test::Noise(4992), R"(C:\Work\out.wav)", false, true));
    EXPECT_EQ(ReadFile(R"(C:\Work\out.wav)"), "older carrier");
    EXPECT_EQ(Names(R"(C:\Work)"), (std::vector<std::string>{"c.wav", "out.wav", "payload.zp1"}));
    ASSERT_TRUE(Hide(*container, "abc", R"(C:\Work\out.wav)", false, true));
    EXPECT_EQ(Unhide(R"(C:\Work\out.wav)"), "abc");
    EXPECT_EQ(Names(R"(C:\Work)"), (std::vector<std::string>{"c.wav", "out.wav", "payload.zp1"}));
}

TEST_F(HiderCarrierTest, AStoppedHideOrUnhideKeepsNothingAndLeavesAnExistingOutputAsItWas)
{
    // The payload spans several progress reports in every carrier, so the stop comes mid-write.
    const std::string payload = test::Noise(5000, 9);
    struct Case
    {
        const char* carrier;
        std::string bytes;
        int quality;
        const char* output;
        const char* fresh;
    } cases[] = {
        {R"(C:\Work\c.bmp)", MakeBmp(200, 100), 1, R"(C:\Work\out.bmp)", R"(C:\Work\fresh.bmp)"},
        {R"(C:\Work\c.wav)", MakeWav(16, 80000), 2, R"(C:\Work\out.wav)", R"(C:\Work\fresh.wav)"},
        {R"(C:\Work\c.jpg)", test::Noise(3000, 4), 1, R"(C:\Work\out.jpg)", R"(C:\Work\fresh.jpg)"},
    };
    // Each carrier gets an existing output holding "older carrier" and a fresh path that does not
    // exist, so a stop is checked with and without a file to replace.
    for (const Case& c : cases) {
        WriteFile(c.carrier, c.bytes);
        WriteFile(c.output, "older carrier");
        auto container = Load(c.carrier);
        ASSERT_TRUE(container) << c.carrier;
        container->SetQuality(c.quality);
        // Any progress report above 0% turns the stop on, and the next cancel check sees it, so
        // the run stops partway through the 5000-byte payload.
        bool stop = false;
        container->OnProgress = [&stop](int percent) { stop = stop || percent > 0; };
        container->CancelRequested = [&stop] { return stop; };
        WriteFile(R"(C:\Work\payload.zp1)", payload);
        const std::vector<std::string> before = Names(R"(C:\Work)");
        for (const char* output : {c.output, c.fresh}) {
            // The flag is cleared before each hide, because the previous stopped run left it set.
            stop = false;
            const platform::Status stopped = Hide(*container, payload, output, false, true);
            ASSERT_FALSE(stopped) << c.carrier << " -> " << output;
            EXPECT_EQ(stopped.ErrorMessage(), core::Msg("strLX_MESSAGE1800")) << c.carrier;
        }
        // Neither a new carrier nor its temporary file; the old output untouched.
        EXPECT_EQ(ReadFile(c.output), "older carrier") << c.carrier;
        EXPECT_FALSE(Exists(c.fresh)) << c.carrier;
        EXPECT_EQ(Names(R"(C:\Work)"), before) << c.carrier;

        // Progress reports still set the flag, but with no cancel check nothing reads it, so this
        // hide runs to the end.
        container->CancelRequested = nullptr;
        const platform::Status hidden = Hide(*container, payload, c.fresh);
        ASSERT_TRUE(hidden) << c.carrier << ": " << hidden.ErrorMessage();
        EXPECT_EQ(ReadFile(c.carrier), c.bytes) << c.carrier;

        auto back = Load(c.fresh);
        ASSERT_TRUE(back) << c.fresh;
        back->OnProgress = [&stop](int percent) { stop = stop || percent > 0; };
        back->CancelRequested = [&stop] { return stop; };
        stop = false;
        // Lists the temporary directory before the stopped unhide, so a partly extracted file left
        // behind would show up in the comparison.
        const std::vector<std::string> temporary = TempFiles();
        const platform::Status stopped = back->UnhideData();
        ASSERT_FALSE(stopped) << c.fresh;
        EXPECT_EQ(stopped.ErrorMessage(), core::Msg("strLX_MESSAGE1800")) << c.fresh;
        // Not a failure of the carrier: it can be unhidden again, and nothing extracted is left.
        EXPECT_EQ(back->State(), TUnhideState::Nothing) << c.fresh;
        // A stopped unhide also clears the payload path, so no caller can read a partial file from
        // it.
        EXPECT_TRUE(back->PayloadPath().empty()) << c.fresh;
        EXPECT_EQ(TempFiles(), temporary) << c.fresh;
        back->CancelRequested = nullptr;
        // The same container can unhide again after the stop and gives back the whole payload.
        ASSERT_TRUE(back->UnhideData()) << c.fresh;
        EXPECT_EQ(back->State(), TUnhideState::Archive) << c.fresh;
        EXPECT_EQ(ReadFile(back->PayloadPath()), payload) << c.fresh;
    }
}

TEST_F(HiderCarrierTest, TheContainerClassFollowsTheExtension)
{
    struct Case
    {
        const char* path;
        const char* type;
    } cases[] = {{R"(C:\a.bmp)", "BMP"},
                 {R"(C:\a.BMP)", "BMP"},
                 {R"(C:\a.wav)", "WAV"},
                 {R"(C:\a.Jpeg)", "JPEG"},
                 {R"(C:\a.jpg)", "JPEG"},
                 {R"(C:\a.png)", nullptr},
                 {R"(C:\bmp)", nullptr},
                 {R"(C:\a.bmp.txt)", nullptr}};
    // The extension decides the class: the match ignores case, a name without a dot matches
    // nothing, and only the last extension counts.
    for (const Case& c : cases) {
        std::unique_ptr<TBaseContainer> container = CreateContainer(c.path);
        // Extensions with no carrier give null rather than a container.
        if (!c.type) {
            EXPECT_FALSE(container) << c.path;
            continue;
        }
        ASSERT_TRUE(container) << c.path;
        EXPECT_EQ(container->TypeName(), c.type) << c.path;
    }
}

} // namespace
} // namespace lumexa::filesecurity::hider
