/*
 * Checks call forwarding from the dial codes for a line to the flag that remembers whether
 * forwarding is on. The table tests call plain functions with fixed input, while the fixture tests
 * drive providers against a fake service and stored preferences. In those, start() comes first, a
 * listener held in kept then loads the setup, and replies are queued before the request they
 * answer. The flag and the setup meet in forwardingCountsOn, which trusts the flag only if both
 * hold the same phone.
 */
#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "core/errors/app_exception.h"
#include "features/calls/presentation/providers/forward_providers.h"

namespace {

using Json = nlohmann::ordered_json;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct CodeCase {
  const char* name;
  QString line;
  std::optional<qint64> ringSeconds;
  QString national;
  QString turnOn;
};

// The national form drops the country code and separators and puts a 0 in front: "+91 98765-43210"
// becomes 09876543210, and "471 8220" becomes 04718220. Ring times of 5 to 30 seconds in steps of
// five are kept. Anything else becomes 20 and is not rounded, so 7 gives 20 and not 5; a missing
// time gives 20 as well.
std::vector<CodeCase> codeCases() {
  return {
      {"CountryCodeAndBlanks", "+91 98765-43210", std::nullopt, "09876543210",
       "**61*09876543210**20#"},
      {"FiveIsKept", "9876543210", 5, "09876543210", "**61*09876543210**5#"},
      {"FifteenIsKept", "9876543210", 15, "09876543210", "**61*09876543210**15#"},
      {"ThirtyIsKept", "9876543210", 30, "09876543210", "**61*09876543210**30#"},
      {"SevenIsNotAStep", "9876543210", 7, "09876543210", "**61*09876543210**20#"},
      {"ZeroIsTooShort", "9876543210", 0, "09876543210", "**61*09876543210**20#"},
      {"ThirtyFiveIsTooLong", "9876543210", 35, "09876543210", "**61*09876543210**20#"},
      {"NegativeIsNone", "9876543210", -5, "09876543210", "**61*09876543210**20#"},
      {"SevenDigitsStay", "471 8220", 25, "04718220", "**61*04718220**25#"},
      {"NoDigitsAtAll", "line", std::nullopt, "0", "**61*0**20#"},
  };
}

class ForwardCodesTable : public ::testing::TestWithParam<CodeCase> {};

// Only turnOn depends on the line and the ring time. Turning off uses ##002#, the standard code
// that clears every kind of forwarding and not just the one for no reply.
TEST_P(ForwardCodesTable, RegisterForwardingOnNoReplyToTheNationalLine) {
  EXPECT_EQ(nationalNumber(GetParam().line), GetParam().national);
  const ForwardCodes codes = forwardCodes(GetParam().line, GetParam().ringSeconds);
  EXPECT_EQ(codes.turnOn, GetParam().turnOn);
  EXPECT_EQ(codes.turnOff, "##002#");
  EXPECT_EQ(codes.check, "*#61#");
}

INSTANTIATE_TEST_SUITE_P(Lines, ForwardCodesTable, ::testing::ValuesIn(codeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Stars and hashes are part of the code itself, so only the separators may go; the tab at the end
// counts as a blank.
TEST(PlainCode, DropsBlanksAndHyphensAndKeepsStarsAndHashes) {
  EXPECT_EQ(plainCode(" **61 * 0987-654 3210 ** 20 #\t"), "**61*09876543210**20#");
}

TEST(ForwardSetupRecord, ReadsWhatTheServiceSays) {
  // A null phone reads as none, a call without a caller is still a call, and 15.9 seconds are cut
  // to 15, not rounded to 16.
  const ForwardSetup setup = ForwardSetup::fromJson(Json::parse(R"({
      "phone": null, "line": "+91 80 4718 2200", "suggested": "98450 12345",
      "lastAnswered": {"at": "2026-03-04T10:00:00Z"}, "ringSeconds": 15.9})"));
  EXPECT_EQ(setup.phone, std::nullopt);
  EXPECT_EQ(setup.ringSeconds, 15);
  ASSERT_TRUE(setup.lastAnswered);
  EXPECT_EQ(setup.lastAnswered->caller, std::nullopt);
  EXPECT_EQ(forwardRingSeconds(setup.ringSeconds), 15);
  // Values of the wrong type count as absent instead of throwing: the text "x" is no call and the
  // text "20" is no ring time, which leaves the empty setup.
  const ForwardSetup odd =
      ForwardSetup::fromJson(Json::parse(R"({"lastAnswered": "x", "ringSeconds": "20"})"));
  EXPECT_EQ(odd, ForwardSetup{});
  // withPhone returns a changed copy. The suggestion goes once a phone is set, while the line and
  // the last answered call stay.
  const ForwardSetup saved = setup.withPhone("+919845012345");
  EXPECT_EQ(saved.phone, "+919845012345");
  EXPECT_EQ(saved.suggested, std::nullopt);
  EXPECT_EQ(saved.line, setup.line);
  EXPECT_EQ(saved.lastAnswered, setup.lastAnswered);
}

struct NumberErrorCase {
  const char* name;
  std::exception_ptr error;
  QString sentence;
};

// Status 409 decides by itself, whatever the code says. The 400 case comes with the code
// bad_number, and the 500 case falls back to the exception's own message, "Refused."
std::vector<NumberErrorCase> numberErrors() {
  const auto api = [](int status, const char* code) {
    return std::make_exception_ptr(ApiException(status, QString(code), "Refused."));
  };
  return {
      {"TakenWhateverTheCode", api(409, "anything"),
       "That number is already set up on another Brivo account."},
      {"Malformed", api(400, "bad_number"), "That number doesn't look right."},
      {"Other", api(500, "oops"), "Refused."},
  };
}

class ForwardNumberErrors : public ::testing::TestWithParam<NumberErrorCase> {};

TEST_P(ForwardNumberErrors, SayWhyTheNumberWasNotSaved) {
  EXPECT_EQ(forwardNumberError(GetParam().error), GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ForwardNumberErrors, ::testing::ValuesIn(numberErrors()),
                         [](const auto& info) { return std::string(info.param.name); });

class ForwardSetupTest : public CallsFixture {
 protected:
  // Looked up on each call instead of stored, because a test may let the notifier go and load a
  // new one.
  std::shared_ptr<ForwardSetupNotifier> setup() { return container->read(forwardSetupProvider); }
  // The listener in kept holds the provider in use while the first load runs. The wait ends on a
  // value or an error alike, so the test must check which one it got.
  void watch() {
    kept.push_back(container->listen(forwardSetupProvider, [](const auto&) {}));
    ASSERT_TRUE(runUntil([&] { return !setup()->state().isLoading(); }));
  }
};

// A service without a setup gives the empty record and no error, so a new user isn't shown a
// failure.
TEST_F(ForwardSetupTest, NoSetUpIsTheEmptyOneAndOtherFailuresShow) {
  start();
  watch();
  EXPECT_EQ(setup()->state().value(), ForwardSetup{});
  // Dropping the listener and draining lets the loaded provider go, so the second watch() sends a
  // new request and meets the queued 500.
  kept.clear();
  drain();
  service.enqueue("GET", "/v1/calls/inbound/number", failure(500));
  watch();
  EXPECT_TRUE(setup()->state().hasError());
}

TEST_F(ForwardSetupTest, SavingShowsTheStoredNumberWithoutAReload) {
  calls.setForwardSetup(Json{{"line", "+918047182200"}, {"suggested", "+919845012345"}});
  start();
  watch();
  run(setup()->save("+919845012345"));
  EXPECT_EQ(setup()->state().value().phone, "+919845012345");
  EXPECT_EQ(setup()->state().value().suggested, std::nullopt);
  EXPECT_EQ(setup()->state().value().line, "+918047182200");
  // Still the one request from the first load: the new phone came from the reply to the save.
  EXPECT_EQ(service.count("GET", "/v1/calls/inbound/number"), 1);
  EXPECT_EQ(analytics->captured.at(0).first, "call_forward_number_saved");
  // A reply without the number stores the empty text; a refusal changes nothing.
  service.enqueue("PUT", "/v1/calls/inbound/number", FakeService::Response::json(200, "{}"));
  // The state takes the phone from the reply and not from the argument, so a reply of {} leaves an
  // empty text, which differs from having no phone.
  run(setup()->save("+919845012345"));
  EXPECT_EQ(setup()->state().value().phone, "");
  service.enqueue("PUT", "/v1/calls/inbound/number", failure(409));
  // The error reaches the caller and the state keeps the empty text from the save before.
  EXPECT_THROW(run(setup()->save("+919845099999")), ApiException);
  EXPECT_EQ(setup()->state().value().phone, "");
}

// The load is held open, so save() finds no setup to build on and starts from the empty one.
// watch() can't be used here, as it would wait for that load to end.
TEST_F(ForwardSetupTest, SavingBeforeAnySetUpGivesOnlyThePhone) {
  service.enqueue("GET", "/v1/calls/inbound/number", FakeService::Response{.hold = true});
  start();
  kept.push_back(container->listen(forwardSetupProvider, [](const auto&) {}));
  run(setup()->save("+919845012345"));
  EXPECT_EQ(setup()->state().value(), ForwardSetup{}.withPhone("+919845012345"));
  // Lets the pending request finish once the saved state has been checked.
  service.releaseHeld();
}

TEST_F(ForwardSetupTest, TheDesktopDiallerAnswersUnsupportedAtOnce) {
  start();
  // The task can only be moved, so it is handed over to await with std::move. The dialler answers
  // without any request to the service.
  auto dial = container->read(forwardDialerProvider)->dial("##002#");
  EXPECT_EQ(await(std::move(dial)), DialResult::unsupported);
  EXPECT_TRUE(service.requests().empty());
}

// The phone is stored in its national form, so "+91 98450 12345" becomes 09845012345 and can later
// be matched however the setup spells it.
TEST_F(ForwardSetupTest, TheFlagIsStoredForTheDeviceWithThePhoneItWasConfirmedFor) {
  start();
  auto flag = container->read(forwardingOnProvider);
  EXPECT_EQ(flag->state(), ForwardingFlag{});
  await(flag->set(true, QString("+91 98450 12345")));
  EXPECT_EQ(flag->state(), (ForwardingFlag{true, QString("09845012345")}));
  EXPECT_EQ(prefs->getBool(kForwardingOnKey), true);
  EXPECT_EQ(prefs->getString(kForwardingNumberKey), "09845012345");
  // Another start of the program reads it back.
  container.reset();
  // The new container has no state from the old one, so the flag it shows must come from the
  // preferences.
  start();
  EXPECT_EQ(container->readState(forwardingOnProvider),
            (ForwardingFlag{true, QString("09845012345")}));
}

struct CountsCase {
  const char* name;
  ForwardingFlag flag;
  std::optional<QString> phone;
  bool answered;
  bool on;
};

// If the flag's phone equals the setup's phone in national form, the flag decides, even against an
// answered call. Otherwise the flag is ignored and an answered call decides. "98450 12345" becomes
// 09845012345 and matches, so forwarding is on; +919800000000 doesn't match, so even an off flag
// gives way to an answered call. A phone missing on either side is no match.
std::vector<CountsCase> countsCases() {
  const ForwardingFlag on{true, QString("09845012345")};
  const ForwardingFlag off{false, QString("09845012345")};
  return {
      {"NoFlagNothingAnswered", {}, QString("+919845012345"), false, false},
      {"NoFlagACallAnswered", {}, QString("+919845012345"), true, true},
      {"OnForThisPhone", on, QString("98450 12345"), false, true},
      {"OffForThisPhoneEvenWithACallAnswered", off, QString("+919845012345"), true, false},
      {"OnForAnotherPhoneIsNoFlag", on, QString("+919800000000"), false, false},
      {"OffForAnotherPhoneIsNoFlag", off, QString("+919800000000"), true, true},
      {"NoPhoneSavedIsNoFlag", on, std::nullopt, false, false},
      {"AFlagWithoutItsPhoneIsNoFlag",
       {true, std::nullopt},
       QString("+919845012345"),
       false,
       false},
  };
}

class ForwardingCounts : public ::testing::TestWithParam<CountsCase> {};

TEST_P(ForwardingCounts, FollowsTheFlagOnlyForThePhoneItWasConfirmedFor) {
  ForwardSetup setup;
  setup.phone = GetParam().phone;
  // Without this the setup has no answered call, and a flag that doesn't match then counts as off.
  if (GetParam().answered) setup.lastAnswered = AnsweredCall{QDateTime::currentDateTimeUtc(), {}};
  EXPECT_EQ(forwardingCountsOn(GetParam().flag, setup), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Flags, ForwardingCounts, ::testing::ValuesIn(countsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
