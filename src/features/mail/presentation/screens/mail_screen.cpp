/*
 * Shows one e-mail and keeps the page in step with the request behind it. A change of the
 * request's state runs render(), which has mailScreenView choose what to draw and rebuilds the
 * header or body only when that choice differs from what stands. Turning images on makes a
 * different request, so the screen subscribes anew while last_ keeps the loaded message in view.
 * The parts inside the body call back into the screen for images, links and the thread sheet.
 */
#include "features/mail/presentation/screens/mail_screen.h"

#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/errors/detach.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/mail_links.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/mail/presentation/widgets/mail_parts.h"

MailScreenView mailScreenView(const MailScreenInputs& inputs) {
  MailScreenView view;
  if (inputs.last)
    view.subtitle = inputs.last->mail.mailbox;
  else
    view.subtitle = inputs.routeMailbox.value_or(QString());
  // Loading is asked before the error, so a state under way counts as loading whatever value or
  // error it still carries. With a message already loaded, that message stays up; without one the
  // default loading body stands.
  if (inputs.opened.isLoading()) {
    if (inputs.last) {
      view.body = MailScreenView::Body::message;
      view.message = inputs.last;
    }
    return view;
  }
  // An error takes the body even when a message was shown before; only the subtitle still comes
  // from that message.
  if (inputs.opened.hasError()) {
    view.body = MailScreenView::Body::refused;
    view.error = inputs.opened.error();
    return view;
  }
  view.body = MailScreenView::Body::message;
  view.message = inputs.opened.value();
  return view;
}

