// The notification record handed to the shell of 32-bit and of 64-bit Windows.
#include "forms/notify_icon_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace tavirel {
namespace {

std::uint64_t ValueAt(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                      std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

TEST(NotifyIconLayout, EachFieldOfTheRecordLandsInItsPlaceOfEitherLayout) {
  // The program's record: 88 bytes, the 32-bit layout. The icon handle has
  // bit 31 set, to show how a handle is widened.
  NotifyIconRecord record{};
  const std::uint32_t fields[] = {88, 0x00010020, 0x0001002E, 7, 0x200, 0x8001002E};
  for (std::size_t f = 0; f < 6; ++f) {
    for (std::size_t i = 0; i < 4; ++i)
      record[4 * f + i] = static_cast<std::uint8_t>(fields[f] >> (8 * i));
  }
  const std::string tip = "Tavirel(\xB0\xE6\xB1\xBE 1.26.0)";
  for (std::size_t i = 0; i < 64; ++i)
    record[24 + i] = static_cast<std::uint8_t>(i < tip.size() ? tip[i] : i == tip.size() ? 0 : ' ');

  struct Field {
    const char* name;
    std::size_t offset32, offset64;
    std::size_t width32, width64;
    std::uint64_t value32, value64;
  };
  const Field expected[] = {
      {"cbSize: the layout's own size", 0, 0, 4, 4, 88, 104},
      {"hWnd", 4, 8, 4, 8, 0x00010020, 0x00010020},
      {"uID", 8, 16, 4, 4, 0x0001002E, 0x0001002E},
      {"uFlags", 12, 20, 4, 4, 7, 7},
      {"uCallbackMessage", 16, 24, 4, 4, 0x200, 0x200},
      {"hIcon, sign-extended when widened", 20, 32, 4, 8, 0x8001002E, 0xFFFFFFFF8001002E},
  };
  const struct {
    const char* name;
    const NotifyIconLayout& layout;
    bool wide;
  } layouts[] = {{"32-bit", kNotifyIconLayout32, false}, {"64-bit", kNotifyIconLayout64, true}};

  for (const auto& [name, layout, wide] : layouts) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = InLayout(record, layout);
    ASSERT_EQ(bytes.size(), wide ? 104u : 88u);
    std::vector<bool> covered(bytes.size(), false);
    for (const Field& field : expected) {
      const std::size_t offset = wide ? field.offset64 : field.offset32;
      const std::size_t width = wide ? field.width64 : field.width32;
      EXPECT_EQ(ValueAt(bytes, offset, width), wide ? field.value64 : field.value32) << field.name;
      for (std::size_t i = 0; i < width; ++i) covered[offset + i] = true;
    }
    const std::size_t tipAt = wide ? 40 : 24;
    EXPECT_EQ(std::string(bytes.begin() + tipAt, bytes.begin() + tipAt + 64),
              std::string(record.begin() + 24, record.end()));
    for (std::size_t i = 0; i < 64; ++i) covered[tipAt + i] = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!covered[i]) {
        EXPECT_EQ(bytes[i], 0) << "padding at " << i;
      }
    }
  }
}

TEST(NotifyIconLayout, TheRecordItselfIsTheThirtyTwoBitLayout) {
  NotifyIconRecord record{};
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i + 1);
  record[0] = 88;
  record[1] = record[2] = record[3] = 0;
  const std::vector<std::uint8_t> bytes = InLayout(record, kNotifyIconLayout32);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(record.begin(), record.end()));
}

}  // namespace
}  // namespace tavirel
