/*
 * Checks how a join link becomes a stored code and how the service's invite is read. A link first
 * passes through codeFromLink, which yields a code or nothing, and the code is then saved as
 * pending in a preference store. It stays there until it is refused, which moves it to a key of
 * its own, or until both keys are cleared. The tests use an in-memory store and need neither a
 * network nor a screen.
 */
#include "features/invite/data/pending_invite.h"

#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "features/invite/domain/invite.h"

namespace {

// One link and the code expected from it; no code means that the link must be rejected.
struct LinkCase {
  const char* link;
  std::optional<const char*> code;
};

class CodeFromLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(CodeFromLink, ReadsOnlyJoinLinksWithAValidCode) {
  const LinkCase& c = GetParam();
  const auto code = PendingInvite::codeFromLink(QUrl(QString::fromUtf8(c.link)));
  if (c.code)
    EXPECT_EQ(code, QString::fromUtf8(*c.code));
  else
    EXPECT_EQ(code, std::nullopt) << code->toStdString();
}

// A code has 4 to 16 characters, so the 3 of "abc" and the 17 of the longest case fall just
// outside. Letters, digits, "_" and "-" pass, while a dot or a blank doesn't. "join" may be the
// host or the first path segment, and one closing slash is ignored. The path is split before it is
// decoded, so %2F never separates segments.
INSTANTIATE_TEST_SUITE_P(
    Links, CodeFromLink,
    ::testing::Values(LinkCase{"brivo://join/abcd", "abcd"}, LinkCase{"brivo:join/abcd", "abcd"},
                      LinkCase{"brivo:///join/abcd/", "abcd"},
                      LinkCase{"brivo://join/abcd/", "abcd"},
                      // Scheme and host in any case; the code keeps its own.
                      LinkCase{"BRIVO://JOIN/AbCd", "AbCd"},
                      LinkCase{"brivo://join/a_b-c%39", "a_b-c9"},  // each segment decoded
                      LinkCase{"brivo://join/abcdefghijklmnop", "abcdefghijklmnop"},  // 16
                      LinkCase{"brivo://join/abc", std::nullopt},
                      LinkCase{"brivo://join/abcdefghijklmnopq", std::nullopt},  // 17
                      LinkCase{"brivo://join/ab.cd", std::nullopt},
                      LinkCase{"brivo://join/ab%20cd", std::nullopt},
                      LinkCase{"brivo://join/abcd%0A", std::nullopt},  // a newline is no blank end
                      LinkCase{"brivo://join/abcd/more", std::nullopt},
                      LinkCase{"brivo:join%2Fabcd", std::nullopt},  // one segment, not two
                      LinkCase{"brivo://invite/abcd", std::nullopt},
                      LinkCase{"https://join/abcd", std::nullopt},
                      LinkCase{"brivox://join/abcd", std::nullopt}));

TEST(PendingInvite, KeepsTheLastCodeAndTheLastRefusalApart) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  const QString pendingKey = PendingInvite::kPendingKey;
  const QString refusedKey = PendingInvite::kRefusedKey;

  PendingInvite::save(store, "first1");
  EXPECT_EQ(PendingInvite::pending(store), "first1");
  // The code moves from one key to the other: it is no longer pending but can still be recognised
  // as refused.
  PendingInvite::markRefused(store, "first1");
  EXPECT_EQ(PendingInvite::pending(store), std::nullopt);
  EXPECT_EQ(PendingInvite::refused(store), "first1");
  // A newer join link forgets the refused code.
  PendingInvite::save(store, *PendingInvite::codeFromLink(QUrl("brivo://join/second2")));
  EXPECT_EQ(PendingInvite::pending(store), "second2");
  // Reads the raw key, to show that the entry is gone from the store and not merely hidden by the
  // getter.
  EXPECT_EQ(store->getString(refusedKey), std::nullopt);
  PendingInvite::markRefused(store, "second2");
  PendingInvite::clear(store);
  EXPECT_EQ(store->getString(pendingKey), std::nullopt);
  EXPECT_EQ(store->getString(refusedKey), std::nullopt);
}

// A null store is allowed: writing does nothing and reading finds nothing, so callers needn't
// check for one.
TEST(PendingInvite, WithoutAStoreNothingIsKeptOrFound) {
  const std::shared_ptr<PreferenceStore> none;
  PendingInvite::save(none, "abcd");
  PendingInvite::markRefused(none, "abcd");
  PendingInvite::clear(none);
  EXPECT_EQ(PendingInvite::pending(none), std::nullopt);
  EXPECT_EQ(PendingInvite::refused(none), std::nullopt);
}

TEST(Invite, ReadsATrimmedLinkAndCodeAndRefusesAnInviteWithoutALink) {
  const Invite invite = Invite::fromJson(Json::parse(R"({"code":" AB12 ","url":" https://x/j "})"));
  EXPECT_EQ(invite, (Invite{"AB12", "https://x/j"}));
  // The code is optional and becomes an empty string when it is missing; the link is what an
  // invite can't do without.
  EXPECT_EQ(Invite::fromJson(Json::parse(R"({"url":"https://x/j"})")).code, "");
  // A blank link, a missing one, a null one, an array and a bare null all end in the same
  // FormatError, so a caller has one failure to handle whatever the shape of the answer.
  for (const char* answer : {R"({"code":"AB12","url":"  "})", R"({"code":"AB12"})",
                             R"({"code":"AB12","url":null})", R"(["https://x/j"])", "null"}) {
    try {
      Invite::fromJson(Json::parse(answer));
      ADD_FAILURE() << answer;
    } catch (const FormatError& error) {
      EXPECT_STREQ(error.what(), "The invite has no link.") << answer;
    }
  }
}

}  // namespace