MailScreen::MailScreen(ProviderContainer& container, QString id, std::optional<QString> mailbox,
                       QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(id)), mailbox_(std::move(mailbox)) {
  setObjectName(QStringLiteral("MailScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* page = new QWidget;
  // The mail page opens above the shell, on the root navigator, like the sign-in pages: no menu
  // button floats over it and no drawer opens from it, so its header starts at the page's margin
  // as on the other pages that lead with their own back button.
  outer->addWidget(new MenuVisibility(false, page));
  column_ = new QVBoxLayout(page);
  const QMargins padding = pagePadding(this, 0);
  column_->setContentsMargins(padding.left(), MenuButton::clearance(this), padding.right(),
                              padding.bottom() + 12);
  column_->setSpacing(12);
  // Comes last because it draws at once and needs column_ in place.
  watch();
}

void MailScreen::watch() {
  // sub_ holds a single subscription, so the one for the former request is replaced here.
  sub_ = container_.listen(mailOpenedProvider(request()),
                           [this](const AsyncValue<MailOpened>&) { render(); });
  // Draws the state as it stands now, without waiting for a change.
  render();
}

void MailScreen::showImages() {
  if (imagesOn_) return;
  // Set before watch(), since request() builds its key from this flag. Nothing turns it off again
  // for the life of the screen.
  imagesOn_ = true;
  watch();
}

void MailScreen::render() {
  MailScreenInputs inputs{.opened = container_.readState(mailOpenedProvider(request())),
                          .last = last_,
                          .routeMailbox = mailbox_};
  // Only a settled success becomes the last message; a loading or failed state leaves the former
  // one for mailScreenView to fall back on.
  if (const MailOpened* opened = inputs.opened.valueOrNull();
      opened && !inputs.opened.isLoading() && !inputs.opened.hasError()) {
    last_ = *opened;
    // The inputs were filled before last_ changed. Without this copy the first loaded message
    // would still be drawn with the route's mailbox as its subtitle.
    inputs.last = last_;
  }
  MailScreenView next = mailScreenView(inputs);
  if (!header_ || next.subtitle != shownSubtitle_) {
    auto* header = new PageHeader(
        PageHeaderVariant::back, QStringLiteral("Email"),
        PageHeaderOptions{.subtitle = next.subtitle, .backLinkLabel = QStringLiteral("Back")});
    header->setObjectName(QStringLiteral("mail-page-header"));
    if (header_) {
      // replaceWidget() hands back the old layout item, which the caller must delete; the widget
      // itself is freed separately.
      delete column_->replaceWidget(header_, header);
      header_->deleteLater();
    } else {
      column_->addWidget(header);
    }
    header_ = header;
    shownSubtitle_ = next.subtitle;
  }
  // The images notice and the body's page follow the switch too.
  const bool same = drawn_ && next.body == view_.body && next.message == view_.message &&
                    next.error == view_.error && drawnImages_ == imagesOn_;
  view_ = std::move(next);
  // Leaving the widgets alone keeps the scroll position when a notification changes nothing.
  // Errors compare by identity, so a new exception with the same text is drawn again.
  if (same) return;
  drawn_ = true;
  drawnImages_ = imagesOn_;
  QWidget* body = nullptr;
  switch (view_.body) {
    case MailScreenView::Body::loading:
      body = new LoadingView;
      break;
    case MailScreenView::Body::refused: {
      // Retry merely invalidates the request; the new state comes back through the subscription
      // and render().
      body = new MailRefused(
          view_.error, [this] { container_.invalidate(mailOpenedProvider(request())); },
          [this] { openAppPage(container_, QStringLiteral("gmail"), AppEntry::mail); },
          [this] {
            auto opener = container_.read(gmailOpenerProvider);
            auto context = std::make_shared<WidgetLinkContext>(this, container_);
            detach((*opener)(context, QUrl(gmailWebAddress(id_, mailbox_))), "mail: open in Gmail");
          });
      break;
    }
    case MailScreenView::Body::message:
      // The message is set whenever mailScreenView picks this body, so the optional can be read
      // without a test.
      body = messageBody(*view_.message);
      break;
  }
  if (body_) {
    delete column_->replaceWidget(body_, body);
    // Freed later, not now: render() may be running inside a click on one of the old body's own
    // buttons, such as "Show images". Hiding takes it off the screen at once.
    body_->hide();
    body_->deleteLater();
  } else {
    column_->addWidget(body, 1);
  }
  body_ = body;
}

QWidget* MailScreen::messageBody(const MailOpened& opened) {
  const MailView& mail = opened.mail;
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* top = new QWidget;
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(14);
  auto* header = new MailHeader(container_, mail);
  connect(header, &MailHeader::threadRequested, this,
          [this] { detach(openThread(), "mail: the thread"); });
  topColumn->addWidget(header);
  if (mail.remoteImages >= 1 && !imagesOn_) {
    auto* note = new MailImagesNote;
    connect(note, &MailImagesNote::showImages, this, &MailScreen::showImages);
    topColumn->addWidget(note);
  }

  // Mail HTML often sets dark text without a background, which would be hard to read on a dark
  // card.
  const QColor paper = brightnessOf(AppPalette::of(this)) == Brightness::dark
                           ? QColor(Qt::white)
                           : AppPalette::of(this).card;
  QWidget* bodyView = nullptr;
  if (!mail.tooLarge && !mail.html.isEmpty()) {
    const auto builder = container_.read(mailBodyProvider);
    QPointer<MailScreen> self(this);
    bodyView = (*builder)(
        mail.html, imagesOn_,
        [self, this](const QString& link) {
          // The builder may keep this callback longer than the screen lives, so the guard is asked
          // before anything of the screen is used.
          if (!self) return;
          auto opener = container_.read(urlOpenerProvider);
          detach((*opener)(std::make_shared<WidgetLinkContext>(this, container_), link),
                 "mail: a link");
        },
        paper);
  } else {
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->addStretch(1);
    // A withheld body is empty as well, so tooLarge decides between the two notes.
    auto* note =
        new QuietNote(mail.tooLarge ? QStringLiteral("This email is too large to show here.")
                                    : QStringLiteral("This email has no text."),
                      Qt::AlignHCenter);
    note->setObjectName(QStringLiteral("mail-body-note"));
    holderColumn->addWidget(note);
    holderColumn->addStretch(1);
    bodyView = holder;
  }
  column->addWidget(new MailCard(top, bodyView), 1);
  if (!mail.files.isEmpty()) column->addWidget(new MailFiles(container_, mail));
  return box;
}

QCoro::Task<> MailScreen::openThread() {
  if (!last_) co_return;
  QPointer<MailScreen> self(this);
  // A copy, because render() may replace last_ while the sheet is open.
  const MailView mail = last_->mail;
  ProviderContainer* container = &container_;
  auto build = [container, mail](BrivoSheet& sheet) -> QWidget* {
    auto* view = new MailThreadSheet(*container, mail);
    // The chosen message closes the sheet and becomes the result awaited below. With the sheet as
    // context, the connection ends when the sheet does.
    QObject::connect(view, &MailThreadSheet::chosen, &sheet,
                     [&sheet](const MailView& other) { sheet.popWith(other); });
    return view;
  };
  const std::optional<MailView> chosen = co_await showBrivoSheet<MailView>(this, build);
  // The screen may have closed during the wait, and a sheet dismissed without a choice gives none.
  if (!self || !chosen) co_return;
  const QString location = mailScreenPath(chosen->id, chosen->mailbox);
  // The navigator around this screen comes first; the provider's one serves when there is none.
  if (Navigator* navigator = Navigator::of(this))
    navigator->push(location);
  else
    container_.read(navigatorProvider)->push(location);
}

void registerMailScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::mail,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 return new MailScreen(container, args.id.value_or(QString()), args.mailbox);
               });
}
