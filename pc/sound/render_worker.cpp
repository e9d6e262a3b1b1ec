// The worker thread's queue of stretches and its loop.
#include "pc/sound/render_worker.h"

namespace pc {

RenderWorker::RenderWorker(BoxRenderer& renderer, AudioSink& sink) : renderer_(renderer), sink_(sink), thread_([this] { run(); }) {}

RenderWorker::~RenderWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  writeRendered();
}

std::unique_ptr<RenderJob> RenderWorker::freshJob() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return std::make_unique<RenderJob>();
  std::unique_ptr<RenderJob> job = std::move(spare_.back());
  spare_.pop_back();
  return job;
}

void RenderWorker::submit(std::unique_ptr<RenderJob> job) {
  std::unique_lock lock(mutex_);
  if (queue_.size() >= kQueueLimit) {
    // Full: the machine waits until half of it is rendered, so that the two threads meet once
    // every few stretches rather than at every one.
    producerWaiting_ = true;
    changed_.wait(lock, [this] { return queue_.size() <= kQueueLimit / 2; });
    producerWaiting_ = false;
  }
  queue_.push_back(std::move(job));
  // An idle worker is woken once a batch has gathered; a busy one finds the jobs when it looks
  // again.
  const bool wake = !busy_ && queue_.size() >= kWakeBatch;
  lock.unlock();
  if (wake) changed_.notify_all();
  writeRendered();
}

void RenderWorker::recycle(std::unique_ptr<RenderJob> job) {
  std::lock_guard lock(mutex_);
  spare_.push_back(std::move(job));
}

void RenderWorker::drain() {
  std::unique_lock lock(mutex_);
  draining_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  draining_ = false;
  lock.unlock();
  writeRendered();
}

void RenderWorker::writeRendered() {
  {
    std::lock_guard lock(mutex_);
    writing_.swap(rendered_);
  }
  for (const Rendered& r : writing_)
    if (!r.frames.empty()) sink_.write(r.frames);
  std::lock_guard lock(mutex_);
  for (Rendered& r : writing_) {
    spare_.push_back(std::move(r.job));
    spareFrames_.push_back(std::move(r.frames));
  }
  writing_.clear();
}

void RenderWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queue_.size() >= kWakeBatch || (!queue_.empty() && draining_) || stopping_; });
    if (queue_.empty()) return;  // stopping, and nothing is left to do
    busy_ = true;
    // Everything queued is rendered in one go; the machine is woken only if it waits for room.
    while (!queue_.empty()) {
      Rendered r{std::move(queue_.front()), {}};
      queue_.pop_front();
      if (!spareFrames_.empty()) {
        r.frames = std::move(spareFrames_.back());
        spareFrames_.pop_back();
      }
      const bool room = producerWaiting_ && queue_.size() == kQueueLimit / 2;
      lock.unlock();
      if (room) changed_.notify_all();

      r.frames.clear();
      renderer_.renderJob(*r.job, r.frames);

      lock.lock();
      rendered_.push_back(std::move(r));
    }
    busy_ = false;
    changed_.notify_all();  // drained
  }
}

}  // namespace pc
