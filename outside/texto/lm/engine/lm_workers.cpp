#include "lm_workers.h"

namespace texto::lm {

Workers::Workers(unsigned count) : count_(count == 0 ? 1 : count) {
  for (unsigned part = 1; part < count_; ++part) threads_.emplace_back([this, part] { Loop(part); });
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::Run(const std::function<void(unsigned)>& job) {
  if (count_ == 1) return job(0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    pending_ = count_ - 1;
    ++generation_;
  }
  start_.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
  job_ = nullptr;
}

void Workers::Loop(unsigned part) {
  std::size_t seen = 0;
  for (;;) {
    const std::function<void(unsigned)>* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
    }
    (*job)(part);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}

}  // namespace texto::lm
