#pragma once
// A fixed crew of threads that share out one job at a time: parts of a job
// write to disjoint places, so the result is the same for any crew's size.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace texto::lm {

class Workers {
public:
  explicit Workers(unsigned count);  // count >= 1, the calling thread among them
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  unsigned count() const { return count_; }
  // Calls job(part) for each part in [0, count()) and returns when all are done.
  void Run(const std::function<void(unsigned part)>& job);

private:
  void Loop(unsigned part);
  unsigned count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(unsigned)>* job_ = nullptr;
  std::size_t generation_ = 0;
  unsigned pending_ = 0;
  bool stop_ = false;
};

}  // namespace texto::lm
