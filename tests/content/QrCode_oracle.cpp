// QR symbols read back by zbarimg: the module matrix is written as a PNG with
// a quiet zone, and the bytes the reader finds must be the bytes encoded, for
// every encoding option, for small and large versions and for the longest
// text that fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/barcodes/QRCode.h"
#include "core/Unicode.h"
#include "tests/support/TestSupport.h"

using namespace velmo;
using namespace vpltest;

namespace {

// The matrix at Scale pixels a module inside a quiet zone of four modules.
std::string MatrixPng(const TByteMatrix& M, int Scale = 4) {
    const int quiet = 4;
    const int side = (M.Width() + 2 * quiet) * Scale;
    std::string samples(size_t(side) * size_t(side), char(255));
    for (int y = 0; y < M.Height(); ++y)
        for (int x = 0; x < M.Width(); ++x)
            if (M.IsDark(x, y))
                for (int dy = 0; dy < Scale; ++dy)
                    for (int dx = 0; dx < Scale; ++dx)
                        samples[size_t((quiet + y) * Scale + dy) * size_t(side) +
                                size_t((quiet + x) * Scale + dx)] = 0;
    return PngOfSamples(side, side, 0, samples);
}

struct TReadCase {
    const char* Name;
    std::u16string Text;
    int Options;
    std::string Expected;  // the bytes the symbol carries
    int Version;           // 0: not checked
};

std::u16string Repeat(char16_t C, size_t N) { return std::u16string(N, C); }

std::vector<TReadCase> ReadCases() {
    const std::u16string mixed = u"Grüße, Ωmega: 12 €";
    std::vector<TReadCase> cases = {
        {"auto_numeric", u"0123456789012345", 0, "0123456789012345", 1},
        {"auto_alphanumeric", u"HELLO WORLD $%*+-./:", 0, "HELLO WORLD $%*+-./:", 0},
        {"auto_latin1", u"h\u00e9llo w\u00f6rld", 0, "h\xe9llo w\xf6rld", 0},
        {"auto_utf8_with_mark", mixed, 0, "\xEF\xBB\xBF" + WideToUTF8(mixed), 0},
        {"numeric_keeps_digits", u"A1b2-C3 45", 1, "12345", 1},
        {"alphanumeric_keeps_set", u"ab-CD 12.x", 2, "-CD 12.", 1},
        {"latin1_drops_wide", u"caf\u00e9 \u20ac!", 3, "caf\xe9 !", 1},
        {"utf8_with_mark", mixed, 4, "\xEF\xBB\xBF" + WideToUTF8(mixed), 0},
        {"utf8_without_mark", mixed, 5, WideToUTF8(mixed), 0},
        // 134 bytes is the most version 6 holds; one more needs version 7.
        {"version_7", Repeat(u'v', 135), 3, std::string(135, 'v'), 7},
        {"version_40_digits", Repeat(u'7', 7089), 1, std::string(7089, '7'), 40},
        {"longest_latin1", Repeat(u'\u00e9', 2953), 0, std::string(2953, '\xe9'), 40},
    };
    return cases;
}

TEST(QrCodeReadBack, ZbarReadsTheEncodedBytes) {
    VPL_REQUIRE_TOOL("zbarimg");
    TempDir dir;
    std::string failures;
    for (const TReadCase& c : ReadCases()) {
        TEncoder encoder;
        TQRCode code;
        ASSERT_TRUE(encoder.EncodeText(c.Text, c.Options, code)) << c.Name;
        if (c.Version != 0) {
            EXPECT_EQ(code.Version, c.Version) << c.Name;
        }
        const auto file = dir / (std::string(c.Name) + ".png");
        WriteFile(file, MatrixPng(code.Matrix, code.Version >= 30 ? 3 : 4));
        auto r = RunCommand(
            {"zbarimg", "--nodbus", "--raw", "-q", "-Sbinary", "-Sqrcode.enable", file.string()},
            60);
        std::string got = r.out;
        if (r.exitCode != 0 || got != c.Expected)
            failures += std::string(c.Name) + " (version " + std::to_string(code.Version) +
                        ", mask " + std::to_string(code.MaskPattern) + "): exit " +
                        std::to_string(r.exitCode) + ", read " + std::to_string(got.size()) +
                        " bytes [" + OneLine(got, 60) + "] " + OneLine(r.err) + "\n";
    }
    EXPECT_TRUE(failures.empty()) << failures;
}

// Every version filled to its last byte, so each row of the block and
// alignment tables is read back.
TEST(QrCodeReadBack, EveryVersionAtCapacity) {
    VPL_REQUIRE_TOOL("zbarimg");
    TempDir dir;
    std::string failures;
    for (int v = 1; v <= 40; ++v) {
        const TVersion* version = TVersion::GetVersionForNumber(v);
        ASSERT_NE(version, nullptr);
        const int header = 4 + CharacterCountBits(TMode::qmByte, v);
        const size_t n = size_t(version->DataCodewords() * 8 - header) / 8;
        std::string expected(n, 'a');
        for (size_t i = 0; i < n; ++i) expected[i] = char('a' + (i * 7 + size_t(v)) % 26);
        const std::u16string text(expected.begin(), expected.end());
        TEncoder encoder;
        TQRCode code;
        ASSERT_TRUE(encoder.EncodeText(text, 3, code)) << v;
        EXPECT_EQ(code.Version, v);
        const auto file = dir / ("v" + std::to_string(v) + ".png");
        WriteFile(file, MatrixPng(code.Matrix, v >= 30 ? 3 : 4));
        auto r = RunCommand({"zbarimg", "--nodbus", "--raw", "-q", "-Sbinary", file.string()}, 60);
        if (r.exitCode != 0 || r.out != expected)
            failures += "version " + std::to_string(v) + ": exit " + std::to_string(r.exitCode) +
                        ", read " + std::to_string(r.out.size()) + " of " + std::to_string(n) +
                        " bytes\n";
    }
    EXPECT_TRUE(failures.empty()) << failures;
}

// Each of the eight masks, forced, reads back (the automatic choice meets
// only some of them).
TEST(QrCodeReadBack, EveryMask) {
    VPL_REQUIRE_TOOL("zbarimg");
    TempDir dir;
    std::string failures;
    for (const std::u16string& text : {std::u16string(u"MASKS 0-7"), std::u16string(135, u'm')}) {
        TEncoder encoder;
        TQRCode code;
        ASSERT_TRUE(encoder.EncodeText(text, 0, code));
        const TVersion* version = TVersion::GetVersionForNumber(code.Version);
        for (int mask = 0; mask < 8; ++mask) {
            TByteMatrix m;
            ASSERT_TRUE(TMatrixUtil::BuildMatrix(code.Codewords, *version, mask, m));
            const auto file =
                dir / ("m" + std::to_string(code.Version) + "_" + std::to_string(mask) + ".png");
            WriteFile(file, MatrixPng(m));
            auto r =
                RunCommand({"zbarimg", "--nodbus", "--raw", "-q", "-Sbinary", file.string()}, 60);
            if (r.exitCode != 0 || r.out != std::string(text.begin(), text.end()))
                failures += "version " + std::to_string(code.Version) + " mask " +
                            std::to_string(mask) + ": exit " + std::to_string(r.exitCode) + "\n";
        }
    }
    EXPECT_TRUE(failures.empty()) << failures;
}

}  // namespace
