#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "lm_workers.h"

namespace texto::lm {

struct Workers::Crew {
  void Loop(unsigned part);
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable start, done;
  const std::function<void(unsigned)>* job = nullptr;
  std::size_t generation = 0;
  unsigned pending = 0;
  bool stop = false;
};

Workers::Workers(unsigned count) : count_(count == 0 ? 1 : count), crew_(std::make_unique<Crew>()) {
  for (unsigned part = 1; part < count_; ++part) crew_->threads.emplace_back([this, part] { crew_->Loop(part); });
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(crew_->mutex);
    crew_->stop = true;
  }
  crew_->start.notify_all();
  for (auto& t : crew_->threads) t.join();
}

void Workers::Run(const std::function<void(unsigned)>& job) {
  if (count_ == 1) return job(0);
  Crew& c = *crew_;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.job = &job;
    c.pending = count_ - 1;
    ++c.generation;
  }
  c.start.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(c.mutex);
  c.done.wait(lock, [&] { return c.pending == 0; });
  c.job = nullptr;
}

void Workers::Crew::Loop(unsigned part) {
  std::size_t seen = 0;
  for (;;) {
    const std::function<void(unsigned)>* current = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex);
      start.wait(lock, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      current = job;
    }
    (*current)(part);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (--pending == 0) done.notify_one();
    }
  }
}

}  // namespace texto::lm
