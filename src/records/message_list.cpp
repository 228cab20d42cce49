#include "records/message_list.h"

#include <QHashFunctions>
#include <QSet>
#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <stdexcept>

namespace {

// Both tries branch 32 ways: a thread of 10,000 messages is three levels deep.
constexpr int kBits = 5;
constexpr qsizetype kWidth = qsizetype(1) << kBits;
constexpr qsizetype kMask = kWidth - 1;
// Past this shift a 64-bit hash has no bits left: keys that share all of them sit in one list.
constexpr int kHashBits = 64;

struct IndexEntry {
  QString key;
  size_t hash;
  qsizetype value;  // a position; -1 once the id has left the list
};

// A node of the id index, a hash trie: each of its 32 items holds nothing, one entry or a child
// node. Only the items in use are stored, in slot order.
struct IndexNode {
  quint32 entryMap = 0;
  quint32 nodeMap = 0;
  std::vector<IndexEntry> entries;
  std::vector<std::shared_ptr<const IndexNode>> children;
};
using IndexPtr = std::shared_ptr<const IndexNode>;

int slotOf(size_t hash, int shift) { return int((hash >> shift) & kMask); }
int rank(quint32 map, quint32 bit) { return std::popcount(map & (bit - 1)); }

std::optional<qsizetype> lookup(const IndexNode* node, size_t hash, const QString& key) {
  for (int shift = 0; node; shift += kBits) {
    if (shift >= kHashBits) {
      for (const IndexEntry& e : node->entries)
        if (e.key == key) return e.value;
      return std::nullopt;
    }
    const quint32 bit = 1u << slotOf(hash, shift);
    if (node->entryMap & bit) {
      const IndexEntry& e = node->entries[rank(node->entryMap, bit)];
      if (e.hash == hash && e.key == key) return e.value;
      return std::nullopt;
    }
    if (!(node->nodeMap & bit)) return std::nullopt;
    node = node->children[rank(node->nodeMap, bit)].get();
  }
  return std::nullopt;
}

// A copy of the node with the key set to the value; only the path to the key is copied.
IndexPtr assign(const IndexPtr& node, IndexEntry entry, int shift) {
  auto copy = node ? std::make_shared<IndexNode>(*node) : std::make_shared<IndexNode>();
  if (shift >= kHashBits) {
    for (IndexEntry& e : copy->entries)
      if (e.key == entry.key) {
        e.value = entry.value;
        return copy;
      }
    copy->entries.push_back(std::move(entry));
    return copy;
  }
  const quint32 bit = 1u << slotOf(entry.hash, shift);
  if (copy->entryMap & bit) {
    const int at = rank(copy->entryMap, bit);
    IndexEntry& held = copy->entries[at];
    if (held.hash == entry.hash && held.key == entry.key) {
      held.value = entry.value;
      return copy;
    }
    // Two keys in one slot: both move one level down.
    IndexPtr child = assign(assign(nullptr, held, shift + kBits), std::move(entry), shift + kBits);
    copy->entries.erase(copy->entries.begin() + at);
    copy->entryMap &= ~bit;
    copy->children.insert(copy->children.begin() + rank(copy->nodeMap, bit), std::move(child));
    copy->nodeMap |= bit;
    return copy;
  }
  if (copy->nodeMap & bit) {
    IndexPtr& child = copy->children[rank(copy->nodeMap, bit)];
    child = assign(child, std::move(entry), shift + kBits);
    return copy;
  }
  copy->entries.insert(copy->entries.begin() + rank(copy->entryMap, bit), std::move(entry));
  copy->entryMap |= bit;
  return copy;
}

// Slot by slot from the root down: entries of one subtree end up next to each other.
bool slotOrder(const IndexEntry& a, const IndexEntry& b) {
  for (int shift = 0; shift < kHashBits; shift += kBits) {
    const int x = slotOf(a.hash, shift);
    const int y = slotOf(b.hash, shift);
    if (x != y) return x < y;
  }
  return false;
}

// A node over entries sorted by slotOrder, all of which share the items above `shift`.
IndexPtr build(std::vector<IndexEntry>::iterator first, std::vector<IndexEntry>::iterator last,
               int shift) {
  auto node = std::make_shared<IndexNode>();
  if (shift >= kHashBits) {
    node->entries.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    return node;
  }
  while (first != last) {
    const int slot = slotOf(first->hash, shift);
    auto end = std::find_if(first, last,
                            [&](const IndexEntry& e) { return slotOf(e.hash, shift) != slot; });
    const quint32 bit = 1u << slot;
    if (end - first == 1) {
      node->entries.push_back(std::move(*first));
      node->entryMap |= bit;
    } else {
      node->children.push_back(build(first, end, shift + kBits));
      node->nodeMap |= bit;
    }
    first = end;
  }
  return node;
}

size_t hashOf(const QString& id) { return qHash(id, size_t(0x9e3779b97f4a7c15ull)); }

}  // namespace

