// Min-heap event queue with lazy removal of rescheduled and cancelled entries.
#include "pc/event_queue.h"

#include <algorithm>

namespace pc {

Event::Event(EventQueue& queue, std::function<void()> action) : queue_(queue), action_(std::move(action)) {}

Event::~Event() { queue_.forget(*this); }

// Each call bumps the generation, so an entry pushed earlier for this event no longer matches and
// is dropped when it reaches the top; a reschedule pushes a new entry instead of moving the old
// one.
void Event::scheduleAt(Ticks when) {
  ++generation_;
  when_ = when;
  pending_ = true;
  queue_.push(*this);
}

// The heap entry stays where it is: the cleared flag and the new generation make dropStale discard
// it once it surfaces.
void Event::cancel() {
  ++generation_;
  pending_ = false;
}

void EventQueue::push(Event& event) {
  // The running order number breaks ties, so events due at the same tick fire in the order they
  // were scheduled.
  heap_.push_back(Entry{event.when_, order_++, &event, event.generation_});
  std::push_heap(heap_.begin(), heap_.end(), later);
}

// Only stale entries at the top are popped; ones deeper in the heap stay until they surface. It is
// const because the heap is mutable.
void EventQueue::dropStale() const {
  while (!heap_.empty()) {
    const Entry& top = heap_.front();
    if (top.event->pending_ && top.event->generation_ == top.generation) return;
    std::pop_heap(heap_.begin(), heap_.end(), later);
    heap_.pop_back();
  }
}

// Removes every entry that points at the event, stale or live, so no entry is left pointing at a
// destroyed event; the heap is then rebuilt.
void EventQueue::forget(Event& event) {
  std::erase_if(heap_, [&](const Entry& e) { return e.event == &event; });
  std::make_heap(heap_.begin(), heap_.end(), later);
}

Ticks EventQueue::nextTime() const {
  dropStale();
  return heap_.empty() ? kNever : heap_.front().when;
}

bool EventQueue::runNext(Ticks limit, Ticks& firedAt) {
  dropStale();
  if (heap_.empty() || heap_.front().when > limit) return false;
  Event* event = heap_.front().event;
  std::pop_heap(heap_.begin(), heap_.end(), later);
  heap_.pop_back();
  // Pending is cleared before the action runs, so the action can schedule its own event again.
  event->pending_ = false;
  firedAt = event->when_;
  event->action_();
  return true;
}

}  // namespace pc
