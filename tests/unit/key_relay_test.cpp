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
  relay.GiveAll([&](const KeyStroke& stroke, bool) { given.push_back(stroke); });
  return given;
}

// A key by its virtual-key code, pressed or released, as the hook reports it.
KeyStroke Key(std::uint32_t key, bool released = false) {
  return {key, 0, released ? kReleased : 0u};
}

struct Give {
  KeyStroke stroke;
  bool again;
  bool operator==(const Give&) const = default;
};
void PrintTo(const Give& give, std::ostream* out) {
  *out << "key " << give.stroke.key << (give.stroke.flags & kReleased ? " up" : " down")
       << (give.again ? " again" : "");
}

std::vector<Give> GivenWithMarks(KeyRelay& relay) {
  std::vector<Give> given;
  relay.GiveAll([&](const KeyStroke& stroke, bool again) { given.push_back({stroke, again}); });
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

// Keys let through to the lock's thread are followed until its loop takes
// their messages; those that never come (under Wine, typed at the X server
// while another program's window kept the X input focus) are given again.
TEST(KeyRelay, KeysThatComeInTheirOrderAreNotGivenAgain) {
  KeyRelay relay;
  relay.Passed(Key('A'), 'A', 1, 1000, false);
  relay.Passed(Key('A', true), 'A', 1, 1000, false);
  relay.Passed(Key(0xA0), 0x10, 2, 1010, false);  // the left Shift: VK_SHIFT in its message
  EXPECT_FALSE(relay.Came('A', false));
  EXPECT_FALSE(relay.Came('A', true));
  EXPECT_FALSE(relay.Came(0x10, false));
  EXPECT_FALSE(relay.KeepLost(100, 100000)) << "nothing is on its way";
  EXPECT_FALSE(relay.Waiting());
}

TEST(KeyRelay, KeysThatDoNotComeBeforeALaterKeyAreGivenAgainInTheirOrder) {
  KeyRelay relay;
  relay.Passed(Key('A'), 'A', 1, 1000, false);
  relay.Passed(Key('A', true), 'A', 1, 1060, false);
  relay.Passed(Key('B'), 'B', 1, 1120, false);
  EXPECT_TRUE(relay.Came('B', false)) << "A, typed before B, has not come";
  // Kept until given: a key typed now waits behind them.
  EXPECT_TRUE(relay.Keep(Key('C'), true));
  EXPECT_EQ(GivenWithMarks(relay),
            (std::vector<Give>{{Key('A'), true}, {Key('A', true), true}, {Key('C'), false}}));
}

TEST(KeyRelay, KeysThatNeverComeAreLostOnlyLongAfterTheLoopLookedForInput) {
  struct Case {
    const char* what;
    std::uint32_t look;
    std::uint32_t now;
    bool lost;
  };
  const std::uint32_t passedAt = 5000;
  for (const Case& c : {
           Case{"looked once since", 11, passedAt + 10000, false},
           Case{"looked twice, a moment after", 12, passedAt + KeyRelay::kLostAfterMs - 1, false},
           Case{"looked twice, long after", 12, passedAt + KeyRelay::kLostAfterMs, true},
           // The counts and the clock go round.
           Case{"looked round the count", 1, passedAt + KeyRelay::kLostAfterMs, true},
       }) {
    KeyRelay relay;
    relay.Passed(Key('A'), 'A', c.look == 1 ? 0xFFFFFFFFu : 10, passedAt, false);
    EXPECT_EQ(relay.KeepLost(c.look, c.now), c.lost) << c.what;
    EXPECT_EQ(relay.Waiting(), c.lost) << c.what;
  }
}

TEST(KeyRelay, AKeyGivenAgainThatIsLostAgainIsNotGivenOnceMore) {
  KeyRelay relay;
  relay.Passed(Key('A'), 'A', 1, 1000, true);
  relay.Passed(Key('B'), 'B', 1, 1000, false);
  EXPECT_TRUE(relay.KeepLost(3, 2000)) << "both lost";
  EXPECT_EQ(GivenWithMarks(relay), (std::vector<Give>{{Key('B'), true}}));
}

TEST(KeyRelay, KeyMessagesThatSayNoKeyOnItsWayChangeNothing) {
  KeyRelay relay;
  relay.Passed(Key('A'), 'A', 1, 1000, false);
  relay.Passed(Key('B'), 'B', 1, 1000, false);
  EXPECT_FALSE(relay.Came('Z', false)) << "a key message another program posted";
  EXPECT_FALSE(relay.Came('B', true)) << "B was pressed, not released";
  // An input method's key message does not say which key it was: the
  // oldest on its way has come.
  EXPECT_FALSE(relay.Came(std::nullopt, false));
  EXPECT_FALSE(relay.Came('B', false)) << "A came as the input method's";
  EXPECT_FALSE(relay.Waiting());
}

}  // namespace
}  // namespace tavirel