// A node of the message trie: at the bottom level its items hold messages, above it nodes.
struct MessageList::Node {
  std::array<std::shared_ptr<const void>, kWidth> items;
};

struct MessageList::Data {
  // Messages [0, tailOffset()) sit in a trie of `root`, [tailOffset(), size) in `tail`: the
  // newest messages, the ones that stream and change, cost one small copy whatever the length.
  std::shared_ptr<const Node> root;
  int shift = 0;  // kBits for every level above the leaves; a root at 0 is itself a leaf
  std::shared_ptr<const Node> tail;
  qsizetype size = 0;
  IndexPtr index;
  // Positions of local bubbles, oldest first: few at any time, so a plain copy is cheap.
  std::shared_ptr<const std::vector<qsizetype>> locals;

  qsizetype tailOffset() const { return size == 0 ? 0 : (size - 1) & ~kMask; }
  const Node* leafFor(qsizetype i) const {
    if (i >= tailOffset()) return tail.get();
    const Node* node = root.get();
    for (int s = shift; s > 0; s -= kBits)
      node = static_cast<const Node*>(node->items[(i >> s) & kMask].get());
    return node;
  }
  const Message& at(qsizetype i) const {
    return *static_cast<const Message*>(leafFor(i)->items[i & kMask].get());
  }
};

namespace {

using Slot = std::shared_ptr<const void>;

// A copy of the node with the message at position i replaced, down the path to its leaf.
template <class N>
std::shared_ptr<const N> withMessage(const std::shared_ptr<const N>& node, int shift, qsizetype i,
                                     Slot message) {
  auto copy = std::make_shared<N>(*node);
  Slot& slot = copy->items[(i >> shift) & kMask];
  if (shift == 0)
    slot = std::move(message);
  else
    slot = withMessage<N>(std::static_pointer_cast<const N>(slot), shift - kBits, i,
                          std::move(message));
  return copy;
}

// A copy of the node (or a new one) with the leaf for positions from i on put in its place.
template <class N>
std::shared_ptr<const N> withLeaf(const std::shared_ptr<const N>& node, int shift, qsizetype i,
                                  Slot leaf) {
  auto copy = node ? std::make_shared<N>(*node) : std::make_shared<N>();
  Slot& slot = copy->items[(i >> shift) & kMask];
  if (shift == kBits)
    slot = std::move(leaf);
  else
    slot = withLeaf<N>(std::static_pointer_cast<const N>(slot), shift - kBits, i, std::move(leaf));
  return copy;
}

// Appends the positions in [base, end) under two nodes at the same level where they hold
// different items; false once more than `limit` were found.
template <class N>
bool differingPositions(const N* a, const N* b, int shift, qsizetype base, qsizetype end,
                        qsizetype limit, std::vector<qsizetype>& out) {
  for (qsizetype j = 0; j < kWidth; ++j) {
    const qsizetype start = base + (j << shift);
    if (start >= end) break;
    const void* x = a->items[size_t(j)].get();
    const void* y = b->items[size_t(j)].get();
    if (x == y) continue;
    if (shift == 0) {
      out.push_back(start);
      if (qsizetype(out.size()) > limit) return false;
    } else if (!differingPositions(static_cast<const N*>(x), static_cast<const N*>(y),
                                   shift - kBits, start, end, limit, out)) {
      return false;
    }
  }
  return true;
}

}  // namespace

MessageList::MessageList() {
  static const auto empty = std::make_shared<const Data>();
  data_ = empty;
}

MessageList::MessageList(std::initializer_list<Message> messages)
    : MessageList(std::vector<Message>(messages)) {}

