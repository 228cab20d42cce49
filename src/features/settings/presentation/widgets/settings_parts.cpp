/*
 * Provides the tile, buttons, form field, sheet helpers and list page that the settings screens
 * share. The list page shows one body at a time (loading, error, empty or rows), and each switch
 * goes through setBody(), which disposes of the one before. showRows() matches new records to
 * existing rows by id, so only new rows play their entrance. The button, the shortcut and the
 * retry action all end in refresh(), which ignores a call while another is running. Forms are
 * wrapped by formSheetBuilder() and leave through closeFormSheet().
 */
#include "features/settings/presentation/widgets/settings_parts.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/menu_button.h"
#include "core/errors/detach.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/fade_in_slide.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"

namespace {

constexpr int kSheetExtraPadding = 4;  // the sheet keeps 20 free; forms want 24
constexpr qreal kRowSlide = 16;
constexpr int kRowGap = 10;
constexpr int kAddGap = 16;

// Takes the task by value, so this coroutine owns it until it ends. If the widget has gone by the
// time of a failure, there is nowhere to show the message and it is dropped.
QCoro::Task<> showingErrors(QPointer<QWidget> context, QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& error) {
    if (context) showError(context, error);
  }
}

}  // namespace

// ---- tile, buttons, title ----

SettingsTile::SettingsTile(QWidget* child, std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(padding.value_or(QMargins(16, 14, 10, 14)));
  box->setSpacing(0);
  box->addWidget(child);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsTile::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, so the outline fills whole pixels: at a width of 100 the path runs from 0.5
  // to 99.5, and the line covers the first and last pixel.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
  p.fillPath(shape, ColorFade::fade(pal.card, 0.6));
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
}

DeleteButton::DeleteButton(std::function<void()> onPressed, const QString& tooltip, QWidget* parent)
    : IconAction(BrivoIcon::deleteOutline, tooltip, std::move(onPressed), {.iconSize = 18},
                 parent) {}

