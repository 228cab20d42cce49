/*
 * Checks which typed requests get a call phrase put in front of them, and the on/off state of call
 * mode, held apart for each conversation id and for home, the scope without an id. The phrase is
 * tested from a table. The mode is read from a container whose analytics is swapped for a
 * recorder, so a test can compare state and captured events. A scope must be listened to before it
 * is used, because an unwatched one starts off again.
 */
#include <gtest/gtest.h>

#include "core/analytics/analytics.h"
#include "features/calls/domain/call_request.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "recording_analytics.h"

namespace {

struct RequestCase {
  const char* name;
  QString text;
  QString request;
};

// The first column becomes the test's name. A request stays as typed when it holds a whole word
// such as "Ring", "DIAL" or "phone" in either case; "calling" and "recall" merely contain "call",
// so they get the prefix. Blanks are trimmed first, which leaves "   \n " empty and without a
// prefix.
const RequestCase kRequests[] = {
    {"BlanksStayEmpty", "   \n ", ""},
    {"AWholeWordRingIsACallAlready", "Ring the plumber at six", "Ring the plumber at six"},
    {"AnyCaseCounts", "please DIAL mum", "please DIAL mum"},
    {"PhoneAtTheEnd", "the dentist, by phone", "the dentist, by phone"},
    {"CallingIsNotCall", "calling the bank", "Make a phone call for me: calling the bank"},
    {"RecallIsNotCall", "recall my order", "Make a phone call for me: recall my order"},
    {"TrimmedThenPrefixed", "  book a table \n", "Make a phone call for me: book a table"},
};

class CallRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CallRequest, PrefixesOnlyWhatDoesNotAskForACall) {
  EXPECT_EQ(callRequest(GetParam().text), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(Table, CallRequest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

class CallModeTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  ProviderContainer container{{bind(analyticsProvider, analytics)}};
};

TEST_F(CallModeTest, TwoTogglesEndOffAndRecordBoth) {
  // Holding the subscription keeps this scope's state alive from one toggle to the next.
  auto keep = container.listen(callModeProvider(QString("c1")), [](const bool&) {});
  auto mode = container.read(callModeProvider(QString("c1")));
  EXPECT_FALSE(mode->state());
  mode->toggle();
  EXPECT_TRUE(mode->state());
  mode->toggle();
  EXPECT_FALSE(mode->state());
  ASSERT_EQ(analytics->captured.size(), 2u);
  EXPECT_EQ(analytics->captured[0].first, "call_mode_toggled");
  // Compared as dumped text, so the order of the keys counts as well as their values.
  EXPECT_EQ(analytics->captured[0].second.dump(), R"({"on":true,"from":"chat"})");
  EXPECT_EQ(analytics->captured[1].second.dump(), R"({"on":false,"from":"chat"})");
}

TEST_F(CallModeTest, RequestedRecordsWhereAndHowAndLeavesTheModeAlone) {
  auto keep = container.listen(callModeProvider(std::nullopt), [](const bool&) {});
  auto home = container.read(callModeProvider(std::nullopt));
  home->toggle();
  home->requested();
  home->requested(true);
  EXPECT_TRUE(home->state());
  ASSERT_EQ(analytics->captured.size(), 3u);
  // Index 0 holds the toggle above; the two requests follow it, the first with voice left at its
  // default of false.
  EXPECT_EQ(analytics->captured[1].first, "call_requested");
  EXPECT_EQ(analytics->captured[1].second.dump(), R"({"from":"home","voice":false})");
  EXPECT_EQ(analytics->captured[2].second.dump(), R"({"from":"home","voice":true})");
}

TEST_F(CallModeTest, EndingWhenOffRecordsNothingAndScopesStayApart) {
  auto keepA = container.listen(callModeProvider(QString("a")), [](const bool&) {});
  auto keepB = container.listen(callModeProvider(QString("b")), [](const bool&) {});
  auto keepHome = container.listen(callModeProvider(std::nullopt), [](const bool&) {});
  // Ending a mode that is already off returns false and leaves no event behind.
  EXPECT_FALSE(container.read(callModeProvider(QString("a")))->end());
  EXPECT_TRUE(analytics->captured.empty());
  container.read(callModeProvider(QString("a")))->toggle();
  EXPECT_TRUE(container.readState(callModeProvider(QString("a"))));
  EXPECT_FALSE(container.readState(callModeProvider(QString("b"))));
  EXPECT_FALSE(container.readState(callModeProvider(std::nullopt)));
}

TEST_F(CallModeTest, AScopeNobodyWatchesStartsOffAgain) {
  {
    auto keep = container.listen(callModeProvider(QString("c1")), [](const bool&) {});
    container.read(callModeProvider(QString("c1")))->toggle();
    EXPECT_TRUE(container.readState(callModeProvider(QString("c1"))));
  }
  // The subscription ended with the block. A turn of the event loop lets the unwatched state go
  // before the next listener asks for it.
  QCoreApplication::processEvents();
  auto keep = container.listen(callModeProvider(QString("c1")), [](const bool&) {});
  EXPECT_FALSE(container.readState(callModeProvider(QString("c1"))));
}

}  // namespace
