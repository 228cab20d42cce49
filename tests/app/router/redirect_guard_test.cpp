/*
 * Checks redirectGuard as a plain function: every row pairs a sign-in state and a location with
 * the redirect and the invite code that must come back. No redirect means that the user may stay.
 * A row shows a single decision, not the chain that may follow: a user not yet onboarded is sent
 * from /waitlist to /, and it takes another run to get from there to /onboarding.
 */
#include "app/router/redirect_guard.h"

#include <gtest/gtest.h>

namespace {

const RedirectInputs signedOut{};
const RedirectInputs accessLoading{.signedIn = true, .accessLoading = true};
// Signed in with no access value and nothing loading. This does not count as held back, so it
// leads away from the waitlist.
const RedirectInputs noAccess{.signedIn = true};
const RedirectInputs waitlisted{.signedIn = true, .access = AccessValue::heldBack};
// A value known from before still counts while it reloads: held back leads from login to the
// waitlist at once, whereas active waits at login until the loading ends.
const RedirectInputs waitlistedReloading{
    .signedIn = true, .access = AccessValue::heldBack, .accessLoading = true};
const RedirectInputs activeReloading{
    .signedIn = true, .access = AccessValue::active, .accessLoading = true};
const RedirectInputs notOnboarded{.signedIn = true, .access = AccessValue::active};
const RedirectInputs onboarded{.signedIn = true, .access = AccessValue::active, .onboarded = true};

struct GuardCase {
  const char* label;
  RedirectInputs inputs;
  const char* location;
  std::optional<QString> redirect;
  // Left out in most rows, which therefore also check that no code is reported.
  std::optional<QString> invite = std::nullopt;
};

// Prints the label, so a failing row is named by its rule.
std::ostream& operator<<(std::ostream& os, const GuardCase& c) { return os << c.label; }

class RedirectGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(RedirectGuard, DecidesWhereTheUserBelongs) {
  const GuardCase& c = GetParam();
  const RedirectDecision decision = redirectGuard(c.inputs, QUrl(QString::fromUtf8(c.location)));
  EXPECT_EQ(decision.redirect, c.redirect);
  EXPECT_EQ(decision.inviteCode, c.invite);
}

// The rows fix which rule wins: signed out comes first, then held back, then onboarding, and a
// link's target comes last. A join link gives its code in all of these states without changing the
// redirect; ab and abcd/x give none. Links with and without a host read alike, so brivo:/feed/c1
// becomes /feed?card=c1.
INSTANTIATE_TEST_SUITE_P(
    Rules, RedirectGuard,
    ::testing::Values(
        GuardCase{"signed out anywhere", signedOut, "/chats", "/login"},
        GuardCase{"signed out at home", signedOut, "/", "/login"},
        GuardCase{"signed out at login", signedOut, "/login", std::nullopt},
        GuardCase{"signed out, login with a trailing slash", signedOut, "/login/", std::nullopt},
        GuardCase{"signed out at waitlist", signedOut, "/waitlist", "/login"},
        GuardCase{"signed out following a link", signedOut, "brivo://c/42", "/login"},
        GuardCase{"waitlisted at home", waitlisted, "/", "/waitlist"},
        GuardCase{"waitlisted at login", waitlisted, "/login", "/waitlist"},
        GuardCase{"waitlisted at waitlist", waitlisted, "/waitlist", std::nullopt},
        GuardCase{"waitlisted while reloading", waitlistedReloading, "/login", "/waitlist"},
        GuardCase{"waitlisted following a link", waitlisted, "brivo://c/42", "/waitlist"},
        GuardCase{"access loading at login", accessLoading, "/login", std::nullopt},
        GuardCase{"access reloading at login", activeReloading, "/login", std::nullopt},
        GuardCase{"access loading elsewhere, not onboarded", accessLoading, "/chats",
                  "/onboarding"},
        GuardCase{"no access at waitlist", noAccess, "/waitlist", "/"},
        GuardCase{"active at waitlist", onboarded, "/waitlist", "/"},
        GuardCase{"not onboarded at waitlist", notOnboarded, "/waitlist", "/"},
        GuardCase{"not onboarded at home", notOnboarded, "/", "/onboarding"},
        GuardCase{"not onboarded at login", notOnboarded, "/login", "/onboarding"},
        GuardCase{"not onboarded at onboarding", notOnboarded, "/onboarding", std::nullopt},
        GuardCase{"not onboarded following a link", notOnboarded, "brivo://c/42", "/onboarding"},
        GuardCase{"onboarded at onboarding", onboarded, "/onboarding", "/"},
        GuardCase{"onboarded at login", onboarded, "/login", "/"},
        GuardCase{"onboarded at home", onboarded, "/", std::nullopt},
        GuardCase{"onboarded on a page", onboarded, "/c/7?at=start", std::nullopt},
        GuardCase{"onboarded following a link", onboarded, "brivo://c/42", "/c/42"},
        GuardCase{"onboarded following an unknown link", onboarded, "brivo://nowhere/x", "/"},
        GuardCase{"onboarded following a path-only link", onboarded, "brivo:/feed/c1",
                  "/feed?card=c1"},
        GuardCase{"links of other schemes are left alone", onboarded, "https://example.com/c/1",
                  std::nullopt},
        GuardCase{"join link while signed out", signedOut, "brivo://join/AbCd1", "/login", "AbCd1"},
        GuardCase{"join link while waitlisted", waitlisted, "brivo:join/code-42", "/waitlist",
                  "code-42"},
        GuardCase{"join link while onboarded", onboarded, "brivo://join/abcd", "/", "abcd"},
        GuardCase{"join link with a bad code", onboarded, "brivo://join/ab", "/"},
        GuardCase{"join link with more words", signedOut, "brivo://join/abcd/x", "/login"}));

}  // namespace
