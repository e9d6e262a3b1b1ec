// The machine's single event queue: a min-heap of device events in virtual time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/virtual_time.h"

namespace pc {

class EventQueue;

// A device-owned event. Scheduling a pending event moves it; destroying it cancels it.
class Event {
 public:
  Event(EventQueue& queue, std::function<void()> action);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void scheduleAt(Ticks when);
  void cancel();
  bool pending() const { return pending_; }
  Ticks when() const { return when_; }

 private:
  friend class EventQueue;
  EventQueue& queue_;
  std::function<void()> action_;
  Ticks when_ = 0;
  std::uint64_t generation_ = 0;
  bool pending_ = false;
};

class EventQueue {
 public:
  Ticks nextTime() const;
  // Pops and runs the earliest event if it is due at or before `limit`; returns its time.
  bool runNext(Ticks limit, Ticks& firedAt);
  bool empty() const { return nextTime() == kNever; }

 private:
  friend class Event;
  struct Entry {
    Ticks when;
    std::uint64_t order;
    Event* event;
    std::uint64_t generation;
  };
  // A function object rather than a function pointer, so that the heap operations inline it.
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const { return a.when != b.when ? a.when > b.when : a.order > b.order; }
  };
  static constexpr Later later{};
  void push(Event& event);
  void dropStale() const;
  void forget(Event& event);

  mutable std::vector<Entry> heap_;
  std::uint64_t order_ = 0;
};

}  // namespace pc
