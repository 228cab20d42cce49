/*
 * Supplies the widgets that make up the mail page and the thread sheet, with the small functions
 * that decide their labels, addresses and refusal choices. Widgets report upward through signals
 * or the callbacks they were given, and the screen acts on them. Work that waits, such as making
 * the browser page or fetching an attachment, runs in a detached coroutine that holds guarded
 * pointers, since its widget may be gone when it resumes. The thread sheet listens to its provider
 * and rebuilds its list from the current state.
 */
#include "features/mail/presentation/widgets/mail_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/di/work_pool.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/network/url_encoding.h"
#include "core/utils/pool_work.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/mail/domain/mail_page.h"
#include "features/mail/presentation/providers/mail_providers.h"
#include "features/media/presentation/widgets/file_views.h"

namespace {

// The attachments' sideways scroll: its bar, when the chips overflow, runs in a lane of its own
// under them. A bar inside the chips' height crossed their lower edges and hid part of them.
class MailFileScroll final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  void fitHeight() {
    // A resize can arrive before setWidget() has given the area its strip.
    if (!widget()) return;
    // A resizable strip shrinks no further than its minimum hint, which the chips' minimum widths
    // make up, so the bar is needed just when that hint is wider than the area.
    const bool overflows = widget()->minimumSizeHint().width() > width();
    const int lane = overflows ? horizontalScrollBar()->sizeHint().height() + kMailBarGap : 0;
    // With chips 32 high and a bar of 8, the area is 32 + 2 + 8 + 4 = 46 high; without overflow it
    // is 34.
    setFixedHeight(widget()->sizeHint().height() + 2 + lane);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // Whether the chips overflow depends on the width, so the height is settled anew after each
    // resize. It doesn't depend on the area's own height, so the resize it causes ends there.
    fitHeight();
  }

 private:
  static constexpr int kMailBarGap = 4;
};

QVBoxLayout* bareColumn(QWidget* owner, int spacing = 0) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

StyledText* text(const QString& value, const TextStyle& style, StyledText::ColorFn color,
                 int maxLines = 0) {
  auto* label = new StyledText(value, style, std::move(color));
  label->setMaxLines(maxLines);
  return label;
}

// A mark of the icon face by its code point, for the two the design system does not name.
class GlyphView final : public QWidget {
 public:
  GlyphView(char32_t codepoint, qreal size) : codepoint_(codepoint), size_(size) {
    setFixedSize(QSizeF(size, size).toSize());
    // Clicks pass through to the chip that holds the glyph.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return QSizeF(size_, size_).toSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The palette is looked up at each paint, so a change of theme shows with the next one.
    paintIconGlyph(painter, QRectF(rect()), codepoint_, AppPalette::of(this).muted, size_);
  }

 private:
  char32_t codepoint_;
  qreal size_;
};

// Material Symbols' "forum" and "hide_image".
constexpr char32_t kForumGlyph = 0xE0BF;
constexpr char32_t kHideImageGlyph = 0xF022;

}  // namespace

// Each channel gets two hex digits with a leading zero, so red 5, green 16, blue 255 gives
// #0510ff. Alpha is dropped.
QString cssColor(const QColor& color) {
  return QString::asprintf("#%02x%02x%02x", color.red(), color.green(), color.blue());
}

// ---- body in the browser ----

