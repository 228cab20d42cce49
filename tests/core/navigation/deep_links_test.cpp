/*
 * Checks how links of the app's own scheme turn into in-app paths. knownDeepLinkLocation answers a
 * path just for links it recognises, and deepLinkLocation adds the fallback "/" for the others of
 * that scheme; both answer nothing for foreign schemes. Ids inside a link pass isValidLinkId
 * before they are put in a path. Join links lead to "/", and their invite code is read separately
 * by joinLinkCode.
 */
#include "core/navigation/deep_links.h"

#include <gtest/gtest.h>

namespace {

// One link with the answers of both functions. They differ in a single situation: the scheme is
// ours but the link isn't recognised, where known is empty and location is "/".
struct LinkCase {
  const char* link;
  std::optional<QString> known;
  std::optional<QString> location;
};

// Lets gtest print a failing case as its link instead of raw bytes. It stands in the namespace of
// LinkCase so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.link; }

class DeepLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DeepLinks, LeadToTheirInAppPath) {
  const LinkCase& c = GetParam();
  const QUrl uri(QString::fromUtf8(c.link));
  EXPECT_EQ(knownDeepLinkLocation(uri), c.known);
  EXPECT_EQ(deepLinkLocation(uri), c.location);
}

// The longest id that is accepted, and one character more.
const QString k64(64, 'a');
const QString k65(65, 'a');

// A link with a known first word but an unusable rest mostly falls back to that area:
// intents/new/x gives /intents, and a%20b under apps gives /apps, because the decoded space is not
// allowed in an id. The word c has no such page, so a bad or missing id there leaves the link
// unknown. Spellings with two slashes, one or none mean the same, although QUrl puts the first
// word in the host in one and in the path in the others, and empty segments are skipped, as in
// c//42/.
INSTANTIATE_TEST_SUITE_P(
    SchemeTable, DeepLinks,
    ::testing::Values(
        // Other schemes are never ours.
        LinkCase{"https://brivo.app/c/42", std::nullopt, std::nullopt},
        LinkCase{"mailto:someone@example.com", std::nullopt, std::nullopt},
        LinkCase{"/c/42", std::nullopt, std::nullopt}, LinkCase{"brivo://", "/", "/"},
        LinkCase{"brivo:", "/", "/"}, LinkCase{"brivo://nowhere/x", std::nullopt, "/"},
        LinkCase{"brivo://apps/whatsapp/chats", "/apps/whatsapp/chats", "/apps/whatsapp/chats"},
        LinkCase{"brivo://apps/whatsapp", "/apps/whatsapp", "/apps/whatsapp"},
        LinkCase{"brivo://apps/gmail", "/apps/gmail", "/apps/gmail"},
        LinkCase{"brivo://apps/a/b", "/apps", "/apps"},
        LinkCase{"brivo://apps/a%20b", "/apps", "/apps"},
        LinkCase{"brivo://apps", "/apps", "/apps"},
        LinkCase{"brivo://settings/anything", "/memory", "/memory"},
        LinkCase{"brivo://chats", "/chats", "/chats"},
        LinkCase{"brivo://memory", "/memory", "/memory"},
        LinkCase{"brivo://routines/x/y", "/routines", "/routines"},
        LinkCase{"brivo://rules", "/rules", "/rules"},
        LinkCase{"brivo://passwords", "/passwords", "/passwords"},
        LinkCase{"brivo://sign-ins", "/sign-ins", "/sign-ins"},
        LinkCase{"brivo://intents/new", "/intents/new", "/intents/new"},
        LinkCase{"brivo://intents/i_7", "/intents/i_7", "/intents/i_7"},
        LinkCase{"brivo://intents/new/x", "/intents", "/intents"},
        LinkCase{"brivo://me/world/food", "/inputs/world/food", "/inputs/world/food"},
        LinkCase{"brivo://inputs/world/food", "/inputs/world/food", "/inputs/world/food"},
        LinkCase{"brivo://me/world/fo%20od", "/inputs", "/inputs"},
        LinkCase{"brivo://inputs/world/fo%20od", "/inputs", "/inputs"},
        LinkCase{"brivo://me", "/inputs", "/inputs"},
        LinkCase{"brivo://day-map", "/day-map", "/day-map"},
        LinkCase{"brivo://discover?idea=x1", "/discover?idea=x1", "/discover?idea=x1"},
        LinkCase{"brivo://discover/more?idea=x1", "/discover?idea=x1", "/discover?idea=x1"},
        LinkCase{"brivo://discover?idea=", "/discover", "/discover"},
        LinkCase{"brivo://discover?idea=a%0A", "/discover", "/discover"},
        LinkCase{"brivo://feed/card9", "/feed?card=card9", "/feed?card=card9"},
        LinkCase{"brivo://feed/a/b", "/feed", "/feed"},
        LinkCase{"brivo://connectors", "/connectors", "/connectors"},
        LinkCase{"brivo://calls/settings", "/calls/settings", "/calls/settings"},
        LinkCase{"brivo://calls/c-1", "/calls/c-1", "/calls/c-1"},
        LinkCase{"brivo://calls", "/calls", "/calls"},
        LinkCase{"brivo://places", "/places", "/places"},
        LinkCase{"brivo://connections/new", "/connections/new", "/connections/new"},
        LinkCase{"brivo://connections/p1", "/connections/p1", "/connections/p1"},
        LinkCase{"brivo://connections/p1/edit", "/connections", "/connections"},
        LinkCase{"brivo://wallet", "/wallet", "/wallet"},
        LinkCase{"brivo://inputs", "/inputs", "/inputs"},
        LinkCase{"brivo://invite", "/invite", "/invite"}, LinkCase{"brivo://join/ABCD", "/", "/"},
        LinkCase{"brivo://notifications", "/notifications", "/notifications"},
        LinkCase{"brivo://c/42", "/c/42", "/c/42"}, LinkCase{"brivo:/c/42", "/c/42", "/c/42"},
        LinkCase{"brivo:c/42", "/c/42", "/c/42"}, LinkCase{"brivo://c//42/", "/c/42", "/c/42"},
        LinkCase{"brivo://c/abc/def", std::nullopt, "/"}, LinkCase{"brivo://c", std::nullopt, "/"},
        LinkCase{"brivo://browser/42", "/c/42/browser", "/c/42/browser"},
        // Scheme and host are read in lower case; path words keep theirs.
        LinkCase{"BRIVO://Chats", "/chats", "/chats"}, LinkCase{"brivo:/Chats", std::nullopt, "/"},
        // Query of the link is ignored except for discover's idea.
        LinkCase{"brivo://chats?card=1", "/chats", "/chats"}));

