// Renders the machine's sound on a thread of its own: the machine takes the due stretches out
// of its timeline (cheap) and goes on, while the worker turns them into frames (the costly
// half); the machine writes the frames rendered so far to the sink whenever it hands over more
// or drains. Used for sinks that do not pace the machine, such as a WAV capture in the fast
// clock, where rendering and the rest then run side by side.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/sound/audio_sink.h"
#include "pc/sound/box_renderer.h"

namespace pc {

class RenderWorker {
 public:
  // How many stretches may wait: beyond that the machine waits for the worker (until half of
  // them are rendered). Every stretch in flight holds its level changes.
  static constexpr std::size_t kQueueLimit = 16;
  // An idle worker is woken when this many stretches wait (or when they are drained): waking
  // a thread costs more than rendering one stretch.
  static constexpr std::size_t kWakeBatch = 4;

  // `renderer` renders (its rendering half only) for `sink`; both must outlive the worker.
  RenderWorker(BoxRenderer& renderer, AudioSink& sink);
  // Finishes every stretch handed over and writes it, then stops.
  ~RenderWorker();
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  // A job to fill with BoxRenderer::take (from earlier jobs when possible).
  std::unique_ptr<RenderJob> freshJob();
  // Queues a filled job and writes what is rendered so far; a job that was not filled goes
  // back with `recycle`. Called by the thread that owns the sink, as is drain.
  void submit(std::unique_ptr<RenderJob> job);
  void recycle(std::unique_ptr<RenderJob> job);
  // Returns once everything submitted has been rendered and written to the sink.
  void drain();

 private:
  struct Rendered {
    std::unique_ptr<RenderJob> job;
    std::vector<StereoFrame> frames;
  };

  void run();
  // Writes the frames rendered so far to the sink (on the caller's thread).
  void writeRendered();

  BoxRenderer& renderer_;
  AudioSink& sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<RenderJob>> queue_;
  std::vector<Rendered> rendered_;
  std::vector<Rendered> writing_;  // the writer's side of rendered_
  std::vector<std::unique_ptr<RenderJob>> spare_;
  std::vector<std::vector<StereoFrame>> spareFrames_;
  bool busy_ = false;
  bool stopping_ = false;
  bool draining_ = false;
  bool producerWaiting_ = false;
  std::thread thread_;
};

}  // namespace pc
