#include <windows.h>
// After windows.h, which it needs.
#include <process.h>

#include <vector>

#include "platform/worker_pool.h"

namespace platform {

// What a worker starts with: its pool and its number.
struct WorkerStart {
  WorkerPool* pool;
  uint32_t thread;
};

struct WorkerPool::Threads {
  std::vector<HANDLE> handles;
  std::vector<WorkerStart> starts;
};

uint32_t WorkerPool::startWorkers(uint32_t wanted) {
  handles_ = new Threads;
  handles_->handles.reserve(wanted);
  handles_->starts.reserve(wanted);  // never moves: each worker holds a pointer into it
  // Console control events (Ctrl-C) come on a thread of the system's own, never on a worker, so
  // the workers need nothing held back.
  for (uint32_t i = 0; i < wanted; ++i) {
    handles_->starts.push_back(WorkerStart{this, i + 1});
    auto entry = [](void* start) -> unsigned {
      WorkerStart* worker = static_cast<WorkerStart*>(start);
      worker->pool->workerLoop(worker->thread);
      return 0;
    };
    // _beginthreadex rather than CreateThread, so that the C runtime is set up for the thread.
    uintptr_t handle = _beginthreadex(nullptr, 0, entry, &handles_->starts.back(), 0, nullptr);
    // A refusal only makes the sections share fewer threads.
    if (handle == 0) {
      handles_->starts.pop_back();
      break;
    }
    handles_->handles.push_back(reinterpret_cast<HANDLE>(handle));
  }
  return static_cast<uint32_t>(handles_->handles.size());
}

// The system gives a thread's stack back when the thread ends.
void WorkerPool::joinWorkers(uint32_t kept) {
  if (handles_ == nullptr) return;
  while (handles_->handles.size() > kept) {
    WaitForSingleObject(handles_->handles.back(), INFINITE);
    CloseHandle(handles_->handles.back());
    handles_->handles.pop_back();
    handles_->starts.pop_back();
  }
  if (kept > 0) return;
  delete handles_;
  handles_ = nullptr;
}

}  // namespace platform
