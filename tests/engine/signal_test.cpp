// The signal and its subscriptions: order of calls, dropping and releasing, and changes made while
// a signal emits, including the signal's own end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/signal.h"
#include "support/test_support.h"

namespace {

using eng::Signal;
using eng::Subscription;

/// One signal with handlers named by letters; each call writes its letter (and the value) into the
/// journal, one emission per line.
struct Board {
  // Held by pointer so that a handler can destroy the signal with reset() while it is still
  // emitting.
  std::unique_ptr<Signal<int>> signal = std::make_unique<Signal<int>>();
  std::vector<Subscription> held;  // by index: 0 is the first handler connected, and so on
  std::string journal;

  /// Connects a handler that notes `name`, then runs `then` (which may change the board).
  size_t Add(const std::string& name, std::function<void()> then = {}) {
    // The handler keeps `this`, so the board has to stay where it is while its handlers are
    // connected; `name` and `then` are copied in and outlive this call.
    held.push_back(signal->Connect([this, name, then](int v) {
      journal += name + std::to_string(v) + " ";
      if (then) then();
    }));
    // The index stays right while handlers are only released or reassigned in place; popping or
    // clearing `held` ends that.
    return held.size() - 1;
  }
  void Emit(int v) {
    // Once a handler has reset the signal there is nothing to call, yet the bar is still written,
    // so such an emission shows as a bare "| ".
    if (signal) signal->Emit(v);
    journal += "| ";
  }
};

struct SignalCase {
  const char* name;
  std::function<void(Board&)> run;
  const char* journal;
  // Without this, gtest would print a failing case's parameter as raw bytes.
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class SignalCases : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalCases, CallsWhatIsConnectedWhenItEmits) {
  Board b;
  GetParam().run(b);
  EXPECT_EQ(b.journal, GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(
    Signal, SignalCases,
    ::testing::Values(
        SignalCase{"CallsInConnectionOrderWithTheValue",
                   [](Board& b) {
                     b.Add("a");
                     b.Add("b");
                     b.Add("c");
                     b.Emit(1);
                     b.Emit(2);
                   },
                   "a1 b1 c1 | a2 b2 c2 | "},
        SignalCase{"DroppingTheSubscriptionDisconnects",
                   [](Board& b) {
                     b.Add("a");
                     b.Add("b");
                     // The slot stays in `held`, so the pop_back below still drops b and not a.
                     b.held[0] = Subscription();  // dropped by assignment
                     b.Emit(1);
                     b.held.pop_back();  // dropped by destruction
                     b.Emit(2);
                   },
                   "b1 | | "},
        SignalCase{"AHandlerReleasingALaterOneStopsItInTheSameEmission",
                   [](Board& b) {
                     // held[2] is looked up when a runs, by which time c is connected; a itself is
                     // added first, so c is still due when it is released.
                     b.Add("a", [&b] { b.held[2].Release(); });
                     b.Add("b");
                     b.Add("c");
                     b.Emit(1);
                     b.Emit(2);
                   },
                   "a1 b1 | a2 b2 | "},
        SignalCase{"AHandlerReleasingItselfFinishesAndIsNotCalledAgain",
                   [](Board& b) {
                     b.Add("a", [&b] {
                       b.held[0].Release();
                       b.journal += "still-a ";  // its captures are alive until it returns
                     });
                     b.Add("b");
                     b.Emit(1);
                     b.Emit(2);
                   },
                   "a1 still-a b1 | b2 | "},
        SignalCase{"AHandlerConnectedWhileEmittingIsCalledFromTheNextEmission",
                   [](Board& b) {
                     bool once = false;
                     // The handler has its own copy of `once`; exchange returns the old value and
                     // sets it to true, so d is connected in the first emission and not again in
                     // the second.
                     b.Add("a", [&b, once]() mutable {
                       if (!std::exchange(once, true)) b.Add("d");
                     });
                     b.Add("b");
                     b.Emit(1);
                     b.Emit(2);
                   },
                   "a1 b1 | a2 b2 d2 | "},
        SignalCase{"AHandlerFreeingTheSignalLetsTheOthersDueStillRun",
                   [](Board& b) {
                     // The signal dies inside its own Emit, and b still gets the value 1.
                     b.Add("a", [&b] { b.signal.reset(); });
                     b.Add("b");
                     b.Emit(1);
                     b.Emit(2);  // nothing is left to call
                   },
                   "a1 b1 | | "},
        SignalCase{"DisconnectAllStopsTheRestOfTheEmission",
                   [](Board& b) {
                     // Unlike freeing the signal, this cancels b although it was due in the same
                     // emission.
                     b.Add("a", [&b] { b.signal->DisconnectAll(); });
                     b.Add("b");
                     b.Emit(1);
                     b.Emit(2);
                   },
                   "a1 | | "},
        SignalCase{"AMovedSubscriptionKeepsItsHandler",
                   [](Board& b) {
                     b.Add("a");
                     // The connection now belongs to the local, so clearing `held` must not
                     // disconnect a; moving it back checks the same for a move into the vector.
                     Subscription moved = std::move(b.held[0]);
                     b.held.clear();  // the moved-from one holds nothing
                     b.Emit(1);
                     b.held.push_back(std::move(moved));
                     b.Emit(2);
                   },
                   "a1 | a2 | "}),
    testsupport::CaseName());

TEST(Signal, ReleaseSaysWhetherItDisconnectedSomething) {
  Signal<> s;
  Subscription sub = s.Connect([] {});
  EXPECT_TRUE(sub.Connected());
  EXPECT_EQ(s.HandlerCount(), 1u);
  EXPECT_TRUE(sub.Release());
  EXPECT_FALSE(sub.Release());
  EXPECT_FALSE(sub.Connected());
  EXPECT_TRUE(s.Empty());
  EXPECT_FALSE(Subscription().Release());
  // The temporary subscription is gone by the next line, so Connected() has to be asked here;
  // Empty() alone would be true either way.
  EXPECT_FALSE(s.Connect(nullptr).Connected());  // an empty handler connects nothing
  EXPECT_TRUE(s.Empty());
}

TEST(Signal, ASubscriptionOutlivingItsSignalReadsDisconnected) {
  Subscription sub, other;
  {
    Signal<int> s;
    sub = s.Connect([](int) {});
    other = s.Connect([](int) {});
    // One subscription is released early and one is still connected when the signal ends, so both
    // states are checked afterwards.
    other.Release();
    EXPECT_TRUE(sub.Connected());
  }
  EXPECT_FALSE(sub.Connected());
  EXPECT_FALSE(sub.Release());
  EXPECT_FALSE(other.Release());
}

TEST(Signal, AMovedSignalKeepsItsHandlersAndTheirSubscriptions) {
  Signal<int> first;
  int heard = 0;
  // `heard` sums the values: 3 after the first emission, and it would reach 6 if Release() on the
  // moved signal failed to disconnect.
  Subscription sub = first.Connect([&](int v) { heard += v; });
  Signal<int> second = std::move(first);
  second.Emit(3);
  EXPECT_EQ(heard, 3);
  EXPECT_TRUE(sub.Release());
  second.Emit(3);
  EXPECT_EQ(heard, 3);
}

TEST(Signal, EmitUntilStopsBeforeTheNextHandler) {
  Signal<int&> s;
  std::vector<Subscription> held;
  std::string order;
  held.push_back(s.Connect([&](int& used) { order += "a"; used = 1; }));
  held.push_back(s.Connect([&](int&) { order += "b"; }));
  int used = 0;
  // The predicate reads the same variable that is passed by reference to the handlers: a sets it
  // to 1, the predicate turns true, and b is skipped.
  s.EmitUntil([&] { return used != 0; }, used);
  EXPECT_EQ(order, "a");
}

}  // namespace
