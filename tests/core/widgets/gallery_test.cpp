// Every element of the design system laid out in the light and the dark theme. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures (prefix-1.png …) for a look.
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/brand.h"
#include "core/design/delivering_to_bar.h"
#include "core/design/drifting_row.h"
#include "core/design/glass_panel.h"
#include "core/design/glyphs.h"
#include "core/design/mascot_orb.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/surfaces.h"
#include "core/design/understanding_meter.h"
#include "core/errors/app_exception.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/keep_in_vault.h"
#include "core/widgets/mail_signature.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/state_views.h"
#include "gallery_images.h"
#include "snapshot.h"
#include "widget_fixture.h"

namespace {

// The margins run left, top, right, bottom: 14 px above sets a section off from the one before, 6
// px below keeps the caption close to its own elements.
QWidget* caption(const QString& text) { return new SectionCaps(text, QMargins(0, 14, 0, 6)); }

// Turns a plain paint function into a widget, so that things which only know how to draw can sit
// in a layout. The function runs again on each paint event with a fresh painter, so it must not
// keep the painter or count on state from an earlier run.
class Painted : public QWidget {
 public:
  explicit Painted(std::function<void(QPainter&, QSize)> paint, QSize size)
      : paint_(std::move(paint)) {
    // A bare QWidget has no size hint of its own, so without a fixed size the layout could squeeze
    // it to nothing.
    setFixedSize(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, size());
  }

 private:
  std::function<void(QPainter&, QSize)> paint_;
};

// The layout comes back without a parent. The caller has to pass it to addLayout(), which also
// gives the widgets in it their parent; until then nothing owns them.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, int spacing = 10) {
  auto* r = new QHBoxLayout;
  r->setSpacing(spacing);
  for (QWidget* w : widgets) r->addWidget(w, 0, Qt::AlignVCenter);
  // The stretch takes the spare width, so the widgets stay together at the left instead of
  // spreading out.
  r->addStretch(1);
  return r;
}

// Sheet one: pills, headers, surfaces and small marks.
QWidget* controlsPage() {
  // Made without a parent: grabThemed() deletes the page, and the widgets added to its layout go
  // with it.
  auto* page = new QWidget;
  auto* c = new QVBoxLayout(page);
  c->setContentsMargins(20, 16, 20, 24);
  c->setSpacing(8);
  c->addWidget(
      new MenuVisibility(false, new PageHeader(PageHeaderVariant::back, "Saved passwords",
                                               {.subtitle = "Sites Brivo signs in to for you",
                                                .trailing = new ChipPill("Edit", false, [] {}),
                                                .onBack = [] {}})));
  c->addWidget(new MenuVisibility(
      true, new PageHeader(PageHeaderVariant::back, "Beside the menu", {.onBack = [] {}})));
  c->addWidget(new PageHeader(PageHeaderVariant::backLink, {},
                              {.onBack = [] {}, .backLinkLabel = "Settings"}));
  c->addWidget(caption("Pills"));
  c->addWidget(new InkPill("Continue", [] {}));
  // The pills labelled Disabled and Off get an empty callback where the others get a lambda, so
  // both states are in the picture.
  c->addLayout(row({new InkPill("Disabled", {}, {.expand = false}),
                    new OutlinePill("Not now", [] {}, {.expand = false}),
                    new OutlinePill("Off", {}, {.expand = false})}));
  c->addLayout(
      row({new InkPill("Search", [] {}, {.icon = BrivoIcon::search, .expand = false}),
           new OutlinePill("Nearby", [] {}, {.icon = BrivoIcon::locationOn, .expand = false})}));
  auto* fit = new InkPill("A long label that has to shrink to fit the pill", [] {},
                          {.expand = false, .fitLabel = true});
  // Fixed narrower than the label needs; otherwise the pill could simply grow and fitLabel would
  // have nothing to do. The 220 px pill below leaves fitLabel out to show the other way of
  // handling a long label.
  fit->setFixedWidth(260);
  c->addWidget(fit);
  auto* cut =
      new InkPill("A long label that ends in an ellipsis somewhere", [] {}, {.expand = false});
  cut->setFixedWidth(220);
  c->addWidget(cut);
  c->addLayout(row({new ChipPill("All", true, [] {}), new ChipPill("Unread", false, [] {}),
                    new ChipPill(
                        "Starred", false, [] {}, new IconView(BrivoIcon::check, 14))}));
  c->addWidget(new SearchPill("Search conversations", {}));
  c->addWidget(new SegmentedPills({"Chats", "Calls", "Mail"}, 0, [](int) {}, {0, 3}));
  c->addWidget(caption("Surfaces"));
  c->addWidget(new RowCard({new LinkRow(
                                "Memory", "What Brivo knows about you", [] {},
                                new SoftCircle(new IconView(BrivoIcon::sparkles, 20), 36)),
                            new LinkRow("Routines", "", [] {}),
                            new LinkRow("Rules", "How Brivo behaves", [] {})}));
  auto* glassText = new StyledText("A frosted box", TextStyle{.size = 14});
  c->addWidget(new GlassBox(glassText, 20, QMargins(16, 12, 16, 12), 24,
                            [](const AppPalette& p) { return p.shadowSmall; }));
  // The avatar names are edge cases for picking an initial: a lower-case name, an emoji joined
  // from several code points that must not be cut apart, and a name of spaces with no letter at
  // all.
  c->addLayout(
      row({new MenuButton(), new MenuButton([] {}), new BackCircle([] {}), new StatusDot(true, 8),
           new StatusDot(false, 8), new StatusDot(true, 8, QColor(Qt::red)),
           new InitialAvatar("ada", 32), new InitialAvatar("👩‍👩‍👧 Family", 32),
           new InitialAvatar("  ", 32), new AvatarStack({"Ann", "Bo", "Cy", "Di", "Ed"})}));
  // Takes whatever height is left over, so the elements above keep their own heights and stay at
  // the top.
  c->addStretch(1);
  return page;
}

