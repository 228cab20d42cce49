#pragma once

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "records/message.h"

// A thread's messages, oldest first: an immutable value that versions of a thread share.
//
// A change of one message copies only the few small nodes on that message's path and leaves the
// rest shared with the list it came from, so a streamed piece of a reply costs the same in a
// thread of 10,000 messages as in one of 100. Messages are found by id through an index that is
// shared the same way. A list that was not changed is the very same list (isSameAs).
class MessageList {
  struct Data;
  struct Node;

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Message;
    using difference_type = std::ptrdiff_t;
    using pointer = const Message*;
    using reference = const Message&;

    const_iterator() = default;
    reference operator*() const;
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const { return index_ == o.index_; }
    qsizetype index() const { return index_; }

   private:
    friend class MessageList;
    const_iterator(const Data* data, qsizetype index);
    const Data* data_ = nullptr;
    qsizetype index_ = 0;
    const Node* leaf_ = nullptr;
  };

  MessageList();
  explicit MessageList(std::vector<Message> messages);
  MessageList(std::initializer_list<Message> messages);

  qsizetype size() const;
  bool isEmpty() const { return size() == 0; }
  const Message& at(qsizetype i) const;
  const Message& operator[](qsizetype i) const { return at(i); }
  const Message& front() const { return at(0); }
  const Message& back() const { return at(size() - 1); }
  const_iterator begin() const;
  const_iterator end() const;

  // The position of the first message with this id, or -1.
  qsizetype indexOf(const QString& id) const;
  const Message* find(const QString& id) const;
  // The position of the first local bubble whose client id is this one, or -1.
  qsizetype indexOfLocal(const QString& clientId) const;

  // The list with message i replaced; everything else is shared.
  MessageList replaced(qsizetype i, Message message) const;
  MessageList appended(Message message) const;
  // Builds the list anew: for the rare removal of a bubble.
  MessageList removed(qsizetype i) const;

  // The positions below both sizes at which the two lists hold different messages (not the very
  // same stored message), in order, or none once there are more than `limit`. What both lists
  // share is skipped a subtree at a time, so the cost follows what differs, not the length.
  std::optional<std::vector<qsizetype>> differences(const MessageList& other,
                                                    qsizetype limit) const;

  // Whether both are one and the same list, as a rule that changed nothing hands back.
  bool isSameAs(const MessageList& other) const { return data_ == other.data_; }
  bool operator==(const MessageList& other) const;
  std::vector<Message> toVector() const;

 private:
  explicit MessageList(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};
