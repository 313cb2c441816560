// WorkerPool: threads for the short parallel sections of the program's long computations (the
// transforms and folds of the mix, the decoding of a long source).
//
// A section is a number of independent tasks; run() hands them out to the calling thread and the
// workers and returns only when every task has returned, so that between two sections the calling
// thread is alone at work again. The program's checkpoints (which may end it) and its failures
// happen only there, on the calling thread: a task must not end the program, print, or allocate
// through operator new. The workers are started at the first section that has work for them and
// between sections look for the next one for a twentieth of a millisecond, then wait blocked; they
// never take a signal, so the program's signal handling stays on its main thread. A pool of one
// thread starts none and runs every task in the caller. A pool is not carried across fork(). The
// browser build has no threads: its pool (worker_pool_wasi.cpp) is one of the calling thread alone,
// whatever it is asked for.
#ifndef LOOPMIX_PLATFORM_WORKER_POOL_H_
#define LOOPMIX_PLATFORM_WORKER_POOL_H_

#include <atomic>
#include <cstdint>

namespace platform {

class WorkerPool {
 public:
  // threads counts the calling thread: at least 1 (0 is taken as 1).
  explicit WorkerPool(uint32_t threads);
  ~WorkerPool();  // ends and joins the workers
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads that share a section, the caller among them, as asked: it changes only where the
  // pool gives threads back (giveBackThreads), between sections and only downwards, so that work
  // cut to its measure before still has a part for every thread. Where the system refuses some
  // workers, the others (or the caller alone) take their tasks.
  uint32_t threads() const { return threads_; }

  // Gives back what half the threads cost: the workers beyond them end, and their stacks go back
  // to the system, so that later sections share fewer threads, down to the caller alone. For a run
  // that would otherwise be refused memory it needs (memory.h). Only on the calling thread between
  // sections; false there when the caller is alone already, and anywhere else.
  bool giveBackThreads();

  // Calls task(i, thread) for every i below taskCount, each once, spread over the threads; returns
  // when all have returned. thread, below threads(), names the thread that runs the task (0: the
  // caller), so that tasks can keep scratch memory per thread.
  template <typename Task>
  void run(uint32_t taskCount, const Task& task) {
    Section section{&callTask<Task>, &task, taskCount};
    if (!begin(section)) {
      for (uint32_t i = 0; i < taskCount; ++i) task(i, 0u);
      return;
    }
    finish();
  }

 private:
  struct Section {
    void (*call)(const void* task, uint32_t index, uint32_t thread);
    const void* task;
    uint32_t count;
  };
  struct Threads;  // the system's handles of the workers
  struct Shared;   // what the workers and the caller share: the section, its lock and signals

  template <typename Task>
  static void callTask(const void* task, uint32_t index, uint32_t thread) {
    (*static_cast<const Task*>(task))(index, thread);
  }

  // Hands the section to the workers; false when the caller is to run it alone.
  bool begin(const Section& section);
  // Takes tasks until none is left, then waits for the workers to finish theirs.
  void finish();
  // Claims and runs tasks of the section numbered generation until none is left of it.
  void takeTasks(const Section& section, uint32_t generation, uint32_t thread);
  void workerLoop(uint32_t thread);

  // The system's side (worker_pool_posix.cpp): starts up to wanted workers, numbered from 1, that
  // run workerLoop() with every signal blocked; returns how many it started. joinWorkers waits for
  // the workers numbered above kept, which are ending, and gives back what they had.
  uint32_t startWorkers(uint32_t wanted);
  void joinWorkers(uint32_t kept);

  uint32_t threads_;
  bool started_ = false;
  Threads* handles_ = nullptr;
  Shared* shared_ = nullptr;  // made with the workers
  uint32_t workerCount_ = 0;
  std::atomic<bool> inSection_{false};
};

// Lets the other threads run while this one waits for a task of theirs to be done.
void yieldThread();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_WORKER_POOL_H_
