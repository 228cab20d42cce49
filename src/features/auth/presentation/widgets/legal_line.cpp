/*
 * Lays out, paints and handles one centred sentence with two links in it. The runs are split into
 * words and measured once; layoutWords() then breaks them into lines and gives each word a box,
 * kept for the last width asked for. Painting, hit testing and the height all read those boxes, so
 * what is drawn and what can be clicked agree. A left click that ends on a link goes through
 * open(), which checks the address before launch() passes it to the system.
 */
#include "features/auth/presentation/widgets/legal_line.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include "build_config.h"
#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/navigation/open_url.h"
#include "core/platform/url_launcher.h"
#include "core/utils/log.h"

namespace {

constexpr qreal kSize = 12;
constexpr qreal kLineHeight = 1.5;

// Measuring and painting both take the font from here; two different fonts would put the words
// outside their boxes.
QFont lineFont() { return TextStyle{.size = kSize}.font(); }

// The sentence in runs: plain text, then the links by index.
struct Run {
  QString text;
  // -1 for plain text, 0 for the terms, 1 for the privacy policy; open() relies on these numbers.
  int link;
};
const QList<Run>& runs() {
  static const QList<Run> list{{"By continuing you agree to our ", -1},
                               {"Terms", 0},
                               {" and ", -1},
                               {"Privacy Policy", 1},
                               {".", -1}};
  return list;
}

// Trailing slashes are dropped from the host because each path brings its own, so a host ending in
// "//" still gives a single slash before "terms".
QUrl onSite(const char* path) {
  QString host = QString::fromUtf8(build_config::kWebHost);
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  return QUrl(host + QString::fromLatin1(path));
}

// The parameters are taken by value: the coroutine can outlive its caller, and its frame keeps the
// launcher and the address until the launch ends. Both a false result and an exception end in the
// log.
QCoro::Task<> launch(std::shared_ptr<UrlLauncher> launcher, QUrl url) {
  try {
    if (!co_await launcher->launch(url, LaunchMode::externalApplication))
      logLine(QStringLiteral("[auth] could not open ") + url.toString());
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[auth] could not open a legal page: ") + errorText(e));
  }
}

}  // namespace

QUrl LegalLinks::terms() { return onSite("/terms"); }
QUrl LegalLinks::privacy() { return onSite("/privacy"); }