MessageList::MessageList(std::vector<Message> messages) : MessageList() {
  if (messages.empty()) return;
  auto data = std::make_shared<Data>();
  data->size = qsizetype(messages.size());
  const qsizetype tailOffset = data->tailOffset();

  std::vector<IndexEntry> entries;
  QSet<QString> seen;
  auto locals = std::make_shared<std::vector<qsizetype>>();
  std::vector<Slot> leaves;
  std::shared_ptr<Node> leaf;
  for (qsizetype i = 0; i < data->size; ++i) {
    Message& m = messages[size_t(i)];
    if (!seen.contains(m.id)) {
      seen.insert(m.id);
      entries.push_back({m.id, hashOf(m.id), i});
    }
    if (m.isLocal()) locals->push_back(i);
    if (!leaf) leaf = std::make_shared<Node>();
    leaf->items[i & kMask] = std::make_shared<const Message>(std::move(m));
    if (i + 1 == data->size)
      data->tail = std::move(leaf);
    else if ((i & kMask) == kMask && i < tailOffset)
      leaves.push_back(std::exchange(leaf, {}));
  }
  // Each level above groups 32 nodes of the one below, until one root is left.
  std::vector<Slot> level = std::move(leaves);
  while (level.size() > 1) {
    std::vector<Slot> above;
    for (size_t i = 0; i < level.size(); i += size_t(kWidth)) {
      auto node = std::make_shared<Node>();
      for (size_t j = i; j < std::min(level.size(), i + size_t(kWidth)); ++j)
        node->items[j - i] = std::move(level[j]);
      above.push_back(std::move(node));
    }
    level = std::move(above);
    data->shift += kBits;
  }
  if (!level.empty()) data->root = std::static_pointer_cast<const Node>(level.front());

  std::sort(entries.begin(), entries.end(), slotOrder);
  data->index = build(entries.begin(), entries.end(), 0);
  data->locals = std::move(locals);
  data_ = std::move(data);
}

qsizetype MessageList::size() const { return data_->size; }

const Message& MessageList::at(qsizetype i) const {
  if (i < 0 || i >= data_->size) throw std::out_of_range("MessageList::at");
  return data_->at(i);
}

qsizetype MessageList::indexOf(const QString& id) const {
  if (data_->size == 0) return -1;
  const auto found = lookup(data_->index.get(), hashOf(id), id);
  return found ? *found : -1;
}

const Message* MessageList::find(const QString& id) const {
  const qsizetype i = indexOf(id);
  return i < 0 ? nullptr : &data_->at(i);
}

qsizetype MessageList::indexOfLocal(const QString& clientId) const {
  if (!data_->locals) return -1;
  for (qsizetype i : *data_->locals)
    if (data_->at(i).clientId == clientId) return i;
  return -1;
}

MessageList MessageList::replaced(qsizetype i, Message message) const {
  if (i < 0 || i >= data_->size) throw std::out_of_range("MessageList::replaced");
  const Message& old = data_->at(i);
  auto data = std::make_shared<Data>(*data_);
  if (old.id != message.id) {
    // The new id points here unless it already sits further up.
    const qsizetype held = indexOf(message.id);
    if (held < 0 || held > i)
      data->index = assign(data->index, {message.id, hashOf(message.id), i}, 0);
    // The old id moves to its next occurrence, if it has one: bubbles, the messages whose id
    // changes, sit near the end, so the walk is short.
    if (indexOf(old.id) == i) {
      qsizetype next = -1;
      for (qsizetype j = i + 1; j < data_->size && next < 0; ++j)
        if (data_->at(j).id == old.id) next = j;
      data->index = assign(data->index, {old.id, hashOf(old.id), next}, 0);
    }
  }
  if (old.isLocal() != message.isLocal()) {
    auto locals = std::make_shared<std::vector<qsizetype>>(*data_->locals);
    if (message.isLocal())
      locals->insert(std::lower_bound(locals->begin(), locals->end(), i), i);
    else
      std::erase(*locals, i);
    data->locals = std::move(locals);
  }
  Slot stored = std::make_shared<const Message>(std::move(message));
  if (i >= data_->tailOffset()) {
    auto tail = std::make_shared<Node>(*data_->tail);
    tail->items[i & kMask] = std::move(stored);
    data->tail = std::move(tail);
  } else {
    data->root = withMessage<Node>(data_->root, data_->shift, i, std::move(stored));
  }
  return MessageList(std::move(data));
}

