#include "features/mail/domain/mail_page.h"

#include <gumbo.h>

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/late_library.h"
#include "features/mail/domain/mail_view.h"

namespace {

// libgumbo is opened the first time a message's page is made, not loaded with the program.
struct Gumbo {
  decltype(&gumbo_parse_with_options) parse;
  decltype(&gumbo_destroy_output) destroy;
  decltype(&gumbo_normalized_tagname) tagName;
};

const Gumbo* gumbo() {
  return lateFunctions<Gumbo>(QStringLiteral("gumbo"), 1, QStringLiteral("[mail] libgumbo"),
                              [](LateLibrary& library, Gumbo& g) {
                                library.resolve(g.parse, "gumbo_parse_with_options");
                                library.resolve(g.destroy, "gumbo_destroy_output");
                                library.resolve(g.tagName, "gumbo_normalized_tagname");
                              });
}

void* allocate(void*, size_t size) { return std::malloc(size); }
void release(void*, void* pointer) { std::free(pointer); }

GumboOptions parserOptions() {
  GumboOptions options{};
  options.allocator = &allocate;
  options.deallocator = &release;
  options.userdata = nullptr;
  options.tab_stop = 8;
  options.stop_on_first_error = false;
  options.max_errors = 0;  // the errors are of no use here
  options.fragment_context = GUMBO_TAG_LAST;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  return options;
}

enum class Keep { element, textOnly, nothing };

// What becomes of an element: written with its listed attributes, replaced by its content, or
// left out with everything in it.
Keep keepOf(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DEL:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_I:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TIME:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_WBR:
      return Keep::element;
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_IMAGE:
      return Keep::nothing;
    default:
      return Keep::textOnly;
  }
}

bool isVoid(GumboTag tag) {
  return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_IMG ||
         tag == GUMBO_TAG_COL || tag == GUMBO_TAG_WBR;
}

// Attributes that change only how the message looks.
bool isPresentational(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "align",   "alt",      "bgcolor", "border", "cellpadding", "cellspacing", "class",  "color",
      "colspan", "dir",      "face",    "height", "hspace",      "lang",        "nowrap", "rowspan",
      "size",    "span",     "start",   "style",  "title",       "type",        "valign", "vspace",
      "width",   "reversed", "headers", "scope",  "abbr",        "datetime",    "open"};
  for (const std::string_view known : kNames)
    if (name == known) return true;
  return false;
}

bool isLinkAllowed(const QString& value) {
  const QUrl url(value.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return !url.host().isEmpty();
  return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

bool isImageAllowed(const QString& value, bool remoteImages) {
  const QString trimmed = value.trimmed();
  if (trimmed.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)) return true;
  if (!remoteImages) return false;
  const QUrl url(trimmed, QUrl::StrictMode);
  return url.isValid() && url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty();
}

void appendEscaped(QByteArray& out, std::string_view text, bool attribute) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append(attribute ? "&quot;" : "\"");
        break;
      case '\'':
        out.append(attribute ? "&#39;" : "'");
        break;
      case '\0':
        break;
      default:
        out.append(c);
    }
  }
}

bool isCssNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
}

// Where the blanks and comments from `at` on end.
size_t skipCssBlanks(std::string_view css, size_t at) {
  while (at < css.size()) {
    if (std::isspace(static_cast<unsigned char>(css[at]))) {
      ++at;
    } else if (css.substr(at, 2) == "/*") {
      const size_t end = css.find("*/", at + 2);
      at = end == std::string_view::npos ? css.size() : end + 2;
    } else {
      break;
    }
  }
  return at;
}

// Style text that names a function or rule which fetches is turned into one the browser ignores:
// "url(" becomes "x-url(", an unknown function, so its declaration is dropped. Remote images are
// fetched by style only once the user allowed them; a style sheet is never imported. A backslash
// could spell any of these as a CSS escape, so style with one is left out (see hasCssEscape).
// The properties that take an element out of the flow or stack it over the rest go the same way
// ("position" becomes "x-position"), whatever their value: a box fixed over the page, or moved
// over the text before it, would let a message cover itself with a page of its own ("Your
// session expired. Sign in"), and a value read from a custom property cannot be told by its text.
std::string defusedCss(std::string_view css, bool remoteImages) {
  static constexpr std::string_view kFetching[] = {"url(", "image-set(", "image(", "cross-fade("};
  static constexpr std::string_view kPlacing[] = {"position", "z-index"};
  std::string out;
  out.reserve(css.size());
  const auto startsHere = [&css](size_t at, std::string_view word) {
    if (css.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(css[at + k])) != word[k]) return false;
    return true;
  };
  // A property named here: the whole name (not the end of "background-position"), then a colon.
  const auto namesPropertyHere = [&](size_t at, std::string_view name) {
    if (at > 0 && isCssNameChar(css[at - 1])) return false;
    if (!startsHere(at, name)) return false;
    const size_t after = skipCssBlanks(css, at + name.size());
    return after < css.size() && css[after] == ':';
  };
  for (size_t i = 0; i < css.size(); ++i) {
    if (startsHere(i, "@import")) {
      out.append("@x-");
      out.append(css.substr(i + 1, 6));
      i += 6;
      continue;
    }
    for (const std::string_view name : kPlacing)
      if (namesPropertyHere(i, name)) out.append("x-");
    if (!remoteImages) {
      bool fetching = false;
      for (const std::string_view word : kFetching) fetching = fetching || startsHere(i, word);
      if (fetching) out.append("x-");
    }
    out.push_back(css[i]);
  }
  return out;
}

