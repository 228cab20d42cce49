#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/conversations/thread/thread_row_widgets.h"
#include "records/conversation.h"
#include "records/message.h"

class QVBoxLayout;

// The card messages still waiting for the user's answer, in thread order.
QList<Message> pendingCards(const QList<Message>& messages);

// The text of the handled tab when nothing is shown there; none when something is.
QString nothingHandledText(const std::optional<Conversation>& conversation);

// What Brivo did, newest first, as one painted card with a divided row per step: the narrated
// step (at most three lines) and its time at the right. However long the intent, it is one
// widget that lays out its rows once per width and paints only those in view.
class ActivityLog final : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    QString text;
    QString at;
    bool operator==(const Row&) const = default;
  };

  explicit ActivityLog(QWidget* parent = nullptr);
  void setRows(QList<Row> rows);
  const QList<Row>& rows() const { return rows_; }
  // The lines a row shows at the log's width, after the cut at three lines.
  QStringList linesOf(int row) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Laid {
    QStringList lines;
    qreal height = 0;
  };
  const std::vector<Laid>& laidOut(int width) const;

  QList<Row> rows_;
  mutable int laidWidth_ = -1;
  mutable std::vector<Laid> laid_;
};

// The handled tab ("being-handled-list"): the live task card, the cards that need the user and
// what Brivo did, newest first; a line when there is none of them. The cards are drawn by the
// thread's card views; each pending card keeps its view (and what was typed into it) from one
// render to the next, and its view goes once the card no longer waits.
class BeingHandledView final : public QWidget {
  Q_OBJECT
 public:
  explicit BeingHandledView(std::shared_ptr<ThreadRowWidgets> cards = {},
                            QWidget* parent = nullptr);
  ~BeingHandledView() override;

  // The thread as it is: its conversation, messages and the cards whose answer is on its way.
  void render(const std::optional<Conversation>& conversation, const QList<Message>& messages,
              const QSet<QString>& resolving = {});
  // The live task card at the top, or none; the card becomes a child of the view.
  void setLiveCard(QWidget* liveCard);
  QWidget* liveCard() const { return liveCard_; }
  // The texts shown, for tests: section labels, rows and the empty line.
  QStringList texts() const;
  // The view of a pending card, by its message id; null when the card is not shown.
  QWidget* cardView(const QString& messageId) const;

 private:
  void rebuild();

  std::shared_ptr<ThreadRowWidgets> cards_;
  QWidget* content_;
  QVBoxLayout* column_;
  QPointer<QWidget> liveCard_;
  std::optional<Conversation> conversation_;
  QList<Message> messages_;
  QSet<QString> resolving_;
  std::map<QString, QPointer<QWidget>> cardViews_;
  ActivityLog* log_ = nullptr;
};
