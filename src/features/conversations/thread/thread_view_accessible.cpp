// What assistive technology reads of the thread list: the list, and one item per row, named as
// the model announces the row. Rows are painted, not widgets, so each gets an interface of its
// own, made when first asked for and kept by key while the list lives.
#include "features/conversations/thread/thread_view_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <map>

#include "features/conversations/thread/thread_view.h"

namespace {

// Answers accessibility queries straight from the view and its model, keeping nothing of a row but
// its key. The factory at the end gives Qt a list interface for a ThreadView; that turns a child
// index into a row key and asks a holder object, parented to the view, for the key's interface.
// The holder registers an interface with QAccessible on first request and deletes it by id when it
// is destroyed. A row looks its key up in the model whenever it needs its index, so it follows its
// row when indexes shift and turns invalid once the key is gone.
class ThreadRowAccessible final : public QAccessibleInterface {
 public:
  ThreadRowAccessible(ThreadView* view, QString key) : view_(view), key_(std::move(key)) {}

  bool isValid() const override { return index() >= 0; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    const int row = index();
    if (t != QAccessible::Name || row < 0) return {};
    return view_->model()->data(view_->model()->index(row), Qt::AccessibleTextRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Screen coordinates, as Qt expects here: the row's box is in viewport coordinates, so it is
  // rounded outwards to whole pixels and then mapped. A row never measured has an empty rectangle.
  QRect rect() const override {
    if (!view_) return {};
    const auto box = view_->rowRect(key_);
    if (!box) return {};
    const QRect local = box->toAlignedRect();
    return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !view_ || !view_->rowRect(key_);
    return state;
  }

 private:
  int index() const { return view_ && view_->model() ? view_->model()->indexOfKey(key_) : -1; }

  QPointer<ThreadView> view_;
  QString key_;
};

// The interfaces of one list's rows; they go with the list.
class RowInterfaces final : public QObject {
 public:
  static constexpr auto kName = "thread-row-interfaces";

  explicit RowInterfaces(ThreadView* view) : QObject(view), view_(view) {
    setObjectName(QLatin1String(kName));
  }
  // Row interfaces have no QObject behind them whose destruction would release them, so each
  // registered id has to be deleted here.
  ~RowInterfaces() override {
    for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  // The same key gives the same pointer for as long as the holder lives; indexOfChild relies on
  // that when it compares pointers.
  QAccessibleInterface* of(const QString& key) {
    auto it = ids_.find(key);
    if (it == ids_.end()) {
      const QAccessible::Id id =
          QAccessible::registerAccessibleInterface(new ThreadRowAccessible(view_, key));
      it = ids_.emplace(key, id).first;
    }
    return QAccessible::accessibleInterface(it->second);
  }

 private:
  ThreadView* view_;
  std::map<QString, QAccessible::Id> ids_;
};

class ThreadViewAccessible final : public QAccessibleWidget {
 public:
  explicit ThreadViewAccessible(ThreadView* view) : QAccessibleWidget(view, QAccessible::List) {}

  int childCount() const override {
    const ThreadListModel* model = view()->model();
    return model ? model->rowCount() : 0;
  }
  QAccessibleInterface* child(int index) const override {
    const ThreadListModel* model = view()->model();
    if (!model || index < 0 || index >= model->rowCount()) return nullptr;
    return rows()->of(model->rowAt(index).key);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const ThreadListModel* model = view()->model();
    if (!model || !child) return -1;
    // Asking for a row's interface makes it when missing, so a search also registers the rows it
    // passes before the match.
    for (int i = 0; i < model->rowCount(); ++i)
      if (rows()->of(model->rowAt(i).key) == child) return i;
    return -1;
  }

 private:
  ThreadView* view() const { return static_cast<ThreadView*>(widget()); }
  RowInterfaces* rows() const {
    // Found by name: the holder has no meta-object of its own to be found by type.
    auto* rows = view()->findChild<QObject*>(QLatin1String(RowInterfaces::kName),
                                             Qt::FindDirectChildrenOnly);
    // The new holder becomes a direct child of the view and carries the name, so the next call
    // finds it instead of making a second.
    return rows ? static_cast<RowInterfaces*>(rows) : new RowInterfaces(view());
  }
};

QAccessibleInterface* threadViewAccessible(const QString& className, QObject* object) {
  // The cast below rests on this check of the name. Null for any other class leaves it to the
  // other factories.
  if (className == QLatin1String("ThreadView") && object && object->isWidgetType())
    return new ThreadViewAccessible(static_cast<ThreadView*>(object));
  return nullptr;
}

}  // namespace

void installThreadViewAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&threadViewAccessible);
    return true;
  }();
  (void)installed;
}
