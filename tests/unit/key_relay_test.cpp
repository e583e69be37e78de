// The keys typed while another program's window has the foreground for a
// moment: kept from it, and given to the lock once it has the foreground
// again, in the order typed.
#include <gtest/gtest.h>

#include <vector>

#include "forms/key_relay.h"

namespace tavirel {
namespace {

constexpr std::uint32_t kPacket = 0xE7;  // a character typed as such
constexpr std::uint32_t kReleased = 0x80;

KeyStroke Typed(char16_t c, bool released = false) {
  return {kPacket, c, released ? kReleased : 0u};
}

std::vector<KeyStroke> Given(KeyRelay& relay) {
  std::vector<KeyStroke> given;
  relay.GiveAll([&](const KeyStroke& stroke) { given.push_back(stroke); });
  return given;
}

TEST(KeyRelay, KeysTypedWhileAnotherWindowHasTheForegroundAreTheLocksInTheirOrder) {
  KeyRelay relay;
  EXPECT_FALSE(relay.Keep(Typed(u'a'), true)) << "the lock has the foreground: the key passes";
  EXPECT_FALSE(relay.Waiting());

  EXPECT_TRUE(relay.Keep(Typed(u'b'), false)) << "another window has the foreground";
  EXPECT_TRUE(relay.Keep(Typed(u'b', true), false));
  // The lock has the foreground again, before the kept keys were given.
  EXPECT_TRUE(relay.Keep(Typed(u'c'), true)) << "kept behind the keys before it";
  EXPECT_TRUE(relay.Waiting());
  EXPECT_EQ(Given(relay), (std::vector<KeyStroke>{Typed(u'b'), Typed(u'b', true), Typed(u'c')}));
  EXPECT_FALSE(relay.Waiting());
  EXPECT_TRUE(Given(relay).empty()) << "given once";
  EXPECT_FALSE(relay.Keep(Typed(u'd'), true)) << "nothing waits: the key passes again";
}

TEST(KeyRelay, KeysBeyondWhatItKeepsReachNoOtherWindowButAreLost) {
  KeyRelay relay;
  for (std::size_t i = 0; i < KeyRelay::kKept + 10; ++i) {
    EXPECT_TRUE(relay.Keep(Typed(static_cast<char16_t>(u'0' + i % 10)), false)) << i;
  }
  EXPECT_EQ(Given(relay).size(), KeyRelay::kKept);
}

}  // namespace
}  // namespace tavirel
