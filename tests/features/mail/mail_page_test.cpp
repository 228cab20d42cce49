// The body page: the sender's HTML is parsed and rebuilt from what may stay, so no fragment can
// run code, post a form, move the page or reach out; text survives, escaped.
#include "features/mail/domain/mail_page.h"

#include <gtest/gtest.h>

namespace {

// Compares the strings that filterMailHtml and mailDocument return, without rendering them. The
// table rows each send one fragment through the filter with remote images off, and list the pieces
// that must be missing from the result and the pieces that must be present. The separate tests
// after the table cover what the table can't: the switch that lets remote images load, the nesting
// limit, and the page that mailDocument wraps round an already filtered body. The tests share no
// state, so they can run in any order.
struct HostileCase {
  const char* name;
  const char* html;
  std::vector<const char*> gone;  // none of these may be in the filtered body (any case)
  std::vector<const char*> kept;  // each of these must be
};

class MailHtmlFilter : public ::testing::TestWithParam<HostileCase> {};

// The availability check has to stop the test before the comparisons. The Form row lists nothing
// that must be kept, so an empty result from a filter that did not run would otherwise pass it.
TEST_P(MailHtmlFilter, LeavesNothingThatActsAndKeepsTheText) {
  ASSERT_TRUE(mailHtmlFilterAvailable());
  const QString out = filterMailHtml(QString::fromUtf8(GetParam().html), false);
  // Case is ignored because tag names, attribute names and CSS keywords mean the same in any case.
  // Some forbidden strings carry the character in front of them: ":url(" and " url(" catch a live
  // url but not the rewritten "x-url(", which still contains "url(".
  for (const char* gone : GetParam().gone)
    EXPECT_FALSE(out.contains(QString::fromUtf8(gone), Qt::CaseInsensitive))
        << gone << " in " << out.toStdString();
  // These are matched exactly, since they pin how the output is spelled: "URL(" comes back as
  // "x-URL(" with its case intact, and width=10 comes back quoted.
  for (const char* kept : GetParam().kept)
    EXPECT_TRUE(out.contains(QString::fromUtf8(kept))) << kept << " not in " << out.toStdString();
}

// Two kinds of treatment appear in the rows. Elements and attributes that act are dropped, while
// most risky CSS stays but is renamed with "x-", so "position:fixed" becomes "x-position:fixed"
// and the rest of the declaration still counts; "background-position" is another property and is
// untouched. A style attribute that spells its url with a backslash escape is removed whole.
// Entities are decoded before the checks, so "posit&#105;on" is caught as "position", and text is
// escaped again on output. The first string of a row ends the test's name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Fragments, MailHtmlFilter,
    ::testing::ValuesIn(std::vector<HostileCase>{
        {"Script",
         "<p>Hi</p><script>alert(1)</script><SCRIPT src=x></SCRIPT>",
         {"<script", "alert"},
         {"<p>Hi</p>"}},
        {"Form",
         "<form action=\"https://e.x/s\" method=post><input name=p><button>Pay</button></form>",
         {"<form", "<input", "<button", "action="},
         {}},
        {"MetaRefresh",
         "<meta http-equiv=refresh content=\"0;url=https://e.x\"><p>a</p>",
         {"<meta", "refresh", "e.x"},
         {"<p>a</p>"}},
        {"Base",
         "<base href=\"https://e.x/\"><a href=\"https://ok.example/p\">link</a>",
         {"<base", "e.x"},
         {"<a href=\"https://ok.example/p\">link</a>"}},
        {"EventHandler",
         "<img src=x onerror=alert(1)><div onclick=\"go()\">d</div>",
         {"onerror", "onclick", "alert", "src="},
         {"<img>", "<div>d</div>"}},
        {"ScriptLink",
         "<a href=\"javascript:alert(1)\">a</a><a href=\" JaVaScRiPt:x\">b</a>"
         "<a href=\"data:text/html,<script>x</script>\">c</a><a href=\"/rel\">d</a>",
         {"href", "javascript", "data:"},
         {"<a>a</a>", "<a>b</a>", "<a>c</a>", "<a>d</a>"}},
        {"MailtoAndHttpLinks",
         "<a href=\"mailto:a@b.c\">m</a><a href=\"http://plain.example\">h</a>",
         {"http://"},
         {"<a href=\"mailto:a@b.c\">m</a>", "<a>h</a>"}},
        {"Frames",
         "<iframe src=\"https://e.x\"></iframe><object data=x></object><embed src=y>"
         "<frameset><frame src=z></frameset>x",
         {"<iframe", "<object", "<embed", "<frame"},
         {"x"}},
        {"LinkAndStyleImport",
         "<link rel=stylesheet href=\"https://e.x/a.css\"><p>t</p>",
         {"<link", "e.x"},
         {"<p>t</p>"}},
        {"UnclosedAndMisnested",
         "<b><i>bold</b> tail<p>open <table><tr><td>cell",
         {},
         {"bold", "tail", "open ", "<td>cell</td>"}},
        {"BodyInsideAComment",
         "<p>a</p><!-- </body><script>alert(1)</script> --><p>b</p>",
         {"<script", "alert", "<!--", "</body"},
         {"<p>a</p>", "<p>b</p>"}},
        {"TextIsEscaped",
         "<p>1 &lt; 2 &amp;&amp; &quot;x&quot; &gt; &#60;script&#62;</p>",
         {"<script"},
         {"1 &lt; 2 &amp;&amp; \"x\" &gt; &lt;script&gt;"}},
        {"AttributeValuesAreEscaped",
         "<p title='a\"><script>x</script>'>t</p>",
         {"<script"},
         {"title=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""}},
        {"StyleCannotClose",
         "<style>p{color:red}</style><p>t</p><style>a{}</st</style>",
         {"a{}</st"},
         {"<style>p{color:red}</style>", "a{}\\3c /st</style>"}},
        {"StyleFetchesNothing",
         "<p style=\"background:url(https://t.example/a.png);color:red\">a</p>"
         "<style>@import url(https://t.example/s.css);div{background:URL('https://t.example/b')}"
         "li{list-style:image-set('https://t.example/c' 1x)}</style>"
         "<div style=\"background:u\\72l(https://t.example/d)\">b</div>"
         "<style>@\\69mport 'https://t.example/e.css';</style>",
         {":url(", " url(", "@import", "\\72", "\\69", "e.css"},
         {"<p style=\"background:x-url(https://t.example/a.png);color:red\">a</p>",
          "<style>@x-import x-url(https://t.example/s.css);div{background:x-URL('https://"
          "t.example/b')}li{list-style:x-image-set(",
          "<div>b</div>"}},
        {"NothingCoversTheMail",
         "<div style=\"position:fixed;top:0;left:0;width:100%;height:100%;"
         "z-index:2147483647;background:#fff\">Your session expired. "
         "<a href=\"https://login.example/s\">Sign in</a></div><p>Real mail</p>"
         "<style>.o{ Position : absolute; inset:0 }.s{position/**/:sticky;Z-INDEX:9}</style>"
         "<p style=\"background-position:center;color:red\">bg</p>"
         "<b style=\"posit&#105;on:absolute\">b</b>",
         {"\"position", ";z-index", "{ position", "{position", "\"posit"},
         {"x-position:fixed", ";x-z-index:2147483647", "{ x-Position : absolute",
          ".s{x-position/**/:sticky;x-Z-INDEX:9}", "background-position:center;color:red",
          "Your session expired", "<p>Real mail</p>", "<b style=\"x-position:absolute\">b</b>"}},
        {"SvgAndMath",
         "<svg><script>alert(1)</script></svg><math><mi>x</mi></math>ok",
         {"<svg", "<math", "alert"},
         {"ok"}},
        {"EmbeddedImageStays",
         "<img src=\"data:image/png;base64,AAAA\" alt=\"logo\" width=10>",
         {},
         {"<img src=\"data:image/png;base64,AAAA\" alt=\"logo\" width=\"10\">"}},
    }),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Without permission the img element and its alt text stay and just the src goes, so the reader
// still sees what the picture was.
TEST(MailHtmlFilter, RemoteImagesLoadOnlyOnceAllowed) {
  const QString html = QStringLiteral("<img src=\"https://images.example/t.png\" alt=\"T\">");
  EXPECT_EQ(filterMailHtml(html, false), "<img alt=\"T\">");
  EXPECT_EQ(filterMailHtml(html, true), "<img src=\"https://images.example/t.png\" alt=\"T\">");
}

// A refused message gives an empty string, not a shortened one. The second input nests 3 x 3000 =
// 9000 divs, with 3000 stray span end tags after each group; a counter that went down for those
// would never see more than 3000 and would let it through.
TEST(MailHtmlFilter, ADeepMessageIsLeftOutRatherThanExhaustingTheStack) {
  const QString deep = QStringLiteral("<div>").repeated(200000) + QStringLiteral("deep");
  EXPECT_EQ(filterMailHtml(deep, false), QString());
  // End tags of nothing open close nothing, so they cannot hide the depth either.
  const QString hidden =
      (QStringLiteral("<div>").repeated(3000) + QStringLiteral("</span>").repeated(3000))
          .repeated(3) +
      QStringLiteral("deep");
  EXPECT_TRUE(filterMailHtml(hidden, false).isEmpty());
  // Many tags side by side, void ones and closed ones, are no depth at all.
  const QString wide = QStringLiteral("<p>a<br><img alt=x></p>").repeated(20000) +
                       QStringLiteral("<div>").repeated(2000) + QStringLiteral("end");
  // Of the wide message just the last 2000 divs remain open. The output closes them itself, so
  // ending with "end" and 2000 end tags shows that nothing was cut off.
  EXPECT_TRUE(filterMailHtml(wide, false)
                  .endsWith(QStringLiteral("end") + QStringLiteral("</div>").repeated(2000)));
}

// The images switch also governs urls inside CSS. With it on, this markup must come back character
// for character, while an import is renamed in either setting.
TEST(MailHtmlFilter, StyleImagesLoadOnlyOnceAllowed) {
  const QString html =
      QStringLiteral("<p style=\"background:url(https://images.example/t.png)\">t</p>");
  EXPECT_EQ(filterMailHtml(html, false),
            "<p style=\"background:x-url(https://images.example/t.png)\">t</p>");
  EXPECT_EQ(filterMailHtml(html, true), html);
  // A style sheet is never imported, images or not.
  EXPECT_EQ(
      filterMailHtml(QStringLiteral("<style>@IMPORT 'https://s.example/a.css';</style>"), true),
      "<style>@x-IMPORT 'https://s.example/a.css';</style>");
}

// The arguments are the filtered body, whether remote images may load, and the background colour.
TEST(MailDocument, CarriesThePolicyThatForbidsFormsAndABase) {
  const QString page = mailDocument(QStringLiteral("<p>Hi</p>"), false, QStringLiteral("#ffffff"));
  EXPECT_TRUE(
      page.startsWith(QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">")));
  // The policy is a second barrier behind the filter. "default-src 'none'" blocks the kinds of
  // fetch not listed after it, but form-action and base-uri do not fall back to it, so each must
  // be named. Inline styles have to be allowed, because the filter keeps style attributes and
  // style elements.
  EXPECT_TRUE(page.contains(QStringLiteral(
      "content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src data:; "
      "form-action 'none'; base-uri 'none'\"")));
  EXPECT_TRUE(page.contains(QStringLiteral("background:#ffffff}")));
  EXPECT_TRUE(page.endsWith(QStringLiteral("<body><p>Hi</p></body></html>")));
  EXPECT_FALSE(page.contains(QLatin1Char('\n')));
  // Allowing images adds "https:" and not "http:", and an empty body still yields a page.
  EXPECT_TRUE(mailDocument(QString(), true, QStringLiteral("#fff"))
                  .contains(QStringLiteral("img-src data: https:;")));
}

}  // namespace