// Sheet two: brand, mascot, loaders and state views.
QWidget* brandPage() {
  auto* page = new QWidget;
  auto* c = new QVBoxLayout(page);
  c->setContentsMargins(20, 16, 20, 24);
  c->setSpacing(8);
  c->addWidget(caption("Poses"));
  auto* grid = new QGridLayout;
  const auto poses = BrivoPose::all();
  // Seven poses to a row: pose 9, counting from 0, lands in row 1, column 2.
  for (int i = 0; i < poses.size(); ++i)
    grid->addWidget(new BrivoMascot(poses[i], 56), i / 7, i % 7);
  c->addLayout(grid);
  c->addWidget(caption("Brand"));
  // The label gets a fixed colour from the light palette. A page builder doesn't know which theme
  // it is drawn in, so this colour is the same in the dark picture.
  c->addLayout(row({new AppLogo(56), new BrivoMark(36), new BrivoWordmark(28),
                    new BrandLabel("Your AI. On your side.", AppPalette::light().muted, 10)}));
  c->addLayout(
      row({new MascotOrb(MascotState::idle, 64), new MascotOrb(MascotState::listening, 64),
           new MascotOrb(MascotState::thinking, 64), new MascotOrb(MascotState::searching, 64)},
          24));
  c->addLayout(
      row({new TargetGlyph(24, Qt::gray),
           new Painted(
               [](QPainter& p, QSize s) { DashedOutlinePainter{.color = Qt::gray}.paint(p, s); },
               QSize(120, 32)),
           new Painted(
               [](QPainter& p, QSize s) {
                 // The outline before this one sets only a colour and keeps the defaults for the
                 // rest; this one sets stroke, dash and gap too and switches to the oval shape.
                 DashedOutlinePainter{.color = Qt::gray,
                                      .strokeWidth = 1.4,
                                      .dashLength = 2.2,
                                      .gapLength = 1.8,
                                      .oval = true}
                     .paint(p, s);
               },
               QSize(28, 28)),
           new BrivoLoader(22), new WaitingDots, new LiveBadge}));
  c->addWidget(caption("States"));
  auto* states = new QHBoxLayout;
  // make_exception_ptr() wraps the exception without throwing it, which is the form the view takes
  // its error in.
  auto* error =
      new ErrorView(std::make_exception_ptr(AppException("Couldn't load your chats.")), [] {});
  auto* empty = new EmptyView("No calls yet", QString("Calls Brivo makes for you show here."),
                              BrivoPose::sleeping);
  // Both views get the same fixed height so that they line up side by side and the height of the
  // sheet doesn't depend on them.
  error->setFixedHeight(300);
  empty->setFixedHeight(300);
  states->addWidget(error);
  states->addWidget(empty);
  c->addLayout(states);
  auto* loading = new LoadingView;
  loading->setFixedHeight(60);
  c->addWidget(loading);
  c->addStretch(1);
  return page;
}

