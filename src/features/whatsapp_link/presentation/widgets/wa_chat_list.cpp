/*
 * Turns the picker's state into rows and shows them in a scroll area that holds widgets for the
 * rows in view. waChatListRows joins the loaded chats with the picks, the caps and the new counts;
 * the model takes the result through set and signals either a reset or a data change. The view
 * answers both signals, and scrolling and resizing, with relayout, which works out the visible
 * rows from the scroll value, reuses widgets by chat key and places the footer. The view keeps a
 * plain pointer to the model, so the model must outlive it.
 */
#include "features/whatsapp_link/presentation/widgets/wa_chat_list.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QScrollBar>
#include <QSet>
#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/whatsapp_link/presentation/providers/chat_picker_provider.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_row.h"

namespace {

// The distance from the top of one row to the top of the next: 64 + 8 = 72 pixels. As it is the
// same for every row, a scroll offset turns into a row index by plain division.
constexpr int kPitch = WaChatRow::kHeight + WaChatListView::kSpacing;

// Returns a box without a parent; relayout puts it into the viewport. The last branch takes every
// kind that is not a loader or a retry, so the caller must leave out none itself.
QWidget* footerWidget(WaListFooter kind, WaChatListView* view) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  line->addStretch(1);
  if (kind == WaListFooter::moreFailed) {
    auto* retry = new TextAction(QStringLiteral("Couldn't load more. Try again"),
                                 [view] { emit view->retryMoreTapped(); });
    retry->setObjectName(QStringLiteral("wa-chats-more-retry"));
    line->addWidget(retry);
  } else if (kind == WaListFooter::more) {
    box->setObjectName(QStringLiteral("wa-chats-more"));
    line->addWidget(new BrivoLoader(20));
  } else {
    box->setObjectName(QStringLiteral("wa-chats-syncing"));
    line->addWidget(new BrivoLoader(20));
    auto* note =
        new StyledText(QStringLiteral("Getting your chats from WhatsApp… this can take a minute"),
                       TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; });
    line->addWidget(note, 1);
  }
  line->addStretch(1);
  return box;
}

}  // namespace

QList<WaChatListRow> waChatListRows(const ChatPickerState& state, const QList<WaChat>* newChats) {
  // Looked up by key in tables made once: the list, the new chats and the choice may each run to
  // many thousands of chats.
  QHash<QString, qint64> unread;
  // Null until the new chats have loaded; the table then stays empty and value() gives each row a
  // count of 0.
  if (newChats)
    for (const WaChat& chat : *newChats) unread.insert(chat.chatKey, chat.unread);
  QSet<QString> picked;
  for (const WaChat& chat : state.picked) picked.insert(chat.chatKey);
  // Index 0 is for contacts and 1 for groups, matching the choice in the loop. At the cap a picked
  // chat stays tappable so that it can be unticked: with the groups full, an unpicked group gets
  // tappable false while a picked one keeps true.
  const bool atCap[] = {state.atCap(WaTab::contacts), state.atCap(WaTab::groups)};
  QList<WaChatListRow> rows;
  rows.reserve(state.items.size());
  for (const WaChat& chat : state.items) {
    const bool isPicked = picked.contains(chat.chatKey);
    rows << WaChatListRow{.chat = chat,
                          .picked = isPicked,
                          .tappable = isPicked || !atCap[chat.tab() == WaTab::groups ? 1 : 0],
                          .newCount = unread.value(chat.chatKey)};
  }
  return rows;
}

int WaChatListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The footer counts as one more row: 20 chats with a loader make 21, and data() answers the
  // index 20 with an empty value.
  return int(rows_.size()) + (footer_ == WaListFooter::none ? 0 : 1);
}

QVariant WaChatListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const WaChat& chat = rows_[index.row()].chat;
  if (role == Qt::DisplayRole) return chat.name.isEmpty() ? chat.detail() : chat.name;
  if (role == keyRole) return chat.chatKey;
  return {};
}

// Chooses the gentler signal when it can. The same keys in the same order with the same footer, as
// after a tick, send dataChanged, which leaves the view's moreAsked_ alone; an added, removed or
// moved chat or another footer resets the model and so lets the view ask for a page again.
void WaChatListModel::set(QList<WaChatListRow> rows, WaListFooter footer) {
  // The sizes are compared first because std::equal is given no end for the second list and would
  // otherwise read past it.
  const bool sameKeys =
      rows.size() == rows_.size() && footer == footer_ &&
      std::equal(rows.begin(), rows.end(), rows_.begin(),
                 [](const auto& a, const auto& b) { return a.chat.chatKey == b.chat.chatKey; });
  if (sameKeys) {
    if (rows == rows_) return;
    rows_ = std::move(rows);
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  footer_ = footer;
  endResetModel();
}

WaChatListView::WaChatListView(ProviderContainer& container, WaChatListModel* model,
                               QWidget* parent)
    : QAbstractScrollArea(parent), container_(container), model_(model) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  styleThinScrollBar(verticalScrollBar());
  verticalScrollBar()->setSingleStep(kPitch / 2);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // Other rows (another list, a search, a page more): their end asks afresh.
    moreAsked_ = false;
    relayout();
  });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { relayout(); });
}