AddPill::AddPill(const QString& label, std::function<void()> onTap, const QString& key,
                 QWidget* parent)
    : InkPill(label, std::move(onTap),
              {.icon = BrivoIcon::add,
               .expand = false,
               .height = 42,
               .fontSize = 14,
               .padding = 18,
               .key = key},
              parent) {
  // As wide as its label, at the left.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

FormTitle::FormTitle(const QString& text, QWidget* parent)
    : StyledText(
          text, TextStyle{.size = 22, .weight = 500, .lineHeight = 1.25},
          [](const AppPalette& p) { return p.ink; }, parent) {
  setObjectName(QStringLiteral("form-title"));
}

// ---- form field ----

std::optional<QString> requiredText(const QString& value) {
  // Blanks alone count as empty: "  " is refused, "a " passes.
  if (value.trimmed().isEmpty()) return QStringLiteral("Required");
  return std::nullopt;
}

FormField::FormField(BrivoFieldOptions options, Validator validator, QWidget* parent)
    : QWidget(parent), validator_(std::move(validator)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Moved out first, because the next statement overwrites options.onChanged; the wrapper calls it
  // after its own work. error_ is created further down and is read only when the text changes.
  auto changed = std::move(options.onChanged);
  options.onChanged = [this, changed](const QString& text) {
    // A shown message goes as soon as the value passes.
    if (error_->isVisible() && (!validator_ || !validator_(text))) error_->hide();
    if (changed) changed(text);
  };
  field_ = new BrivoField(std::move(options), this);
  column->addWidget(field_);
  error_ = new StyledText(
      {}, TextStyle{.size = 12, .lineHeight = 1.3}, [](const AppPalette& p) { return p.danger; },
      this);
  error_->setContentsMargins(16, 6, 0, 0);
  error_->hide();
  column->addWidget(error_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString FormField::text() const { return field_->text(); }

// The only place where a message appears; typing can merely hide one. Without a validator, every
// value passes.
bool FormField::validate() {
  const std::optional<QString> message = validator_ ? validator_(text()) : std::nullopt;
  error_->setText(message.value_or(QString()));
  error_->setVisible(message.has_value());
  // Ties the message's name to its editor: "routine-name" gives "routine-name-error".
  if (field_->editor()) error_->setObjectName(field_->editor()->objectName() + "-error");
  return !message;
}

std::optional<QString> FormField::errorShown() const {
  // isHidden() looks at the label's own state only. isVisible() would also be false while the
  // surrounding sheet is not on screen, and the message would go unreported.
  if (error_->isHidden()) return std::nullopt;
  return error_->text();
}

// ---- sheet ----

BrivoSheet::Builder formSheetBuilder(std::function<QWidget*()> form) {
  // The form function is kept in the builder and runs once per call, so each sheet gets a form of
  // its own. The layout makes the form a child of the holder, and the two are deleted together. An
  // empty function gives an empty holder.
  return [form = std::move(form)](BrivoSheet&) -> QWidget* {
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(kSheetExtraPadding, 0, kSheetExtraPadding, kSheetExtraPadding);
    box->setSpacing(0);
    if (form) box->addWidget(form());
    return holder;
  };
}

namespace {
// Drops the sheet's result, leaving a task without a value to pass to detach().
QCoro::Task<> whenClosed(QCoro::Task<std::optional<std::monostate>> sheet) {
  co_await std::move(sheet);
}
}  // namespace

// For callers that do not wait for the sheet to close; showFormSheet() gives the others a task to
// await.
void openFormSheet(QWidget* context, std::function<QWidget*()> form) {
  detach(whenClosed(showFormSheet(context, std::move(form))), "settings: form sheet");
}

void closeFormSheet(QWidget* form, std::any value) {
  // Without a sheet around the form, nothing is closed and the value is dropped.
  if (BrivoSheet* sheet = BrivoSheet::of(form)) sheet->popWith(std::move(value));
}

void runShowingErrors(QWidget* context, QCoro::Task<> task) {
  // The QPointer is made now, while the widget is known to exist, so it can tell later whether the
  // widget was deleted.
  detach(showingErrors(QPointer<QWidget>(context), std::move(task)), "settings: user action");
}

// ---- list page ----

// Holds a row inside its entrance animation, so a changed record is drawn anew without the row
// entering again.
class SettingsListPage::RowSlot final : public QWidget {
 public:
  explicit RowSlot(QWidget* parent = nullptr) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  void setContent(QWidget* content) {
    // Deleted later rather than at once, since the change may come from a button inside this very
    // row whose handler is still running.
    if (content_) content_->deleteLater();
    content_ = content;
    layout_->addWidget(content_);
    // New content in a slot already on screen is shown at once; in a hidden slot it appears along
    // with its parent.
    if (content_ != nullptr && !content_->isVisible() && isVisible()) content_->show();
  }
  QWidget* content() const { return content_; }
  FadeInSlide* entrance = nullptr;

 private:
  QVBoxLayout* layout_;
  QPointer<QWidget> content_;
};

// Later rows take longer, which makes the list arrive in sequence: 320 for the first, 470 at index
// 3, and 920 from index 12 on, so a long list does not keep its last rows waiting.
Clock::Duration SettingsListPage::rowEntrance(int index) {
  constexpr int kMostSteps = 12;
  return Clock::Duration(320 + 50 * std::min(index, kMostSteps));
}

SettingsListPage::SettingsListPage(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  scroll_ = fillWithPageScroll(this);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(screenListPadding(this));
  centring->setSpacing(0);
  // A wide window keeps the column to a readable width.
  auto* column = new QWidget(content);
  column->setMaximumWidth(kMaxWidth);
  // With stretches of 1, 1000 and 1, the column takes nearly all the width until it reaches its
  // maximum; the two sides then share the rest equally.
  centring->addStretch(1);
  centring->addWidget(column, 1000);
  centring->addStretch(1);
  scroll_->setWidget(content);
  // Repeated on purpose: QScrollArea::setWidget() switches this property on, and the content would
  // cover the page's background.
  content->setAutoFillBackground(false);

  auto* items = new QVBoxLayout(column);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(0);
  refreshButton_ = new RefreshButton([this] { detach(refresh(), "settings: refresh"); });
  refreshButton_->setObjectName(QStringLiteral("settings-refresh"));
  header_ =
      new ScreenHeader(options_.title, options_.intro, options_.titleSize, nullptr, refreshButton_);
  items->addWidget(header_);
  if (options_.add) {
    items->addSpacing(kAddGap);
    items->addWidget(options_.add);
  }
  items->addSpacing(20);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  items->addLayout(bodyLayout_, 1);
  items->addStretch(0);

  addRefreshShortcut(this, [this] { detach(refresh(), "settings: refresh"); });
  // Needs bodyLayout_, so it comes last; the page then has a body before any data arrives.
  showLoading();
}

bool SettingsListPage::event(QEvent* event) {
  // Polish arrives before the widget is first shown, so the bar is styled from the start and again
  // at each theme change.
  if (event->type() == themeChangeEventType() || event->type() == QEvent::Polish)
    styleThinScrollBar(scroll_->verticalScrollBar());
  return QWidget::event(event);
}

// Replaces the body and records which state it shows. The old one is hidden immediately, because
// deleteLater() would leave it on screen until the event loop runs.
void SettingsListPage::setBody(QWidget* body, const QString& state) {
  if (body_ && body_ != body) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  // The slots die with the rows box, so the pointers to them are cleared too; otherwise the next
  // showRows() would reuse deleted rows. showRows() sets rowsBox_ before it calls, so a new box
  // does not match body_ and is left alone.
  if (body_ == rowsBox_ && body != rowsBox_) {
    rowsBox_ = nullptr;
    rowsLayout_ = nullptr;
    slots_.clear();
    order_.clear();
  }
  body_ = body;
  shown_ = state;
  if (body_ && body_->parent() != this) bodyLayout_->addWidget(body_);
}

void SettingsListPage::showLoading() {
  // A repeated call keeps the view that is there instead of starting its animation again.
  if (shown_ == QLatin1String("loading")) return;
  auto* view = new LoadingView;
  view->setMinimumHeight(160);
  view->setObjectName(QStringLiteral("settings-loading"));
  setBody(view, QStringLiteral("loading"));
}

// Builds a new view even if an error is already shown, since the new one may differ.
void SettingsListPage::showFailure(std::exception_ptr error) {
  auto* view = new ErrorView(error, [this] { detach(refresh(), "settings: refresh"); });
  view->setObjectName(QStringLiteral("settings-error"));
  if (view->retryButton()) view->retryButton()->setObjectName(QStringLiteral("settings-retry"));
  setBody(view, QStringLiteral("error"));
}

void SettingsListPage::showEmpty() {
  if (shown_ == QLatin1String("empty")) return;
  auto* view = new EmptyView(options_.emptyTitle, options_.emptyMessage, options_.emptyPose);
  view->setObjectName(QStringLiteral("settings-empty"));
  setBody(view, QStringLiteral("empty"));
}

void SettingsListPage::setEmptyTexts(const QString& title, const QString& message) {
  if (title == options_.emptyTitle && message == options_.emptyMessage) return;
  options_.emptyTitle = title;
  options_.emptyMessage = message;
  // The cast gives null for any other body. The texts stored above are then used the next time
  // showEmpty() builds its view.
  if (auto* view = qobject_cast<EmptyView*>(body_)) {
    view->titleText()->setText(title);
    if (view->messageText()) view->messageText()->setText(message);
  }
}

// Takes the complete list each time. With rows a, b, c on screen and c, a, d passed in, c and a
// keep their slots, d is built and enters, and b is removed.
void SettingsListPage::showRows(const QList<Row>& rows) {
  if (!rowsBox_) {
    rowsBox_ = new QWidget;
    rowsBox_->setObjectName(QStringLiteral("settings-rows"));
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(kRowGap);
    // Rows keep their own height; the room left over stays below them.
    rowsLayout_->addStretch(1);
    setBody(rowsBox_, QStringLiteral("rows"));
  }
  QMap<QString, RowSlot*> kept;
  QStringList order;
  for (int i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // The first row with an id wins; without this check a second one would build another slot
    // under the same key.
    if (kept.contains(row.id)) continue;  // one row per identity
    // take() also removes the slot from slots_, so whatever is left there after the loop belongs
    // to rows that are no longer in the list.
    RowSlot* slot = slots_.take(row.id);
    if (!slot) {
      slot = new RowSlot;
      slot->setContent(row.build());
      // The layout holds the entrance, not the slot, so removing and moving a row both go through
      // this pointer.
      slot->entrance = new FadeInSlide(slot, rowEntrance(i), kRowSlide);
      slot->entrance->setObjectName(QStringLiteral("row-") + row.id);
    } else if (row.changed) {
      slot->setContent(row.build());
    }
    kept.insert(row.id, slot);
    order.append(row.id);
  }
  for (RowSlot* gone : std::as_const(slots_)) {
    rowsLayout_->removeWidget(gone->entrance);
    gone->entrance->hide();
    gone->entrance->deleteLater();
  }
  // The layout takes the rows again in list order; a row already in it only moves.
  for (int i = 0; i < order.size(); ++i) {
    FadeInSlide* entrance = kept[order[i]]->entrance;
    rowsLayout_->removeWidget(entrance);
    // After step i, the first i + 1 places hold the right rows, and the stretch added with the box
    // is pushed along behind them.
    rowsLayout_->insertWidget(i, entrance);
  }
  slots_ = std::move(kept);
  order_ = std::move(order);
}

QWidget* SettingsListPage::rowWidget(const QString& id) const {
  const RowSlot* slot = slots_.value(id);
  return slot ? slot->content() : nullptr;
}

QCoro::Task<> SettingsListPage::refresh() {
  if (refreshing_ || !options_.refresh) co_return;
  QPointer<SettingsListPage> self(this);
  refreshing_ = true;
  // A local copy keeps the function and what it captured alive during the wait, even if the page
  // and its options are deleted meanwhile.
  const auto action = options_.refresh;
  co_await action();
  if (self) refreshing_ = false;
}