// Sheet three: page kit and shared panels.
QWidget* kitPage() {
  auto* page = new QWidget;
  auto* c = new QVBoxLayout(page);
  c->setContentsMargins(20, 16, 20, 24);
  c->setSpacing(8);
  c->addWidget(new ScreenHeader("Rules", "Tell Brivo what to always or never do."));
  // The colour is given as a function of the palette rather than as a value, so the title can take
  // the ink colour of whichever theme is applied.
  auto* title =
      new StyledText("Good evening", pageTitleStyle(34), [](const AppPalette& p) { return p.ink; });
  c->addWidget(title);
  c->addWidget(new BrivoField({.hint = "Your name", .label = QString("Name")}));
  c->addWidget(new BrivoField(
      {.hint = "A note for Brivo", .maxLines = 3, .text = "Leave it at the door.\nRing twice."}));
  c->addWidget(new QuietNote("Brivo only uses this to fill in forms for you."));
  // The middle item is long on purpose: it has to wrap, which shows how its further lines line up
  // with the dot.
  c->addWidget(new DottedList({"Books tables at places you like.",
                               "Remembers what you told it last time, and asks before it "
                               "spends anything.",
                               "Signs in for you."}));
  // The count must match the list below, as i runs from 0 to 3 and indexes it directly. The row
  // may ask for the same item several times to repeat its strip, so each call has to return a new
  // widget. The unnamed flag marks first copies; here they look like the repeats.
  c->addWidget(new DriftingRow(4, [](int i, bool) {
    return new ChipPill(
        QStringList{"Book a table", "Order groceries", "Call the dentist", "Plan my week"}[i],
        false, [] {});
  }));
  c->addWidget(new DeliveringToBar(
      false, false, PlaceLabel{"🏠", "Home", QString("Indiranagar")}, [] {}, [] {}));
  auto* narrow = new DeliveringToBar(
      true, false, std::nullopt, [] {}, [] {});
  // The bar without a place is also held to 280 px, so the picture shows it in a tight space.
  narrow->setFixedWidth(280);
  c->addWidget(narrow);
  c->addWidget(new DeliveringToBar(
      false, true, PlaceLabel{"📍", "Current location", {}}, [] {}, [] {}));
  c->addWidget(new UnderstandingMeter(64));
  c->addWidget(new KeepInVault("swiggy.com", true, [](bool) {}));
  c->addWidget(new VaultLine);
  c->addWidget(new MailSignature("Sent by Brivo for Ada", true));
  // Thirty repeats of 36 characters make 1080, enough text to give the scroll area something to
  // scroll.
  auto* draft = new StyledText(QString("A long draft line that keeps going. ").repeated(30),
                               TextStyle{.size = 14, .lineHeight = 1.4});
  c->addWidget(new DraftScroll(draft));
  c->addStretch(1);
  return page;
}

// Builds a fresh page for one theme and returns its picture. The theme and the width are set
// before the page is measured, because wrapped text gets its height from both; only then is the
// page shown and grabbed. The QImage holds its own pixels, so it stays valid after the page is
// deleted.
QImage grabThemed(QWidget* (*build)(), const AppTheme& theme, int width, int* height,
                  ProviderContainer& container) {
  auto* page = build();
  // On the test's clock, so that what moves with time is drawn at the same moment every run.
  ProviderScope::attach(page, container);
  page->setAutoFillBackground(true);
  theme.applyTo(page);
  page->setFixedWidth(width);
  page->adjustSize();
  page->show();
  // Lets the events that showing the page has queued, such as layout requests, run before its
  // height is read.
  QCoreApplication::processEvents();
  *height = std::max(*height, page->height());
  page->resize(width, page->height());
  QImage image = page->grab().toImage();
  // Detached while the pointer is still valid; after the delete the scope would be tied to a page
  // that no longer exists.
  ProviderScope::detach(page);
  delete page;
  return image;
}

class Gallery : public WidgetFixture {};