MessageList MessageList::appended(Message message) const {
  if (data_->size == 0) return MessageList(std::vector<Message>{std::move(message)});
  auto data = std::make_shared<Data>(*data_);
  const qsizetype i = data_->size;
  if (indexOf(message.id) < 0)
    data->index = assign(data->index, {message.id, hashOf(message.id), i}, 0);
  if (message.isLocal()) {
    auto locals = std::make_shared<std::vector<qsizetype>>(*data_->locals);
    locals->push_back(i);
    data->locals = std::move(locals);
  }
  Slot stored = std::make_shared<const Message>(std::move(message));
  if (i - data_->tailOffset() < kWidth) {
    auto tail = std::make_shared<Node>(*data_->tail);
    tail->items[i & kMask] = std::move(stored);
    data->tail = std::move(tail);
  } else {
    // The tail is full: it joins the trie, and the message starts a new one.
    const qsizetype at = data_->tailOffset();
    if (!data_->root) {
      data->root = data_->tail;
    } else {
      std::shared_ptr<const Node> root = data_->root;
      if (at == (kWidth << data_->shift)) {
        auto grown = std::make_shared<Node>();
        grown->items[0] = std::move(root);
        root = std::move(grown);
        data->shift += kBits;
      }
      data->root = withLeaf<Node>(root, data->shift, at, data_->tail);
    }
    auto tail = std::make_shared<Node>();
    tail->items[0] = std::move(stored);
    data->tail = std::move(tail);
  }
  data->size = i + 1;
  return MessageList(std::move(data));
}

MessageList MessageList::removed(qsizetype i) const {
  if (i < 0 || i >= data_->size) throw std::out_of_range("MessageList::removed");
  std::vector<Message> rest = toVector();
  rest.erase(rest.begin() + i);
  return MessageList(std::move(rest));
}

std::optional<std::vector<qsizetype>> MessageList::differences(const MessageList& other,
                                                               qsizetype limit) const {
  std::vector<qsizetype> out;
  const Data& a = *data_;
  const Data& b = *other.data_;
  if (&a == &b) return out;
  const qsizetype common = std::min(a.size, b.size);
  // Positions below both tail offsets sit in both tries; the taller trie holds the shorter one's
  // positions under its first child, level by level.
  const qsizetype inTries = std::min(a.tailOffset(), b.tailOffset());
  if (inTries > 0) {
    const Node* x = a.root.get();
    const Node* y = b.root.get();
    int xs = a.shift;
    int ys = b.shift;
    for (; xs > ys; xs -= kBits) x = static_cast<const Node*>(x->items[0].get());
    for (; ys > xs; ys -= kBits) y = static_cast<const Node*>(y->items[0].get());
    if (!differingPositions<Node>(x, y, xs, 0, inTries, limit, out)) return std::nullopt;
  }
  for (qsizetype i = inTries; i < common; ++i)
    if (&a.at(i) != &b.at(i)) {
      out.push_back(i);
      if (qsizetype(out.size()) > limit) return std::nullopt;
    }
  return out;
}

bool MessageList::operator==(const MessageList& other) const {
  if (isSameAs(other)) return true;
  if (size() != other.size()) return false;
  for (auto a = begin(), b = other.begin(); a != end(); ++a, ++b)
    if (&*a != &*b && !(*a == *b)) return false;
  return true;
}

std::vector<Message> MessageList::toVector() const { return std::vector<Message>(begin(), end()); }

MessageList::const_iterator MessageList::begin() const { return const_iterator(data_.get(), 0); }

MessageList::const_iterator MessageList::end() const {
  return const_iterator(data_.get(), data_->size);
}

MessageList::const_iterator::const_iterator(const Data* data, qsizetype index)
    : data_(data), index_(index), leaf_(index < data->size ? data->leafFor(index) : nullptr) {}

const Message& MessageList::const_iterator::operator*() const {
  return *static_cast<const Message*>(leaf_->items[index_ & kMask].get());
}

MessageList::const_iterator& MessageList::const_iterator::operator++() {
  ++index_;
  if ((index_ & kMask) == 0) leaf_ = index_ < data_->size ? data_->leafFor(index_) : nullptr;
  return *this;
}