bool hasCssEscape(std::string_view css) { return css.find('\\') != std::string_view::npos; }

// A style sheet's text: nothing in it may close the element, so every "<" is written as CSS's
// own escape.
void appendStyleText(QByteArray& out, std::string_view text, bool remoteImages) {
  for (const char c : defusedCss(text, remoteImages)) {
    if (c == '<')
      out.append("\\3c ");
    else if (c != '\0')
      out.append(c);
  }
}

// Whether a style element can be written: its text holds no CSS escape.
bool isStyleSheetAllowed(const GumboElement& element) {
  for (unsigned i = 0; i < element.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
        child->type == GUMBO_NODE_CDATA)
      if (hasCssEscape(child->v.text.text)) return false;
  }
  return true;
}

class Writer {
 public:
  Writer(const Gumbo& g, bool remoteImages) : g_(g), remoteImages_(remoteImages) {}

  // Walks the tree without recursion: a deeply nested message cannot exhaust the stack.
  void write(const GumboNode* root) {
    struct Step {
      const GumboNode* node;
      bool closing;
    };
    std::vector<Step> stack{{root, false}};
    while (!stack.empty()) {
      const Step step = stack.back();
      stack.pop_back();
      const GumboNode* node = step.node;
      if (step.closing) {
        close(node);
        continue;
      }
      switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
          text(node);
          continue;
        case GUMBO_NODE_COMMENT:
          continue;
        case GUMBO_NODE_DOCUMENT:
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
          break;
      }
      const GumboVector* children = nullptr;
      if (node->type == GUMBO_NODE_DOCUMENT) {
        children = &node->v.document.children;
      } else {
        const GumboElement& element = node->v.element;
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
        const Keep keep = keepOf(element.tag);
        if (keep == Keep::nothing) continue;
        if (element.tag == GUMBO_TAG_STYLE && !isStyleSheetAllowed(element)) continue;
        if (keep == Keep::element) {
          open(element);
          if (isVoid(element.tag)) continue;
          stack.push_back({node, true});
        }
        children = &element.children;
      }
      for (unsigned i = children->length; i > 0; --i)
        stack.push_back({static_cast<const GumboNode*>(children->data[i - 1]), false});
    }
  }

  QByteArray take() { return std::move(out_); }

 private:
  void text(const GumboNode* node) {
    const std::string_view content(node->v.text.text);
    const GumboNode* parent = node->parent;
    if (parent && parent->type == GUMBO_NODE_ELEMENT && parent->v.element.tag == GUMBO_TAG_STYLE)
      appendStyleText(out_, content, remoteImages_);
    else
      appendEscaped(out_, content, false);
  }

  void open(const GumboElement& element) {
    out_.append('<').append(g_.tagName(element.tag));
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
      const std::string_view name(attribute->name);
      const QString value = QString::fromUtf8(attribute->value);
      bool keep = isPresentational(name);
      if (name == "href") keep = element.tag == GUMBO_TAG_A && isLinkAllowed(value);
      if (name == "src")
        keep = element.tag == GUMBO_TAG_IMG && isImageAllowed(value, remoteImages_);
      if (name == "style") keep = !hasCssEscape(attribute->value);
      if (!keep) continue;
      out_.append(' ').append(name.data(), qsizetype(name.size())).append("=\"");
      if (name == "style")
        appendEscaped(out_, defusedCss(attribute->value, remoteImages_), true);
      else
        appendEscaped(out_, attribute->value, true);
      out_.append('"');
    }
    out_.append('>');
  }

  void close(const GumboNode* node) {
    out_.append("</").append(g_.tagName(node->v.element.tag)).append('>');
  }

  const Gumbo& g_;
  bool remoteImages_;
  QByteArray out_;
};

