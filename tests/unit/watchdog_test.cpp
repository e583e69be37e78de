// The watchdog process's own rules: the command lines by which the program
// starts its watchdog and its launchers, when the watchdog starts a stand-in
// for a locked process that stopped answering, and when it covers the screen.
#include <gtest/gtest.h>

#include <vector>

#include "forms/lock_cover.h"
#include "forms/partner_watch.h"
#include "forms/start_arguments.h"

namespace tavirel {
namespace {

TEST(StartArguments, OnlyTheProgramsOwnArgumentsExactlyAsWrittenStartAnythingButTheProgram) {
  const struct {
    TextView arguments;
    StartArguments start;
  } cases[] = {
      {u"", {}},
      {u"--tavirel-watchdog 1234 5678 12 16 0", {StartRole::Watchdog, 1234, 5678, 12, {16, 0}}},
      {u"--tavirel-start-watchdog 8 4294967295 20 0 24",
       {StartRole::WatchdogLauncher, 8, 4294967295u, 20, {0, 24}}},
      {u"--tavirel-watchdog 18446744073709551615 1 2 3 4",
       {StartRole::Watchdog, 18446744073709551615u, 1, 2, {3, 4}}},
      {u"--tavirel-watchdog 1 2 3 4 18446744073709551615",
       {StartRole::Watchdog, 1, 2, 3, {4, 18446744073709551615u}}},
      {u"--tavirel-stand-in 4 8 28 32", {.lockProcess = 4, .heldFiles = {28, 32}, .settled = 8}},
      {u"--tavirel-stand-in 4 8 0 32", {.lockProcess = 4, .heldFiles = {0, 32}, .settled = 8}},
      // Anything else starts the program as a user would.
      {u"--tavirel-watchdog 1234 5678 12 16", {}},
      {u"--tavirel-watchdog 1234 5678 12 16 0 9", {}},
      {u"--tavirel-watchdog  1234 5678 12 16 0", {}},
      {u"--tavirel-watchdog 1234 5678 12 16 0 ", {}},
      {u"--tavirel-watchdog 12a4 5678 12 16 0", {}},
      {u"--tavirel-watchdog -1 5678 12 16 0", {}},
      {u"--tavirel-watchdog 18446744073709551616 1 2 3 4", {}},
      {u"--tavirel-watchdog 1 2 3 4 18446744073709551616", {}},
      {u"--TAVIREL-WATCHDOG 1 2 3 4 5", {}},
      {u"--tavirel-stand-in 4 28 32", {}},
      {u"--tavirel-stand-in 4 8 28 32 36", {}},
      {u"--tavirel-start", {}},
      {u"--tavirel-start-watchdog", {}},
      {u"/tavirel-watchdog 1 2 3 4 5", {}},
  };
  for (const auto& c : cases) {
    const std::string shown(c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(ParseStartArguments(c.arguments), c.start) << '"' << shown << '"';
    if (c.start != StartArguments{}) {
      EXPECT_EQ(FormatStartArguments(c.start), c.arguments) << '"' << shown << '"';
    }
  }
  EXPECT_EQ(FormatStartArguments({}), u"");
}

TEST(StartArguments, AWatchdogWatchesOnlyAProcessOtherThanItself) {
  const struct {
    const char* description;
    std::uint32_t watchedId;
    bool watches;
  } cases[] = {
      {"a handle of the locked process", 1200, true},
      {"a value that is no process handle it holds", 0, false},
      {"a pseudo-handle of the watchdog itself", 77, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WatchesAnotherProcess(c.watchedId, 77), c.watches) << c.description;
  }
}

// Asked every half second: a silence of two seconds starts one stand-in,
// and the next only after the locked process answered again. Looks three
// seconds or more apart (the machine slept, the watchdog was paused) count
// the silence afresh.
TEST(PartnerWatch, StartsOneStandInForEachSilenceOfTwoSeconds) {
  struct Look {
    std::uint32_t at;
    std::optional<bool> answered;
    bool standIn;
    std::uint32_t waited = 0;  // how long the question waited for its answer
  };
  const struct {
    const char* description;
    std::vector<Look> looks;
  } cases[] = {
      {"always answers", {{500, true, false}, {1000, true, false}, {5000, true, false}}},
      {"silent for two seconds",
       {{500, true, false}, {1000, false, false}, {2000, false, false}, {2500, false, true}}},
      {"silent from the start", {{500, false, false}, {1999, false, false}, {2000, false, true}}},
      {"one stand-in for a long silence",
       {{2000, false, true}, {2500, false, false}, {9000, false, false}}},
      {"silent again after answering",
       {{2000, false, true}, {2500, true, false}, {4000, false, false}, {4500, false, true}}},
      {"nothing to ask is no silence",
       {{500, std::nullopt, false}, {3000, std::nullopt, false}, {3500, true, false}}},
      {"the tick count wraps", {{0xFFFFFFFFu, true, false}, {1999, false, true}}},
      {"the machine slept between two looks",
       {{500, true, false},
        {3600500, false, false},
        {3601000, false, false},
        {3602000, false, false},
        {3602500, false, true}}},
      {"the watchdog stood still in a silence",
       {{500, true, false},
        {1000, false, false},
        {5000, false, false},
        {6500, false, false},
        {7000, false, true}}},
      {"questions that wait long for their answers are the locked process's silence",
       {{500, true, false}, {1000, false, true, 3000}, {4500, false, false, 3000}}},
  };
  for (const auto& c : cases) {
    PartnerWatch watch(0);
    for (const Look& look : c.looks) {
      EXPECT_EQ(watch.StandInDue(look.at, look.at + look.waited, look.answered), look.standIn)
          << c.description << ", at " << look.at;
    }
  }
}

// The watchdog's looks, every kPartnerLookEvery, through the end or the
// silence of the lock: the cover shows from the end, or from a silence of
// kCoverAfterSilence, until the stand-in's lock window holds the screen or
// the hold runs again.
TEST(LockCover, ShowsFromTheLocksEndOrSilenceUntilALockHoldsTheScreenAgain) {
  struct Look {
    std::uint32_t at;
    bool answered;
    bool covered;
    bool ended = false;
    bool standInHolds = false;
  };
  const struct {
    const char* description;
    std::vector<Look> looks;
  } cases[] = {
      {"the hold runs", {{100, true, false}, {200, true, false}, {5000, true, false}}},
      {"a tick late now and then is no silence",
       {{100, true, false}, {200, false, false}, {300, false, false}, {400, true, false}}},
      {"silent for a moment",
       {{100, true, false},
        {200, false, false},
        {399, false, false},
        {400, false, true},
        {500, false, true}}},
      {"answers again: the lock's own window holds",
       {{100, true, false}, {400, false, true}, {500, true, false}, {600, false, false}}},
      {"silent on until the stand-in's lock holds, and after",
       {{100, true, false},
        {400, false, true},
        {2100, false, true},
        {2400, false, false, false, true},
        {2500, false, false, false, true}}},
      {"the stand-in's lock goes while the hold is still silent",
       {{400, false, true}, {2400, false, false, false, true}, {2500, false, true}}},
      {"ended: covered at once, answered or not",
       {{100, true, false}, {150, true, true, true}, {160, false, true, true}}},
      {"ended, until the stand-in's lock holds",
       {{100, true, false},
        {150, false, true, true},
        {400, false, true, true},
        {410, false, false, true, true}}},
      {"the tick count wraps",
       {{0xFFFFFF00u, true, false}, {0x2Cu, false, true}, {0x40u, true, false}}},
      {"the watchdog stood still: counted afresh",
       {{100, true, false}, {3200, false, false}, {3400, false, false}, {3500, false, true}}},
  };
  for (const auto& c : cases) {
    PartnerWatch watch(0);
    for (const Look& look : c.looks) {
      watch.StandInDue(look.at, look.at, look.answered);
      const LockSight sight{look.ended, watch.Silence(look.at), look.standInHolds};
      EXPECT_EQ(CoverShows(sight), look.covered) << c.description << ", at " << look.at;
    }
  }
}

// The keys under the cover: the shell's are kept whatever window has the
// foreground; the others go only to a lock's window.
TEST(LockCover, KeepsTheShellsKeysAndEveryKeyThatWouldGoToAnotherWindow) {
  const struct {
    const char* description;
    bool shellKey;
    bool foregroundIsALock;
    bool kept;
  } cases[] = {
      {"a letter for the lock", false, true, false},
      {"a letter for another window", false, false, true},
      {"Alt+Tab with the lock in front", true, true, true},
      {"the Windows key with another window in front", true, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CoverKeepsKey(c.shellKey, c.foregroundIsALock), c.kept) << c.description;
  }
}

}  // namespace
}  // namespace tavirel
