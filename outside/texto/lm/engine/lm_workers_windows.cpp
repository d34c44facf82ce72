#include <windows.h>

#include <vector>

#include "lm_workers.h"

namespace texto::lm {

struct Workers::Crew {
  struct Start {
    Crew* crew;
    unsigned part;
  };
  static DWORD WINAPI Main(void* start) {
    const auto* s = static_cast<const Start*>(start);
    s->crew->Loop(s->part);
    return 0;
  }
  void Loop(unsigned part);
  std::vector<Start> starts;
  std::vector<HANDLE> threads;
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE start = CONDITION_VARIABLE_INIT, done = CONDITION_VARIABLE_INIT;
  const std::function<void(unsigned)>* job = nullptr;
  std::size_t generation = 0;
  unsigned pending = 0;
  bool stop = false;
};

Workers::Workers(unsigned count) : count_(count == 0 ? 1 : count), crew_(std::make_unique<Crew>()) {
  crew_->starts.reserve(count_);
  for (unsigned part = 1; part < count_; ++part) {
    crew_->starts.push_back({crew_.get(), part});
    HANDLE thread = CreateThread(nullptr, 0, Crew::Main, &crew_->starts.back(), 0, nullptr);
    if (!thread) {  // fewer threads, the same results
      count_ = part;
      break;
    }
    crew_->threads.push_back(thread);
  }
}

Workers::~Workers() {
  AcquireSRWLockExclusive(&crew_->lock);
  crew_->stop = true;
  ReleaseSRWLockExclusive(&crew_->lock);
  WakeAllConditionVariable(&crew_->start);
  for (HANDLE t : crew_->threads) {
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
  }
}

void Workers::Run(const std::function<void(unsigned)>& job) {
  if (count_ == 1) return job(0);
  Crew& c = *crew_;
  AcquireSRWLockExclusive(&c.lock);
  c.job = &job;
  c.pending = count_ - 1;
  ++c.generation;
  ReleaseSRWLockExclusive(&c.lock);
  WakeAllConditionVariable(&c.start);
  job(0);
  AcquireSRWLockExclusive(&c.lock);
  while (c.pending != 0) SleepConditionVariableSRW(&c.done, &c.lock, INFINITE, 0);
  c.job = nullptr;
  ReleaseSRWLockExclusive(&c.lock);
}

void Workers::Crew::Loop(unsigned part) {
  std::size_t seen = 0;
  for (;;) {
    AcquireSRWLockExclusive(&lock);
    while (!stop && generation == seen) SleepConditionVariableSRW(&start, &lock, INFINITE, 0);
    if (stop) {
      ReleaseSRWLockExclusive(&lock);
      return;
    }
    seen = generation;
    const std::function<void(unsigned)>* current = job;
    ReleaseSRWLockExclusive(&lock);
    (*current)(part);
    AcquireSRWLockExclusive(&lock);
    if (--pending == 0) WakeConditionVariable(&done);
    ReleaseSRWLockExclusive(&lock);
  }
}

}  // namespace texto::lm
