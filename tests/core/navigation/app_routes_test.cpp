/*
 * Checks the paths AppRoutes builds, where ids and free text must be encoded to stay within their
 * segment or query value, and which paths lead with a back button.
 */
#include "core/navigation/app_routes.h"

#include <gtest/gtest.h>

TEST(AppRoutes, BuildsEveryPathWithItsEncoding) {
  struct Case {
    QString built;
    QString expected;
  };
  // Path segments and query values follow different rules. In a segment a space becomes %20 and
  // !*'() stay as they are; in a query value a space becomes + and those marks are escaped. The
  // slash in "a/b" becomes %2F, or it would add a segment to the route. Letters outside ASCII are
  // escaped by UTF-8 byte, so é gives %C3%A9.
  const Case cases[] = {
      {AppRoutes::thread("42"), "/c/42"},
      {AppRoutes::thread("42", true), "/c/42?at=start"},
      {AppRoutes::thread("a/b"), "/c/a%2Fb"},
      {AppRoutes::thread("x y"), "/c/x%20y"},
      {AppRoutes::thread("a+b?c#d&e"), "/c/a%2Bb%3Fc%23d%26e"},
      {AppRoutes::thread("-_.!~*'()"), "/c/-_.!~*'()"},
      {AppRoutes::thread(QString::fromUtf8("é€")), "/c/%C3%A9%E2%82%AC"},
      {AppRoutes::browser("a/b"), "/c/a%2Fb/browser"},
      {AppRoutes::connection("p 1"), "/connections/p%201"},
      {AppRoutes::editConnection("p/1"), "/connections/p%2F1/edit"},
      {AppRoutes::call("c:1"), "/calls/c%3A1"},
      {AppRoutes::feedCard("x y"), "/feed?card=x+y"},
      {AppRoutes::feedCard("a+b&c=d"), "/feed?card=a%2Bb%26c%3Dd"},
      {AppRoutes::feedCard("!*'()"), "/feed?card=%21%2A%27%28%29"},
      {AppRoutes::feedCard("-._~"), "/feed?card=-._~"},
      {AppRoutes::discoverIdea("i 1"), "/discover?idea=i+1"},
      {AppRoutes::worldArea("food & drink"), "/inputs/world/food%20%26%20drink"},
      {AppRoutes::intent("i/1"), "/intents/i%2F1"},
      {AppRoutes::intentBrowser("i 1"), "/intents/i%201/browser"},
      {AppRoutes::newIntentWith("Book a table, 2 people"),
       "/intents/new?outcome=Book+a+table%2C+2+people"},
      {AppRoutes::newIntentWith(QString::fromUtf8("café")), "/intents/new?outcome=caf%C3%A9"},
      {AppRoutes::app("gmail"), "/apps/gmail"},
      {AppRoutes::app("my app"), "/apps/my%20app"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(AppRoutes, TellsWhichPathsLeadWithBack) {
  struct Case {
    const char* path;
    bool back;
  };
  // Depth alone doesn't decide: /calls/1 has no back while /c/1 has, and /inputs/world has none
  // while the area below it, /inputs/world/food, does.
  const Case cases[] = {
      {"/apps", false},
      {"/chats", false},
      {"/", false},
      {"/inputs", false},
      {"/inputs/world", false},
      {"/calls/1", false},
      {"/apps/gmail", true},
      {"/apps/whatsapp/chats", true},
      {"/c/1", true},
      {"/c/1/browser", true},
      {"/inputs/world/food", true},
  };
  for (const auto& c : cases) EXPECT_EQ(AppRoutes::leadsWithBack(c.path), c.back) << c.path;
}