// The parser frees its tree by recursion, so a message nested deeper than this is not parsed at
// all: no mail a person writes comes near it, and a hostile one cannot exhaust the stack.
constexpr size_t kMaxNesting = 4000;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool isVoidName(std::string_view name) {
  static constexpr std::string_view kVoid[] = {"area",  "base",   "br",    "col",  "embed",
                                               "hr",    "img",    "input", "link", "meta",
                                               "param", "source", "track", "wbr",  "image"};
  for (const std::string_view v : kVoid)
    if (name.size() == v.size() && std::equal(name.begin(), name.end(), v.begin(),
                                              [](char a, char b) { return (a | 0x20) == b; }))
      return true;
  return false;
}

// Whether the tags could nest deeper than the limit: every start tag that is not void opens one
// more level; an end tag closes one only when it names the innermost tag still open. The parser
// ignores an end tag of nothing open (or of something behind a block), so counting every end tag
// as a close would let "<div></span>" over and over nest without bound, and the parser takes time
// that grows with the depth for every tag. Unclosed paragraphs and cells count as open, so the
// count only errs on the deep side, but for the table rows and formatting tags the parser adds of
// itself, which the limit leaves room for.
bool nestsDeeperThan(const QByteArray& html, size_t limit) {
  std::vector<std::string_view> open;
  const qsizetype n = html.size();
  for (qsizetype i = 0; i + 1 < n; ++i) {
    if (html[i] != '<') continue;
    const bool closing = html[i + 1] == '/';
    qsizetype start = closing ? i + 2 : i + 1;
    qsizetype end = start;
    while (end < n && std::isalnum(static_cast<unsigned char>(html[end]))) ++end;
    if (end == start || !std::isalpha(static_cast<unsigned char>(html[start]))) continue;
    const std::string_view name(html.constData() + start, size_t(end - start));
    if (isVoidName(name)) continue;
    if (!closing) {
      open.push_back(name);
      if (open.size() > limit) return true;
    } else if (!open.empty() && sameName(open.back(), name)) {
      open.pop_back();
    }
  }
  return false;
}

const GumboNode* childElement(const GumboNode* node, GumboTag tag) {
  if (!node || node->type != GUMBO_NODE_ELEMENT) return nullptr;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) return child;
  }
  return nullptr;
}

}  // namespace

bool mailHtmlFilterAvailable() { return gumbo() != nullptr; }

bool mailPageCanBeMade(const QString& html) {
  return mailHtmlFilterAvailable() && !nestsDeeperThan(html.toUtf8(), kMaxNesting);
}

QString filterMailHtml(const QString& html, bool remoteImages) {
  const Gumbo* g = gumbo();
  if (!g || html.isEmpty()) return QString();
  const QByteArray utf8 = html.toUtf8();
  if (nestsDeeperThan(utf8, kMaxNesting)) return QString();
  const GumboOptions options = parserOptions();
  GumboOutput* output = g->parse(&options, utf8.constData(), size_t(utf8.size()));
  if (!output) return QString();
  Writer writer(*g, remoteImages);
  // The head keeps only the sender's style sheets; the body is written whole, without its own tag.
  if (const GumboNode* head = childElement(output->root, GUMBO_TAG_HEAD)) {
    const GumboVector& children = head->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_STYLE)
        writer.write(child);
    }
  }
  if (const GumboNode* body = childElement(output->root, GUMBO_TAG_BODY)) {
    const GumboVector& children = body->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
      writer.write(static_cast<const GumboNode*>(children.data[i]));
  }
  g->destroy(&options, output);
  return QString::fromUtf8(writer.take());
}

QString mailPagePolicy(bool remoteImages) {
  return QStringLiteral("default-src 'none'; img-src ") +
         (remoteImages ? QStringLiteral("data: https:") : QStringLiteral("data:")) +
         QStringLiteral(
             "; style-src 'unsafe-inline'; font-src data:; form-action 'none'; base-uri 'none'");
}

QString mailDocument(const QString& html, bool remoteImages, const QString& paper) {
  return QStringLiteral(
             "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
             "content=\"width=device-width, initial-scale=1\"><meta "
             "http-equiv=\"Content-Security-Policy\" content=\"") +
         mailPagePolicy(remoteImages) +
         QStringLiteral(
             "\"><style>body{margin:0;padding:16px 20px 24px;font:15px/1.55 "
             "-apple-system,Roboto,sans-serif;overflow-wrap:anywhere;color:#1d1d1f;background:") +
         paper +
         QStringLiteral(
             "}img{max-width:100%;height:auto}table{max-width:100%}</style></head><body>") +
         filterMailHtml(html, remoteImages) + QStringLiteral("</body></html>");
}

QString mailPageName(const QString& page) {
  return QStringLiteral("brivo-mail-") + QString::number(stableHash32(page)) +
         QStringLiteral(".html");
}
