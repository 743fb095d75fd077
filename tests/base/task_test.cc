/*
 * Checks the task helpers. NewRunnableMethod binds an object, a method and its arguments, keeping
 * a reference when the object is reference counted and a plain pointer otherwise, and Cancel drops
 * that reference early. Tasks from a ScopedTaskFactory do nothing after RevokeAll or after the
 * factory is gone. MakeTask accepts move-only lambdas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ref_counted.h"
#include "base/runnable_method.h"
#include "base/scoped_task_factory.h"
#include "base/task.h"

namespace base {
namespace {

// Counts references and calls; tells when it is deleted.
class Counted : public RefCountedThreadSafe<Counted> {
 public:
  // The destructor sets a flag the test owns, so the test can see when the last reference went
  // away.
  explicit Counted(bool* deleted) : deleted_(deleted) {}
  ~Counted() { *deleted_ = true; }
  void Record(int value, const std::string& text) {
    calls_ += 1;
    last_ = std::to_string(value) + text;
  }
  int calls_ = 0;
  std::string last_;

 private:
  bool* deleted_;
};

class Plain {
 public:
  void Add(int value) { sum_ += value; }
  int sum_ = 0;
};

TEST(RunnableMethodTest, HoldsAReferenceUntilDestroyed) {
  bool deleted = false;
  RefPtr<Counted> object(new Counted(&deleted));
  Counted* raw = object.get();
  // The task takes its own reference from the raw pointer, so dropping the RefPtr leaves the
  // object alive. The arguments are stored and passed at Run.
  std::unique_ptr<CancelableTask> task = NewRunnableMethod(raw, &Counted::Record, 7, "x");
  object = RefPtr<Counted>();
  EXPECT_FALSE(deleted);  // the task keeps it
  task->Run();
  EXPECT_EQ(raw->calls_, 1);
  EXPECT_EQ(raw->last_, "7x");
  // Destroying the task releases the last reference.
  task.reset();
  EXPECT_TRUE(deleted);
}

TEST(RunnableMethodTest, CancelReleasesAndRunDoesNothing) {
  bool deleted = false;
  auto* raw = new Counted(&deleted);
  // No RefPtr is ever made, so the task's reference is the only one and Cancel deletes the object.
  // Run afterwards must not reach raw, which now dangles.
  std::unique_ptr<CancelableTask> task = NewRunnableMethod(raw, &Counted::Record, 1, "");
  task->Cancel();
  EXPECT_TRUE(deleted);  // the task's reference was the only one
  task->Run();           // must not touch the object
}

TEST(RunnableMethodTest, PlainObjectsAreNotCounted) {
  Plain plain;
  // Plain has no count, so the task holds a bare pointer and plain must outlive it. Each Run adds
  // 5 again.
  auto task = NewRunnableMethod(&plain, &Plain::Add, 5);
  task->Run();
  task->Run();
  EXPECT_EQ(plain.sum_, 10);
}

TEST(ScopedTaskFactoryTest, RevokedTasksDoNothing) {
  int runs = 0;
  std::unique_ptr<Task> survivor;
  std::unique_ptr<Task> orphan;
  {
    ScopedTaskFactory factory;
    // RevokeAll only affects tasks made before it; survivor, made afterwards, still runs. orphan
    // runs after the factory's scope ends and does nothing.
    std::unique_ptr<Task> revoked = factory.NewTask([&runs] { ++runs; });
    factory.RevokeAll();
    revoked->Run();
    EXPECT_EQ(runs, 0);
    survivor = factory.NewTask([&runs] { ++runs; });
    survivor->Run();
    EXPECT_EQ(runs, 1);
    orphan = factory.NewTask([&runs] { ++runs; });
  }
  orphan->Run();  // the factory is gone
  EXPECT_EQ(runs, 1);
}

TEST(TaskTest, FunctionTaskOwnsMoveOnlyState) {
  auto value = std::make_unique<int>(41);
  int seen = 0;
  // Moving the unique_ptr into the capture makes the lambda move-only; the task owns it from then
  // on.
  std::unique_ptr<Task> task = MakeTask([value = std::move(value), &seen] { seen = *value + 1; });
  task->Run();
  EXPECT_EQ(seen, 42);
}

}  // namespace
}  // namespace base