MailBodyInBrowser::MailBodyInBrowser(ProviderContainer& container, QString html, bool images,
                                     QColor paper, QWidget* parent)
    : QWidget(parent),
      container_(container),
      html_(std::move(html)),
      images_(images),
      paper_(paper) {
  setObjectName(QStringLiteral("mail-body"));
  // The paper is the ground of the page the browser shows; here only a note and a button stand,
  // on the card in the theme of the screen.
  auto* column = bareColumn(this, 14);
  column->addStretch(1);
  column->addWidget(
      new QuietNote(QStringLiteral("This email opens in your browser."), Qt::AlignHCenter));
  auto* open = new OutlinePill(
      QStringLiteral("Open email"), [this] { detach(this->open(), "mail: open in the browser"); },
      PillOptions{.icon = BrivoIcon::openInNew,
                  .expand = false,
                  .key = QStringLiteral("mail-open-in-browser")});
  column->addWidget(open, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

QCoro::Task<> MailBodyInBrowser::open() {
  // The widget may be closed while the page is made or the browser starts. After the first wait
  // only locals of this coroutine are used, and the widget only through this guard.
  QPointer<MailBodyInBrowser> self(this);
  auto opener = container_.read(mailInBrowserProvider);
  auto analytics = container_.read(analyticsProvider);
  // A large or deeply nested message keeps the HTML parser busy for seconds: the page is made on
  // the work pool, and the window goes on meanwhile.
  auto making = onPool<std::optional<QString>>(
      container_.read(workPoolProvider),
      [html = html_, images = images_, paper = cssColor(paper_)]() -> std::optional<QString> {
        // A body the parser cannot take would make a blank page: none is opened.
        if (!mailPageCanBeMade(html)) return std::nullopt;
        return mailDocument(html, images, paper);
      });
  // The work on the pool holds its own copies of the body, the switch and the colour, so it reads
  // nothing from the widget on another thread.
  const std::optional<QString> page = co_await std::move(making);
  bool opened = false;
  // Without a page the result stays false, so a body the parser can't take is counted and reported
  // just like a browser that did not open.
  if (page) opened = co_await (*opener)(*page);
  // Recorded even when the widget is gone; only the toast needs it.
  track(*analytics, QStringLiteral("mail_opened_in_browser"),
        Json{{"result", opened ? "opened" : "failed"}});
  if (!opened && self) BrivoToast::show(self, QString::fromUtf8(kFailedText), ToastKind::error);
}

const Provider<MailBodyBuilder> mailBodyProvider([](Ref& ref) {
  ProviderContainer* container = &ref.container();
  // The link callback goes unnamed because this body shows no links itself; they are followed in
  // the browser's page.
  return std::make_shared<MailBodyBuilder>([container](const QString& html, bool images,
                                                       std::function<void(const QString&)>,
                                                       QColor paper) -> QWidget* {
    return new MailBodyInBrowser(*container, html, images, paper);
  });
});

// ---- header ----

MailHeader::MailHeader(ProviderContainer& container, const MailView& mail, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("mail-header"));
  auto* column = bareColumn(this, 10);
  auto* subject = new StyledText(mailTitle(mail.subject), pageTitleStyle(22), &ink);
  subject->setObjectName(QStringLiteral("mail-subject"));
  subject->setMaxLines(2);
  column->addWidget(subject);

  auto* sender = new QHBoxLayout;
  sender->setContentsMargins(0, 0, 0, 0);
  sender->setSpacing(10);
  const QString name = mail.senderName();
  sender->addWidget(new InitialAvatar(name, 36), 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setContentsMargins(0, 0, 0, 0);
  who->setSpacing(1);
  auto* nameText = text(name, TextStyle{.size = 14.5, .weight = 700}, &ink, 2);
  nameText->setObjectName(QStringLiteral("mail-sender"));
  who->addWidget(nameText);
  const QString address = mail.senderAddress();
  // A "from" that is just a bare address gives the same text for name and address, and it would
  // otherwise stand there twice.
  if (!address.isEmpty() && address != name) {
    auto* addressText = text(address, TextStyle{.size = 12.5}, &muted, 1);
    addressText->setObjectName(QStringLiteral("mail-sender-address"));
    who->addWidget(addressText);
  }
  sender->addLayout(who, 1);
  if (mail.at) {
    auto clock = container.read(clockProvider);
    auto* date = text(dateTimeLabel(*mail.at, *clock), TextStyle{.size = 12}, &muted, 1);
    date->setObjectName(QStringLiteral("mail-date"));
    sender->addWidget(date, 0, Qt::AlignTop);
  }
  column->addLayout(sender);

  auto* to = text(QStringLiteral("To ") + mail.to, TextStyle{.size = 13}, &muted, 2);
  to->setObjectName(QStringLiteral("mail-to"));
  column->addWidget(to);
  if (!mail.cc.isEmpty()) {
    auto* cc = text(QStringLiteral("Cc ") + mail.cc, TextStyle{.size = 13}, &muted, 2);
    cc->setObjectName(QStringLiteral("mail-cc"));
    column->addWidget(cc);
  }
  if (mail.hasEarlier()) {
    // The header only asks for the thread; the screen, connected to this signal, opens the sheet.
    auto* earlier = new ChipPill(
        QStringLiteral("Emails in this thread"), false, [this] { emit threadRequested(); },
        new GlyphView(kForumGlyph, 16));
    earlier->setObjectName(QStringLiteral("mail-earlier"));
    column->addWidget(earlier, 0, Qt::AlignLeft);
  }
}

// ---- images notice ----

MailImagesNote::MailImagesNote(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mail-images-note"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(new GlyphView(kHideImageGlyph, 18), 0, Qt::AlignVCenter);
  // The stretch gives the text all the width the glyph and the chip leave, and it wraps to at most
  // three lines.
  row->addWidget(text(QStringLiteral("Images are off, so the sender can't see you opened this."),
                      TextStyle{.size = 12.5}, &muted, 3),
                 1);
  auto* show = new ChipPill(QStringLiteral("Show images"), false, [this] { emit showImages(); });
  show->setObjectName(QStringLiteral("mail-show-images"));
  row->addWidget(show, 0, Qt::AlignVCenter);
}

void MailImagesNote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(roundedPath(QRectF(rect()), 14), AppPalette::of(this).cardHigh);
}

// ---- card ----

MailCard::MailCard(QWidget* top, QWidget* body, QWidget* parent) : QWidget(parent), body_(body) {
  setObjectName(QStringLiteral("mail-card"));
  auto* column = bareColumn(this);
  top_ = new QScrollArea;
  top_->setObjectName(QStringLiteral("mail-top"));
  top_->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so long texts wrap; with the sideways bar off there
  // would be no way to reach anything wider.
  top_->setWidgetResizable(true);
  top_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  top_->viewport()->setAutoFillBackground(false);
  top_->setStyleSheet(QString());
  top_->setAttribute(Qt::WA_TranslucentBackground);
  top_->viewport()->setAttribute(Qt::WA_TranslucentBackground);
  auto* inner = new QWidget;
  inner->setAttribute(Qt::WA_TranslucentBackground);
  auto* innerColumn = bareColumn(inner);
  innerColumn->setContentsMargins(18, 18, 18, 14);
  innerColumn->addWidget(top);
  // setWidget() takes ownership and also switches the widget's background fill on, so the fill has
  // to be switched off after this call, not before it.
  top_->setWidget(inner);
  // The scroll area fills what it holds with the window colour; the card shows through instead.
  inner->setAutoFillBackground(false);
  styleThinScrollBar(top_->verticalScrollBar());
  column->addWidget(top_);
  // Only holds a one-pixel place in the layout; the line itself is drawn by the card's
  // paintEvent() at this widget's geometry.
  divider_ = new QWidget;
  divider_->setFixedHeight(1);
  column->addWidget(divider_);
  column->addWidget(body_, 1);
  body_->setMinimumHeight(120);
}

void MailCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The header part takes what it needs, up to half the card; beyond that it scrolls.
  QWidget* inner = top_->widget();
  const int width = event->size().width();
  // Wrapped texts grow taller as the card gets narrower, so the height is asked for the new width
  // where the layout can answer that.
  const int needed =
      inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
  // In a card 600 high, a header part needing 200 gets 200 and one needing 450 gets 300. The floor
  // of 80 counts in low cards: at 120 high the limit is 80, not 60.
  top_->setFixedHeight(std::min(needed, std::max(80, event->size().height() / 2)));
}

void MailCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and its
  // outer edge isn't cut off by the widget's border.
  const QPainterPath card = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24);
  painter.fillPath(card, p.card);
  painter.save();
  painter.setClipPath(card);
  painter.fillRect(divider_->geometry(), p.hairline);
  // The clip has to go before the outline is drawn, because it would cut away the outer half of
  // the stroke.
  painter.restore();
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(card);
}

// ---- attachments ----

bool isMailFileTooLarge(const MailFile& file) {
  // Exactly 20 MiB still passes. An unknown size isn't too large either: the chip can be tapped,
  // and the limit is then kept by the download itself.
  return file.size && *file.size > kMailFileMaxBytes;
}

QString mailFileLabel(const MailFile& file) {
  const QString caption =
      isMailFileTooLarge(file) ? QStringLiteral("too large") : fileSize(file.size);
  // Gives "report.pdf · 3.3 MB", "film.mov · too large", or the name alone when the size is
  // unknown or zero.
  return caption.isEmpty() ? file.name : file.name + QStringLiteral(" · ") + caption;
}

MailFiles::MailFiles(ProviderContainer& container, MailView mail, QWidget* parent)
    : QWidget(parent), container_(container), mail_(std::move(mail)) {
  setObjectName(QStringLiteral("mail-files"));
  auto* column = bareColumn(this);
  auto* scroll = new MailFileScroll;
  scroll->setObjectName(QStringLiteral("mail-files-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  auto* strip = new QWidget;
  strip->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (const MailFile& file : mail_.files) {
    // Stays empty for a file that is too large, so its chip is shown but starts no download. The
    // other chips capture a copy of their file.
    std::function<void()> onTap;
    if (!isMailFileTooLarge(file))
      onTap = [this, file] { detach(open(file), "mail: open an attachment"); };
    auto* chip =
        new ChipPill(mailFileLabel(file), false, std::move(onTap),
                     new IconView(FileMarkIcon::iconFor(file.mime.value_or(QString())), 16));
    // open() finds the chip again by this name, to place the save dialog and the toast.
    chip->setObjectName(QStringLiteral("mail-file-") + file.id);
    chip->setMaximumWidth(kChipMaxWidth);
    // Chips keep their whole label (up to the most they may take) and the strip scrolls sideways
    // instead of squeezing them: a size or "too large" is what the chip is there to say.
    chip->setMinimumWidth(std::min(chip->sizeHint().width(), kChipMaxWidth));
    row->addWidget(chip);
  }
  row->addStretch(1);
  scroll->setWidget(strip);
  // Comes after setWidget() for the same reason as in MailCard: that call switches the fill on.
  strip->setAutoFillBackground(false);
  styleThinScrollBar(scroll->horizontalScrollBar());
  // A first height for the width the area has now; resizeEvent() corrects it once the layout gives
  // the real one.
  scroll->fitHeight();
  column->addWidget(scroll);
}

QCoro::Task<> MailFiles::open(MailFile file) {
  // Guarded because the screen may rebuild its body, and the chip with it, during a long download.
  QPointer<QWidget> chip = findChild<QWidget*>(QStringLiteral("mail-file-") + file.id);
  auto opener = container_.read(mailFileOpenerProvider);
  // Capturing locals by reference works here because they live in this coroutine's frame, which
  // lasts through the wait. The opener takes mail and file by value, so it keeps its own copies.
  const auto run = [&opener, &chip, this, &file] { return opener->open(chip, mail_, file); };
  const auto [saved, failure] = co_await settle(run);
  // settle() hands an exception back as a value. Cancelling, or tapping a file that is already
  // downloading, gives no path and no failure, so it passes without a word.
  if (failure && chip) BrivoToast::show(chip, QString::fromLatin1(kFailedText), ToastKind::info);
}

// ---- thread sheet ----

MailThreadSheet::MailThreadSheet(ProviderContainer& container, MailView mail, QWidget* parent)
    : QWidget(parent), container_(container), mail_(std::move(mail)) {
  setObjectName(QStringLiteral("mail-thread-sheet"));
  column_ = bareColumn(this);
  sub_ = container_.listen(mailThreadProvider(MailThreadKey::of(mail_)),
                           [this](const AsyncValue<QList<MailView>>&) { render(); });
  // Draws the current state at once; the listener above serves the changes after it.
  render();
}

void MailThreadSheet::render() {
  const AsyncValue<QList<MailView>> state =
      container_.readState(mailThreadProvider(MailThreadKey::of(mail_)));
  if (body_) {
    column_->removeWidget(body_);
    body_->hide();
    // Freed later because render() may have been set off by the retry button inside this very
    // widget.
    body_->deleteLater();
  }
  // A list counts only once loading has ended. While a reload runs, the branches below choose the
  // error or the loading view, even if an old list is still held.
  if (const QList<MailView>* mails = state.valueOrNull(); mails && !state.isLoading()) {
    body_ = new QWidget;
    auto* rows = bareColumn(body_);
    auto clock = container_.read(clockProvider);
    for (const MailView& other : *mails) {
      // The message the sheet was opened from is already on the screen behind it.
      if (other.id == mail_.id) continue;
      const QString name = nameOf(other.from);
      QWidget* trailing = nullptr;
      if (other.at) trailing = text(shortTime(*other.at, *clock), TextStyle{.size = 12}, &muted, 1);
      // The row keeps its own copy of the message, since the list it came from is local to this
      // call.
      auto* row = new LinkRow(
          name, mailTitle(other.subject), [this, other] { emit chosen(other); },
          new InitialAvatar(name, 32), trailing);
      row->setObjectName(QStringLiteral("mail-thread-") + other.id);
      rows->addWidget(row);
    }
  } else if (state.hasError()) {
    body_ = new ErrorView(state.error(), [this] {
      // Only marks the thread for a new fetch; the outcome arrives through the subscription.
      container_.invalidate(mailThreadProvider(MailThreadKey::of(mail_)));
    });
  } else {
    body_ = new LoadingView;
  }
  column_->addWidget(body_);
}

// ---- refusal ----

MailRefusal mailRefusal(const std::exception_ptr& error) {
  MailRefusal refusal;
  try {
    // An exception_ptr can't be inspected directly, so it is thrown again to sort it by type. A
    // null one throws nothing and, like a failure that is no service answer, leaves the code
    // empty.
    if (error) std::rethrow_exception(error);
  } catch (const ApiException& e) {
    refusal.code = e.code();
  } catch (const std::exception&) {
    // Anything but a service answer has no code.
  }
  // A lost connection has no code and may be retried, as may "mail_read_failed". With
  // "mail_not_linked" a retry would meet the same answer, so linking is offered instead. Any other
  // code gets neither.
  refusal.retry = !refusal.code || *refusal.code == QLatin1String("mail_read_failed");
  refusal.linkGmail = refusal.code && *refusal.code == QLatin1String("mail_not_linked");
  return refusal;
}

QString gmailWebAddress(const QString& id, const std::optional<QString>& mailbox) {
  QString address = QStringLiteral("https://mail.google.com/mail/");
  // The query must stand before the fragment added below. The mailbox is encoded because a raw
  // plus or ampersand in it would change the query's meaning; without a mailbox the address names
  // no account.
  if (mailbox && !mailbox->isEmpty())
    address += QStringLiteral("?authuser=") + encodeQueryValue(*mailbox);
  return address + QStringLiteral("#all/") + id;
}

MailRefused::MailRefused(const std::exception_ptr& error, std::function<void()> retry,
                         std::function<void()> linkGmail, std::function<void()> openInGmail,
                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("mail-refused"));
  const MailRefusal refusal = mailRefusal(error);
  auto* column = bareColumn(this, 16);
  column->addStretch(1);
  // An empty function stands for "no retry" when trying again can't help.
  column->addWidget(
      new ErrorView(error, refusal.retry ? std::move(retry) : std::function<void()>()));
  PillButton* pill = nullptr;
  // Exactly one pill is made: linking for an account that isn't linked, Gmail on the web for every
  // other refusal. Only the chosen callback is moved into it.
  if (refusal.linkGmail)
    pill = new InkPill(QStringLiteral("Link Gmail"), std::move(linkGmail),
                       PillOptions{.expand = false, .key = QStringLiteral("mail-link-gmail")});
  else
    pill = new OutlinePill(QStringLiteral("Open in Gmail"), std::move(openInGmail),
                           PillOptions{.icon = BrivoIcon::openInNew,
                                       .expand = false,
                                       .key = QStringLiteral("mail-refused-gmail")});
  column->addWidget(pill, 0, Qt::AlignHCenter);
  column->addStretch(1);
}
