/*
 * Drives the invite screen from loading through success or failure to copying and sharing, against
 * a fake service, clipboard and share sheet. A test queues any special reply first, then signs in
 * and opens the screen, because opening sends the request. A reply that isn't queued comes from
 * the fake's default invite, with the code ADA7Q2. Sharing and copying meet in one place: when the
 * sheet fails, the link goes to the clipboard, so tests of either button look at both fakes.
 */
#include "invite_fixture.h"

namespace {

class InviteScreenTest : public InviteFixture {
 protected:
  // Applies to one request only; a later fetch gets the default invite again. It has to be called
  // before open.
  void answerInvite(const std::string& body) {
    service.enqueue("GET", "/v1/invite", FakeService::Response::json(200, body));
  }
  // True as soon as either button is enabled, so expecting false demands that both are disabled.
  bool buttonsEnabled() const {
    return screen->copyButton()->isEnabled() || screen->shareButton()->isEnabled();
  }
  bool retryShown() const { return screen->retryButton()->isVisibleTo(window.get()); }
};

TEST_F(InviteScreenTest, WhileTheInviteLoadsTheLineSaysSoAndBothButtonsWait) {
  service.enqueue("GET", "/v1/invite", {.hold = true});
  startSignedIn();
  open();
  EXPECT_EQ(line(), "Preparing your link…");
  EXPECT_FALSE(screen->codeLine()->isCode());
  EXPECT_FALSE(buttonsEnabled());
  EXPECT_FALSE(retryShown());
  // Clicks the disabled button on purpose and lets the events run, so that a copy of a link not
  // yet loaded would show up as a write.
  click(screen->copyButton());
  settle();
  EXPECT_EQ(clipboard->writes, 0);
  service.releaseHeld();
}

TEST_F(InviteScreenTest, CopyPutsTheLinkNotTheCodeOnTheClipboard) {
  startSignedIn();
  open();
  ASSERT_TRUE(settledInvite());
  EXPECT_EQ(line(), "ADA7Q2");
  EXPECT_TRUE(screen->codeLine()->isCode());
  EXPECT_TRUE(screen->copyButton()->isEnabled());
  EXPECT_TRUE(screen->shareButton()->isEnabled());
  click(screen->copyButton());
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(clipboard->content, "https://brivo.app/join/ADA7Q2");
  EXPECT_EQ(toastText(), "Link copied");
}

// The blank code is trimmed away and a sentence takes its place on the line. The copied link is
// the one the service sent, so it doesn't depend on a code.
TEST_F(InviteScreenTest, AnInviteWithoutACodeIsReadyAndStillCopiesItsLink) {
  answerInvite(R"({"code":"  ","url":"https://brivo.app/j/xyz"})");
  startSignedIn();
  open();
  ASSERT_TRUE(settledInvite());
  EXPECT_EQ(line(), "Your link is ready");
  click(screen->copyButton());
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(clipboard->content, "https://brivo.app/j/xyz");
}

// A link of blanks counts as missing. The answer itself was a 200, so there is no message from the
// service and the line shows the general sentence.
TEST_F(InviteScreenTest, AnInviteWithoutALinkIsAnErrorThatTryAgainFetchesAnew) {
  answerInvite(R"({"code":"AB12","url":" "})");
  startSignedIn();
  open();
  ASSERT_TRUE(runUntil([&] { return retryShown(); }));
  EXPECT_EQ(line(), "Something went wrong. Try again.");
  EXPECT_FALSE(screen->codeLine()->isCode());
  EXPECT_FALSE(buttonsEnabled());

  click(screen->retryButton());
  // The queued reply is spent, so the retry gets the default invite. The count of 2 below confirms
  // a new request and not a reuse of the first answer.
  ASSERT_TRUE(runUntil([&] { return line() == "ADA7Q2"; }));
  EXPECT_FALSE(retryShown());
  EXPECT_TRUE(screen->shareButton()->isEnabled());
  EXPECT_EQ(service.count("GET", "/v1/invite"), 2);
}

// Unlike a malformed invite, a refusal carries a message of its own, and that replaces the general
// sentence.
TEST_F(InviteScreenTest, AServiceRefusalShowsItsSentence) {
  service.enqueue("GET", "/v1/invite",
                  FakeService::Response::json(
                      403, R"({"error":{"code":"nope","message":"Invites are off."}})"));
  startSignedIn();
  open();
  ASSERT_TRUE(runUntil([&] { return retryShown(); }));
  EXPECT_EQ(line(), "Invites are off.");
}

TEST_F(InviteScreenTest, ShareHandsTheSheetTheExactTextAnchoredAtTheButton) {
  startSignedIn();
  open();
  ASSERT_TRUE(settledInvite());
  click(screen->shareButton());
  ASSERT_TRUE(runUntil([&] { return !sheet->shares.empty(); }));
  const auto& shared = sheet->shares.front();
  EXPECT_EQ(shared.text,
            "Join me on Brivo — here is your early access invite: https://brivo.app/join/ADA7Q2");
  EXPECT_EQ(shared.subject, "Join me on Brivo");
  ASSERT_TRUE(shared.origin.has_value());
  // The origin is in global screen coordinates, not relative to the window, and covers the whole
  // button.
  EXPECT_EQ(shared.origin->topLeft(), screen->shareButton()->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(shared.origin->size(), screen->shareButton()->size());
  // Lets any late work finish first: a share that succeeded must not also copy the link.
  settle();
  EXPECT_EQ(clipboard->writes, 0);
}

TEST_F(InviteScreenTest, AFailingShareSheetCopiesTheLinkInstead) {
  // The fake records the share and then throws, so the screen meets the failure only after handing
  // over the text. The toast differs from that of a plain copy, which tells the user why the link
  // is on the clipboard.
  sheet->fail = true;
  startSignedIn();
  open();
  ASSERT_TRUE(settledInvite());
  click(screen->shareButton());
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(clipboard->content, "https://brivo.app/join/ADA7Q2");
  EXPECT_EQ(toastText(), "Link copied — paste it anywhere");
}

// The desktop has no share sheet of its own: the default fails, and the link is copied.
TEST_F(InviteScreenTest, WithoutAShareSheetSharingCopiesTheLink) {
  startSignedIn(false);
  open();
  ASSERT_TRUE(settledInvite());
  click(screen->shareButton());
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(toastText(), "Link copied — paste it anywhere");
}

TEST_F(InviteScreenTest, EveryVisitFetchesTheInviteAgain) {
  startSignedIn();
  open();
  ASSERT_TRUE(settledInvite());
  // Removing the screen ends its hold on the provider, which is then dropped along with its state.
  // Were it kept, the second visit would show the old code without asking the service.
  delete screen;
  settle();
  EXPECT_FALSE(container->exists(inviteProvider));
  {
    std::lock_guard lock(invites->mutex);
    invites->code = "NEW9";
  }
  open();
  ASSERT_TRUE(settledInvite());
  EXPECT_EQ(line(), "NEW9");
  EXPECT_EQ(service.count("GET", "/v1/invite"), 2);
}

}  // namespace