TEST_F(Gallery, EveryElementLaysOutAndPaintsInBothThemes) {
  // An unset variable reads as an empty array, so by default no picture files are written and only
  // the checks run.
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  int sheet = 0;
  for (auto build : {&controlsPage, &brandPage, &kitPage}) {
    ++sheet;
    int height = 0;
    const QImage light = grabThemed(build, AppTheme::light(), 480, &height, container);
    const QImage dark = grabThemed(build, AppTheme::dark(), 480, &height, container);
    // Catches a layout that has collapsed. On sheet two the state views alone are fixed at 300 px.
    EXPECT_GT(light.height(), 200) << sheet;
    EXPECT_GT(inkShare(light, AppPalette::light().background, 2), 0.05) << sheet;
    EXPECT_GT(inkShare(dark, AppPalette::dark().background, 2), 0.05) << sheet;
    // The names run from elements-1-light to elements-3-dark. The number is the place in the loop,
    // so reordering the pages would compare them with each other's snapshots.
    expectSnapshot(light, QStringLiteral("elements-%1-light").arg(sheet));
    expectSnapshot(dark, QStringLiteral("elements-%1-dark").arg(sheet));
    if (!out.isEmpty())
      sideBySide(light, dark, 0, Qt::white)
          .save(QString::fromLocal8Bit(out) + QStringLiteral("-%1.png").arg(sheet));
  }
}

TEST_F(Gallery, OverlaysOverAWindow) {
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  // Both themes use the same window, light first, so a round has to remove its overlays before the
  // next one starts.
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    theme.applyTo(window.get());
    window->setAutoFillBackground(true);
    window->resize(480, 900);
    BrivoToast::show(window.get(), "Saved to your places", ToastKind::success);
    // At 400 ms the slide-in is over. With the 300 ms for the sheet the toast is 700 ms old, well
    // short of its 2600, so it stays up for the pictures that follow.
    advance(400);
    auto* sheet =
        openBrivoSheet(window.get(),
                       [](BrivoSheet&) {
                         // The body is made without a parent and handed to the sheet that asked
                         // for it.
                         auto* body = new QWidget;
                         auto* c = new QVBoxLayout(body);
                         c->setContentsMargins(0, 0, 0, 0);
                         c->addWidget(new StyledText("Add a place", pageTitleStyle(24),
                                                     [](const AppPalette& p) { return p.ink; }));
                         c->addWidget(new BrivoField({.hint = "Search for an address"}));
                         c->addWidget(new InkPill("Save", [] {}));
                         return body;
                       },
                       true, {});
    advance(300);
    QImage withSheet = window->grab().toImage();
    sheet->dismiss();
    // Without this the sheet could still be in the window when the dialog is grabbed.
    settle();
    openConfirm(window.get(), "Delete", "Delete this conversation?",
                {.message = QString("Its messages are deleted for good."), .destructive = true},
                {});
    QImage withDialog = window->grab().toImage();
    // The pointer from openConfirm() wasn't kept, so the dialog is found as the topmost overlay.
    // The grab has to come first, while it is still open.
    ModalOverlay::topmost(window.get())->dismiss();
    openPrompt(window.get(), "Trip to Goa", "Rename conversation", 1, {});
    QImage withPrompt = window->grab().toImage();
    ModalOverlay::topmost(window.get())->dismiss();
    BrivoToast::hide();
    settle();
    // A new QImage has undefined pixels. Three grabs of 480 by 900, placed at x 0, 480 and 960,
    // cover all 1440 px of it.
    QImage strip(480 * 3, 900, QImage::Format_ARGB32);
    QPainter p(&strip);
    p.drawImage(0, 0, withSheet);
    p.drawImage(480, 0, withDialog);
    p.drawImage(960, 0, withPrompt);
    // Painting has to end before the image is copied, because the copy shares its pixels with
    // strip.
    p.end();
    shots[i] = strip;
    // Far above the 0.05 used for the sheets: the dimming tints the window around the card too, so
    // more than half of the picture must differ from the plain background.
    EXPECT_GT(inkShare(withDialog, theme.palette->background, 2), 0.5);
    expectSnapshot(strip, i == 0 ? "overlays-light" : "overlays-dark");
  }
  if (!out.isEmpty()) {
    // The light strip goes on top and the dark one below it at y 900, making 1440 by 1800. This
    // waits until after the loop because it needs both.
    QImage both(shots[0].width(), shots[0].height() * 2, QImage::Format_ARGB32);
    QPainter p(&both);
    p.drawImage(0, 0, shots[0]);
    p.drawImage(0, shots[0].height(), shots[1]);
    p.end();
    both.save(QString::fromLocal8Bit(out) + QStringLiteral("-overlays.png"));
  }
}

}  // namespace