// The length limit and the allowed characters (ASCII letters, digits, - and _) hold for the whole
// decoded id, so a valid beginning isn't enough.
TEST(DeepLinks, IdsAreCheckedAgainstTheWholeWord) {
  EXPECT_EQ(knownDeepLinkLocation(QUrl("brivo://c/" + k64)), "/c/" + k64);
  EXPECT_EQ(knownDeepLinkLocation(QUrl("brivo://c/" + k65)), std::nullopt);
  // An idea that is too long costs just the query, and the link still opens /discover; the same id
  // after c/ makes the whole link unknown.
  EXPECT_EQ(knownDeepLinkLocation(QUrl("brivo://discover?idea=" + k65)), "/discover");
  // A trailing newline is not part of a valid id.
  EXPECT_EQ(knownDeepLinkLocation(QUrl("brivo://c/ab%0A")), std::nullopt);
  // The escapes decode to "été". Letters outside ASCII are refused, so the link falls back to the
  // calls list.
  EXPECT_EQ(knownDeepLinkLocation(QUrl("brivo://calls/%C3%A9t%C3%A9")), "/calls");
  EXPECT_FALSE(isValidLinkId(""));
  EXPECT_FALSE(isValidLinkId("a.b"));
  EXPECT_TRUE(isValidLinkId("A-z_09"));
}

// A code has 4 to 16 characters: "abc" is too short, "Ab_C-d123456789a" has exactly 16, and the
// run from a to q has 17 and is refused. It must also be the last segment, though a closing slash
// is ignored.
TEST(DeepLinks, JoinLinksCarryTheirInviteCode) {
  struct Case {
    const char* link;
    std::optional<QString> code;
  };
  // Case matters in different ways: JOIN as a host is lowered by QUrl and matches, Join in a path
  // keeps its capital and doesn't, and the code AbCd comes back as it was written.
  const Case cases[] = {
      {"brivo://join/abcd", "abcd"},
      {"brivo:join/abcd", "abcd"},
      {"brivo:/join/abcd", "abcd"},
      {"brivo:///join/abcd", "abcd"},
      {"brivo://join/abcd/", "abcd"},
      {"BRIVO://JOIN/AbCd", "AbCd"},
      {"brivo://join/Ab_C-d123456789a", "Ab_C-d123456789a"},
      {"brivo://join/abc", std::nullopt},
      {"brivo://join/abcdefghijklmnopq", std::nullopt},
      {"brivo://join/ab.cd", std::nullopt},
      {"brivo://join/ab%20cd", std::nullopt},
      {"brivo://join/abcd%0A", std::nullopt},
      {"brivo://join/abcd/more", std::nullopt},
      {"brivo://invite/abcd", std::nullopt},
      {"brivo:/Join/abcd", std::nullopt},
      {"https://join/abcd", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(joinLinkCode(QUrl(c.link)), c.code) << c.link;
}

}  // namespace
