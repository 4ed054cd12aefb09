/*
 * Tests the two brand numbers, each 16 uppercase hex digits. The machine number writes a 32-bit
 * volume serial twice, as two 8-digit halves. The unique number joins the three leading GUID
 * fields. The volume serial and GUID sources can be replaced by lambdas and reset with nullptr,
 * which lets the early tests fix the results. The last two tests run against whatever sources the
 * machine really has.
 */
#include "builder/core/BrandNumbers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

namespace quill::builder {
namespace {

TEST(BrandNumbers, MachineNumberFormatting) {
    // Each half is the serial padded with zeros to eight digits, so 0x1234 gives 00001234 twice.
    EXPECT_EQ(FormatMachineNumber(0x1234u), "0000123400001234");
    EXPECT_EQ(FormatMachineNumber(0xFFFFFFFFu), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(FormatMachineNumber(0xAB0Cu), "0000AB0C0000AB0C");
    // With no serial the number is the empty string, not sixteen zeros.
    EXPECT_EQ(FormatMachineNumber(std::nullopt), "");
}

TEST(BrandNumbers, UniqueNumberUsesTheThreeLeadingGuidFields) {
    // The fields are padded to 8, 4 and 4 digits, so 0x0012 becomes 0012, for 16 digits in all.
    EXPECT_EQ(FormatUniqueNumber({0xDEADBEEFu, 0x0012, 0x0ABC}), "DEADBEEF00120ABC");
    EXPECT_EQ(FormatUniqueNumber({0, 0, 0}), "0000000000000000");
}

TEST(BrandNumbers, InstalledSourcesDecide) {
    SetVolumeSerialSource([] { return std::optional<std::uint32_t>(0x1234u); });
    EXPECT_EQ(MachineBrandNumber(), "0000123400001234");
    SetVolumeSerialSource([] { return std::optional<std::uint32_t>(); });
    EXPECT_EQ(MachineBrandNumber(), "");
    SetVolumeSerialSource([]() -> std::optional<std::uint32_t> { throw std::runtime_error("no volume"); });
    // A source that throws is caught, and the result is then the same as for a source that finds
    // no serial.
    EXPECT_EQ(MachineBrandNumber(), "");  // raises nothing
    // Resetting with nullptr puts the real source back, so the later tests are not run against
    // this lambda.
    SetVolumeSerialSource(nullptr);

    SetGuidSource([] { return GuidFields{0x01020304u, 0x0506, 0x4708}; });
    EXPECT_EQ(NewUniqueNumber(), "0102030405064708");
    SetGuidSource(nullptr);
}

TEST(BrandNumbers, SystemSerialIsDerivedFromTheMachineIdNeverTheRawId) {
    test::TempDir dir;
    const std::string id = "0123456789abcdef0123456789abcdef";
    test::WriteFile(dir.Path() / "machine-id", id + "\n");
    const std::string noUuids = (dir.Path() / "none").string();
    // The second path does not exist, so only the machine-id file can supply the serial.
    const std::optional<std::uint32_t> serial = SystemVolumeSerial(dir / "machine-id", noUuids);
    ASSERT_TRUE(serial.has_value());
    EXPECT_EQ(*serial, DeriveSerial(id));  // the line end does not count
    EXPECT_NE(*serial, DeriveSerial("0123456789abcdef0123456789abcdee"));
    const std::string number = FormatMachineNumber(serial);
    // The id's leading digits must not appear in the formatted number, so the raw id never becomes
    // the machine number.
    EXPECT_EQ(number.find("01234567"), std::string::npos);

    test::WriteFile(dir.Path() / "empty-id", "\n");
    EXPECT_FALSE(SystemVolumeSerial(dir / "empty-id", noUuids).has_value());
    // A file holding only a line end and a file that does not exist both give no serial.
    EXPECT_FALSE(SystemVolumeSerial(dir / "missing", noUuids).has_value());
}

TEST(BrandNumbers, MachineNumberIsStableWithEqualHalves) {
    const std::string first = MachineBrandNumber();
    EXPECT_EQ(MachineBrandNumber(), first);
    // A machine without a serial skips the test instead of failing it, after checking that two
    // calls still agree.
    if (first.empty()) GTEST_SKIP() << "this machine has no identity";
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first.substr(0, 8), first.substr(8));
}

TEST(BrandNumbers, UniqueNumbersAreNewHexAndVersionFour) {
    const std::string a = NewUniqueNumber();
    const std::string b = NewUniqueNumber();
    EXPECT_NE(a, b);
    for (const std::string& number : {a, b}) {
        ASSERT_EQ(number.size(), 16u);
        for (const char c : number) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << number;
        // Index 12 comes right after the 8 and 4 digits of the first two fields. It is the top
        // digit of the third field, where a version-4 GUID keeps its version.
        EXPECT_EQ(number[12], '4') << number;
    }
}

}  // namespace
}  // namespace quill::builder
