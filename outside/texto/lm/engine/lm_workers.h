#pragma once
// A fixed crew of threads that share out one job at a time: parts of a job
// write to disjoint places, so the result is the same for any crew's size.
// The threads are the system's own (lm_workers_posix.cpp over the standard
// library's, lm_workers_windows.cpp over Windows', whose MinGW build has no
// std::thread).

#include <functional>
#include <memory>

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

  struct Crew;

private:
  unsigned count_;
  std::unique_ptr<Crew> crew_;
};

}  // namespace texto::lm
