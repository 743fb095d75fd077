// Base of tasks that a profiler could account for; it adds no behaviour in this program.
#ifndef TESSEL_BASE_TRACKED_OBJECTS_H_
#define TESSEL_BASE_TRACKED_OBJECTS_H_

namespace tracked_objects {

class Tracked {
 protected:
  Tracked() = default;
  ~Tracked() = default;
};

}  // namespace tracked_objects

#endif  // TESSEL_BASE_TRACKED_OBJECTS_H_