// Ten rows take 10 * 72 - 8 = 712 pixels, as no gap follows the last one; a footer adds 8 + 56 for
// 776. With no rows the footer stands alone at 56.
int WaChatListView::contentHeight() const {
  const int rows = int(model_->rows().size());
  int height = rows > 0 ? rows * kPitch - kSpacing : 0;
  if (model_->footer() != WaListFooter::none) height += (rows > 0 ? kSpacing : 0) + kFooterHeight;
  return height;
}

WaChatRow* WaChatListView::rowFor(const QString& chatKey) const { return shown_.value(chatKey); }

void WaChatListView::scrollToBottom() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void WaChatListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

// The distances are ignored: the rows are placed anew from the scroll bar's value instead of being
// shifted.
void WaChatListView::scrollContentsBy(int, int) { relayout(); }

bool WaChatListView::viewportEvent(QEvent* event) {
  // The rows paint themselves; the viewport has nothing of its own to draw.
  if (event->type() == QEvent::Paint) return true;
  return QAbstractScrollArea::viewportEvent(event);
}

void WaChatListView::relayout() {
  const int height = viewport()->height();
  const int width = viewport()->width();
  verticalScrollBar()->setPageStep(height);
  // A shorter range can pull the value back, which runs relayout again through scrollContentsBy.
  // That is why top is read after this line.
  verticalScrollBar()->setRange(0, std::max(0, contentHeight() - height));
  const int top = verticalScrollBar()->value();
  const QList<WaChatListRow>& rows = model_->rows();
  // With top 150 and height 600 the rows run from 150 / 72 = 2 to 750 / 72 = 10. An empty list
  // gives last = -1 and the loop does not run.
  const int first = std::max(0, top / kPitch);
  const int last = std::min(int(rows.size()) - 1, (top + height) / kPitch);

  QHash<QString, WaChatRow*> keep;
  for (int i = first; i <= last; ++i) {
    const WaChatListRow& row = rows[i];
    WaChatRow* widget = shown_.take(row.chat.chatKey);
    // A row has no way to take another chat, so a changed name or label needs a new widget; a
    // changed tick, cap or count goes through setState below.
    if (widget && !(widget->chat() == row.chat)) {
      widget->deleteLater();
      widget = nullptr;
    }
    if (!widget) {
      widget =
          new WaChatRow(container_, row.chat, row.picked, row.tappable, row.newCount, viewport());
      connect(widget, &WaChatRow::tapped, this, &WaChatListView::chatTapped);
    } else {
      widget->setState(row.picked, row.tappable, row.newCount);
    }
    widget->setGeometry(0, i * kPitch - top, width, WaChatRow::kHeight);
    widget->show();
    keep.insert(row.chat.chatKey, widget);
  }
  // The loop above took every widget still wanted out of shown_, so what remains has left the
  // view. It is deleted later, not at once, since this may run within a signal of the row itself.
  for (WaChatRow* gone : std::as_const(shown_)) {
    gone->hide();
    gone->deleteLater();
  }
  shown_ = std::move(keep);

  const WaListFooter kind = model_->footer();
  const int footerTop = int(rows.size()) * kPitch - top;
  const bool footerInView = kind != WaListFooter::none && footerTop < height;
  if (footer_ && (!footerInView || kind != footerKind_)) {
    footer_->hide();
    footer_->deleteLater();
    footer_ = nullptr;
  }
  if (footerInView) {
    if (!footer_) {
      footer_ = footerWidget(kind, this);
      footer_->setParent(viewport());
      footerKind_ = kind;
    }
    footer_->setGeometry(0, footerTop, width, kFooterHeight);
    footer_->show();
    // Reaching the end asks for the next page once for these rows.
    if (kind == WaListFooter::more && !moreAsked_) {
      moreAsked_ = true;
      // Queued so that a listener that changes the model does not re-enter this layout pass while
      // it is running.
      QMetaObject::invokeMethod(this, &WaChatListView::moreNeeded, Qt::QueuedConnection);
    }
  }
  // Once the footer is something else the request is forgotten, and a loader that comes back can
  // ask again.
  if (kind != WaListFooter::more) moreAsked_ = false;
}