LegalLine::LegalLine(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("legal-line"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, Qt sends move events only while a button is held, and the cursor would not
  // change over a link.
  setMouseTracking(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask for heightForWidth() only when the size policy says that the height depends on the
  // width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QString LegalLine::text() const {
  QString all;
  for (const Run& r : runs()) all += r.text;
  return all;
}

// Fills words_ once; neither the sentence nor its font changes afterwards.
void LegalLine::measure() const {
  if (!words_.isEmpty()) return;
  const QFontMetricsF fm(lineFont());
  // Words keep their trailing space, so a line is the sum of its words.
  for (const Run& r : runs()) {
    qsizetype start = 0;
    while (start < r.text.size()) {
      qsizetype end = r.text.indexOf(QLatin1Char(' '), start);
      // The space goes with the word before it. " and " therefore splits into a lone space and
      // "and ", and the last word of a run has no space.
      end = end < 0 ? r.text.size() : end + 1;
      const QString text = r.text.mid(start, end - start);
      // Two widths are kept: the advance includes the trailing space, the inked width does not. A
      // lone space has an inked width of 0.
      words_.append(
          {text, r.link, {}, fm.horizontalAdvance(text), fm.horizontalAdvance(text.trimmed())});
      start = end;
    }
  }
}

// The boxes are recomputed only when the width differs from the last one, so asking for the height
// at another width also moves them. The returned list is the shared one, valid for this width
// until the next such call.
const QList<LegalLine::Word>& LegalLine::layoutWords(int width, qreal* height) const {
  measure();
  if (width != laidWidth_) {
    const qreal lineBox = kSize * kLineHeight;
    QList<QList<int>> lines{{}};
    qreal lineWidth = 0;
    for (int i = 0; i < words_.size(); ++i) {
      // Only the inked width has to fit, so a trailing space may hang over the edge: at width 100,
      // with 70 used, a word of 30 plus a space of 3 stays on the line. The test for a non-zero
      // line width puts a word wider than the whole line on a line of its own instead of after an
      // empty one.
      if (lineWidth > 0 && lineWidth + words_[i].inked > width) {
        lines.append(QList<int>());
        lineWidth = 0;
      }
      lines.last().append(i);
      lineWidth += words_[i].advance;
    }
    qreal y = 0;
    for (const QList<int>& line : lines) {
      qreal total = 0;
      for (int i : line) total += words_[i].advance;
      // The last word's trailing space is left out of the centring, otherwise the line would sit
      // slightly to the left. In the example above, 103 less 3 is 100, and the line starts at x =
      // 0.
      if (!line.isEmpty()) total -= words_[line.last()].advance - words_[line.last()].inked;
      qreal x = (width - total) / 2;
      for (int i : line) {
        words_[i].box = QRectF(x, y, words_[i].advance, lineBox);
        x += words_[i].advance;
      }
      y += lineBox;
    }
    laidWidth_ = width;
    laidHeight_ = y;
  }
  if (height) *height = laidHeight_;
  return words_;
}

// Each line is 12 × 1.5 = 18 high, so two lines give 36.
int LegalLine::heightForWidth(int width) const {
  qreal h = 0;
  layoutWords(width, &h);
  return qCeil(h);
}

// The size of the whole sentence on one line; a narrower widget gets its height from
// heightForWidth().
QSize LegalLine::sizeHint() const {
  measure();
  qreal width = 0;
  for (const Word& w : words_) width += w.advance;
  return {qCeil(width), qCeil(kSize * kLineHeight)};
}

// The rectangle around all words of a link. If the link wraps, it spans both lines and covers
// other words too, so linkAt() tests the single boxes instead. An index no word has gives a null
// rectangle.
QRectF LegalLine::linkRect(int link) const {
  QRectF box;
  for (const Word& w : layoutWords(width(), nullptr))
    if (w.link == link) box = box.isNull() ? w.box : box.united(w.box);
  return box;
}

// A word's box includes its trailing space, so the gap inside "Privacy Policy" is part of the
// link. -1 means no link at that point.
int LegalLine::linkAt(const QPointF& pos) const {
  for (const Word& w : layoutWords(width(), nullptr))
    if (w.link >= 0 && w.box.contains(pos)) return w.link;
  return -1;
}

void LegalLine::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = lineFont();
  const QFontMetricsF fm(font);
  p.setFont(font);
  const QList<Word>& words = layoutWords(width(), nullptr);
  for (int i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    // Centres the text's ascent and descent in the line box: with a height of 18, an ascent of 11
    // and a descent of 3, the baseline is 13 below the top.
    const qreal baseline = w.box.top() + (w.box.height() + fm.ascent() - fm.descent()) / 2;
    p.setPen(w.link >= 0 ? palette.ink : palette.muted);
    p.drawText(QPointF(w.box.left(), baseline), w.text);
    if (w.link >= 0) {
      // The underline is muted, under the ink of the link, and runs on under the space between
      // two words of one link on the same line.
      const bool joined = i + 1 < words.size() && words[i + 1].link == w.link &&
                          words[i + 1].box.top() == w.box.top();
      const qreal under = baseline + fm.underlinePos();
      // The last word of a link on its line is underlined only as far as its ink.
      const qreal width = joined ? w.advance : w.inked;
      p.fillRect(QRectF(w.box.left(), under, width, qMax<qreal>(1, fm.lineWidth())), palette.muted);
    }
  }
}

void LegalLine::mouseMoveEvent(QMouseEvent* event) {
  setCursor(linkAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LegalLine::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int link = linkAt(event->position());
  if (link >= 0) open(link);
}

// Any index other than 0 opens the privacy policy, so callers must filter out -1 first, as the
// release handler does.
void LegalLine::open(int link) {
  const QUrl url = link == 0 ? LegalLinks::terms() : LegalLinks::privacy();
  // The host is a build setting: a mistyped one must still never hand the system a file: URL.
  if (!isLaunchAllowed(url)) {
    logLine(QStringLiteral("[auth] legal page refused: ") + url.toString());
    return;
  }
  // Covers the lookup of the launcher, which happens before the task starts; launch() catches its
  // own failures.
  try {
    detach(launch(container_.read(urlLauncherProvider), url), "legal page");
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[auth] no URL launcher: ") + errorText(e));
  }
}
